// How the program ends. Closing the main window asks first whether to save
// a pattern that is not saved, and the answer is kept to.
#include "EventWait.h"
#include "MidiLog.h"
#include "ModalAnswers.h"
#include "PatternFixture.h"

#include "platform/MidiApi.h"
#include "platform/Registry.h"
#include "ui/Startup.h"

namespace {

// The first chord as the program plays it at start, and its note-offs.
const QStringList FirstChord = {"C1 00", "91 37 40", "91 34 40", "91 30 40"};
const QStringList FirstChordOff = {"81 30 40", "81 34 40", "81 37 40"};

class ProgramEnd : public PatternTest {
protected:
    QString log;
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
        QFile::remove(log);
        platform::MidiDriverResetForTest();
        QFile::remove(platform::RegistryFileName());
        StoreText("MidiIFIn", "Loopback In");
        StoreText("MidiIFOut", "Loopback Out");
        Store("ListenType", 0);
        model::SoundingNotes = {};
    }

    // The program's windows, made as start-up makes them; the main window
    // shown and its first chord heard, the pattern editor shown.
    void Start()
    {
        program = std::make_unique<ui::TProgramWindows>();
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
};

const char EnglishQuestion[] = "The chord pattern has changes that are not saved. Do you want to save them? "
                               "[Save|Don't save|Cancel]";
const char FrenchQuestion[] = "La grille d'accords a des modifications non enregistrées. Voulez-vous les "
                              "enregistrer ? [Enregistrer|Ne pas enregistrer|Annuler]";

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

} // namespace
