// How the program ends. Closing the main window asks first whether to save
// a pattern that is not saved, and the answer is kept to. SIGTERM, SIGINT
// and SIGHUP end it as closing its main window does, without a question:
// what sounds is switched off, the settings are saved, and the program ends
// at once, whatever dialog or message box happens to be open. The signals
// are real ones, sent to this process or to the built program.
#include "EventWait.h"
#include "MidiLog.h"
#include "ModalAnswers.h"
#include "PatternFixture.h"

#include "platform/EndSignals.h"
#include "platform/MidiApi.h"
#include "platform/Registry.h"
#include "ui/About.h"
#include "ui/Startup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace {

// The first chord as the program plays it at start, and its note-offs.
const QStringList FirstChord = {"C1 00", "91 37 40", "91 34 40", "91 30 40"};
const QStringList FirstChordOff = {"81 30 40", "81 34 40", "81 37 40"};

class ProgramEnd : public PatternTest {
protected:
    QString log;
    std::unique_ptr<platform::TEndSignals> watcher;
    std::unique_ptr<ui::TProgramWindows> program;
    TFormMain *main = nullptr;

    void SetUp() override
    {
        PatternTest::SetUp();
        log = folder.filePath("midi.log");
        qputenv("HARMONOVA_MIDI_LOG", QFile::encodeName(log));
        Fresh();
    }

    void TearDown() override
    {
        program.reset();
        watcher.reset();
        p = nullptr;
        qunsetenv("HARMONOVA_MIDI_LOG");
        platform::MidiDriverResetForTest();
        PatternTest::TearDown();
    }

    // Settings and a MIDI log as a first start finds them: the loopback
    // devices chosen, the chord played at once.
    void Fresh()
    {
        program.reset();
        watcher.reset();
        QFile::remove(log);
        platform::MidiDriverResetForTest();
        QFile::remove(platform::RegistryFileName());
        StoreText("MidiIFIn", "Loopback In");
        StoreText("MidiIFOut", "Loopback Out");
        Store("ListenType", 0);
        model::SoundingNotes = {};
    }

    // The program's windows, made as start-up makes them, watching the end
    // signals when asked to; the main window shown and its first chord
    // heard, the pattern editor shown.
    void Start(bool withSignals = false)
    {
        if (withSignals)
            watcher = std::make_unique<platform::TEndSignals>();
        program = std::make_unique<ui::TProgramWindows>(watcher.get());
        main = &program->FormMain();
        p = &program->Pattern();
        main->show();
        ASSERT_TRUE(hntest::WaitFor([&] { return Logged().size() >= FirstChord.size(); }));
        main->mnuChordpattern->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
    }

    QStringList Logged() const { return hntest::LoggedMidi(log); }

    // SaveSettings writes "Speed"; the start only reads it.
    static bool SettingsSaved()
    {
        platform::TRegistry registry;
        return registry.OpenKey("Software\\Harmonova", false) && registry.ValueExists("Speed");
    }

    // Runs the event loop as the program does, until the program ends it;
    // -1 when it is still running after a bound that only keeps a broken
    // build from hanging the suite.
    static int RunUntilEnded()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        guard.start(30000);
        return QCoreApplication::exec();
    }

    static TModalAnswers::TAnswer Send(int signal)
    {
        return [signal](QWidget *) { kill(getpid(), signal); };
    }
};

TEST_F(ProgramEnd, ClosingTheMainWindowOverAPatternNotSavedAsksFirstAndACancelKeepsTheProgram)
{
    const struct Case {
        const char *what;
        int language;
        QList<TModalAnswers::TAnswer> answers; // to the question, then to the comment box
        QString file;                          // chosen in the save dialog
        bool ends;
    } cases[] = {
        {"cancel", 1, {TModalAnswers::Click("Cancel")}, {}, false},
        {"Escape", 1, {TModalAnswers::Key(Qt::Key_Escape)}, {}, false},
        {"annuler", 2, {TModalAnswers::Click("Annuler")}, {}, false},
        {"save, its file dialog cancelled",
         1,
         {TModalAnswers::Click("Save"), TModalAnswers::Key(Qt::Key_Return)},
         {},
         false},
        {"save", 1, {TModalAnswers::Click("Save"), TModalAnswers::Type("Evening")}, "song.hnv", true},
        {"enregistrer", 2, {TModalAnswers::Click("Enregistrer"), TModalAnswers::Type("Evening")}, "song.hnv", true},
        {"don't save", 1, {TModalAnswers::Click("Don't save")}, {}, true},
    };
    ui::SetSaveChangesPresenter({});
    TFrmPattern::SetInputPresenter({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Store("Language", c.language);
        QFile::remove(File("song.hnv"));
        Start();
        DoubleClickCell(2, 1); // C on beat 2 of measure 2
        ASSERT_EQ(p->CellText(2, 1), "C");
        ui::TPatternFileContents expected = p->Contents();
        expected.Comment = QStringLiteral("Evening");
        chosenFiles = {c.file.isEmpty() ? QString() : File(c.file)};
        fileDialogs.clear();

        TModalAnswers answers(c.answers);
        main->close();
        EXPECT_TRUE(answers.Done());
        ASSERT_FALSE(answers.seen.isEmpty());
        EXPECT_EQ(answers.seen[0], QString::fromUtf8(c.language == 1 ? EnglishQuestion : FrenchQuestion));

        EXPECT_EQ(main->isVisible(), !c.ends);
        EXPECT_EQ(program->Ended(), c.ends);
        EXPECT_EQ(Logged(), c.ends ? FirstChord + FirstChordOff : FirstChord);
        EXPECT_EQ(SettingsSaved(), c.ends);
        EXPECT_EQ(platform::loopback::Feed({0xFE}), !c.ends) << "the input open while the program runs";
        if (c.file.isEmpty())
            EXPECT_FALSE(QFile::exists(File("song.hnv")));
        else
            EXPECT_EQ(Read(File(c.file)), ui::WritePatternFile(expected));
        if (!c.ends) {
            EXPECT_EQ(p->CellText(2, 1), "C") << "the pattern kept";
            EXPECT_TRUE(p->Modified());
            EXPECT_TRUE(p->isVisible());
        }
    }
}

TEST_F(ProgramEnd, ClosingTheMainWindowOverAPatternAsItWasAsksNothing)
{
    Start();
    DoubleClickCell(1, 0);
    p->Clear1->trigger();
    TModalAnswers answers;
    main->close();
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_TRUE(program->Ended());
    EXPECT_EQ(Logged(), FirstChord + FirstChordOff);
    EXPECT_TRUE(SettingsSaved());
}

// The signal comes while a modal window runs its own event loop; the program
// ends all the same, asking nothing and saving no pattern.
TEST_F(ProgramEnd, ASignalEndsTheProgramAsClosingItsMainWindowDoesWhateverWindowIsOpen)
{
    const struct Case {
        const char *what;
        int signal;
        bool edited; // a chord entered in the pattern first
        std::function<void()> open;
        QList<TModalAnswers::TAnswer> answers; // the last sends the signal
        QStringList seen;
    } cases[] = {
        {"nothing open", SIGTERM, true, [] { kill(getpid(), SIGTERM); }, {}, {}},
        {"the about box", SIGINT, false, [this] { main->mnuAbout->trigger(); }, {Send(SIGINT)}, {"TAboutBox"}},
        {"a message box", SIGHUP, false, [this] { main->mnuPractice->trigger(); }, {Send(SIGHUP)}, {"Soon... [OK]"}},
        {"the question on the pattern", SIGTERM, true, [this] { main->close(); }, {Send(SIGTERM)}, {EnglishQuestion}},
        {"the comment box",
         SIGINT,
         true,
         [this] { Click(p->BtnSave); },
         {Send(SIGINT)},
         {"Comment : (250 char max) |Pattern created on "}},
        {"the file dialog of an open", SIGHUP, false, [this] { Click(p->BtnOpen); }, {Send(SIGHUP)}, {"file dialog"}},
        {"the save dialog the question led to",
         SIGTERM,
         true,
         [this] { main->close(); },
         {TModalAnswers::Click("Save"), TModalAnswers::Key(Qt::Key_Return), Send(SIGTERM)},
         {EnglishQuestion, "Comment : (250 char max) |Pattern created on ", "file dialog"}},
    };
    ui::SetSaveChangesPresenter({});
    ui::SetMessagePresenter({});
    TFrmPattern::SetInputPresenter({});
    TPatternFileDialog::SetChooser({});
    TFrmPattern::SetClockForTest([] { return QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9)); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Start(true);
        if (c.edited)
            DoubleClickCell(1, 0);
        TModalAnswers answers(c.answers);
        QTimer::singleShot(0, main, c.open);

        EXPECT_EQ(RunUntilEnded(), 0);
        EXPECT_EQ(watcher->Received(), c.signal);
        EXPECT_TRUE(answers.Done());
        ASSERT_EQ(answers.seen.size(), c.seen.size());
        for (qsizetype i = 0; i < c.seen.size(); ++i)
            EXPECT_TRUE(answers.seen[i].startsWith(c.seen[i])) << answers.seen[i].toStdString();
        EXPECT_TRUE(program->Ended());
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(Logged(), FirstChord + FirstChordOff);
        EXPECT_TRUE(SettingsSaved());
        EXPECT_FALSE(platform::loopback::Feed({0xFE})) << "the input closed";
        EXPECT_EQ(QDir(folder.path()).entryList({"*.hnv"}, QDir::Files), QStringList()) << "no pattern saved";
    }
}

// A message box shown while the windows are made, before the event loop
// runs: the signal lets it go, and the program ends once they are made.
TEST_F(ProgramEnd, ASignalWhileTheWindowsAreMadeEndsTheProgramOnceTheyAre)
{
    StoreText("MidiIFOut", "Synth Out"); // not installed: the set-up dialog says so
    ui::SetMessagePresenter({});
    watcher = std::make_unique<platform::TEndSignals>();
    TModalAnswers answers({Send(SIGTERM)});
    // Made from the event loop, so that the loop the end leaves is the one
    // the program would run next.
    QTimer::singleShot(0, [&] { program = std::make_unique<ui::TProgramWindows>(watcher.get()); });
    EXPECT_EQ(RunUntilEnded(), 0);
    ASSERT_TRUE(program);
    EXPECT_EQ(answers.seen, QStringList{"erreur OpenDevs(out): MIDI output Device Synth Out not installed [OK]"});
    EXPECT_TRUE(program->Ended());
    EXPECT_FALSE(program->FormMain().isVisible());
    EXPECT_TRUE(SettingsSaved());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---------------------------------------------------------------------------
// The built program

// Bounds that only keep a broken build from hanging the suite.
constexpr int ProgramMs = 60000;

TEST(ProgramEndBySignal, TheRunningProgramSwitchesOffItsChordSavesItsSettingsAndEnds)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir folder;
        const QString registry = folder.filePath("settings.reg");
        QFile settings(registry);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Harmonova]\r\n"
                       "\"MidiIFOut\"=\"Loopback Out\"\r\n\"ListenType\"=dword:00000000\r\n"
                       "\"Speed\"=dword:00000123\r\n");
        settings.close();
        const QString log = folder.filePath("midi.log");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HARMONOVA_REGISTRY", registry);
        environment.insert("HARMONOVA_MIDI", "loopback");
        environment.insert("HARMONOVA_MIDI_LOG", log);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        // Started as from a terminal: the three signals neither ignored nor
        // blocked, whatever this test's own runner does with them.
        program.setChildProcessModifier([] {
            for (const int s : {SIGTERM, SIGINT, SIGHUP})
                ::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        program.start(HN_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(ProgramMs));

        QDeadlineTimer deadline(ProgramMs);
        while (hntest::LoggedMidi(log).size() < FirstChord.size() && !deadline.hasExpired() &&
               program.state() == QProcess::Running)
            QThread::msleep(10);
        ASSERT_EQ(hntest::LoggedMidi(log), FirstChord);

        ASSERT_EQ(kill(pid_t(program.processId()), signal), 0);
        EXPECT_TRUE(program.waitForFinished(ProgramMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(hntest::LoggedMidi(log), FirstChord + FirstChordOff);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray saved = settings.readAll();
        EXPECT_TRUE(saved.contains("\"Speed\"=dword:00000123")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("\"Son\"=dword:00000000")) << "written by the save only";
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()), QString());
    }
}

} // namespace
