// The whole program with the loopback driver: the start-up order that lets
// the first chord reach the output once events are handled, a click that
// plays the next chord, clicks that interrupt arpeggios, and an end that
// neither hangs nor leaves a device open or a note sounding while playbacks
// still wait.
#include "EventWait.h"
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "MessageBoxWatch.h"
#include "MidiLog.h"

#include "midi/MidiOut.h"
#include "midi/ThreadUnit.h"
#include "platform/EarlyWork.h"
#include "platform/MidiApi.h"
#include "platform/MidiDriver.h"
#include "platform/RegularFile.h"
#include "ui/MessageDlg.h"
#include "ui/Midi_Setup.h"
#include "ui/MsgBoxMidi.h"
#include "ui/Pattern.h"
#include "ui/ShapePiano.h"
#include "ui/Startup.h"
#include "ui/analyse.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using hntest::WaitFor;

void HandlePostedEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class Program : public MainWindowTest {
protected:
    QTemporaryDir folder;
    QString log;
    std::unique_ptr<ui::TProgramWindows> program;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        log = folder.filePath("midi.log");
        setenv("HARMONOVA_MIDI_LOG", QFile::encodeName(log).constData(), 1);
        platform::MidiDriverResetForTest();
        StoreText("MidiIFIn", "Loopback In");
        StoreText("MidiIFOut", "Loopback Out");
        Store("ListenType", 0);
        model::SoundingNotes = {};
    }

    void TearDown() override
    {
        program.reset();
        unsetenv("HARMONOVA_MIDI_LOG");
        platform::MidiDriverResetForTest();
        MainWindowTest::TearDown();
    }

    void Start() { program = std::make_unique<ui::TProgramWindows>(); }

    // The log's messages without their time stamps.
    QStringList Logged() const { return hntest::LoggedMidi(log); }

    bool WaitForLogged(int count) const
    {
        return WaitFor([&] { return Logged().size() >= count; });
    }

    // A chord analysis window opened from the main window's menu, the keys
    // named clicked there and "Find the chord" pressed, which plays them.
    static void PlayInAnAnalysisWindow(TFormMain &main, std::initializer_list<const char *> keys)
    {
        main.mnuChordanalysis->trigger();
        ASSERT_NE(FormAnalyse, nullptr);
        FormAnalyse->BtnClear->click(); // keys held earlier in the run belong to the program
        for (const char *key : keys)
            Click(FormAnalyse->findChild<TShapePiano *>(key));
        FormAnalyse->BtnChord->click();
    }

    using Notes = std::multiset<std::pair<int, int>>; // channel, note

    // Replays the log as a synthesizer hears it: the notes left sounding,
    // and every note-on that came while its note already sounded.
    void Replay(Notes &sounding, QStringList &sentTwice) const
    {
        for (const QString &message : Logged()) {
            const QStringList bytes = message.split(' ');
            if (bytes.size() != 3)
                continue;
            const int status = bytes[0].toInt(nullptr, 16);
            const std::pair<int, int> note{status & 0x0F, bytes[1].toInt(nullptr, 16)};
            if ((status & 0xF0) == 0x90) {
                if (sounding.count(note))
                    sentTwice << message;
                sounding.insert(note);
            } else if ((status & 0xF0) == 0x80 && sounding.count(note)) {
                sounding.erase(sounding.find(note));
            }
        }
    }

    static Notes ShownChord()
    {
        Notes notes;
        for (const model::TNoteSlot &slot : model::ChordNotes)
            if (slot.Note != 0)
                notes.insert({model::MidiChannel & 0x0F, (slot.Note + 35 + model::Detune) & 0xFF});
        return notes;
    }
};

TEST_F(Program, TheFirstChordSoundsOnceEventsAreHandledAndAClickOnARootPlaysTheNext)
{
    Start();
    // The dialog has opened the output and set the instrument; the first
    // chord, started while the main window was created, still waits.
    EXPECT_EQ(Logged(), QStringList{"C1 00"});

    program->FormMain().show();
    ASSERT_TRUE(WaitForLogged(4));
    EXPECT_EQ(Logged(), QStringList({"C1 00", "91 37 40", "91 34 40", "91 30 40"}));

    TOwnerDrawList *roots = program->FormMain().ChordRoot;
    QTest::mouseClick(roots->viewport(), Qt::LeftButton, {}, roots->visualItemRect(roots->item(2)).center());
    ASSERT_TRUE(WaitForLogged(10));
    EXPECT_EQ(Logged().mid(4), QStringList({"81 30 40", "81 34 40", "81 37 40", "91 39 40", "91 36 40", "91 32 40"}));
    EXPECT_EQ(program->FormMain().LabelChord->text(), "D, DMajor, DM");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // At the end the devices are closed.
    ASSERT_TRUE(platform::loopback::Feed({0xFE}));
    program.reset();
    EXPECT_FALSE(platform::loopback::Feed({0xFE}));
    EXPECT_EQ(FrmMidiSetup, nullptr);
}

TEST_F(Program, EndsWhilePlaybacksStillWaitAndNoneOfThemPlaysAfterwards)
{
    Store("ListenType", 1);
    Start();
    for (int i = 0; i < 5; ++i)
        program->FormMain().StartPlayback(false, QStringLiteral("up"));
    EXPECT_GT(LiveMidiThreads(), 0);
    EXPECT_FALSE(LastMidiThread.expired());
    EXPECT_FALSE(PlayAtOnce);
    EXPECT_EQ(ArpeggioDirection, "up");

    // The event loop has ended without handling them.
    program.reset();

    EXPECT_EQ(LiveMidiThreads(), 0);
    HandlePostedEvents();
    EXPECT_EQ(Logged(), QStringList{"C1 00"});
}

// The longest Speed there is would hold the program for 24 days after its
// window closed.
TEST_F(Program, ClosingTheMainWindowDuringTheLongestWaitEndsAtOnceAndSwitchesItsNoteOff)
{
    Store("ListenType", 1);
    Store("Speed", INT_MAX);
    Start();
    TFormMain &main = program->FormMain();

    // The user closes the window while the first chord's arpeggio waits
    // after its first note.
    QElapsedTimer sinceClose;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (Logged().size() < 2)
            return;
        closer.stop();
        sinceClose.start();
        main.close();
    });
    closer.start();
    main.show();
    ASSERT_TRUE(WaitFor([&] { return sinceClose.isValid() && LiveMidiThreads() == 0; }));
    // Far below Speed: the bound only allows for a busy machine.
    EXPECT_LT(sinceClose.elapsed(), 5000);
    HandlePostedEvents();

    EXPECT_EQ(Logged(), QStringList({"C1 00", "91 30 40", "81 30 40"}));
    EXPECT_FALSE(platform::loopback::Feed({0xFE})) << "the input is closed";
    EXPECT_TRUE(errors.isEmpty());
}

// A synthesizer left holding a chord after the program has gone sounds until
// it is switched off by hand.
TEST_F(Program, TheEndSwitchesOffWhatAnAnalysisWindowPlayed)
{
    Store("ListenType", -1);
    Start();
    TFormMain &main = program->FormMain();
    main.show();
    PlayInAnAnalysisWindow(main, {"ShapePiano13", "ShapePiano20"});
    ASSERT_TRUE(WaitForLogged(3));

    main.close();
    HandlePostedEvents();
    EXPECT_EQ(Logged(), QStringList({"C1 00", "91 30 40", "91 37 40", "81 30 40", "81 37 40"}));
    EXPECT_TRUE(errors.isEmpty());
}

// A key held on the MIDI keyboard while an analysis window echoes it, and
// the program ends, by its main window's close: the note the echo switched
// on goes off on the channel it was echoed on, not to sound for ever.
TEST_F(Program, TheEndSwitchesOffWhatTheMidiEchoLeftSounding)
{
    Store("ListenType", -1);
    Start();
    TFormMain &main = program->FormMain();
    main.show();
    main.mnuChordanalysis->trigger();
    ASSERT_TRUE(platform::loopback::Feed({0x92, 0x3C, 0x64}));
    ASSERT_TRUE(WaitForLogged(2));

    main.close();
    HandlePostedEvents();
    EXPECT_EQ(Logged(), QStringList({"C1 00", "92 3C 64", "82 3C 40"}));
    EXPECT_TRUE(errors.isEmpty());
}

// ---------------------------------------------------------------------------
// Clicks while chords play

// What a click script does to the main window, and when.
struct ClickStep {
    int atMs;
    std::function<void(TFormMain &)> act;
};

struct ClickScript {
    const char *name;
    int listenType;
    int speed;
    std::vector<ClickStep> steps;
};

[[maybe_unused]] void PrintTo(const ClickScript &script, std::ostream *os)
{
    *os << script.name;
}

void ClickLine(TOwnerDrawList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

ClickStep Root(int atMs, int row)
{
    return {atMs, [row](TFormMain &main) { ClickLine(main.ChordRoot, row); }};
}

ClickStep Chord(int atMs, int row)
{
    return {atMs, [row](TFormMain &main) { ClickLine(main.ChordName, row); }};
}

// A press on a playback switch that is off turns it on and plays the chord
// in its manner.
ClickStep Switch(int atMs, TImgSwitch *TFormMain::*which)
{
    return {atMs, [which](TFormMain &main) {
                TImgSwitch *playback = main.*which;
                if (!playback->StateOn())
                    QTest::mouseClick(playback, Qt::LeftButton, {}, playback->rect().center());
            }};
}

// A press on a playback switch that is on turns the playback off.
ClickStep SwitchOff(int atMs, TImgSwitch *TFormMain::*which)
{
    return {atMs, [which](TFormMain &main) {
                TImgSwitch *playback = main.*which;
                if (playback->StateOn())
                    QTest::mouseClick(playback, Qt::LeftButton, {}, playback->rect().center());
            }};
}

// Sixty clicks on roots, chord types and playback switches, a few tens of
// milliseconds apart, as a user trying chords quickly makes them.
std::vector<ClickStep> RandomClicks()
{
    std::mt19937 random(20261210);
    std::vector<ClickStep> steps;
    int at = 0;
    for (int i = 0; i < 60; ++i) {
        at += static_cast<int>(random() % 80);
        switch (random() % 6) {
        case 0:
            steps.push_back(Switch(at, std::array{&TFormMain::BtnAccord, &TFormMain::BtnAccordUp,
                                                  &TFormMain::BtnAccordDown}[random() % 3]));
            break;
        case 1:
        case 2:
            steps.push_back(Chord(at, static_cast<int>(random() % 12)));
            break;
        default:
            steps.push_back(Root(at, static_cast<int>(random() % 12)));
        }
    }
    return steps;
}

class ProgramClicks : public Program, public testing::WithParamInterface<ClickScript> {};

// However the clicks fall into the waits of the arpeggios they interrupt,
// every note-on gets its note-off except the chord on show, no note is sent
// again while it sounds, and the program's end switches the last chord off.
TEST_P(ProgramClicks, LeaveExactlyTheChordOnShowSoundingEachNoteOnce)
{
    const ClickScript &script = GetParam();
    Store("ListenType", script.listenType);
    Store("Speed", script.speed);
    Start();
    TFormMain &main = program->FormMain();
    main.show();

    std::size_t done = 0;
    for (const ClickStep &step : script.steps)
        QTimer::singleShot(step.atMs, &main, [&] {
            step.act(main);
            ++done;
        });
    ASSERT_TRUE(WaitFor([&] { return done == script.steps.size() && LiveMidiThreads() == 0; }));
    HandlePostedEvents();

    Notes sounding;
    QStringList sentTwice;
    Replay(sounding, sentTwice);
    EXPECT_EQ(sounding, ShownChord()) << main.LabelChord->text().toStdString();
    EXPECT_EQ(sentTwice, QStringList());
    EXPECT_TRUE(errors.isEmpty());

    program.reset();
    sounding.clear();
    Replay(sounding, sentTwice);
    EXPECT_EQ(sounding, Notes()) << "left sounding after the end";
}

INSTANTIATE_TEST_SUITE_P(
    Playback, ProgramClicks,
    testing::Values(
        // C, D a quarter second later, E 50 ms after that, during an
        // ascending arpeggio of 200 ms a note.
        ClickScript{"RootsDuringAnAscendingArpeggio", 1, 200, {Root(0, 0), Root(250, 2), Root(300, 4)}},
        ClickScript{"DescendingArpeggiosWithABlockChordBetween",
                    2,
                    150,
                    {Root(0, 2), Switch(100, &TFormMain::BtnAccord), Switch(150, &TFormMain::BtnAccordDown),
                     Root(200, 4), Chord(230, 5), Root(420, 9)}},
        // The playback switched off in the middle of an arpeggio and roots
        // clicked quickly, then on again in another manner, and so on.
        ClickScript{"PlaybackSwitchedOffAndOnAgainBetweenQuickClicks",
                    2,
                    100,
                    {Root(0, 2), SwitchOff(150, &TFormMain::BtnAccordDown), Root(160, 0), Root(170, 5), Root(180, 2),
                     Switch(300, &TFormMain::BtnAccordUp), Root(320, 7), SwitchOff(350, &TFormMain::BtnAccordUp),
                     Chord(360, 3), Root(370, 4), Switch(480, &TFormMain::BtnAccordDown), Root(500, 9)}},
        ClickScript{"SixtyQuickClicks", 1, 40, RandomClicks()}),
    [](const testing::TestParamInfo<ClickScript> &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// An arpeggio cut short

// What the user does once the first note of the first chord's arpeggio
// sounds, the roots clicked quickly after it, and how playback then goes on.
struct MidArpeggioCase {
    const char *name;
    std::function<void(ui::TProgramWindows &)> cut;
    std::vector<int> rootsClicked;
    std::function<void(TFormMain &)> goOn;
};

[[maybe_unused]] void PrintTo(const MidArpeggioCase &c, std::ostream *os)
{
    *os << c.name;
}

void ClickOn(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

class ProgramMidArpeggio : public Program, public testing::WithParamInterface<MidArpeggioCase> {};

// C major descends a second a note from the start. Once its first note
// sounds the arpeggio is cut; it sends nothing more, whatever is clicked
// afterwards while it would still run, and what sounded keeps sounding until
// the next playback switches it off.
TEST_P(ProgramMidArpeggio, SendsNothingMoreAndWhatSoundsWaitsForTheNextPlayback)
{
    const MidArpeggioCase &c = GetParam();
    Store("ListenType", 2);
    Store("Speed", 1000);
    Start();
    TFormMain &main = program->FormMain();

    qsizetype cutAt = -1;
    std::size_t clicked = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (platform::loopback::Sent().size() < 2) // the instrument, then the first note
            return;
        watch.stop();
        c.cut(*program);
        cutAt = Logged().size();
        for (std::size_t i = 0; i < c.rootsClicked.size(); ++i)
            QTimer::singleShot(static_cast<int>(5 * (i + 1)), &main, [&, i] {
                ClickLine(main.ChordRoot, c.rootsClicked[i]);
                ++clicked;
            });
    });
    watch.start();
    main.show();
    ASSERT_TRUE(WaitFor([&] { return cutAt >= 0 && clicked == c.rootsClicked.size() && LiveMidiThreads() == 0; }));
    HandlePostedEvents();
    EXPECT_EQ(Logged().mid(cutAt), QStringList()) << "sent after the cut";
    EXPECT_EQ(Logged().mid(0, 2), QStringList({"C1 00", "91 37 40"}));

    model::Speed = 10;
    c.goOn(main);
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    HandlePostedEvents();
    Notes sounding;
    QStringList sentTwice;
    Replay(sounding, sentTwice);
    EXPECT_EQ(main.LabelChord->text(), "D, DMajor, DM");
    EXPECT_EQ(sounding, ShownChord());
    EXPECT_EQ(sentTwice, QStringList());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    program.reset();
    sounding.clear();
    Replay(sounding, sentTwice);
    EXPECT_EQ(sounding, Notes()) << "left sounding after the end";
}

INSTANTIATE_TEST_SUITE_P(Playback, ProgramMidArpeggio,
                         testing::Values(
                             // Switched off with its own switch, then C, F and D clicked: they show
                             // and play nothing. The switch turned on again plays D descending.
                             MidArpeggioCase{
                                 "PlaybackSwitchedOff",
                                 [](ui::TProgramWindows &windows) { ClickOn(windows.FormMain().BtnAccordDown); },
                                 {0, 5, 2},
                                 [](TFormMain &main) { ClickOn(main.BtnAccordDown); }},
                             // Setup accepted as it is closes the output and opens it again.
                             MidArpeggioCase{"OutputReopenedBySetupsAccept",
                                             [](ui::TProgramWindows &windows) {
                                                 windows.FormMain().Setupmnu->trigger();
                                                 ClickOn(windows.MidiSetup().BtnOk);
                                             },
                                             {},
                                             [](TFormMain &main) { ClickLine(main.ChordRoot, 2); }}),
                         [](const testing::TestParamInfo<MidArpeggioCase> &info) { return info.param.name; });

// An output given up in Setup for no output is left with nothing sounding on
// it: an external synthesizer would hold its notes for ever, since nothing
// goes there any more. The chord on show is cut mid-arpeggio, and what an
// analysis window played goes off too.
TEST_F(Program, AnOutputGivenUpInSetupIsLeftWithNothingSoundingThere)
{
    Store("ListenType", 2);
    Store("Speed", 1000);
    Start();
    TFormMain &main = program->FormMain();
    main.show();
    ASSERT_TRUE(WaitForLogged(2)); // the instrument, then the arpeggio's first note
    PlayInAnAnalysisWindow(main, {"ShapePiano13", "ShapePiano17"});
    ASSERT_TRUE(WaitForLogged(4));

    main.Setupmnu->trigger();
    TFrmMidiSetup &setup = program->MidiSetup();
    setup.PageControl1->setCurrentWidget(setup.ListMidiOut->parentWidget());
    ClickLine(setup.ListMidiOut, 0);
    ASSERT_EQ(setup.ListMidiOut->item(0)->text(), "None");
    ClickOn(setup.BtnOk);
    EXPECT_EQ(setup.Midi_IF_Output->DeviceHandle(), nullptr);
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    HandlePostedEvents();

    Notes sounding;
    QStringList sentTwice;
    Replay(sounding, sentTwice);
    EXPECT_EQ(sounding, Notes()) << Logged().join(", ").toStdString();
    EXPECT_EQ(model::SoundingNotes, model::TNoteSlots{});
    const qsizetype atAccept = Logged().size();
    // The end has nothing left to switch off.
    program.reset();
    EXPECT_EQ(Logged().size(), atAccept) << Logged().join(", ").toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

// The same with a key held on the MIDI keyboard, echoed by an analysis
// window: its note goes off on the output given up, and its release, which
// comes after, goes nowhere.
TEST_F(Program, AnOutputGivenUpInSetupIsLeftWithNothingTheMidiEchoSwitchedOn)
{
    Store("ListenType", -1);
    Start();
    TFormMain &main = program->FormMain();
    main.show();
    main.mnuChordanalysis->trigger();
    ASSERT_TRUE(platform::loopback::Feed({0x90, 0x3C, 0x64, 0xB0, 0x40, 0x7F, 0x90, 0x43, 0x64}));
    ASSERT_TRUE(WaitForLogged(4));

    main.Setupmnu->trigger();
    TFrmMidiSetup &setup = program->MidiSetup();
    setup.PageControl1->setCurrentWidget(setup.ListMidiOut->parentWidget());
    ClickLine(setup.ListMidiOut, 0);
    ClickOn(setup.BtnOk);
    EXPECT_EQ(setup.Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_EQ(Logged(), QStringList({"C1 00", "90 3C 64", "B0 40 7F", "90 43 64", "80 3C 40", "80 43 40", "B0 40 00"}));

    ASSERT_TRUE(platform::loopback::Feed({0x80, 0x3C, 0x40, 0xB0, 0x40, 0x00}));
    ASSERT_TRUE(WaitFor([&] { return !setup.KeyboardHolds(0x3C); }));
    program.reset();
    EXPECT_EQ(Logged().size(), 7) << Logged().join(", ").toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

// Cancels each dialog that comes on top, writing down its buttons' texts
// without their mnemonics, by the kind of dialog.
class TDialogCanceller {
public:
    std::map<QString, QStringList> Buttons;

    TDialogCanceller()
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QStringList &texts = Buttons[QString::fromLatin1(dialog->metaObject()->className())];
            for (const QPushButton *button : dialog->findChildren<QPushButton *>())
                texts << button->text().remove(u'&');
            dialog->reject();
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

// A disk that takes no more than the settings file holds: the write-back at
// start, the save when the set-up dialog is closed and the one at the end each
// say once that they failed, and the file is never cut.
TEST_F(Program, OnAFullDiskEverySaveOfTheSettingsSaysItFailedOnceAndTheFileStaysWhole)
{
    const QString fileName = platform::RegistryFileName();
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QString failed = QStringLiteral("Echec à la définition des données pour 'WindowCompact'\nLe fichier de "
                                          "registre « %1 » ne peut pas être enregistré : File too large.")
                               .arg(fileName);
    TFileSizeLimit limit(before.size());

    Start();
    EXPECT_EQ(errors, QStringList{failed}) << "the start writes the missing values back";
    program->FormMain().show();
    TFrmMidiSetup &setup = program->MidiSetup();
    setup.show();
    setup.close();
    EXPECT_FALSE(setup.isVisible());
    EXPECT_EQ(errors, QStringList({failed, failed}));
    program->FormMain().close();
    EXPECT_FALSE(program->FormMain().isVisible());
    EXPECT_EQ(errors, QStringList({failed, failed, failed}));
    limit.Lift();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QFileInfo(fileName).dir().entryList({QFileInfo(fileName).fileName() + "*"}, QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(fileName).fileName()});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

namespace {

// A disk with no room left for anything: every write of a save fails while
// this lives.
class TFullDisk {
public:
    TFullDisk()
    {
        platform::SaveCalls().Write = [](int, const void *, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
    }
    ~TFullDisk() { platform::SaveCalls() = platform::SystemSaveCalls(); }
    TFullDisk(const TFullDisk &) = delete;
    TFullDisk &operator=(const TFullDisk &) = delete;
};

} // namespace

// The same failure says the system's reason in the program's language when
// the start writes back the missing settings as when the end saves them.
TEST_F(Program, ASaveThatFailsSaysTheSystemsReasonInTheProgramsLanguageAtStartAsAtTheEnd)
{
    Store("Language", 2);
    {
        const TFullDisk full;
        Start();
        program->FormMain().show();
        program->FormMain().close();
    }
    // Qt's catalogue, installed with the program's packages, says it in French.
    const QString reason = qt_error_string(ENOSPC);
    EXPECT_NE(reason, QLatin1String("No space left on device"));
    const QString failed = QStringLiteral("Echec à la définition des données pour 'WindowCompact'\nLe fichier de "
                                          "registre « %1 » ne peut pas être enregistré : %2.")
                               .arg(platform::RegistryFileName(), reason);
    EXPECT_EQ(errors, QStringList({failed, failed})) << errors.join("\n---\n").toStdString();
}

TEST_F(Program, QtsOwnDialogsSpeakTheLanguageOfTheProgramAndFollowItsChange)
{
    Store("Language", 2);
    program = std::make_unique<ui::TProgramWindows>();
    TFrmPattern &pattern = program->Pattern();
    // The comment box, then the file dialog, both cancelled.
    const auto save = [&] {
        TDialogCanceller canceller;
        pattern.BtnSaveClick();
        return std::pair(canceller.Buttons["QInputDialog"], canceller.Buttons["QFileDialog"]);
    };

    auto [comment, file] = save();
    EXPECT_TRUE(comment.contains("Annuler")) << comment.join('|').toStdString();
    EXPECT_TRUE(file.contains("Annuler")) << file.join('|').toStdString();
    EXPECT_TRUE(file.contains("Enregistrer")) << file.join('|').toStdString();

    TFrmMidiSetup &setup = program->MidiSetup();
    setup.FormActivate();
    setup.RadioEnglish->setChecked(true);
    setup.BtnOkClick();
    std::tie(comment, file) = save();
    EXPECT_TRUE(comment.contains("Cancel")) << comment.join('|').toStdString();
    EXPECT_TRUE(file.contains("Save")) << file.join('|').toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).filter(".hnv").isEmpty());
}

TEST_F(Program, AStartUpBackgroundThatCannotBeReadIsToldWhollyInTheProgramsLanguage)
{
    const QString garbage = QDir::toNativeSeparators(QStringLiteral(HN_FIXTURES_DIR "/x.jpg"));
    const char *const reason = "Unsupported image format"; // the picture reader's own words
    const struct {
        int language;
        QString says;
    } cases[] = {
        {1, "Cannot read the picture " + garbage + ": %1"},
        {2, "Impossible de lire l'image " + garbage + " : %1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        Store("Language", c.language);
        StoreText("Background", garbage);
        errors.clear();
        Start();
        // Qt's catalogue, installed with the program's packages, says it in French.
        const QString translated = QCoreApplication::translate("QImageReader", reason);
        EXPECT_EQ(translated == QLatin1String(reason), c.language == 1) << translated.toStdString();
        EXPECT_EQ(errors, QStringList{c.says.arg(translated)});
        program.reset();
    }
}

namespace {

int Distance(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength();
}

} // namespace

TEST_F(Program, AMessageBoxShownBeforeTheMainWindowStandsInTheMiddleOfTheScreenLaterOnesOverTheMainWindow)
{
    StoreText("MidiIFOut", "Synth Out");
    Store("RemindMe", 0);
    ui::SetMessagePresenter({});
    TMessageBoxWatch watcher;
    Start();
    const QString told = "erreur OpenDevs(out): MIDI output Device Synth Out not installed";
    ASSERT_EQ(watcher.Seen.size(), 1);
    EXPECT_EQ(watcher.Seen[0].Text, told);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(Distance(watcher.Seen[0].Box.center(), screen.center()), 2)
        << "the box's middle " << watcher.Seen[0].Box.center().x() << "," << watcher.Seen[0].Box.center().y();

    // Once the main window is on screen, a box of the hidden set-up dialog
    // stands over it, wherever the user put it.
    TFormMain &main = program->FormMain();
    main.move(screen.topLeft() + QPoint(20, 10));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    program->MidiSetup().OpenOutput();
    ASSERT_EQ(watcher.Seen.size(), 2);
    EXPECT_EQ(watcher.Seen[1].Text, told);
    EXPECT_LE(Distance(watcher.Seen[1].Box.center(), main.frameGeometry().center()), 2);
}

// A device name of a megabyte in the settings: the set-up dialog's box says
// it cannot be found, shortened in the middle of the name to what the screen
// can show, every character of it readable, and the start goes on to the
// main window.
TEST_F(Program, ADeviceNameOfAMegabyteIsToldShortenedToAScreenfulAndTheStartGoesOn)
{
    const QString name = "Synth " + QString(1024 * 1024, QChar('x')) + " Out";
    StoreText("MidiIFOut", name);
    Store("RemindMe", 0);
    ui::SetMessagePresenter({});
    TMessageBoxWatch watcher;
    Start();
    ASSERT_EQ(watcher.Seen.size(), 1);
    const TMessageBoxWatch::TSeen &seen = watcher.Seen[0];
    EXPECT_EQ(seen.Caption, "Erreur");
    EXPECT_TRUE(seen.Readable) << "text " << seen.TextSize.width() << "x" << seen.TextSize.height() << " in "
                               << seen.TextRoom.width() << "x" << seen.TextRoom.height();
    EXPECT_TRUE(seen.Text.startsWith("erreur OpenDevs(out): MIDI output Device Synth xxx"))
        << seen.Text.left(80).toStdString();
    EXPECT_TRUE(seen.Text.endsWith("xxx Out not installed")) << seen.Text.right(80).toStdString();
    EXPECT_EQ(seen.Text.count(QChar(0x2026)), 1);
    EXPECT_LT(seen.Text.size(), 20000);

    TFormMain &main = program->FormMain();
    main.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_EQ(model::MidiIFOut, name);
}

TEST_F(Program, PlaybackModesOfTheMainWindowReachTheOutput)
{
    struct Mode {
        int listenType;
        QStringList notes;
    };
    const Mode modes[] = {
        {0, {"91 37 40", "91 34 40", "91 30 40"}},
        {1, {"91 30 40", "91 34 40", "91 37 40"}},
        {2, {"91 37 40", "91 34 40", "91 30 40"}},
        {-1, {}},
    };
    Start();
    ASSERT_TRUE(WaitForLogged(4));
    model::Speed = 1;
    for (const Mode &mode : modes) {
        // The next playback first switches off the chord left sounding.
        model::SoundingNotes = {};
        platform::loopback::ClearSent();
        model::ListenType = mode.listenType;
        program->FormMain().PlayCurrent();
        EXPECT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
        QStringList sent;
        for (const auto &bytes : platform::loopback::Sent())
            sent << QStringLiteral("%1 %2 %3")
                        .arg(bytes[0], 2, 16, QLatin1Char('0'))
                        .arg(bytes[1], 2, 16, QLatin1Char('0'))
                        .arg(bytes[2], 2, 16, QLatin1Char('0'))
                        .toUpper();
        EXPECT_EQ(sent, mode.notes) << "ListenType " << mode.listenType;
    }

    // Without an output chosen nothing is started, whatever the mode.
    model::MidiIFOut.clear();
    model::ListenType = 0;
    program->FormMain().PlayCurrent();
    program->FormMain().StartPlayback(true, QString());
    EXPECT_EQ(LiveMidiThreads(), 0);
}

// ---------------------------------------------------------------------------
// A double click on a list

struct DoubleClickCase {
    const char *name;
    TOwnerDrawList *TFormMain::*list;
    int listenType;
    int line, next; // the line double-clicked, then the line clicked
};

[[maybe_unused]] void PrintTo(const DoubleClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramDoubleClicks : public Program, public testing::WithParamInterface<DoubleClickCase> {
protected:
    // A double click as a hand makes it, through the window system: the
    // second press comes 80 ms after the first, once the first click has
    // been heard, and the window system makes it a double click.
    static void DoubleClickByHand(QWindow *window, QPoint at, const std::function<void()> &meanwhile)
    {
        int &clock = QTest::lastMouseTimestamp;
        clock += 1000; // well after any earlier click
        const QPointF local(at), global = window->mapToGlobal(local);
        const auto mouse = [&](QEvent::Type type, Qt::MouseButtons held, int ms) {
            qt_handleMouseEvent(window, local, global, held, Qt::LeftButton, type, Qt::NoModifier, clock + ms);
        };
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, 0);
        mouse(QEvent::MouseButtonRelease, Qt::NoButton, 10);
        meanwhile();
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, 80);
        mouse(QEvent::MouseButtonRelease, Qt::NoButton, 90);
        clock += 1000;
        QCoreApplication::processEvents();
    }

    // The log since `from` cut into playbacks: the note-offs of the chord
    // that sounded, then the note-ons of the new one.
    struct Playback {
        Notes offs, ons;
    };
    QList<Playback> Playbacks(qsizetype from) const
    {
        QList<Playback> playbacks;
        for (const QString &message : Logged().mid(from)) {
            const QStringList bytes = message.split(' ');
            if (bytes.size() != 3)
                continue;
            const int status = bytes[0].toInt(nullptr, 16);
            const std::pair<int, int> note{status & 0x0F, bytes[1].toInt(nullptr, 16)};
            const bool on = (status & 0xF0) == 0x90;
            if (playbacks.isEmpty() || (!on && !playbacks.last().ons.empty()))
                playbacks.append(Playback{});
            (on ? playbacks.last().ons : playbacks.last().offs).insert(note);
        }
        return playbacks;
    }
};

// The line double-clicked is chosen and played once, even when its second
// press comes while the first click's arpeggio still plays, and the next
// click's playback comes right after it.
TEST_P(ProgramDoubleClicks, PlaysTheLineOnce)
{
    const DoubleClickCase &c = GetParam();
    Store("ListenType", c.listenType);
    Store("Speed", 15);
    Start();
    TFormMain &main = program->FormMain();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TOwnerDrawList *list = main.*c.list;
    if (list == main.Scales)
        QTest::mouseClick(main.SwMode, Qt::LeftButton, {}, main.SwMode->rect().center());
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(WaitFor([&] { return LiveMidiThreads() == 0 && Logged().size() == 4; }));
    const Notes first = ShownChord();
    const auto at = [&](int line) {
        return list->viewport()->mapTo(&main, list->visualItemRect(list->item(line)).center());
    };

    // The first click's playback has begun when the second press comes.
    DoubleClickByHand(main.windowHandle(), at(c.line), [&] { ASSERT_TRUE(WaitForLogged(8)); });
    EXPECT_EQ(list->ItemIndex(), c.line);
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    HandlePostedEvents();
    const Notes chosen = ShownChord();
    QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, at(c.next));
    EXPECT_EQ(list->ItemIndex(), c.next);
    const Notes next = ShownChord();
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    HandlePostedEvents();

    const QList<Playback> playbacks = Playbacks(4);
    ASSERT_EQ(playbacks.size(), 2) << Logged().mid(4).join(", ").toStdString();
    EXPECT_EQ(playbacks[0].offs, first);
    EXPECT_EQ(playbacks[0].ons, chosen);
    EXPECT_EQ(playbacks[1].offs, chosen);
    EXPECT_EQ(playbacks[1].ons, next);
    EXPECT_TRUE(errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lists, ProgramDoubleClicks,
                         testing::Values(DoubleClickCase{"RootAtOnce", &TFormMain::ChordRoot, 0, 4, 7},
                                         DoubleClickCase{"RootAscending", &TFormMain::ChordRoot, 1, 9, 2},
                                         DoubleClickCase{"ChordTypeDescending", &TFormMain::ChordName, 2, 13, 6},
                                         DoubleClickCase{"ScaleAtOnce", &TFormMain::Scales, 0, 3, 5}),
                         [](const testing::TestParamInfo<DoubleClickCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A built-in synthesizer that takes its time to open, as one loading its
// sounds does

// A desktop's driver whose only output, the built-in synthesizer, opens only
// once the test lets it (or after ten seconds, so that a program that waits
// for it fails the test instead of hanging it), then opens or refuses as told,
// and keeps what it receives.
class TSlowSynthDriver : public platform::MidiDriver {
public:
    struct TState {
        std::mutex mutex;
        std::condition_variable changed;
        bool letOpen = false;
        bool waiting = false;
        std::atomic<bool> *startOver = nullptr; // when set, whether the start was over as the open began
        bool openedAfterStart = false;
        platform::MMRESULT refusal = platform::MMSYSERR_NOERROR;
        int opened = 0;
        int closed = 0;
        QStringList sent; // "90 30 40"
    };

    explicit TSlowSynthDriver(platform::MMRESULT refusal = platform::MMSYSERR_NOERROR) { FState->refusal = refusal; }

    void LetOpen()
    {
        std::lock_guard lock(FState->mutex);
        FState->letOpen = true;
        FState->changed.notify_all();
    }
    void WatchStartEnd(std::atomic<bool> *startOver)
    {
        std::lock_guard lock(FState->mutex);
        FState->startOver = startOver;
    }
    bool Waiting() const { return Read(&TState::waiting); }
    bool OpenedAfterStart() const { return Read(&TState::openedAfterStart); }
    int Opened() const { return Read(&TState::opened); }
    int Closed() const { return Read(&TState::closed); }
    QStringList Sent() const { return Read(&TState::sent); }

    std::vector<platform::MidiPortInfo> Outputs() override
    {
        platform::MidiPortInfo synth{"Built-in Synthesizer"};
        synth.technology = platform::MOD_SWSYNTH;
        return {synth};
    }
    std::vector<platform::MidiPortInfo> Inputs() override { return {}; }

    platform::MMRESULT OpenOutput(std::size_t, std::unique_ptr<platform::MidiOutputPort> &port) override
    {
        std::unique_lock lock(FState->mutex);
        FState->openedAfterStart = FState->startOver && FState->startOver->load();
        FState->waiting = true;
        FState->changed.wait_for(lock, std::chrono::seconds(10), [this] { return FState->letOpen; });
        FState->waiting = false;
        if (FState->refusal != platform::MMSYSERR_NOERROR)
            return FState->refusal;
        ++FState->opened;
        port = std::make_unique<TPort>(FState);
        return platform::MMSYSERR_NOERROR;
    }
    platform::MMRESULT OpenInput(std::size_t, platform::MidiByteSink &,
                                 std::unique_ptr<platform::MidiInputPort> &) override
    {
        return platform::MMSYSERR_BADDEVICEID;
    }

private:
    class TPort : public platform::MidiOutputPort {
    public:
        explicit TPort(std::shared_ptr<TState> state) : FState(std::move(state)) {}
        ~TPort() override
        {
            std::lock_guard lock(FState->mutex);
            ++FState->closed;
        }
        platform::MMRESULT SendShort(const uint8_t *bytes, std::size_t count) override
        {
            QStringList hex;
            for (std::size_t i = 0; i < count; ++i)
                hex << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
            std::lock_guard lock(FState->mutex);
            FState->sent << hex.join(' ');
            return platform::MMSYSERR_NOERROR;
        }
        platform::MMRESULT SendLong(const uint8_t *, std::size_t) override { return platform::MMSYSERR_NOERROR; }

    private:
        std::shared_ptr<TState> FState;
    };

    template <typename T> T Read(T TState::*field) const
    {
        std::lock_guard lock(FState->mutex);
        return (*FState).*field;
    }

    std::shared_ptr<TState> FState = std::make_shared<TState>();
};

class SlowSynthProgram : public Program {
protected:
    std::shared_ptr<TSlowSynthDriver> driver;

    void SetUp() override
    {
        Program::SetUp();
        StoreText("MidiIFIn", "");
        StoreText("MidiIFOut", "Built-in Synthesizer");
        Store("MidiChannel", 0);
        Store("RemindMe", 1);
    }

    void TearDown() override
    {
        platform::Started();
        if (driver)
            driver->LetOpen();
        Program::TearDown();
    }

    void UseDriver(platform::MMRESULT refusal = platform::MMSYSERR_NOERROR)
    {
        driver = std::make_shared<TSlowSynthDriver>(refusal);
        platform::UseMidiDriverForTest(driver);
    }

    // The program started, its main window shown while the synthesizer still
    // opens, and the playbacks started so far have run into the opening.
    void StartAndShow()
    {
        Start();
        ASSERT_TRUE(hntest::WaitWithoutHandling([&] { return driver->Waiting(); }));
        EXPECT_TRUE(program->MidiSetup().Midi_IF_Output->Opening());
        program->FormMain().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->FormMain()));
        ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    }

    static QStringList NoteOns(const QStringList &sent)
    {
        QStringList noteOns;
        for (const QString &message : sent)
            if (message.startsWith('9'))
                noteOns << message;
        return noteOns;
    }

    void ClickRoot(int row)
    {
        TOwnerDrawList *roots = program->FormMain().ChordRoot;
        QTest::mouseClick(roots->viewport(), Qt::LeftButton, {}, roots->visualItemRect(roots->item(row)).center());
    }
};

// The main window is up before the synthesizer has opened; the chord played
// at start is not lost but sounds as soon as it is open, after the
// instrument, and once.
TEST_F(SlowSynthProgram, TheMainWindowShowsFirstAndTheFirstChordSoundsOnceTheSynthesizerIsOpen)
{
    UseDriver();
    ASSERT_NO_FATAL_FAILURE(StartAndShow());
    EXPECT_EQ(driver->Opened(), 0);
    EXPECT_TRUE(program->FormMain().isVisible());
    EXPECT_EQ(program->FormMain().findChild<TFrmNoMidi *>(), nullptr) << "an output opening is no output missing";

    driver->LetOpen();
    ASSERT_TRUE(WaitFor([&] { return NoteOns(driver->Sent()).size() == 3; }));
    EXPECT_EQ(driver->Sent(), QStringList({"C0 00", "90 37 40", "90 34 40", "90 30 40"}));
    EXPECT_FALSE(program->MidiSetup().Midi_IF_Output->Opening());

    // The next chord switches off the first, which went out once.
    ClickRoot(2);
    ASSERT_TRUE(WaitFor([&] { return NoteOns(driver->Sent()).size() == 6; }));
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    EXPECT_EQ(driver->Sent().mid(4),
              QStringList({"80 30 40", "80 34 40", "80 37 40", "90 39 40", "90 36 40", "90 32 40"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(program->FormMain().findChild<TFrmNoMidi *>(), nullptr);
}

// Chords chosen while the synthesizer opens are not queued up: the one on
// show when it opens sounds, once.
TEST_F(SlowSynthProgram, AChordChosenWhileTheSynthesizerOpensSoundsAloneOnceItIsOpen)
{
    UseDriver();
    ASSERT_NO_FATAL_FAILURE(StartAndShow());
    ClickRoot(2);
    ClickRoot(4);
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    EXPECT_EQ(program->FormMain().LabelChord->text(), "E, EMajor, EM");
    EXPECT_TRUE(driver->Sent().isEmpty());

    driver->LetOpen();
    ASSERT_TRUE(WaitFor([&] { return NoteOns(driver->Sent()).size() >= 3; }));
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    // Nothing more is on its way: a root clicked now plays after it.
    ClickRoot(0);
    ASSERT_TRUE(WaitFor([&] { return NoteOns(driver->Sent()).size() >= 6; }));
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    EXPECT_EQ(driver->Sent(), QStringList({"C0 00", "90 3B 40", "90 38 40", "90 34 40", "80 34 40", "80 38 40",
                                           "80 3B 40", "90 37 40", "90 34 40", "90 30 40"}));
}

// A synthesizer that cannot open is said over the main window, which is up
// already, and the reminder of an output missing follows the message.
TEST_F(SlowSynthProgram, ASynthesizerThatCannotOpenIsSaidOverTheShownMainWindowThenReminded)
{
    UseDriver(platform::MMSYSERR_NOTENABLED);
    QList<bool> mainShown;
    TFormMain::SetMessagePresenter([&](const QString &caption, const QString &text) {
        messages << caption + ": " + text;
        // Said while the windows are still made, it would come before any.
        mainShown << (program && program->FormMain().isVisible());
        if (program) {
            EXPECT_EQ(program->FormMain().findChild<TFrmNoMidi *>(), nullptr) << "the reminder comes after the message";
        }
    });
    ASSERT_NO_FATAL_FAILURE(StartAndShow());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(program->FormMain().findChild<TFrmNoMidi *>(), nullptr);

    driver->LetOpen();
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"Erreur: erreur OpenDevs(out): The device could not be started: no audio "
                                    "output could be opened."});
    EXPECT_EQ(mainShown, QList<bool>{true});
    EXPECT_NE(program->FormMain().findChild<TFrmNoMidi *>(), nullptr);
    EXPECT_EQ(program->MidiSetup().Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_FALSE(program->MidiSetup().Midi_IF_Output->Opening());
    EXPECT_TRUE(driver->Sent().isEmpty());
}

// Loading the synthesizer would hold up the start's own work: its open
// begins once the start is over (the main window painted), not while the
// windows are made and shown.
TEST_F(SlowSynthProgram, TheSynthesizerBeginsOpeningOnceTheStartIsOver)
{
    UseDriver();
    std::atomic<bool> startOver{false};
    driver->WatchStartEnd(&startOver);
    platform::HoldUntilStarted();
    Start();
    EXPECT_TRUE(program->MidiSetup().Midi_IF_Output->Opening());
    program->FormMain().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->FormMain()));
    ASSERT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
    EXPECT_FALSE(driver->Waiting());

    startOver = true;
    platform::Started();
    ASSERT_TRUE(hntest::WaitWithoutHandling([&] { return driver->Waiting(); }));
    EXPECT_TRUE(driver->OpenedAfterStart());
    driver->LetOpen();
    ASSERT_TRUE(WaitFor([&] { return NoteOns(driver->Sent()).size() == 3; }));
    EXPECT_EQ(driver->Sent(), QStringList({"C0 00", "90 37 40", "90 34 40", "90 30 40"}));
}

// The program closed while its synthesizer still opens ends once the open
// has, closing what opened: nothing sounds, nothing is said.
TEST_F(SlowSynthProgram, ClosedWhileTheSynthesizerOpensItEndsWithTheSynthesizerClosed)
{
    UseDriver();
    ASSERT_NO_FATAL_FAILURE(StartAndShow());
    // The synthesizer opens on its thread, and the window closes before the
    // program has heard of it.
    driver->LetOpen();
    ASSERT_TRUE(hntest::WaitWithoutHandling([&] { return driver->Opened() == 1; }));
    EXPECT_TRUE(program->MidiSetup().Midi_IF_Output->Opening());
    program->FormMain().close();
    EXPECT_FALSE(program->MidiSetup().Midi_IF_Output->Opening());
    EXPECT_EQ(program->MidiSetup().Midi_IF_Output->DeviceHandle(), nullptr);
    program.reset();
    EXPECT_EQ(driver->Opened(), 1);
    EXPECT_EQ(driver->Closed(), 1);
    EXPECT_TRUE(driver->Sent().isEmpty());
    HandlePostedEvents();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
