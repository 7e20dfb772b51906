// The main window's own keys (the letters, Space) as the whole program with
// the loopback driver hears them, typed through the window system, before
// and after the set-up dialog switches the layout, whichever control had
// the focus: each key shows and plays the chord it chooses, and no control
// that the layout hid goes on taking keys. F10 and a lone Alt take the
// keyboard to the menu bar, in English and in French, from which every
// entry is reached; the window's own keys wait meanwhile. Shift+F10 and the
// Menu key open the pattern grid's menu at its selected cell.
#include "EventWait.h"
#include "MainWindowFixture.h"

#include "midi/ThreadUnit.h"
#include "model/ScaleTable.h"
#include "platform/MenuBarKeys.h"
#include "platform/MidiApi.h"
#include "ui/About.h"
#include "ui/Midi_Setup.h"
#include "ui/Pattern.h"
#include "ui/Startup.h"
#include "ui/analyse.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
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

// ---------------------------------------------------------------------------
// The menus from the keyboard

// The program with its own widget style, as it runs.
class MainMenuKeys : public MainKeys {
protected:
    QString FStyleBefore;

    void SetUp() override
    {
        MainKeys::SetUp();
        FStyleBefore = QApplication::style()->name();
        QApplication::setStyle(new TPanelStyle);
    }

    void TearDown() override
    {
        MainKeys::TearDown();
        QApplication::setStyle(FStyleBefore);
    }

    QWindow *Window() const { return Main().windowHandle(); }
    QMenuBar *Bar() const { return Main().menuBar(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(Window(), key, modifiers);
    }
    void F10() const { Key(Qt::Key_F10); }
    void LoneAlt() const
    {
        QTest::keyPress(Window(), Qt::Key_Alt);
        QTest::keyRelease(Window(), Qt::Key_Alt);
    }
    bool BarHasTheKeys() const { return platform::TMenuBarKeys::BarWithKeys() == Bar(); }
    QString Highlighted() const { return Bar()->activeAction() ? Bar()->activeAction()->objectName() : QString(); }
    static QMenu *OpenMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

    // The share of a title's pixels in the style's highlight colour.
    double HighlightedShare(QAction *title) const
    {
        const QImage bar = Bar()->grab().toImage();
        const QRect rect = Bar()->actionGeometry(title);
        const QRgb highlight = Bar()->palette().color(QPalette::Highlight).rgb();
        int lit = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                lit += bar.pixel(x, y) == highlight;
        return double(lit) / (rect.width() * rect.height());
    }
};

// The caption of the first menu title in the language stored.
struct LanguageCase {
    const char *name;
    int language;
    const char *tools;
};

struct MenuKeysCase {
    LanguageCase language;
    bool alt; // a lone Alt, else F10
};

void PrintTo(const MenuKeysCase &c, std::ostream *os)
{
    *os << c.language.name << (c.alt ? "Alt" : "F10");
}

class MainMenuKeysIn : public MainMenuKeys, public testing::WithParamInterface<MenuKeysCase> {
protected:
    void Enter() const
    {
        if (GetParam().alt)
            LoneAlt();
        else
            F10();
    }
};

// Each entry the mouse reaches, reached with the keys alone.
struct Route {
    const char *name;
    std::vector<Qt::Key> keys; // after F10 or Alt
};

TEST_P(MainMenuKeysIn, HighlightTheFirstTitleAndReachEveryEntry)
{
    const MenuKeysCase &c = GetParam();
    Store("Language", c.language.language);
    Start();
    TFormMain &main = Main();
    ASSERT_EQ(main.mnuTools->text(), QString::fromUtf8(c.language.tools));
    EXPECT_LT(HighlightedShare(main.mnuTools), 0.05);

    Enter();
    ASSERT_TRUE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "mnuTools");
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_GT(HighlightedShare(main.mnuTools), 0.5) << "shown highlighted";
    EXPECT_LT(HighlightedShare(main.mnuWhat), 0.05);
    Key(Qt::Key_Right);
    EXPECT_EQ(Highlighted(), "mnuWhat");
    EXPECT_GT(HighlightedShare(main.mnuWhat), 0.5);
    EXPECT_LT(HighlightedShare(main.mnuTools), 0.05);
    Key(Qt::Key_Left);
    Key(Qt::Key_Down);
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(OpenMenu()->objectName(), "mnuToolsPopup");
    EXPECT_EQ(OpenMenu()->activeAction(), main.mnuChordanalysis);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    ASSERT_FALSE(BarHasTheKeys());
    EXPECT_TRUE(WaitFor([] { return QApplication::focusWidget() == nullptr; })) << "no control had the focus";

    // The About box waits until it is closed: it is closed once seen.
    bool aboutSeen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (AboutBox && AboutBox->isVisible()) {
            aboutSeen = true;
            AboutBox->reject();
        }
    });
    closer.start(5);
    const TFormAnalyse *analyserBefore = FormAnalyse;
    const struct {
        Route route;
        std::function<bool()> reached;
        std::function<void()> close;
    } routes[] = {
        {{"Chord analysis", {Qt::Key_Down, Qt::Key_Return}},
         [&] { return FormAnalyse && FormAnalyse != analyserBefore && FormAnalyse->isVisible(); },
         [] { FormAnalyse->close(); }},
        {{"Chord pattern", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}},
         [&] { return program->Pattern().isVisible(); },
         [&] { program->Pattern().hide(); }},
        {{"Practice", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}},
         [&] { return messages.size() == 1; },
         [&] { messages.clear(); }},
        {{"Setup", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}},
         [&] { return program->MidiSetup().isVisible(); },
         [&] { program->MidiSetup().reject(); }},
        {{"About", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}}, [&] { return aboutSeen; }, [] {}},
    };
    for (const auto &[route, reached, close] : routes) {
        SCOPED_TRACE(route.name);
        Enter();
        for (const Qt::Key key : route.keys)
            Key(key);
        EXPECT_TRUE(WaitFor(reached));
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_FALSE(BarHasTheKeys());
        close();
        Activate(&main);
        EXPECT_EQ(Highlighted(), "");
    }
    EXPECT_EQ(NotesOn(), std::vector<int>()) << "no key played anything";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The captions are the ones the language gives.
    EXPECT_EQ(main.mnuTools->text(), QString::fromUtf8(c.language.tools));
    EXPECT_EQ(main.mnuWhat->text(), "?");
}

const LanguageCase English{"English", 1, "Tools..."};
const LanguageCase French{"French", 2, "Outils..."};

INSTANTIATE_TEST_SUITE_P(MainKeys, MainMenuKeysIn,
                         testing::Values(MenuKeysCase{English, false}, MenuKeysCase{English, true},
                                         MenuKeysCase{French, false}, MenuKeysCase{French, true}),
                         [](const testing::TestParamInfo<MenuKeysCase> &info) {
                             return std::string(info.param.language.name) + (info.param.alt ? "Alt" : "F10");
                         });

TEST_F(MainMenuKeys, TheWindowsOwnKeysWaitWhileTheBarHasThemAndAltWithALetterOrAClickStaysTheirs)
{
    Start();
    TFormMain &main = Main();
    // A root clicked: its list has the focus, which the bar gives back.
    QTest::mouseClick(
        Window(), Qt::LeftButton, {},
        main.ChordRoot->viewport()->mapTo(&main, main.ChordRoot->visualItemRect(main.ChordRoot->item(2)).center()));
    ASSERT_EQ(main.LabelChord->text().left(1), "D");
    ASSERT_EQ(QApplication::focusWidget(), main.ChordRoot);
    NotesOn();

    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Alt" : "F10");
        alt ? LoneAlt() : F10();
        ASSERT_TRUE(BarHasTheKeys());
        for (const Qt::Key key : {Qt::Key_E, Qt::Key_H, Qt::Key_PageDown})
            Key(key);
        // Space opens the highlighted menu, as Return does, and replays nothing.
        Key(Qt::Key_Space);
        ASSERT_NE(OpenMenu(), nullptr);
        EXPECT_EQ(OpenMenu()->objectName(), "mnuToolsPopup");
        EXPECT_EQ(NotesOn(), std::vector<int>());
        EXPECT_EQ(main.LabelChord->text().left(1), "D");
        EXPECT_EQ(main.ChordRoot->ItemIndex(), 2);
        Key(Qt::Key_Escape);
        EXPECT_TRUE(BarHasTheKeys());
        Key(Qt::Key_Escape);
        EXPECT_FALSE(BarHasTheKeys());
        EXPECT_EQ(QApplication::focusWidget(), main.ChordRoot);
        ExpectTheWindowsKeys(Qt::Key_E, "E");
        ExpectTheWindowsKeys(Qt::Key_D, "D");
    }

    // Alt held with a letter chooses the root, as before.
    QTest::keyPress(Window(), Qt::Key_Alt);
    QTest::keyClick(Window(), Qt::Key_G, Qt::AltModifier);
    QTest::keyRelease(Window(), Qt::Key_Alt);
    EXPECT_FALSE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(main.LabelChord->text().left(1), "G");
    EXPECT_EQ(NotesOn(), ShownNotes());
    // Alt held with a click: the click's.
    QTest::keyPress(Window(), Qt::Key_Alt);
    QTest::mouseClick(
        Window(), Qt::LeftButton, Qt::AltModifier,
        main.ChordRoot->viewport()->mapTo(&main, main.ChordRoot->visualItemRect(main.ChordRoot->item(9)).center()));
    QTest::keyRelease(Window(), Qt::Key_Alt);
    EXPECT_FALSE(BarHasTheKeys());
    EXPECT_EQ(main.LabelChord->text().left(1), "A");
    EXPECT_EQ(NotesOn(), ShownNotes());
    // And a lone Alt still takes the keys to the bar.
    LoneAlt();
    EXPECT_TRUE(BarHasTheKeys());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainMenuKeys, ShiftF10AndTheMenuKeyOpenTheGridsMenuAtItsSelectedCell)
{
    Start();
    F10();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    TFrmPattern &pattern = program->Pattern();
    ASSERT_TRUE(WaitFor([&] { return pattern.isVisible(); }));
    Activate(&pattern);
    // The cell of beat 2 in measure 4 clicked.
    QTableWidget *grid = pattern.Grille;
    const QRect cell = grid->visualRect(grid->model()->index(3, 2));
    QTest::mouseClick(pattern.windowHandle(), Qt::LeftButton, {}, grid->viewport()->mapTo(&pattern, cell.center()));
    ASSERT_TRUE(grid->hasFocus());
    ASSERT_EQ(grid->currentRow(), 3);
    ASSERT_EQ(grid->currentColumn(), 2);

    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Menu ? "Menu" : "Shift+F10");
        QTest::keyClick(pattern.windowHandle(), key, modifiers);
        ASSERT_EQ(OpenMenu(), pattern.PopupMenu1);
        EXPECT_EQ(pattern.PopupMenu1->pos(), grid->viewport()->mapToGlobal(cell.center())) << "at the selected cell";
        QTest::keyClick(pattern.windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_EQ(pattern.CellText(2, 3), "");
    }
    // Its first entry chosen with the keys enters the chord on show there.
    QTest::keyClick(pattern.windowHandle(), Qt::Key_Menu);
    ASSERT_EQ(OpenMenu(), pattern.PopupMenu1);
    QTest::keyClick(pattern.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(pattern.PopupMenu1->activeAction(), pattern.Enterchord1);
    QTest::keyClick(pattern.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(pattern.CellText(2, 3), "C");
    EXPECT_EQ(pattern.CellText(1, 3), "");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
