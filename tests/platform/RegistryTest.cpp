#include "platform/Registry.h"
#include "platform/Exception.h"
#include "platform/RegFile.h"

#include "common/FileReplacements.h"
#include "common/FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

const QString Harmonova = QStringLiteral("Software\\Harmonova");
const QByteArray Header = "Windows Registry Editor Version 5.00\n\n";
const QByteArray HarmonovaKey = "[HKEY_CURRENT_USER\\Software\\Harmonova]\n";

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString MessageOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(nothing thrown)");
}

// Every test starts with its own empty registry file (set by the test main)
// and no proxy in the environment.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"http_proxy", "HTTP_PROXY"}) {
            saved_.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        fileName_ = RegistryFileName();
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved_)
            if (!value.isEmpty())
                qputenv(name, value);
    }

    QString fileName_;

private:
    QList<std::pair<const char *, QByteArray>> saved_;
};

} // namespace

TEST(RegFile, FormatAndParseGiveBackEveryValueByteForByte)
{
    RegDocument document;
    RegKey &settings = document.Add("HKEY_CURRENT_USER\\Software\\Harmonova");
    settings.Comments = {"; the program's settings", "\t;  indented, kept as typed "};
    const QList<RegValue> values = {
        {"Zero", REG_DWORD, DwordData(0), {"; above Zero"}},
        {"All bits", REG_DWORD, DwordData(0xffffffffu)},
        {"Plain", REG_SZ, StringData("Loopback Out")},
        {"Escapes", REG_SZ, StringData("C:\\Images\\\"live\" ; [x] = é ♯ 𝄞")},
        {"Empty", REG_SZ, StringData("")},
        {"Two lines", REG_SZ, StringData("one\ntwo\r")},
        {"Inner zero", REG_SZ, StringData(QString("ab") + QChar(0) + "cd")},
        {"No terminator", REG_SZ, QByteArray("a\0b", 3)},
        {"Expand", REG_EXPAND_SZ, StringData("%HOME%\\a rather long path that needs more than one line\\help.html")},
        {"Binary", REG_BINARY, QByteArray("\x00\x01\xfe\xff", 4)},
        {"Short dword", REG_DWORD, QByteArray("\x2a", 1)},
        {"Multi", 7, StringData("a") + StringData("b") + QByteArray(2, '\0')},
        {"Quad", 0xb, QByteArray(8, '\x11')},
        {"Empty binary", REG_BINARY, {}},
        {"", REG_SZ, StringData("default value")},
        {"name \"quoted\" \\ back", REG_DWORD, DwordData(7), {";", "; two lines"}},
    };
    for (const RegValue &value : values)
        settings.Set(value);
    document.Add("HKEY_CURRENT_USER\\Software\\Empty key").Comments = {"; a key with nothing in it"};
    document.Add("HKEY_LOCAL_MACHINE\\Software\\Other").Set({"x", REG_DWORD, DwordData(1), {}});
    document.Trailing = {"; the end"};

    const QByteArray text = FormatRegFile(document);
    EXPECT_EQ(ParseRegFile(text, "round trip"), document) << text.toStdString();
    EXPECT_TRUE(text.startsWith(Header));
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

TEST_F(RegistryTest, WritesTheExportFormatAndReadsItBack)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Harmonova, true));
        registry.WriteInteger("Speed", 10);
        registry.WriteInteger("Detune", -1);
        registry.WriteBool("OnTop", true);
        registry.WriteString("Background", "C:\\Images\\\"live\".jpg");
        registry.WriteString("MidiIFOut", "Synthé ♯");
        registry.WriteExpandString("HelpPath", "%HOME%");
    }
    EXPECT_EQ(ReadAll(fileName_), Header + HarmonovaKey +
                                      "\"Speed\"=dword:0000000a\n"
                                      "\"Detune\"=dword:ffffffff\n"
                                      "\"OnTop\"=dword:00000001\n"
                                      "\"Background\"=\"C:\\\\Images\\\\\\\"live\\\".jpg\"\n"
                                      "\"MidiIFOut\"=\"Synthé ♯\"\n"
                                      "\"HelpPath\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n"
                                      "\n");

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    EXPECT_EQ(registry.ReadInteger("Speed"), 10);
    EXPECT_EQ(registry.ReadInteger("Detune"), -1);
    EXPECT_TRUE(registry.ReadBool("OnTop"));
    EXPECT_EQ(registry.ReadString("Background"), "C:\\Images\\\"live\".jpg");
    EXPECT_EQ(registry.ReadString("MidiIFOut"), "Synthé ♯");
    EXPECT_EQ(registry.ReadString("HelpPath"), "%HOME%");
    EXPECT_EQ(registry.GetDataType("HelpPath"), rdExpandString);
    EXPECT_EQ(registry.GetDataType("Background"), rdString);
    EXPECT_EQ(registry.GetDataType("Speed"), rdInteger);
    EXPECT_EQ(registry.GetDataType("Missing"), rdUnknown);
}

TEST_F(RegistryTest, ReadsAHandWrittenFileWithoutRegardToLetterCase)
{
    WriteAll(fileName_, ReadAll(HN_FIXTURES_DIR "/registry-handwritten.reg"));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\harmonova", false));
    EXPECT_EQ(registry.ReadInteger("speed"), 200);
    EXPECT_EQ(registry.ReadInteger("Language"), 2);
    EXPECT_EQ(registry.ReadString("BACKGROUND"), "C:\\Images\\scène \"live\".jpg");
    EXPECT_EQ(registry.ReadString("HelpPath"), "%HOME%\\aide");
    EXPECT_EQ(registry.GetDataType("helppath"), rdExpandString);
    EXPECT_EQ(registry.ReadInteger("Detune"), -12);
    EXPECT_EQ(registry.ReadString(""), "default");
    EXPECT_FALSE(registry.ValueExists("Comment"));

    ASSERT_TRUE(registry.OpenKey("\\" + InternetSettingsKey, false));
    EXPECT_EQ(registry.ReadInteger("ProxyEnable"), 1);
    EXPECT_EQ(registry.ReadString("proxyserver"), "ftp=ftp.lan:21;http=cache.lan:3128");
}

TEST_F(RegistryTest, AWriteUnderAnotherLetterCaseReplacesTheValueInPlace)
{
    WriteAll(fileName_, Header + HarmonovaKey + "\"MidiIFIn\"=\"Old In\"\n\"Speed\"=dword:00000096\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, true));
    registry.WriteString("MidiIfIn", "New In");
    EXPECT_EQ(registry.ReadString("MIDIIFIN"), "New In");
    registry.WriteInteger("Échelle", 1);
    registry.WriteInteger("éCHELLE", 2);
    EXPECT_EQ(registry.ReadInteger("ÉCHELLE"), 2);
    EXPECT_EQ(ReadAll(fileName_),
              Header + HarmonovaKey +
                  "\"MidiIFIn\"=\"New In\"\n\"Speed\"=dword:00000096\n\"Échelle\"=dword:00000002\n\n");
}

TEST_F(RegistryTest, AcceptsWhatAnEditorMayLeaveInTheFile)
{
    // Byte-order mark, CRLF line ends, short hexadecimal numbers, blanks,
    // a key given twice and a value given twice (the last one counts).
    WriteAll(fileName_, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Harmonova]\r\n"
                        "\"Speed\" = dword:A\r\n"
                        "\t; indented comment\r\n"
                        "\"Son\"=hex(4):05, 00, 00, 00\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                        "\"x\"=\"y\"\r\n"
                        "[HKEY_CURRENT_USER\\SOFTWARE\\HARMONOVA]\r\n"
                        "\"speed\"=dword:0000000B\r\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    EXPECT_EQ(registry.ReadInteger("Speed"), 11);
    EXPECT_EQ(registry.ReadInteger("Son"), 5);
}

TEST_F(RegistryTest, AnEmptyFileIsAnEmptyRegistry)
{
    WriteAll(fileName_, "");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, true));
    registry.WriteInteger("Speed", 150);
    EXPECT_EQ(ReadAll(fileName_), Header + HarmonovaKey + "\"Speed\"=dword:00000096\n\n");
}

TEST_F(RegistryTest, KeyPathsAreAbsoluteOrRelativeToTheOpenKey)
{
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("Software\\Nowhere", false));
    EXPECT_FALSE(QFile::exists(fileName_)) << "a key that is only looked for is not created";
    ASSERT_TRUE(registry.OpenKey("Software", true));
    ASSERT_TRUE(registry.OpenKey("Harmonova", true));
    EXPECT_EQ(registry.CurrentPath(), "HKEY_CURRENT_USER\\Software\\Harmonova");
    EXPECT_FALSE(registry.OpenKey("Nowhere", false));
    EXPECT_EQ(registry.CurrentPath(), "HKEY_CURRENT_USER\\Software\\Harmonova") << "a failed open keeps the key";
    ASSERT_TRUE(registry.OpenKey("\\Software", false));
    EXPECT_EQ(registry.CurrentPath(), "HKEY_CURRENT_USER\\Software");
    registry.CloseKey();
    EXPECT_FALSE(registry.HasCurrentKey());
    EXPECT_EQ(ReadAll(fileName_),
              Header + "[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Harmonova]\n\n");
}

TEST_F(RegistryTest, SavesByReplacingTheFileWhole)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, true));
    registry.WriteInteger("Speed", 150);
    const QByteArray before = ReadAll(fileName_);
    // A second name for the old file: a save that rewrote the file in place
    // would change what it shows.
    const QString oldName = fileName_ + ".old";
    ASSERT_EQ(link(QFile::encodeName(fileName_).constData(), QFile::encodeName(oldName).constData()), 0);

    registry.WriteInteger("Speed", 300);

    EXPECT_EQ(ReadAll(oldName), before);
    EXPECT_TRUE(ReadAll(fileName_).contains("\"Speed\"=dword:0000012c"));
    const QStringList left = QFileInfo(fileName_).dir().entryList({QFileInfo(fileName_).fileName() + "*"}, QDir::Files);
    EXPECT_EQ(left.size(), 2) << left.join(' ').toStdString() << ": no temporary file is left behind";
}

TEST_F(RegistryTest, WritesFailWithTheirMessageWhenTheFolderCannotBeCreated)
{
    WriteAll(fileName_, Header);
    const QString impossible = fileName_ + "/harmonova/registry.reg"; // below a plain file
    qputenv("HARMONOVA_REGISTRY", QFile::encodeName(impossible));
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(Harmonova, true));
    EXPECT_FALSE(registry.ValueExists("WindowCompact"));
    const QString message = MessageOf([&] { registry.WriteBool("WindowCompact", false); });
    EXPECT_TRUE(message.startsWith("Echec à la définition des données pour 'WindowCompact'\n"))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QFileInfo(impossible).absolutePath())) << message.toStdString();
}

// The disk takes no more than the file holds: a write that makes it longer
// fails part way, alone or at the end of a group.
TEST_F(RegistryTest, AWriteThatCannotReachTheDiskWholeLeavesTheFileAsItWasAndSaysWhy)
{
    WriteAll(fileName_, Header + HarmonovaKey + "; kept by hand\n\"Speed\"=dword:00000096\n");
    const QByteArray before = ReadAll(fileName_);
    const QString why = "\nLe fichier de registre « " + fileName_ + " » ne peut pas être enregistré : File too large.";
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    {
        TFileSizeLimit limit(before.size());
        EXPECT_EQ(MessageOf([&] { registry.WriteString("Background", "/home/me/Pictures/stage.jpg"); }).toStdString(),
                  ("Echec à la définition des données pour 'Background'" + why).toStdString());
        registry.BeginUpdate();
        registry.WriteInteger("Speed", 300);
        registry.WriteInteger("Son", 5);
        EXPECT_EQ(MessageOf([&] { registry.EndUpdate(); }).toStdString(),
                  ("Echec à la définition des données pour 'Speed'" + why).toStdString());
    }
    EXPECT_EQ(ReadAll(fileName_), before);
    const QStringList left =
        QFileInfo(fileName_).dir().entryList({QFileInfo(fileName_).fileName() + "*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QFileInfo(fileName_).fileName()}) << "no temporary file is left behind";

    // With room again the next write goes through and keeps the comment.
    registry.WriteInteger("Speed", 300);
    EXPECT_EQ(ReadAll(fileName_), Header + HarmonovaKey + "; kept by hand\n\"Speed\"=dword:0000012c\n\n");
}

TEST_F(RegistryTest, ReadsFromTheFileNamedAtEachOpen)
{
    const QString other = fileName_ + ".other";
    WriteAll(other, Header + HarmonovaKey + "\"Speed\"=dword:00000001\n");
    WriteAll(fileName_, Header + HarmonovaKey + "\"Speed\"=dword:00000002\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    EXPECT_EQ(registry.ReadInteger("Speed"), 2);
    qputenv("HARMONOVA_REGISTRY", QFile::encodeName(other));
    ASSERT_TRUE(registry.OpenKey("\\" + Harmonova, false));
    EXPECT_EQ(registry.ReadInteger("Speed"), 1);
}

// ---------------------------------------------------------------------------
// Reading values of the wrong type or size.

namespace {

enum class ReadAs { Integer, String };

struct ReadCase {
    const char *stored; // the value line, or nullptr for a missing value
    ReadAs as;
    const char *result; // what the read gives, or the message it throws
};

// The data is fetched into the 4 bytes of a number before its type is looked
// at: text that does not fit, terminator included, cannot be fetched.
const ReadCase readCases[] = {
    {"\"V\"=dword:0000002a", ReadAs::Integer, "42"},
    {"\"V\"=dword:80000000", ReadAs::Integer, "-2147483648"},
    {"\"V\"=hex(4):2a,00,00,00", ReadAs::Integer, "42"},
    {"\"V\"=\"abc\"", ReadAs::Integer, "Type de données incorrect pour 'V'"},
    {"\"V\"=\"\"", ReadAs::Integer, "Type de données incorrect pour 'V'"},
    {"\"V\"=\"abcd\"", ReadAs::Integer, "Echec à l'obtention des données pour 'V'"},
    {"\"V\"=hex(2):31,00,32,00,33,00,00,00", ReadAs::Integer, "Type de données incorrect pour 'V'"},
    {"\"V\"=hex(2):31,00,32,00,33,00,34,00,00,00", ReadAs::Integer, "Echec à l'obtention des données pour 'V'"},
    {"\"V\"=hex:01,02,03,04", ReadAs::Integer, "Type de données incorrect pour 'V'"},
    {"\"V\"=hex:01,02,03,04,05", ReadAs::Integer, "Echec à l'obtention des données pour 'V'"},
    {nullptr, ReadAs::Integer, "Echec à l'obtention des données pour 'V'"},
    {"\"V\"=\"text\"", ReadAs::String, "text"},
    {"\"V\"=hex(2):25,00,41,00,25,00,00,00", ReadAs::String, "%A%"},
    {"\"V\"=hex(1):61,00,00,00,62,00,00,00", ReadAs::String, "a"},
    {"\"V\"=hex(1):61,00,62,00", ReadAs::String, "ab"},
    {"\"V\"=dword:00000001", ReadAs::String, "Type de données incorrect pour 'V'"},
    {"\"V\"=hex:01", ReadAs::String, "Type de données incorrect pour 'V'"},
    {"\"V\"=hex:", ReadAs::String, ""},
    {nullptr, ReadAs::String, ""},
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << (c.stored ? c.stored : "(missing)");
}

class ReadValue : public RegistryTest, public testing::WithParamInterface<ReadCase> {};

} // namespace

TEST_P(ReadValue, GivesTheDataOrTheLayersError)
{
    const ReadCase &c = GetParam();
    WriteAll(fileName_, Header + HarmonovaKey + (c.stored ? QByteArray(c.stored) + '\n' : QByteArray()));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    QString got;
    try {
        got = c.as == ReadAs::Integer ? QString::number(registry.ReadInteger("V")) : registry.ReadString("V");
    } catch (const Exception &e) {
        got = e.Message();
    }
    EXPECT_EQ(got, QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Registry, ReadValue, testing::ValuesIn(readCases));

// ---------------------------------------------------------------------------
// Files that cannot be parsed.

namespace {

struct BadFile {
    const char *what;
    QByteArray text;
    int line;
    const char *cause; // part of the message
};

const BadFile badFiles[] = {
    {"NoHeader", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Harmonova]\n", 1, "Windows Registry Editor Version 5.00"},
    {"ValueBeforeAnyKey", Header + "\"Speed\"=dword:00000001\n", 3, "avant toute clé"},
    {"UnknownRoot", Header + "[HKEY_NOWHERE\\Software\\Harmonova]\n", 3, "HKEY_NOWHERE"},
    {"KeyWithoutBracket", Header + "[HKEY_CURRENT_USER\\Software\\Harmonova\n", 3, "]"},
    {"EmptyKeyName", Header + "[HKEY_CURRENT_USER\\Software\\\\Harmonova]\n", 3, "nom de clé vide"},
    {"LongNumber", Header + HarmonovaKey + "\"Speed\"=dword:000000960\n", 4, "000000960"},
    {"NotANumber", Header + HarmonovaKey + "\"Speed\"=dword:fast\n", 4, "fast"},
    {"UnknownEscape", Header + HarmonovaKey + "\"Background\"=\"C:\\Images\"\n", 4, "\\I"},
    {"NoClosingQuote", Header + HarmonovaKey + "\"Background\"=\"C:\\\\Images\n", 4, "guillemet"},
    {"TextAfterString", Header + HarmonovaKey + "\"Background\"=\"a\" b\n", 4, "après la chaîne"},
    {"BadByte", Header + HarmonovaKey + "\"Path\"=hex(2):25,0g,00,00\n", 4, "0g"},
    {"BadType", Header + HarmonovaKey + "\"Path\"=hex(x):25,00\n", 4, "hex(x)"},
    {"ContinuationAtTheEnd", Header + HarmonovaKey + "\"Path\"=hex(2):25,00,\\\n", 4, "suite"},
    {"StrayLine", Header + HarmonovaKey + "Speed=150\n", 4, "non reconnue"},
    {"NoEquals", Header + HarmonovaKey + "\"Speed\" dword:00000001\n", 4, "="},
    {"DeletedValue", Header + HarmonovaKey + "\"Speed\"=-\n", 4, "suppression"},
    {"DeletedKey", Header + "[-HKEY_CURRENT_USER\\Software\\Harmonova]\n", 3, "suppression"},
    {"NotUtf8", Header + HarmonovaKey + "\"Background\"=\"sc\xe8ne\"\n", 4, "UTF-8"},
};

void PrintTo(const BadFile &bad, std::ostream *os)
{
    *os << bad.what;
}

class UnparseableFile : public RegistryTest, public testing::WithParamInterface<BadFile> {};

} // namespace

TEST_P(UnparseableFile, IsReportedWithItsLineAndNeverWritten)
{
    const BadFile &bad = GetParam();
    WriteAll(fileName_, bad.text);
    const QString where = QStringLiteral("« %1 » ne peut pas être lu, ligne %2 : ").arg(fileName_).arg(bad.line);

    const QString parsed = MessageOf([&] { ParseRegFile(bad.text, fileName_); });
    EXPECT_TRUE(parsed.contains(where)) << parsed.toStdString();
    EXPECT_TRUE(parsed.contains(QString::fromUtf8(bad.cause))) << parsed.toStdString();

    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(Harmonova, true));
    EXPECT_FALSE(registry.ValueExists("Speed"));
    const QString written = MessageOf([&] { registry.WriteInteger("Speed", 1); });
    EXPECT_EQ(written, "Echec à la définition des données pour 'Speed'\n" + parsed);
    EXPECT_THROW(registry.WriteString("Background", ""), Exception);
    EXPECT_FALSE(registry.DeleteValue("Speed"));
    EXPECT_EQ(ReadAll(fileName_), bad.text);
}

INSTANTIATE_TEST_SUITE_P(Registry, UnparseableFile, testing::ValuesIn(badFiles),
                         [](const testing::TestParamInfo<BadFile> &info) { return std::string(info.param.what); });

TEST_F(RegistryTest, AFileSpoiledAfterOpeningIsNotOverwrittenEither)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, true));
    const QByteArray spoiled = Header + HarmonovaKey + "\"Speed\"=dword:fast\n";
    WriteAll(fileName_, spoiled);
    EXPECT_THROW(registry.WriteInteger("Speed", 1), Exception);
    EXPECT_EQ(ReadAll(fileName_), spoiled);
}

// ---------------------------------------------------------------------------
// Only a regular file is a registry: anything else is refused as a file that
// cannot be opened, and never replaced.

namespace {

struct NotAFile {
    const char *what;
    void (*make)(const QString &fileName);
};

void MakeFifo(const QString &fileName)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
}

void MakeLinkToAFifo(const QString &fileName)
{
    MakeFifo(fileName + ".fifo");
    ASSERT_TRUE(QFile::link(fileName + ".fifo", fileName));
}

void MakeFolder(const QString &fileName)
{
    ASSERT_TRUE(QDir().mkpath(fileName));
}

const NotAFile notFiles[] = {{"Fifo", MakeFifo}, {"LinkToAFifo", MakeLinkToAFifo}, {"Folder", MakeFolder}};

class NotARegularFile : public RegistryTest, public testing::WithParamInterface<NotAFile> {};

// What the path is, without following a link.
mode_t KindOf(const QString &fileName)
{
    struct stat info {};
    lstat(QFile::encodeName(fileName).constData(), &info);
    return info.st_mode & S_IFMT;
}

} // namespace

TEST_P(NotARegularFile, IsRefusedAtOnceAndLeftInPlace)
{
    GetParam().make(fileName_);
    const mode_t kind = KindOf(fileName_);
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(Harmonova, true));
    const QString written = MessageOf([&] { registry.WriteInteger("Speed", 1); });
    EXPECT_TRUE(written.startsWith("Echec à la définition des données pour 'Speed'\nLe fichier de registre « " +
                                   fileName_ + " » ne peut pas être ouvert : "))
        << written.toStdString();
    EXPECT_FALSE(registry.DeleteValue("Speed"));
    EXPECT_EQ(KindOf(fileName_), kind);
}

INSTANTIATE_TEST_SUITE_P(Registry, NotARegularFile, testing::ValuesIn(notFiles),
                         [](const testing::TestParamInfo<NotAFile> &info) { return std::string(info.param.what); });

TEST_F(RegistryTest, ALinkToAFileIsReadAndWrittenThroughAndStaysALink)
{
    const QString target = fileName_ + ".target";
    WriteAll(target, Header + HarmonovaKey + "\"Speed\"=dword:00000002\n");
    ASSERT_TRUE(QFile::link(target, fileName_));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    EXPECT_EQ(registry.ReadInteger("Speed"), 2);
    registry.WriteInteger("Speed", 3);
    EXPECT_EQ(KindOf(fileName_), S_IFLNK);
    EXPECT_EQ(ReadAll(target), Header + HarmonovaKey + "\"Speed\"=dword:00000003\n\n");
}

// ---------------------------------------------------------------------------
// The system proxy taken from the environment.

namespace {

struct EnvironmentProxy {
    const char *lower; // http_proxy
    const char *upper; // HTTP_PROXY
    const char *shown; // the ProxyServer shown, or nullptr for none
};

const EnvironmentProxy environmentProxies[] = {
    {"http://cache.lan:3128/", nullptr, "http=cache.lan:3128"},
    {"cache.lan:8080", nullptr, "http=cache.lan:8080"},
    {"http://user:secret@cache.lan:8080", nullptr, "http=cache.lan:8080"},
    {"http://cache.lan", nullptr, "http=cache.lan:80"},
    {"cache.lan", nullptr, "http=cache.lan:80"},
    {nullptr, "http://upper.lan:3128", "http=upper.lan:3128"},
    {"http://lower.lan:1", "http://upper.lan:2", "http=lower.lan:1"},
    {"socks5://cache.lan:1080", nullptr, nullptr},
    {"http://[::1]:3128", nullptr, nullptr},
    {"", nullptr, nullptr},
};

void PrintTo(const EnvironmentProxy &c, std::ostream *os)
{
    *os << (c.lower ? c.lower : "-") << " / " << (c.upper ? c.upper : "-");
}

class ProxyFromEnvironment : public RegistryTest, public testing::WithParamInterface<EnvironmentProxy> {};

} // namespace

TEST_P(ProxyFromEnvironment, ShowsInTheInternetSettingsOnly)
{
    const EnvironmentProxy &c = GetParam();
    if (c.lower)
        qputenv("http_proxy", c.lower);
    if (c.upper)
        qputenv("HTTP_PROXY", c.upper);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(InternetSettingsKey, true));
    EXPECT_EQ(registry.ValueExists("ProxyServer"), c.shown != nullptr);
    EXPECT_EQ(registry.ValueExists("proxyenable"), c.shown != nullptr);
    if (c.shown) {
        EXPECT_EQ(registry.ReadString("ProxyServer"), c.shown);
        EXPECT_EQ(registry.ReadInteger("ProxyEnable"), 1);
    }
    registry.WriteInteger("Other", 5);
    EXPECT_FALSE(ReadAll(fileName_).contains("Proxy")) << "shown values are never stored";

    ASSERT_TRUE(registry.OpenKey("\\" + Harmonova, true));
    EXPECT_FALSE(registry.ValueExists("ProxyServer"));
}

INSTANTIATE_TEST_SUITE_P(Registry, ProxyFromEnvironment, testing::ValuesIn(environmentProxies));

TEST_F(RegistryTest, StoredProxyValuesWinOverTheEnvironment)
{
    qputenv("http_proxy", "http://cache.lan:3128");
    WriteAll(fileName_,
             Header + "[HKEY_CURRENT_USER\\" + InternetSettingsKey.toUtf8() + "]\n\"ProxyEnable\"=dword:00000000\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(InternetSettingsKey, false));
    EXPECT_EQ(registry.ReadInteger("ProxyEnable"), 0);
    EXPECT_EQ(registry.ReadString("ProxyServer"), "http=cache.lan:3128");

    registry.WriteString("ProxyServer", "http=proxy.lan:8080");
    EXPECT_EQ(registry.ReadString("ProxyServer"), "http=proxy.lan:8080");
    ASSERT_TRUE(registry.OpenKey("\\" + InternetSettingsKey, false));
    EXPECT_EQ(registry.ReadString("ProxyServer"), "http=proxy.lan:8080");
}

// ---------------------------------------------------------------------------
// Writes grouped into one replacement of the file.

TEST_F(RegistryTest, AGroupOfWritesReachesTheFileInOneReplacementAtItsEnd)
{
    WriteAll(fileName_, Header + HarmonovaKey + "\"Speed\"=dword:00000096\n\"Background\"=\"none\"\n");
    const QByteArray before = ReadAll(fileName_);
    FileReplacements replacements(fileName_);
    ASSERT_TRUE(replacements.Watching());

    TRegistry registry;
    registry.BeginUpdate();
    ASSERT_TRUE(registry.OpenKey("Software\\New", true));
    registry.WriteInteger("A", 1);
    ASSERT_TRUE(registry.OpenKey("\\" + Harmonova, true));
    registry.WriteInteger("Speed", 300);
    EXPECT_TRUE(registry.DeleteValue("Background"));
    registry.WriteString("MidiIFOut", "Loopback Out");
    EXPECT_EQ(registry.ReadInteger("speed"), 300) << "reads see the group at once";
    EXPECT_FALSE(registry.ValueExists("Background"));
    ASSERT_TRUE(registry.OpenKey("\\Software\\New", false)) << "a key created in the group can be opened again";
    EXPECT_EQ(registry.ReadInteger("A"), 1);
    EXPECT_EQ(ReadAll(fileName_), before);
    EXPECT_EQ(replacements.Count(), 0);

    {
        TRegistry someoneElse; // writes meanwhile are kept
        ASSERT_TRUE(someoneElse.OpenKey(Harmonova, false));
        someoneElse.WriteInteger("Son", 5);
    }
    registry.EndUpdate();

    EXPECT_EQ(replacements.Count(), 2);
    EXPECT_EQ(ReadAll(fileName_), Header + HarmonovaKey +
                                      "\"Speed\"=dword:0000012c\n"
                                      "\"Son\"=dword:00000005\n"
                                      "\"MidiIFOut\"=\"Loopback Out\"\n"
                                      "\n"
                                      "[HKEY_CURRENT_USER\\Software\\New]\n"
                                      "\"A\"=dword:00000001\n"
                                      "\n");
    registry.WriteInteger("A", 2); // after the group, each write is stored at once
    EXPECT_EQ(replacements.Count(), 3);
}

TEST_F(RegistryTest, AGroupThatCannotBeStoredFailsAtItsEndNamingItsFirstValueAndStoresNothing)
{
    const QByteArray spoiled = Header + HarmonovaKey + "\"Speed\"=dword:fast\n";
    {
        // The file spoiled after the key was opened.
        TRegistry registry;
        registry.BeginUpdate();
        ASSERT_TRUE(registry.OpenKey(Harmonova, true));
        registry.WriteInteger("WindowCompact", 1);
        registry.WriteInteger("Speed", 1);
        WriteAll(fileName_, spoiled);
        const QString message = MessageOf([&] { registry.EndUpdate(); });
        EXPECT_TRUE(message.startsWith("Echec à la définition des données pour 'WindowCompact'\n"))
            << message.toStdString();
        EXPECT_TRUE(message.contains("ligne 4")) << message.toStdString();
        EXPECT_EQ(ReadAll(fileName_), spoiled);
    }
    {
        // The key could not be opened: the writes fail at the end, not one by one.
        TRegistry registry;
        registry.BeginUpdate();
        EXPECT_FALSE(registry.OpenKey(Harmonova, true));
        EXPECT_NO_THROW(registry.WriteInteger("Notation", 1));
        EXPECT_NO_THROW(registry.WriteInteger("Speed", 1));
        EXPECT_FALSE(registry.ValueExists("Notation"));
        const QString message = MessageOf([&] { registry.EndUpdate(); });
        EXPECT_TRUE(message.startsWith("Echec à la définition des données pour 'Notation'\n")) << message.toStdString();
        EXPECT_EQ(ReadAll(fileName_), spoiled);
    }
}

// An editor that saves in place keeps the file's inode and size; only the
// modification time tells, and the file system keeps it in coarse ticks.
TEST_F(RegistryTest, AFileChangedInPlaceAfterTheOpenIsReadAgainForTheWrite)
{
    for (const bool longUnchanged : {true, false}) {
        WriteAll(fileName_, Header + HarmonovaKey + "\"Son\"=dword:00000001\n");
        if (longUnchanged) {
            QFile file(fileName_);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        TRegistry registry;
        registry.BeginUpdate();
        ASSERT_TRUE(registry.OpenKey(Harmonova, false));
        WriteAll(fileName_, Header + HarmonovaKey + "\"Son\"=dword:00000002\n");
        registry.WriteInteger("Speed", 1);
        registry.EndUpdate();
        EXPECT_EQ(ReadAll(fileName_), Header + HarmonovaKey + "\"Son\"=dword:00000002\n\"Speed\"=dword:00000001\n\n")
            << (longUnchanged ? "a file unchanged for long" : "a file just written");
    }
}

TEST_F(RegistryTest, AGroupNeverEndedIsDropped)
{
    {
        TRegistry registry;
        registry.BeginUpdate();
        ASSERT_TRUE(registry.OpenKey(Harmonova, true));
        registry.WriteInteger("Speed", 1);
    }
    EXPECT_FALSE(QFile::exists(fileName_));
}

TEST_F(RegistryTest, CommentsStayBetweenTheLinesTheyStoodBetween)
{
    WriteAll(fileName_, ReadAll(HN_FIXTURES_DIR "/registry-handwritten.reg"));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Harmonova, false));
    registry.WriteInteger("speed", 300);
    registry.WriteInteger("Son", 5);
    // The comment above the deleted value now stands above the one after it.
    ASSERT_TRUE(registry.DeleteValue("HelpPath"));
    EXPECT_EQ(ReadAll(fileName_),
              Header +
                  "; Settings typed in by hand: comments, names in any letter case, hexadecimal\n"
                  "; data over two lines, a default value and a second key.\n" +
                  HarmonovaKey +
                  "\"Speed\"=dword:0000012c\n"
                  "\"language\"=dword:00000002\n"
                  "\"Background\"=\"C:\\\\Images\\\\scène \\\"live\\\".jpg\"\n"
                  "; an expandable string, its data over two lines\n"
                  "\"Detune\"=dword:fffffff4\n"
                  "@=\"default\"\n"
                  "\"Son\"=dword:00000005\n"
                  "\n"
                  "[HKEY_CURRENT_USER\\software\\microsoft\\windows\\currentversion\\internet settings]\n"
                  "\"ProxyEnable\"=dword:00000001\n"
                  "\"ProxyServer\"=\"ftp=ftp.lan:21;http=cache.lan:3128\"\n"
                  "\n");
    ASSERT_TRUE(registry.DeleteValue("Son"));
    ASSERT_TRUE(registry.DeleteValue("")); // the default value
    ASSERT_TRUE(registry.DeleteValue("Detune"));
    EXPECT_TRUE(ReadAll(fileName_).contains("\"Background\"=\"C:\\\\Images\\\\scène \\\"live\\\".jpg\"\n"
                                            "; an expandable string, its data over two lines\n"
                                            "\n[HKEY_CURRENT_USER\\software"))
        << "a comment whose value is gone stays at the end of its key";
}
