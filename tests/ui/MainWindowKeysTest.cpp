// The main window's own keys (the letters, Space) as the whole program with
// the loopback driver hears them, typed through the window system, before
// and after the set-up dialog switches the layout, whichever control had
// the focus: each key shows and plays the chord it chooses, and no control
// that the layout hid goes on taking keys.
#include "EventWait.h"
#include "MainWindowFixture.h"

#include "midi/ThreadUnit.h"
#include "model/ScaleTable.h"
#include "platform/MidiApi.h"
#include "ui/Midi_Setup.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

using hntest::WaitFor;

class MainKeys : public MainWindowTest {
protected:
    std::unique_ptr<ui::TProgramWindows> program;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        platform::MidiDriverResetForTest();
        StoreText("MidiIFOut", "Loopback Out");
        Store("ListenType", 0);
        model::SoundingNotes = {};
    }

    void TearDown() override
    {
        program.reset();
        platform::MidiDriverResetForTest();
        MainWindowTest::TearDown();
    }

    TFormMain &Main() const { return program->FormMain(); }

    // The program started and its main window shown and active, its first
    // chord heard.
    void Start()
    {
        program = std::make_unique<ui::TProgramWindows>();
        Main().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
        Activate(&Main());
        NotesOn();
    }

    static void Activate(QWidget *window)
    {
        window->activateWindow();
        ASSERT_TRUE(WaitFor([window] { return window->isActiveWindow(); }));
    }

    // A key typed on the keyboard: the window system hands it to the main
    // window, which gives it to whatever Qt thinks has the focus there.
    void Type(Qt::Key key) const { QTest::keyClick(Main().windowHandle(), key); }

    // The layout switched as the user does: Setup..., the layout switch,
    // Accept; the main window is active again once the dialog is gone.
    void SwitchLayout()
    {
        Main().Setupmnu->trigger();
        TFrmMidiSetup &setup = program->MidiSetup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
        Activate(&setup);
        QTest::mouseClick(setup.Fenetre, Qt::LeftButton, {}, setup.Fenetre->rect().center());
        QTest::mouseClick(setup.BtnOk, Qt::LeftButton);
        ASSERT_FALSE(setup.isVisible());
        Activate(&Main());
    }

    // The MIDI notes switched on since the last call, lowest first, once
    // every playback started has run.
    static std::vector<int> NotesOn()
    {
        EXPECT_TRUE(WaitFor([] { return LiveMidiThreads() == 0; }));
        QCoreApplication::processEvents();
        std::vector<int> notes;
        for (const std::vector<uint8_t> &bytes : platform::loopback::Sent())
            if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0)
                notes.push_back(bytes[1]);
        platform::loopback::ClearSent();
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    // The notes of what the window shows, as the output gets them.
    static std::vector<int> ShownNotes()
    {
        std::vector<int> notes;
        for (const model::TNoteSlot &slot : model::ChordNotes)
            if (slot.Note != 0)
                notes.push_back((slot.Note + 35 + model::Detune) & 0xFF);
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    // Whatever Qt hands the keys to in the main window is on show.
    void ExpectNoHiddenControlTakesKeys() const
    {
        const QWidget *focus = Main().focusWidget();
        EXPECT_TRUE(!focus || focus->isVisible()) << focus->objectName().toStdString() << " is hidden";
        const QObject *receiver = Main().windowHandle()->focusObject();
        ASSERT_NE(receiver, nullptr);
        EXPECT_TRUE(!receiver->isWidgetType() || static_cast<const QWidget *>(receiver)->isVisible())
            << receiver->objectName().toStdString() << " takes the keys unseen";
    }

    // The chooser on show for the chord or the scale shows the line on show.
    void ExpectTheVisibleChooserShowsWhatIsOnShow() const
    {
        TFormMain &main = Main();
        if (main.Mode == 0) {
            if (main.ComboChord->isVisible())
                EXPECT_EQ(main.ComboChord->currentIndex() + 1, model::CurrentChord);
            else
                EXPECT_EQ(main.ChordName->ItemIndex() + 1, model::CurrentChord);
            return;
        }
        const int line = main.ComboScales->isVisible() ? main.ComboScales->currentIndex() : main.Scales->ItemIndex();
        EXPECT_TRUE(main.LabelChord->text().endsWith(model::ScaleTable[line + 1].Name))
            << main.LabelChord->text().toStdString();
    }

    // A letter shows its root with the chord type or the scale on show and
    // plays it; Space plays it again; "h" does nothing.
    void ExpectTheWindowsKeys(Qt::Key letter, const char *root)
    {
        SCOPED_TRACE(root);
        const int chord = model::CurrentChord;
        Type(letter);
        EXPECT_EQ(model::CurrentRoot, Main().ChordRoot->ItemIndex() + 1);
        EXPECT_EQ(Main().ChordRoot->item(model::CurrentRoot - 1)->text(), root);
        EXPECT_TRUE(Main().LabelChord->text().startsWith(root)) << Main().LabelChord->text().toStdString();
        EXPECT_EQ(model::CurrentChord, chord) << "a letter chooses no chord type";
        const std::vector<int> shown = ShownNotes();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(NotesOn(), shown);

        Type(Qt::Key_Space);
        EXPECT_EQ(NotesOn(), shown);

        const QString label = Main().LabelChord->text();
        Type(Qt::Key_H);
        EXPECT_EQ(NotesOn(), std::vector<int>());
        EXPECT_EQ(Main().LabelChord->text(), label);
        ExpectTheVisibleChooserShowsWhatIsOnShow();
    }

    // Down moves only a chooser on show, and what it then shows is heard.
    void ExpectDownMovesNothingUnseen()
    {
        Type(Qt::Key_Down);
        ExpectTheVisibleChooserShowsWhatIsOnShow();
        const std::vector<int> heard = NotesOn();
        EXPECT_TRUE(heard.empty() || heard == ShownNotes());
    }
};

// Where the user puts the focus before the layout changes; Nothing leaves
// it where the window put it when it opened (the chord combo box in the
// compact layout, no control in the full one).
enum class TFocus { Nothing, ComboChord, ComboScales, ChordRoot, ChordName, Scales };

struct LayoutCase {
    const char *name;
    bool compact;   // the layout the program starts in
    bool scaleMode; // scale mode chosen before the focus
    TFocus focus;
};

void PrintTo(const LayoutCase &value, std::ostream *os)
{
    *os << value.name;
}

class MainKeysAfterLayoutChanges : public MainKeys, public testing::WithParamInterface<LayoutCase> {
protected:
    void ClickLine(TOwnerDrawList *list, int line) const
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
    }

    // The user takes the focus to a control as a hand does, choosing a line
    // there, and the window shows and plays it.
    void PutTheFocus(TFocus focus)
    {
        TFormMain &main = Main();
        const int minor = ChordNumber("m") - 1;
        const auto choose = [](QComboBox *combo, int line) {
            combo->setFocus(Qt::MouseFocusReason);
            combo->setCurrentIndex(line);
            emit combo->activated(line);
        };
        switch (focus) {
        case TFocus::Nothing:
            NotesOn();
            return;
        case TFocus::ComboChord:
            choose(main.ComboChord, minor);
            break;
        case TFocus::ComboScales:
            choose(main.ComboScales, 3);
            break;
        case TFocus::ChordRoot:
            ClickLine(main.ChordRoot, 2);
            break;
        case TFocus::ChordName:
            ClickLine(main.ChordName, minor);
            break;
        case TFocus::Scales:
            ClickLine(main.Scales, 3);
            break;
        }
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_TRUE(QApplication::focusWidget()->isVisible());
        NotesOn();
    }
};

TEST_P(MainKeysAfterLayoutChanges, ActAsTheWindowsAfterEachSwitchBothWays)
{
    const LayoutCase &c = GetParam();
    Store("WindowCompact", c.compact ? 1 : 0);
    Start();
    if (c.scaleMode)
        QTest::mouseClick(Main().SwMode, Qt::LeftButton, {}, Main().SwMode->rect().center());
    PutTheFocus(c.focus);
    ExpectTheWindowsKeys(Qt::Key_G, "G");

    // Switched, switched back, and switched once more: the keys always work.
    const std::pair<Qt::Key, const char *> letters[] = {{Qt::Key_A, "A"}, {Qt::Key_E, "E"}, {Qt::Key_B, "B"}};
    bool compact = c.compact;
    for (const auto &[letter, root] : letters) {
        SwitchLayout();
        compact = !compact;
        SCOPED_TRACE(compact ? "now compact" : "now full");
        ASSERT_EQ(model::WindowCompact, compact);
        ExpectNoHiddenControlTakesKeys();
        ExpectTheWindowsKeys(letter, root);
        ExpectDownMovesNothingUnseen();
        ExpectNoHiddenControlTakesKeys();
        ExpectTheWindowsKeys(Qt::Key_D, "D");
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(MainKeys, MainKeysAfterLayoutChanges,
                         testing::Values(LayoutCase{"CompactWithTheChordComboFocused", true, false, TFocus::ComboChord},
                                         LayoutCase{"CompactWithTheScaleComboFocused", true, true, TFocus::ComboScales},
                                         LayoutCase{"CompactAsItOpens", true, false, TFocus::Nothing},
                                         LayoutCase{"FullWithTheRootListFocused", false, false, TFocus::ChordRoot},
                                         LayoutCase{"FullWithTheChordListFocused", false, false, TFocus::ChordName},
                                         LayoutCase{"FullWithTheScaleListFocused", false, true, TFocus::Scales}),
                         [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

TEST_F(MainKeys, TheModeSwitchHidingTheFocusedChooserLeavesTheKeysWorking)
{
    // In either layout, the chooser of chord types has the focus when the
    // mode switch hides it, and again when the switch brings it back.
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        model::WindowCompact = compact;
        Store("WindowCompact", compact ? 1 : 0);
        Start();
        TFormMain &main = Main();
        QWidget *chooser = compact ? static_cast<QWidget *>(main.ComboChord) : main.ChordName;
        if (compact)
            main.ComboChord->setFocus(Qt::MouseFocusReason);
        else
            QTest::mouseClick(main.ChordName->viewport(), Qt::LeftButton, {},
                              main.ChordName->visualItemRect(main.ChordName->item(4)).center());
        ASSERT_EQ(QApplication::focusWidget(), chooser);
        NotesOn();
        for (const char *root : {"F", "C"}) {
            QTest::mouseClick(main.SwMode, Qt::LeftButton, {}, main.SwMode->rect().center());
            ExpectNoHiddenControlTakesKeys();
            ExpectTheWindowsKeys(root[0] == 'F' ? Qt::Key_F : Qt::Key_C, root);
            ExpectDownMovesNothingUnseen();
        }
        program.reset();
    }
}

} // namespace
