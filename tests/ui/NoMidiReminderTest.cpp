/*
 * Tests the reminder shown when no MIDI output is selected (TFrmNoMidi). It checks its texts for
 * each model::Language, its fixed layout, and that the check box starts from model::RemindMe. It
 * also checks that closing it, by the close box or Escape, writes the check box to the integer
 * RemindMe under Software\Harmonova without changing model::RemindMe. The Reminder fixture
 * collects every message sent through platform::Application into messages_ and restores both
 * settings afterwards. With a store that cannot be written, the reminder must still close, tell
 * the failure once, keep the unticked choice in model::RemindMe for the run, and leave the store
 * as it was.
 */
#include "PlainUser.h"

#include "model/Declare.h"
#include "platform/ErrorHandler.h"
#include "platform/Registry.h"
#include "ui/MsgBoxMidi.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// Every registry read and write in these tests uses this key.
const QString Harmonova = QStringLiteral("Software\\Harmonova");

// The reminder reads two settings; each test starts from the defaults and
// leaves them as it found them.
class Reminder : public testing::Test {
protected:
    void SetUp() override
    {
        model::Language = 1;
        model::RemindMe = true;
        // Messages are collected instead of shown, so a test can count them and read their text.
        platform::Application::SetPresenter([this](const QString &m) { messages_ << m; });
    }
    void TearDown() override
    {
        // The presenter is cleared first so the lambda capturing this does not outlive the
        // fixture.
        platform::Application::SetPresenter(nullptr);
        model::Language = language_;
        model::RemindMe = remindMe_;
    }

    // ASSERT_TRUE in a void helper returns only from the helper; the test goes on, with the
    // failure recorded.
    static void StoreBeforehand(const QString &name, int value)
    {
        platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Harmonova, true));
        registry.WriteInteger(name, value);
    }
    // This and Stored open the key without creating it (false), so they read whatever the reminder
    // left there.
    static platform::TRegDataType StoredType(const QString &name)
    {
        platform::TRegistry registry;
        registry.OpenKey(Harmonova, false);
        return registry.GetDataType(name);
    }
    static int Stored(const QString &name)
    {
        platform::TRegistry registry;
        registry.OpenKey(Harmonova, false);
        return registry.ReadInteger(name);
    }

    QStringList messages_;

private:
    // These are initialised when the fixture is constructed, before SetUp overwrites the settings,
    // so TearDown puts back the values from before the test.
    int language_ = model::Language;
    bool remindMe_ = model::RemindMe;
};

// The texts expected for one language, as UTF-8.
struct LanguageTexts {
    int language;
    const char *caption;
    const char *message;
    const char *remindMe;
};

// A failing parameter is printed only as its language number.
void PrintTo(const LanguageTexts &value, std::ostream *os)
{
    *os << "Language " << value.language;
}

const char EnglishMessage[] =
    "No MIDI output selected !\nYou will not be able to listen what is played.\nGo in the menu "
    "Setup and select an output device.\nThis only applies if you have a sound card.";
const char FrenchMessage[] = "Aucune sortie MIDI selectionnée !\nVous ne pourrez entendre ce qui est joué.\nAllez dans "
                             "le menu Configuration et choisissez une sortie.\nCeci ne s'applique que si vous possedez "
                             "une carte son.";

// Only language 2 expects French; 1, 3 and 0 all expect the English texts.
const LanguageTexts languageTexts[] = {
    {1, "MIDI Setup...", EnglishMessage, "Remind me each time"},
    {2, "Configuration MIDI...", FrenchMessage, "Me le rappeler chaque fois"},
    {3, "MIDI Setup...", EnglishMessage, "Remind me each time"},
    {0, "MIDI Setup...", EnglishMessage, "Remind me each time"},
};

class ReminderTexts : public Reminder, public testing::WithParamInterface<LanguageTexts> {};

} // namespace

TEST_P(ReminderTexts, FollowTheLanguageAndShowWholeInTheirBox)
{
    const LanguageTexts &t = GetParam();
    model::Language = t.language;
    TFrmNoMidi reminder;

    EXPECT_EQ(reminder.windowTitle(), QString::fromUtf8(t.caption));
    EXPECT_EQ(reminder.Label1->text(), QString::fromUtf8(t.message));
    EXPECT_EQ(reminder.RemindMe->text(), QString::fromUtf8(t.remindMe));

    // This is the height the centred, word-wrapped message needs inside the label's contents
    // rectangle; more than the label has would cut it off.
    const QRect needed =
        QFontMetrics(reminder.Label1->font())
            .boundingRect(reminder.Label1->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, reminder.Label1->text());
    EXPECT_LE(needed.height(), reminder.Label1->contentsRect().height()) << "the message would be cut off";
    EXPECT_GE(reminder.Label1->font().pointSizeF(), 6.0);
    // The size hint's width is what the check box needs to show its caption whole.
    const int checkWidth = reminder.RemindMe->sizeHint().width();
    EXPECT_LE(checkWidth, reminder.RemindMe->width()) << "the check box caption would be cut off";
}

// Instances are named from the parameter, e.g. Language2.
INSTANTIATE_TEST_SUITE_P(Reminder, ReminderTexts, testing::ValuesIn(languageTexts),
                         [](const testing::TestParamInfo<LanguageTexts> &info) {
                             return "Language" + std::to_string(info.param.language);
                         });

TEST_F(Reminder, IsASmallFixedDialogWithTheMessageAboveTheCheckBox)
{
    TFrmNoMidi reminder;
    EXPECT_EQ(reminder.objectName(), QString("FrmNoMidi"));
    // Equal minimum and maximum sizes fix the dialog at 310 by 107.
    EXPECT_EQ(reminder.minimumSize(), QSize(310, 107));
    EXPECT_EQ(reminder.maximumSize(), QSize(310, 107));
    EXPECT_EQ(reminder.findChild<QLabel *>("Label1"), reminder.Label1);
    EXPECT_EQ(reminder.findChild<QCheckBox *>("RemindMe"), reminder.RemindMe);

    const QRect label = reminder.Label1->geometry();
    const QRect check = reminder.RemindMe->geometry();
    EXPECT_EQ(label.size(), QSize(297, 65));
    EXPECT_EQ(check.size(), QSize(289, 17));
    EXPECT_LE(label.top(), 8) << "the message stands at the top";
    EXPECT_GT(check.top(), label.bottom());
    EXPECT_TRUE(reminder.rect().contains(label));
    EXPECT_TRUE(reminder.rect().contains(check));
    EXPECT_EQ(reminder.Label1->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(reminder.Label1->wordWrap());
    // The check box is the only QAbstractButton child, so the dialog carries no OK or Close
    // button.
    EXPECT_TRUE(reminder.findChildren<QAbstractButton *>().size() == 1) << "no buttons besides the check box";
}

TEST_F(Reminder, CheckBoxStartsFromTheSetting)
{
    // A new dialog is made for each value, since the box's state is read when the dialog is made.
    for (bool setting : {true, false}) {
        model::RemindMe = setting;
        TFrmNoMidi reminder;
        EXPECT_EQ(reminder.RemindMe->isChecked(), setting);
    }
}

namespace {

// One way of closing; stored is the integer expected under RemindMe afterwards.
struct Closing {
    const char *what;
    bool setting;  // model::RemindMe when the reminder is made
    bool clickBox; // the user clicks the check box before closing
    int stored;
};

void PrintTo(const Closing &value, std::ostream *os)
{
    *os << value.what;
}

// stored is setting flipped by a click: true with a click gives 0, false with a click gives 1.
const Closing closings[] = {
    {"UntouchedStoresOne", true, false, 1},
    {"ClearedStoresZero", true, true, 0},
    {"TickedStoresOne", false, true, 1},
    {"UntouchedWhileOffStoresZero", false, false, 0},
};

class ReminderClosing : public Reminder, public testing::WithParamInterface<Closing> {};

} // namespace

TEST_P(ReminderClosing, StoresTheCheckBoxButLeavesTheRunningSetting)
{
    const Closing &c = GetParam();
    model::RemindMe = c.setting;
    // Seven is neither 0 nor 1, so the check shows it was overwritten; Speed shows neighbouring
    // values are left alone.
    StoreBeforehand("Speed", 300);
    StoreBeforehand("RemindMe", 7);
    // Made on the heap and watched by a QPointer, so that after deferred deletes are flushed at
    // 201 the test can tell whether closing destroyed it.
    QPointer<TFrmNoMidi> reminder = new TFrmNoMidi;
    reminder->show();
    if (c.clickBox)
        QTest::mouseClick(reminder->RemindMe, Qt::LeftButton);

    EXPECT_TRUE(reminder->close());

    EXPECT_FALSE(reminder->isVisible());
    // The choice must be stored as an integer, not as another type.
    EXPECT_EQ(StoredType("RemindMe"), platform::rdInteger);
    EXPECT_EQ(Stored("RemindMe"), c.stored);
    EXPECT_EQ(Stored("Speed"), 300) << "other settings stay";
    EXPECT_EQ(model::RemindMe, c.setting) << "takes effect at the next start only";
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(reminder.isNull()) << "closing only hides the reminder";
    delete reminder.data();
}

INSTANTIATE_TEST_SUITE_P(Reminder, ReminderClosing, testing::ValuesIn(closings),
                         [](const testing::TestParamInfo<Closing> &info) { return std::string(info.param.what); });

TEST_F(Reminder, EscapeClosesItLikeTheCloseBox)
{
    TFrmNoMidi reminder;
    reminder.show();
    // SetUp leaves RemindMe true, so this click unticks the box and 0 is expected.
    QTest::mouseClick(reminder.RemindMe, Qt::LeftButton);

    QTest::keyClick(&reminder, Qt::Key_Escape);

    EXPECT_FALSE(reminder.isVisible());
    EXPECT_EQ(Stored("RemindMe"), 0);
}

namespace {

using hntest::TAsPlainUser;

// A readable .reg text holding RemindMe as 1, used for the stores that can be read but not
// written.
const QByteArray ReadableStore =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Harmonova]\r\n"
    "\"RemindMe\"=dword:00000001\r\n";

// A settings store the reminder cannot write to, as a user may have one.
struct UnusableStore {
    const char *what;
    // Cases with byPermission set are skipped where permissions do not bind the running user.
    bool byPermission; // only a user the permissions bind is refused
    // Makes the store in the folder and gives the name to use for it.
    QString (*make)(const QString &folder);
};

void PrintTo(const UnusableStore &value, std::ostream *os)
{
    *os << value.what;
}

// A failed write records a failure without ending the test. Permissions are set after closing, and
// the name is returned so the lambdas can return it directly.
QString WriteFile(const QString &name, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
    file.close();
    file.setPermissions(permissions);
    return name;
}

// Read and write for the owner, read only for group and others.
constexpr QFileDevice::Permissions ReadWrite =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The first three stores fail for any user: content that does not parse, a folder at the name, and
// a path under a plain file. The last three rely on permissions.
const UnusableStore unusableStores[] = {
    {"AFileThatDoesNotParse", false,
     [](const QString &folder) { return WriteFile(folder + "/registry.reg", "[not a registry file\r\n", ReadWrite); }},
    {"AFolder", false,
     [](const QString &folder) {
         QDir(folder).mkdir("registry.reg");
         return folder + "/registry.reg";
     }},
    {"APathBelowAPlainFile", false,
     [](const QString &folder) {
         WriteFile(folder + "/plain", "", ReadWrite);
         return folder + "/plain/registry.reg";
     }},
    {"AnUnreadableFile", true,
     [](const QString &folder) { return WriteFile(folder + "/registry.reg", ReadableStore, {}); }},
    // In a folder of the user's, where a new file could be renamed over it.
    {"AWriteProtectedFile", true,
     [](const QString &folder) {
         // The folder and its read-only file belong to the plain user, so the folder stays
         // writable for them. InodeOf later shows the file was not replaced by a renamed new one.
         QDir(folder).mkdir("mine");
         hntest::GiveToPlainUser(folder + "/mine");
         const QString file = WriteFile(folder + "/mine/registry.reg", ReadableStore,
                                        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         hntest::GiveToPlainUser(file);
         return file;
     }},
    {"AReadOnlyFolder", true,
     [](const QString &folder) {
         QDir(folder).mkdir("locked");
         const QString file = WriteFile(folder + "/locked/registry.reg", ReadableStore, ReadWrite);
         // Without write permission on the folder, the file in it can be neither replaced nor
         // joined by a new one. TearDown gives write back so the temporary folder can be removed.
         QFile::setPermissions(folder + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther | QFileDevice::ExeOther);
         return file;
     }},
};

// The bytes of whatever the name is, file or not, to see it left alone.
QByteArray Contents(const QString &name)
{
    QFile file(name);
    // isFile is checked first, so a folder or a missing path gives the fixed "(no file)" bytes.
    return QFileInfo(name).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// The file's inode, 0 for none: a file put in its place has another.
ino_t InodeOf(const QString &name)
{
    struct stat info {};
    // Zero when stat fails.
    return stat(QFile::encodeName(name).constData(), &info) == 0 ? info.st_ino : 0;
}

class ReminderUnusableStore : public Reminder, public testing::WithParamInterface<UnusableStore> {
protected:
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir folder{QDir::tempPath() + "/reminder-store-XXXXXX"};
    // Read at construction and put back in TearDown, since the tests repoint the store.
    QByteArray registry_ = qgetenv("HARMONOVA_REGISTRY");

    void SetUp() override
    {
        Reminder::SetUp();
        // A plain user must reach the store to be refused by it, not before.
        QFile::setPermissions(folder.path(), ReadWrite | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeOther);
    }
    void TearDown() override
    {
        // Only the AReadOnlyFolder case makes this folder; in the other cases this call finds
        // nothing to change.
        QFile::setPermissions(folder.filePath("locked"), ReadWrite | QFileDevice::ExeOwner);
        qputenv("HARMONOVA_REGISTRY", registry_);
        Reminder::TearDown();
    }

    // Closes the reminder as the store's user would.
    static bool CloseAsUser(TFrmNoMidi &reminder, bool byPermission, bool withEscape)
    {
        // TAsPlainUser is made only for permission cases and lasts until the function returns, so
        // only the close runs under it.
        std::optional<TAsPlainUser> plain;
        if (byPermission)
            plain.emplace();
        if (withEscape) {
            QTest::keyClick(&reminder, Qt::Key_Escape);
            // keyClick gives no result, so an Escape close is judged by the dialog being hidden.
            return !reminder.isVisible();
        }
        return reminder.close();
    }
};

} // namespace

TEST_P(ReminderUnusableStore, ClosesAtOnceSaysOnceThatTheChoiceIsNotStoredAndKeepsItForTheRun)
{
    const UnusableStore &store = GetParam();
    // Permission cases mean nothing when the running user's permissions cannot be given up.
    if (store.byPermission && !TAsPlainUser::PermissionsBind())
        GTEST_SKIP() << "root's permissions cannot be given up here";
    const QString name = store.make(folder.path());
    // Points the settings store at the unusable name for this test.
    qputenv("HARMONOVA_REGISTRY", QFile::encodeName(name));
    const QByteArray before = Contents(name);
    const ino_t inode = InodeOf(name);

    TFrmNoMidi reminder;
    bool shownWhenTold = false;
    // Also records whether the reminder was still visible when the message arrived.
    platform::Application::SetPresenter([&](const QString &m) {
        messages_ << m;
        shownWhenTold = reminder.isVisible();
    });
    reminder.show();
    // Unticks the box that SetUp's true had ticked, so the choice to keep is false.
    QTest::mouseClick(reminder.RemindMe, Qt::LeftButton);
    ASSERT_FALSE(reminder.RemindMe->isChecked());

    EXPECT_TRUE(CloseAsUser(reminder, store.byPermission, false));
    EXPECT_FALSE(reminder.isVisible()) << "the close box closes whatever the store";
    EXPECT_FALSE(shownWhenTold) << "the reminder is gone before the failure is told";
    ASSERT_EQ(messages_.size(), 1);
    // The one message must begin with this line naming RemindMe; the rest of it is not checked.
    EXPECT_TRUE(messages_[0].startsWith(QString::fromUtf8("Echec à la définition des données pour 'RemindMe'\n")))
        << messages_[0].toStdString();
    EXPECT_FALSE(model::RemindMe) << "the choice holds for the rest of the run";
    EXPECT_EQ(Contents(name), before) << "the store is left as it was";
    EXPECT_EQ(InodeOf(name), inode) << "the same file";

    // Shown again, it still shows the choice; closing it again, this time
    // with Escape, closes it without saying the same thing twice.
    reminder.show();
    EXPECT_FALSE(reminder.RemindMe->isChecked());
    // This time Escape closes it; the message count staying at one shows the failure is told only
    // once.
    EXPECT_TRUE(CloseAsUser(reminder, store.byPermission, true));
    EXPECT_FALSE(reminder.isVisible());
    EXPECT_EQ(messages_.size(), 1) << messages_.join('\n').toStdString();
    EXPECT_EQ(Contents(name), before);
}

INSTANTIATE_TEST_SUITE_P(Reminder, ReminderUnusableStore, testing::ValuesIn(unusableStores),
                         [](const testing::TestParamInfo<UnusableStore> &info) {
                             return std::string(info.param.what);
                         });

TEST_F(Reminder, AChoiceThatCouldNotBeStoredIsStoredByALaterCloseOnceTheStoreCanBeUsed)
{
    // Opening for writing leaves an empty plain file at the test run's store path, so a path below
    // it cannot be created.
    const QByteArray good = qgetenv("HARMONOVA_REGISTRY");
    {
        QFile plain(QString::fromLocal8Bit(good));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    qputenv("HARMONOVA_REGISTRY", good + "/below-a-plain-file/registry.reg");
    TFrmNoMidi reminder;
    reminder.show();
    QTest::mouseClick(reminder.RemindMe, Qt::LeftButton);
    EXPECT_TRUE(reminder.close());
    EXPECT_EQ(messages_.size(), 1);

    // A sibling path that can be used. Closing again stores the earlier unticked choice as 0
    // without a new message.
    qputenv("HARMONOVA_REGISTRY", good + ".second");
    reminder.show();
    EXPECT_TRUE(reminder.close());
    EXPECT_FALSE(reminder.isVisible());
    EXPECT_EQ(Stored("RemindMe"), 0);
    EXPECT_EQ(messages_.size(), 1);
}
