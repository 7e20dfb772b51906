/*
 * Checks LoadSettings and SaveSettings against the bytes of the registry file. It covers the
 * values a first start writes, the order and format of a save, how out-of-range values are brought
 * into range, the defaults and messages for values that cannot be read, and files that cannot be
 * opened or grown. It also covers comments typed into the file and changes that another copy of
 * the program saved in the meantime. Each test writes the file through WriteRegistry or TRegistry,
 * runs an operation through MessageOf, and compares Snapshot() and the file bytes. The Settings
 * fixture resets the shared globals before and after every test.
 */
#include "model/Settings.h"
#include "model/Declare.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include "ModelPrinters.h"
#include "common/FileReplacements.h"
#include "common/FileSizeLimit.h"
#include "common/PlainUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

using namespace model;

namespace {

// Every expected file starts with these bytes: the format line, a blank line and the key line. A
// save adds one blank line after the last value, seen below as a trailing "\n\n".
const QByteArray Header = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Harmonova]\n";

QByteArray ReadRegistry()
{
    QFile file(platform::RegistryFileName());
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // QByteArray.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteRegistry(const QByteArray &bytes)
{
    QFile file(platform::RegistryFileName());
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The load as the tests run it, with nothing to do once the values are read.
void Load()
{
    LoadSettings();
}

// Returns the thrown message, or a fixed text when nothing is thrown. This tells success apart
// from a throw whose message is empty.
QString MessageOf(void (*operation)())
{
    try {
        operation();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(nothing thrown)");
}

// The variables as they are before anything is loaded.
void ResetSettings()
{
    WindowCompact = AlterationsEnDiese = Notation = AutoListen = OnTop = RemindMe = false;
    ListenType = Son = Detune = MidiChannel = Language = Speed = 0;
    MidiIFIn.clear();
    MidiIFOut.clear();
    Background.clear();
    HelpFile.clear();
}

// The settings in the order LoadSettings reads them, with the help file
// where it is chosen, so a test can see how far a load got.
QStringList Snapshot()
{
    auto b = [](bool v) { return QString(v ? "true" : "false"); };
    auto n = [](int v) { return QString::number(v); };
    return {b(WindowCompact), b(AlterationsEnDiese),
            b(Notation),      b(AutoListen),
            n(ListenType),    MidiIFIn,
            MidiIFOut,        n(Son),
            n(Detune),        n(MidiChannel),
            n(Language),      HelpFile,
            n(Speed),         Background,
            b(OnTop),         b(RemindMe)};
}

class Settings : public testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

} // namespace

// With no file, only the six booleans are written. The numbers get their defaults in memory
// (MidiChannel 1, Language 1, Speed 150) without being stored, and the two device names set
// beforehand are kept because nothing is stored for them.
TEST_F(Settings, FirstStartWritesOnlyTheSixBooleanDefaults)
{
    MidiIFIn = "kept in";
    MidiIFOut = "kept out";
    LoadSettings();
    EXPECT_EQ(ReadRegistry(), Header + "\"WindowCompact\"=dword:00000000\n"
                                       "\"AlterationsEnDiese\"=dword:00000000\n"
                                       "\"Notation\"=dword:00000001\n"
                                       "\"AutoListen\"=dword:00000000\n"
                                       "\"OnTop\"=dword:00000000\n"
                                       "\"RemindMe\"=dword:00000001\n"
                                       "\n");
    EXPECT_EQ(Snapshot(), (QStringList{"false", "false", "true", "false", "0", "kept in", "kept out", "0", "0", "1",
                                       "1", "ZADIVIZIRAZ.ARI", "150", "", "false", "true"}));
}

// The expected file shows the save order and the formats. Negatives are stored as 32-bit two's
// complement (-1 is ffffffff, -2 is fffffffe), 19 is 13 hex, 500 is 1f4, quotes in a string are
// written as \", and RemindMe is absent.
TEST_F(Settings, SaveWritesFourteenValuesInOrderAndTheNextStartReadsThemBack)
{
    WindowCompact = true;
    AutoListen = true;
    ListenType = -1;
    Son = 19;
    Detune = -2;
    MidiIFIn = "Loopback In";
    MidiIFOut = "Loopback Out";
    MidiChannel = 9;
    Language = 2;
    Speed = 500;
    Background = "/home/musician/stage \"live\".jpg";
    OnTop = true;
    RemindMe = true;
    SaveSettings();
    EXPECT_EQ(ReadRegistry(), Header + "\"WindowCompact\"=dword:00000001\n"
                                       "\"AlterationsEnDiese\"=dword:00000000\n"
                                       "\"AutoListen\"=dword:00000001\n"
                                       "\"ListenType\"=dword:ffffffff\n"
                                       "\"Son\"=dword:00000013\n"
                                       "\"Detune\"=dword:fffffffe\n"
                                       "\"MidiIfIn\"=\"Loopback In\"\n"
                                       "\"MidiIFOut\"=\"Loopback Out\"\n"
                                       "\"MidiChannel\"=dword:00000009\n"
                                       "\"Language\"=dword:00000002\n"
                                       "\"Speed\"=dword:000001f4\n"
                                       "\"Notation\"=dword:00000000\n"
                                       "\"Background\"=\"/home/musician/stage \\\"live\\\".jpg\"\n"
                                       "\"OnTop\"=dword:00000001\n"
                                       "\n");

    // Reading the save back must give the same snapshot, except HelpFile, which the load chooses
    // from Language 2.
    const QStringList saved = Snapshot();
    ResetSettings();
    LoadSettings();
    QStringList expected = saved;
    expected[11] = "ZUVIVODADOZ.IDI";
    EXPECT_EQ(Snapshot(), expected) << "the input device saved as \"MidiIfIn\" is read back as \"MidiIFIn\"";
}

// The file already holds "MidiIFIn". The save must leave a single line for the input device,
// compared here without regard to letter case, and a load must read the new name back from it.
TEST_F(Settings, TheInputDeviceIsOneValueWhateverTheLetterCase)
{
    WriteRegistry(Header + "\"MidiIFIn\"=\"Old In\"\n");
    MidiIFIn = "New In";
    SaveSettings();
    const QByteArray file = ReadRegistry();
    EXPECT_EQ(file.toLower().count("\"midiifin\""), 1) << file.toStdString();
    EXPECT_TRUE(file.contains("=\"New In\""));
    MidiIFIn.clear();
    LoadSettings();
    EXPECT_EQ(MidiIFIn, "New In");
}

// The save leaves the stored 0 alone even though RemindMe is true in memory.
TEST_F(Settings, RemindMeIsLoadedButNeverSaved)
{
    WriteRegistry(Header + "\"RemindMe\"=dword:00000000\n");
    LoadSettings();
    EXPECT_FALSE(RemindMe);
    RemindMe = true;
    SaveSettings();
    EXPECT_TRUE(ReadRegistry().contains("\"RemindMe\"=dword:00000000\n"));
}

// ---------------------------------------------------------------------------
// A value its control cannot show is brought to what the control shows.

namespace {

// One out-of-range or edge value, the Snapshot entries it affects, what they must hold after the
// load, and the line a save must write.
struct StoredValue {
    const char *stored; // the line in the file
    QList<int> entries; // of Snapshot()
    QStringList loaded; // what the program runs with there
    const char *saved;  // the line a save leaves
};

void PrintTo(const StoredValue &value, std::ostream *os)
{
    *os << value.stored;
}

class StoredOutOfRange : public Settings, public testing::WithParamInterface<StoredValue> {};

// Ranges borne out by the rows: Son 0..127 (200 becomes 127), MidiChannel 0..15 (20 becomes 15),
// Detune -12..12 (100 becomes 12, -40 becomes -12), and Speed 100..1000 (0 becomes 100, 10000
// becomes 1000). ListenType 7 and -2 become -1 while 2 is kept. The edge values 127, 0, -11 and
// 1000 stay as they are.
const StoredValue storedValues[] = {
    {"\"Son\"=dword:000000c8", {7}, {"127"}, "\"Son\"=dword:0000007f"},
    {"\"Son\"=dword:ffffffff", {7}, {"0"}, "\"Son\"=dword:00000000"},
    {"\"Son\"=dword:0000007f", {7}, {"127"}, "\"Son\"=dword:0000007f"},
    {"\"MidiChannel\"=dword:00000014", {9}, {"15"}, "\"MidiChannel\"=dword:0000000f"},
    {"\"MidiChannel\"=dword:ffffffff", {9}, {"0"}, "\"MidiChannel\"=dword:00000000"},
    {"\"MidiChannel\"=dword:00000000", {9}, {"0"}, "\"MidiChannel\"=dword:00000000"},
    {"\"Detune\"=dword:00000064", {8}, {"12"}, "\"Detune\"=dword:0000000c"},
    {"\"Detune\"=dword:ffffffd8", {8}, {"-12"}, "\"Detune\"=dword:fffffff4"},
    {"\"Detune\"=dword:fffffff5", {8}, {"-11"}, "\"Detune\"=dword:fffffff5"},
    {"\"Speed\"=dword:00000000", {12}, {"100"}, "\"Speed\"=dword:00000064"},
    {"\"Speed\"=dword:00002710", {12}, {"1000"}, "\"Speed\"=dword:000003e8"},
    {"\"Speed\"=dword:000003e8", {12}, {"1000"}, "\"Speed\"=dword:000003e8"},
    {"\"ListenType\"=dword:00000007", {4}, {"-1"}, "\"ListenType\"=dword:ffffffff"},
    {"\"ListenType\"=dword:fffffffe", {4}, {"-1"}, "\"ListenType\"=dword:ffffffff"},
    {"\"ListenType\"=dword:00000002", {4}, {"2"}, "\"ListenType\"=dword:00000002"},
    // Any language but English is French, as the set-up dialog shows it and
    // the chord names take it; the help file follows.
    {"\"Language\"=dword:00000001", {10, 11}, {"1", "ZADIVIZIRAZ.ARI"}, "\"Language\"=dword:00000001"},
    {"\"Language\"=dword:00000002", {10, 11}, {"2", "ZUVIVODADOZ.IDI"}, "\"Language\"=dword:00000002"},
    {"\"Language\"=dword:00000003", {10, 11}, {"2", "ZUVIVODADOZ.IDI"}, "\"Language\"=dword:00000002"},
    {"\"Language\"=dword:00000000", {10, 11}, {"2", "ZUVIVODADOZ.IDI"}, "\"Language\"=dword:00000002"},
};

} // namespace

// The file holds a single value, so the load must also supply every other value without throwing.
TEST_P(StoredOutOfRange, IsBroughtToWhatItsControlOffersAndSavedSo)
{
    const StoredValue &value = GetParam();
    WriteRegistry(Header + value.stored + '\n');
    EXPECT_EQ(MessageOf(Load), "(nothing thrown)");
    const QStringList loaded = Snapshot();
    for (qsizetype i = 0; i < value.entries.size(); ++i)
        EXPECT_EQ(loaded[value.entries[i]], value.loaded[i]) << "entry " << value.entries[i];
    SaveSettings();
    // The save writes the value the load brought into range, not the one the file held.
    EXPECT_TRUE(ReadRegistry().contains(QByteArray(value.saved) + '\n')) << ReadRegistry().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Settings, StoredOutOfRange, testing::ValuesIn(storedValues));

// ---------------------------------------------------------------------------
// A value that cannot be read takes its default; the others are still loaded.

namespace {

// Every setting stored with a value other than its default, in load order.
const QList<QByteArray> everySetting = {
    "\"WindowCompact\"=dword:00000001", "\"AlterationsEnDiese\"=dword:00000001",
    "\"Notation\"=dword:00000000",      "\"AutoListen\"=dword:00000001",
    "\"ListenType\"=dword:00000002",    "\"MidiIFIn\"=\"Loopback In\"",
    "\"MidiIFOut\"=\"Loopback Out\"",   "\"Son\"=dword:00000030",
    "\"Detune\"=dword:00000003",        "\"MidiChannel\"=dword:00000005",
    "\"Language\"=dword:00000002",      "\"Speed\"=dword:00000190",
    "\"Background\"=\"none\"",          "\"OnTop\"=dword:00000001",
    "\"RemindMe\"=dword:00000000",
};
// Traced: Son 30 hex is 48, Speed 190 hex is 400, and Language 2 gives its help file at entry 11.
const QStringList everySettingLoaded = {"true",         "true", "false", "true", "2", "Loopback In",
                                        "Loopback Out", "48",   "3",     "5",    "2", "ZUVIVODADOZ.IDI",
                                        "400",          "none", "true",  "false"};

// One stored line replaced by an unreadable one, by its row in everySetting, with the line the
// next save must put back.
struct Spoiled {
    int row;            // which of everySetting is spoiled
    const char *stored; // what the file holds instead
    const char *saved;  // the line a save leaves in its place
};

// One Snapshot entry that must differ from everySettingLoaded after the load.
struct Taken {
    int entry; // of Snapshot()
    const char *value;
};

// A file with one or more spoiled rows, the exact message the load throws, and the entries that
// take defaults.
struct BadFile {
    QList<Spoiled> spoiled;
    const char *message;
    QList<Taken> taken; // what the program runs with where it differs from everySettingLoaded
};

// A failed integer gets its default (WindowCompact false, ListenType 0, Son 0, Detune 0, Speed 96
// hex = 150, Language 1 with its help file). Two different messages appear, depending on the
// stored value. When several values fail, their messages are joined with newlines in load order.
const BadFile badFiles[] = {
    {{{0, "\"WindowCompact\"=\"yes\"", "\"WindowCompact\"=dword:00000000"}},
     "Type de données incorrect pour 'WindowCompact'",
     {{0, "false"}}},
    {{{4, "\"ListenType\"=\"abc\"", "\"ListenType\"=dword:00000000"}},
     "Type de données incorrect pour 'ListenType'",
     {{4, "0"}}},
    {{{4, "\"ListenType\"=\"abcd\"", "\"ListenType\"=dword:00000000"}},
     "Echec à l'obtention des données pour 'ListenType'",
     {{4, "0"}}},
    // A device that cannot be read keeps what it held: nothing, at start.
    {{{6, "\"MidiIFOut\"=dword:00000001", "\"MidiIFOut\"=\"\""}},
     "Type de données incorrect pour 'MidiIFOut'",
     {{6, ""}}},
    {{{10, "\"Language\"=hex:01,00,00,00,00", "\"Language\"=dword:00000001"}},
     "Echec à l'obtention des données pour 'Language'",
     {{10, "1"}, {11, "ZADIVIZIRAZ.ARI"}}},
    // RemindMe is the reminder's to save, but a spoiled one would be
    // reported at every start: it is saved with its default.
    {{{14, "\"RemindMe\"=hex:01", "\"RemindMe\"=dword:00000001"}},
     "Type de données incorrect pour 'RemindMe'",
     {{15, "true"}}},
    {{{14, "\"RemindMe\"=\"yes\"", "\"RemindMe\"=dword:00000001"}},
     "Type de données incorrect pour 'RemindMe'",
     {{15, "true"}}},
    {{{0, "\"WindowCompact\"=\"yes\"", "\"WindowCompact\"=dword:00000000"},
      {11, "\"Speed\"=\"fast\"", "\"Speed\"=dword:00000096"}},
     "Type de données incorrect pour 'WindowCompact'\nEchec à l'obtention des données pour 'Speed'",
     {{0, "false"}, {12, "150"}}},
    {{{5, "\"MidiIFIn\"=dword:00000002", "\"MidiIFIn\"=\"\""},
      {12, "\"Background\"=dword:00000000", "\"Background\"=\"\""}},
     "Type de données incorrect pour 'MidiIFIn'\nType de données incorrect pour 'Background'",
     {{5, ""}, {13, ""}}},
    {{{7, "\"Son\"=hex(4):30,00,00,00,00", "\"Son\"=dword:00000000"},
      {8, "\"Detune\"=\"-3\"", "\"Detune\"=dword:00000000"}},
     "Echec à l'obtention des données pour 'Son'\nType de données incorrect pour 'Detune'",
     {{7, "0"}, {8, "0"}}},
};

// Names a case by its spoiled lines, since the rows have no name field.
void PrintTo(const BadFile &bad, std::ostream *os)
{
    for (const Spoiled &spoiled : bad.spoiled)
        *os << spoiled.stored << ' ';
}

class BadSetting : public Settings, public testing::WithParamInterface<BadFile> {};

} // namespace

TEST_P(BadSetting, TakesItsDefaultAndTheNextSaveKeepsEveryOtherValue)
{
    const BadFile &bad = GetParam();
    // Two copies of the full file: one with the spoiled lines as stored, one with the lines the
    // save must put in their place.
    QList<QByteArray> stored = everySetting;
    QList<QByteArray> saved = everySetting;
    for (const Spoiled &spoiled : bad.spoiled) {
        stored[spoiled.row] = spoiled.stored;
        saved[spoiled.row] = spoiled.saved;
    }
    WriteRegistry(Header + stored.join('\n') + '\n');
    // The bytes are read back after writing, so the later comparison sees exactly what is on disk.
    const QByteArray before = ReadRegistry();

    EXPECT_EQ(MessageOf(Load), QString::fromUtf8(bad.message));

    QStringList expected = everySettingLoaded;
    for (const Taken &taken : bad.taken)
        expected[taken.entry] = QString::fromUtf8(taken.value);
    EXPECT_EQ(Snapshot(), expected);
    EXPECT_EQ(ReadRegistry(), before) << "the load writes nothing over a value it could not read";

    SaveSettings();
    // Only the spoiled lines change, each in its place; every other line stays as it was, followed
    // by the trailing blank line.
    EXPECT_EQ(ReadRegistry(), Header + saved.join('\n') + "\n\n");
    // After the save repaired the file, a second load must throw nothing.
    EXPECT_EQ(MessageOf(Load), "(nothing thrown)") << "the next start has nothing to report";
}

INSTANTIATE_TEST_SUITE_P(Settings, BadSetting, testing::ValuesIn(badFiles));

// ---------------------------------------------------------------------------
// A registry that cannot be opened: every value counts as missing, so the
// program runs with the defaults, and the first write fails.

namespace {

// The three ways the registry file is made unusable in the test below.
enum class Broken {
    Unparseable,
    NoFolder, // the registry's folder cannot be created
    Fifo,     // reading it would wait for a writer for ever
};

struct BrokenRegistry {
    const char *what;
    Broken how;
};

class UnusableRegistry : public Settings, public testing::WithParamInterface<BrokenRegistry> {};

} // namespace

TEST_P(UnusableRegistry, RunsWithTheDefaultsAndFailsAtTheFirstWriteNamingWindowCompact)
{
    const QByteArray broken = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Harmonova]\n"
                              "\"Speed\"=dword:fast\n";
    WriteRegistry(broken);
    const QString brokenFile = platform::RegistryFileName();
    QString cause = QStringLiteral("ligne 4");
    QString named = brokenFile;
    if (GetParam().how == Broken::NoFolder) {
        // A path below a regular file, so its folder cannot be created; the message must name that
        // folder.
        named = brokenFile + "/folder/registry.reg"; // below a plain file
        cause = QFileInfo(named).absolutePath();
    } else if (GetParam().how == Broken::Fifo) {
        named = brokenFile + ".fifo";
        // mkfifo creates a named pipe; the message must say it is not a regular file rather than
        // block on reading it.
        ASSERT_EQ(mkfifo(QFile::encodeName(named).constData(), 0600), 0);
        cause = QStringLiteral("« %1 » ne peut pas être ouvert : ce n'est pas un fichier ordinaire").arg(named);
    }
    // The registry path now comes from this environment variable, and RegistryFileName() still
    // gives the file written above.
    qputenv("HARMONOVA_REGISTRY", QFile::encodeName(named));

    // The load fails too, because it tries to write the six boolean defaults. Each operation gives
    // one failure, naming WindowCompact, the first value written, with the cause.
    for (auto operation : {Load, SaveSettings}) {
        const QString message = MessageOf(operation);
        EXPECT_TRUE(message.startsWith("Echec à la définition des données pour 'WindowCompact'\n"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(cause)) << message.toStdString();
        EXPECT_EQ(message.count("Echec"), 1) << message.toStdString();
        // After a failed open every value counts as missing, so the load leaves the defaults, with
        // empty device names.
        if (operation == Load) {
            EXPECT_EQ(Snapshot(), (QStringList{"false", "false", "true", "false", "0", "", "", "0", "0", "1", "1",
                                               "ZADIVIZIRAZ.ARI", "150", "", "false", "true"}));
        }
    }
    // The broken file must still hold exactly what was written; no path other than an existing
    // file is created.
    QFile file(brokenFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
    EXPECT_EQ(QFileInfo(named).isFile(), GetParam().how == Broken::Unparseable) << "nothing is put in its place";
}

INSTANTIATE_TEST_SUITE_P(Settings, UnusableRegistry,
                         testing::Values(BrokenRegistry{"Unparseable", Broken::Unparseable},
                                         BrokenRegistry{"NoFolder", Broken::NoFolder},
                                         BrokenRegistry{"Fifo", Broken::Fifo}),
                         [](const auto &info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// A disk that takes nothing more: each operation that has something to write
// fails with one message naming its first value and the system's reason, and
// the file stays byte for byte. What was read still holds.

namespace {

// One full-disk case: the operation to run, the values under the key, and the value its message
// must name.
struct FullDiskCase {
    const char *what;
    void (*operation)();
    QByteArray stored;   // below the key's line
    const char *message; // "" when the operation has nothing to write
};

// Partial lacks the six booleans, so a load has to write them back; Whole has all of them, so a
// load has nothing to write.
const QByteArray Partial = "\"Speed\"=dword:000000c8\n\"MidiIFOut\"=\"Loopback Out\"\n\"Language\"=dword:00000002\n";
const QByteArray Whole = Partial + "\"WindowCompact\"=dword:00000001\n\"AlterationsEnDiese\"=dword:00000000\n"
                                   "\"Notation\"=dword:00000001\n\"AutoListen\"=dword:00000000\n"
                                   "\"OnTop\"=dword:00000000\n\"RemindMe\"=dword:00000000\n";

// Both saves must fail, since Speed and Background below differ from what is stored. Only the load
// of Whole has nothing to write.
const FullDiskCase fullDiskCases[] = {
    {"StartWithValuesToWriteBack", Load, Partial, "WindowCompact"},
    {"StartWithNothingToWriteBack", Load, Whole, ""},
    {"Save", SaveSettings, Whole, "WindowCompact"},
    {"SaveOfAFileLackingValues", SaveSettings, Partial, "WindowCompact"},
};

void PrintTo(const FullDiskCase &c, std::ostream *os)
{
    *os << c.what;
}

class FullDisk : public Settings, public testing::WithParamInterface<FullDiskCase> {};

} // namespace

// The file holds another key before this program's key, and that key must survive a failed write
// too.
TEST_P(FullDisk, LeavesTheFileByteForByteWithOneMessage)
{
    const FullDiskCase &c = GetParam();
    // Another key before the program's, as a person may keep there.
    const QByteArray before = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"
                              "\"Kept\"=\"yes\"\n\n[HKEY_CURRENT_USER\\Software\\Harmonova]\n" +
                              c.stored;
    WriteRegistry(before);
    // What a save would write: more than the file holds.
    Speed = 300;
    Background = QStringLiteral("/home/me/Pictures/a stage under a blue light.jpg");
    QString message;
    {
        // The limit is the file's current size, so any write that grows the file fails with the
        // system's "File too large". The block ends the limit before the checks.
        TFileSizeLimit limit(before.size());
        message = MessageOf(c.operation);
    }
    // An empty `message` marks the case in which the operation must throw nothing.
    if (*c.message) {
        EXPECT_EQ(message.toStdString(),
                  QStringLiteral("Echec à la définition des données pour '%1'\nLe fichier de registre « %2 » "
                                 "ne peut pas être enregistré : File too large.")
                      .arg(c.message, platform::RegistryFileName())
                      .toStdString());
    } else {
        EXPECT_EQ(message.toStdString(), "(nothing thrown)");
    }
    // The file must not be truncated or half written.
    EXPECT_EQ(ReadRegistry(), before);
    const QFileInfo file(platform::RegistryFileName());
    // Only the registry file itself may match its name followed by anything, so no temporary or
    // backup file is left beside it.
    EXPECT_EQ(file.dir().entryList({file.fileName() + "*"}, QDir::Files | QDir::Hidden), QStringList{file.fileName()});
    // The failed write back must not undo the read: c8 hex is 200.
    if (c.operation == Load) {
        EXPECT_EQ(Speed, 200);
        EXPECT_EQ(Language, 2);
        EXPECT_EQ(MidiIFOut, "Loopback Out");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, FullDisk, testing::ValuesIn(fullDiskCases),
                         [](const auto &info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// How the file is written.

TEST_F(Settings, EachOperationReplacesTheFileOnceWhatever)
{
    // Counts how often the file at this path is replaced, so several values written in one
    // operation must count as one.
    FileReplacements replacements(platform::RegistryFileName());
    ASSERT_TRUE(replacements.Watching());
    LoadSettings(); // first start: the key and six defaults
    EXPECT_EQ(replacements.Count(), 1);
    SaveSettings();
    EXPECT_EQ(replacements.Count(), 2);
    // Everything is now stored, so this load writes nothing and the count stays at 2.
    LoadSettings(); // nothing missing: nothing written
    EXPECT_EQ(replacements.Count(), 2);

    QFile::remove(platform::RegistryFileName());
    // After the file is removed, the save creates the key again and writes the values straight
    // after it.
    SaveSettings(); // the key is created with the values
    EXPECT_EQ(replacements.Count(), 3);
    EXPECT_TRUE(ReadRegistry().startsWith(Header + "\"WindowCompact\""));
}

TEST_F(Settings, CommentsTypedIntoTheFileStayWhereTheyStood)
{
    // Comment lines start with ';', with or without leading blanks or a tab, and may stand before
    // the key, between values or after the last one.
    const QByteArray file = "Windows Registry Editor Version 5.00\n\n"
                            "; my settings, kept by hand\n"
                            "[HKEY_CURRENT_USER\\Software\\Harmonova]\n"
                            "\"Speed\"=dword:000000c8\n"
                            "; the synthesizer in the studio\n"
                            "\t;   (the small one)\n"
                            "\"MidiIFOut\"=\"Loopback Out\"\n"
                            "\"Language\"=dword:00000002\n"
                            "; that was all\n";
    WriteRegistry(file);
    LoadSettings();
    Speed = 300;
    SaveSettings();
    const QByteArray saved = ReadRegistry();
    // Speed 300 is written as 12c hex on its own line. The comments before and between the values
    // stay in place.
    EXPECT_TRUE(saved.startsWith("Windows Registry Editor Version 5.00\n\n"
                                 "; my settings, kept by hand\n"
                                 "[HKEY_CURRENT_USER\\Software\\Harmonova]\n"
                                 "\"Speed\"=dword:0000012c\n"
                                 "; the synthesizer in the studio\n"
                                 "\t;   (the small one)\n"
                                 "\"MidiIFOut\"=\"Loopback Out\"\n"
                                 "\"Language\"=dword:00000002\n"))
        << saved.toStdString();
    // The values the save adds go before the final comment, which remains the last line.
    EXPECT_TRUE(saved.endsWith("\n; that was all\n")) << saved.toStdString();
}

// ---------------------------------------------------------------------------
// Two copies of the program on one settings file, each changing what it
// changes and closed in turn: what the other copy saved meanwhile stays,
// unless this run changed that value too.

namespace {

// Another copy of the program saves its change to the file meanwhile.
void SavedByAnotherCopy(const QString &name, int value)
{
    platform::TRegistry other;
    ASSERT_TRUE(other.OpenKey("Software\\Harmonova", false));
    other.WriteInteger(name, value);
}

} // namespace

// The save writes only what this run changed since its load, so Son 5 from the other copy stays;
// 600 is 258 hex.
TEST_F(Settings, AChangeAnotherCopySavedMeanwhileStaysThroughThisRunsSave)
{
    WriteRegistry(Header + everySetting.join('\n') + '\n');
    LoadSettings();
    SavedByAnotherCopy("Son", 5); // the other copy chose another instrument
    Speed = 600;                  // this one a slower arpeggio
    SaveSettings();
    QList<QByteArray> both = everySetting;
    both[7] = "\"Son\"=dword:00000005";
    both[11] = "\"Speed\"=dword:00000258";
    EXPECT_EQ(ReadRegistry(), Header + both.join('\n') + "\n\n") << "every other line as it was";
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(Son, 5);
    EXPECT_EQ(Speed, 600);
}

// A change is judged against the value read at load. Speed set back to 400 counts as unchanged, so
// the other copy's 800 stays, while Son, changed here, overwrites.
TEST_F(Settings, AValueThisRunChangedIsSavedOverTheOtherCopysAndOneItPutBackIsNot)
{
    WriteRegistry(Header + everySetting.join('\n') + '\n');
    LoadSettings();
    SavedByAnotherCopy("Son", 5);
    SavedByAnotherCopy("Speed", 800);
    Son = 20;    // changed here too: the last to close decides
    Speed = 600; // changed, then put back as it was read
    Speed = 400;
    SaveSettings();
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(Son, 20);
    EXPECT_EQ(Speed, 800);
}

// The first save becomes the new baseline. The second writes only Detune, so the other copy's
// Speed 800 is kept.
TEST_F(Settings, ASecondSaveInTheSameRunWritesOnlyWhatChangedSinceTheFirst)
{
    WriteRegistry(Header + everySetting.join('\n') + '\n');
    LoadSettings();
    Speed = 600;
    SaveSettings(); // the set-up dialog closed
    SavedByAnotherCopy("Speed", 800);
    SavedByAnotherCopy("Detune", -5);
    Detune = 7;
    SaveSettings(); // the main window closed
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(Speed, 800);
    EXPECT_EQ(Detune, 7);
}

// At save time Speed is missing and OnTop is unreadable. Both are written back from memory
// although this run never changed them, so the next load throws nothing.
TEST_F(Settings, AValueLostFromTheFileMeanwhileIsWrittenBackThoughThisRunLeftItAlone)
{
    WriteRegistry(Header + everySetting.join('\n') + '\n');
    LoadSettings();
    QList<QByteArray> edited = everySetting;
    edited[13] = "\"OnTop\"=\"yes\""; // spoiled by hand
    edited.removeAt(11);              // Speed, taken out by hand
    WriteRegistry(Header + edited.join('\n') + '\n');
    SaveSettings();
    ResetSettings();
    EXPECT_EQ(MessageOf(Load), "(nothing thrown)");
    EXPECT_EQ(Speed, 400);
    EXPECT_TRUE(OnTop);
}

// ---------------------------------------------------------------------------
// A settings file its user write-protected, in a folder the user may write
// to: neither the start nor the save puts a new file in its place.

TEST_F(Settings, AWriteProtectedFileIsRefusedAtStartAndAtTheSaveAndStaysTheSameFile)
{
    // Skipped when the test cannot give up root's permissions, since root could write the
    // protected file anyway.
    if (!hntest::TAsPlainUser::PermissionsBind())
        GTEST_SKIP() << "root's permissions cannot be given up here";
    QTemporaryDir folder(QDir::tempPath() + "/settings-protected-XXXXXX");
    ASSERT_TRUE(hntest::GiveToPlainUser(folder.path()));
    // The folder stays writable by the plain user, so replacing the file by renaming a new one
    // over it would be possible.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString fileName = folder.filePath("registry.reg");
    const QByteArray before = Header + "\"Speed\"=dword:000000c8\n\"Language\"=dword:00000002\n";
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    // Mode 0444 makes the file read-only for its owner as well.
    ASSERT_EQ(chmod(QFile::encodeName(fileName).constData(), 0444), 0);
    ASSERT_TRUE(hntest::GiveToPlainUser(fileName));
    const QByteArray registry = qgetenv("HARMONOVA_REGISTRY");
    qputenv("HARMONOVA_REGISTRY", QFile::encodeName(fileName));
    // The inode and mode are saved to prove later that the same file is still in place.
    struct stat old {};
    ASSERT_EQ(stat(QFile::encodeName(fileName).constData(), &old), 0);

    // Both operations must fail with the same text: WindowCompact, the first value written, the
    // file name and the system's text for EACCES.
    const QString refused = QStringLiteral("Echec à la définition des données pour 'WindowCompact'\nLe fichier de "
                                           "registre « %1 » ne peut pas être enregistré : %2.")
                                .arg(fileName, qt_error_string(EACCES));
    QString atStart, atSave;
    {
        // The load and the save run only while this object exists, i.e. for this block.
        const hntest::TAsPlainUser plain;
        atStart = MessageOf(Load);
        Speed = 300;
        atSave = MessageOf(SaveSettings);
    }
    // The environment is restored before the checks, so a failed expectation cannot leave the
    // registry path set.
    qputenv("HARMONOVA_REGISTRY", registry);
    EXPECT_EQ(atStart, refused);
    EXPECT_EQ(atSave, refused);
    // The refused write back does not undo the read: Language 2 still comes from the file.
    EXPECT_EQ(Language, 2) << "what the file holds is still read";
    struct stat now {};
    ASSERT_EQ(stat(QFile::encodeName(fileName).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino) << "the same file";
    EXPECT_EQ(now.st_mode, old.st_mode);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Nothing else may appear in the folder, not even a hidden temporary file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"registry.reg"});
}
