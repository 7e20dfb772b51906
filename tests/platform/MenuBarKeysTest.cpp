// The keyboard's way into the menus, typed through the window system as a
// person types: F10 and a lone Alt reach the active window's menu bar, the
// arrows, Return and Escape work the bar and its menus, nothing else hears
// the keys meanwhile, and Shift+F10 and the Menu key open the focused
// control's context menu where it shows what it works on.
#include "platform/MenuBarKeys.h"

#include "EventWait.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using hntest::WaitFor;

// Writes down the keys that reach it.
class TKeyWatcher : public QObject {
public:
    // Key codes of every KeyPress the filter sees, oldest first; a test clears the list before the
    // part it checks, so only the keys typed after that point are counted.
    QList<int> Keys;

protected:
    // Returning false hands every event on to its object, so the watcher only records; a key
    // listed here has gone on to the window as well.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            Keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

// A window with a menu bar of two menus, an edit, a button and a shortcut.
class TBarWindow : public QMainWindow {
public:
    // Tools holds two actions with a separator between them, so a second Down from the first
    // action must step over the separator to reach Setup. The button takes no focus, so a click on
    // it leaves the focus on the edit. The two window-wide shortcuts let the tests check whether
    // Ctrl+S and Alt+X are passed on.
    TBarWindow()
    {
        Tools = menuBar()->addMenu("Tools...");
        Analysis = Tools->addAction("Chord analysis...");
        Tools->addSeparator();
        Setup = Tools->addAction("Setup...");
        What = menuBar()->addMenu("?");
        Help = What->addAction("Help");
        auto *face = new QWidget(this);
        auto *layout = new QVBoxLayout(face);
        Edit = new QLineEdit(face);
        Button = new QPushButton("Go", face);
        // Without this, the click in AClickBesideTheBar would move the focus to the button, and
        // the test could not check that the focus stays on the edit.
        Button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(Edit);
        layout->addWidget(Button);
        layout->addStretch();
        setCentralWidget(face);
        Save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
        AltX = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this);
        resize(320, 200);
    }

    QMenu *Tools, *What;
    QAction *Analysis, *Setup, *Help;
    QLineEdit *Edit;
    QPushButton *Button;
    QShortcut *Save, *AltX;
};

class MenuBarKeys : public testing::Test {
public:
    // Member order matters at the end: TearDown drops the window and then keys itself, and the
    // style outlives both because it is declared first.
    platform::TDesktopStyle style;
    std::unique_ptr<platform::TMenuBarKeys> keys;
    std::unique_ptr<TBarWindow> w;
    // Installed on the main window in SetUp, so it counts only keys that reach the window object
    // itself, not those its children take.
    TKeyWatcher watcher;
    // Texts of the triggered actions in the order they ran; a test compares the whole list, so an
    // extra or repeated choice also fails.
    QStringList chosen;

    void SetUp() override
    {
        // Made before the window is shown, so the first key a test types already meets it.
        keys = std::make_unique<platform::TMenuBarKeys>();
        w = std::make_unique<TBarWindow>();
        // Whether a bar takes the keys follows its style: ABarWhoseStyleKeepsItFromTheKeys swaps
        // this style for one that turns that off.
        w->menuBar()->setStyle(&style);
        // Each triggered action appends its own text, so a test can tell which item Return chose,
        // and that opening a menu chose nothing.
        for (QAction *action : {w->Analysis, w->Setup, w->Help})
            QObject::connect(action, &QAction::triggered, [this, action] { chosen << action->text(); });
        w->installEventFilter(&watcher);
        w->show();
        // The keys go to a window handle, so the window must be exposed before anything is typed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        Activate(w.get());
    }

    void TearDown() override
    {
        // Popups are closed before the window goes, so no menu from one test is still open at the
        // start of the next.
        CloseMenus();
        w.reset();
        keys.reset();
    }

    // Activation passes through the window system and lands later, so the helper polls until the
    // window reports itself active.
    static void Activate(QWidget *window)
    {
        window->activateWindow();
        ASSERT_TRUE(WaitFor([window] { return window->isActiveWindow(); }));
    }

    // Closes whichever popup is active, again and again, because closing one can leave another
    // below it; the loop ends when no popup is left.
    static void CloseMenus()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    QWindow *Window() const { return w->windowHandle(); }
    // Typed into the QWindow rather than a widget, so the press and release take the same path as
    // keys from the window system.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(Window(), key, modifiers);
    }
    // A press and a release with nothing between them, the gesture that enters the bar.
    void LoneAlt() const
    {
        QTest::keyPress(Window(), Qt::Key_Alt);
        QTest::keyRelease(Window(), Qt::Key_Alt);
    }

    // Empty when no title is highlighted; the tests compare against "" for that state.
    QString Highlighted() const
    {
        const QAction *action = w->menuBar()->activeAction();
        return action ? action->text() : QString();
    }
    // False when no bar holds the keys and also when some other window's bar does.
    bool BarHasTheKeys() const { return platform::TMenuBarKeys::BarWithKeys() == w->menuBar(); }
    // Null when no popup is open, and also when the open popup is not a QMenu.
    QMenu *OpenMenu() const { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }
    QString Selected() const
    {
        const QMenu *menu = OpenMenu();
        return menu && menu->activeAction() ? menu->activeAction()->text() : QString();
    }
};

// How the user reaches the bar.
struct Entry {
    // Printed by PrintTo and used as the generated test name, so it must be a valid identifier.
    const char *name;
    std::function<void(const MenuBarKeys &)> press;
};

// Lets gtest print the gesture's name instead of the raw bytes of the struct.
void PrintTo(const Entry &entry, std::ostream *os)
{
    *os << entry.name;
}

const Entry F10{"F10", [](const MenuBarKeys &t) { QTest::keyClick(t.w->windowHandle(), Qt::Key_F10); }};
const Entry Alt{"LoneAlt", [](const MenuBarKeys &t) {
                    QTest::keyPress(t.w->windowHandle(), Qt::Key_Alt);
                    QTest::keyRelease(t.w->windowHandle(), Qt::Key_Alt);
                }};

class MenuBarEntry : public MenuBarKeys, public testing::WithParamInterface<Entry> {
protected:
    // Types this instance's gesture; calling it a second time is the "again" that
    // AgainLeavesTheBar checks.
    void Enter() const { GetParam().press(*this); }
};

TEST_P(MenuBarEntry, HighlightsTheFirstTitleTheArrowsMoveAndOpenAndReturnChooses)
{
    // The focus starts on the edit so that, once the bar lets go, the test can check that it came
    // back there.
    w->Edit->setFocus();
    Enter();
    EXPECT_TRUE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "Tools...");
    EXPECT_EQ(OpenMenu(), nullptr) << "only highlighted";

    // Right from Tools reaches "?", and a second Right wraps round to the first title.
    Key(Qt::Key_Right);
    EXPECT_EQ(Highlighted(), "?");
    Key(Qt::Key_Right);
    EXPECT_EQ(Highlighted(), "Tools...") << "round the bar";
    Key(Qt::Key_Left);
    EXPECT_EQ(Highlighted(), "?");
    Key(Qt::Key_Left);
    EXPECT_EQ(Highlighted(), "Tools...");

    // Down on a highlighted title opens its menu with the first item selected.
    Key(Qt::Key_Down);
    ASSERT_EQ(OpenMenu(), w->Tools);
    EXPECT_EQ(Selected(), "Chord analysis...");
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "Setup...") << "over the separator";
    // Right inside an open menu with no submenu opens the next menu along the bar.
    Key(Qt::Key_Right);
    ASSERT_EQ(OpenMenu(), w->What) << "the next menu along the bar";
    EXPECT_EQ(Selected(), "Help");
    Key(Qt::Key_Left);
    ASSERT_EQ(OpenMenu(), w->Tools);
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), "Setup...");
    Key(Qt::Key_Return);
    // Polls, because the triggered signal can come after Key has returned.
    EXPECT_TRUE(WaitFor([&] { return chosen == QStringList{"Setup..."}; }));
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_FALSE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(QApplication::focusWidget(), w->Edit) << "the focus is back where it was";

    // Return on a highlighted title opens its menu too, as Space does.
    for (const Qt::Key open : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Up}) {
        Enter();
        Key(open);
        ASSERT_EQ(OpenMenu(), w->Tools) << open;
        EXPECT_FALSE(Selected().isEmpty()) << open;
        CloseMenus();
        // Whether the bar still holds the keys once the popups close is left open here, so Escape
        // is typed only when it does.
        if (BarHasTheKeys())
            Key(Qt::Key_Escape);
    }
    // None of the keys typed while the bar had them reached the edit, and only the one Return
    // inside the menu chose anything.
    EXPECT_TRUE(w->Edit->text().isEmpty());
    EXPECT_EQ(chosen.size(), 1);
}

TEST_P(MenuBarEntry, AgainLeavesTheBarAsEscapeDoes)
{
    // Run once with the edit focused and once with no focus at all, since the bar must give back
    // exactly what it took, even a null focus.
    for (const bool withAControlFocused : {true, false}) {
        SCOPED_TRACE(withAControlFocused ? "an edit has the focus" : "no control has the focus");
        if (withAControlFocused)
            w->Edit->setFocus();
        else
            w->Edit->clearFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == (withAControlFocused ? w->Edit : nullptr); }));
        // Remembered so that each way out below can be checked against it.
        QWidget *before = QApplication::focusWidget();

        Enter();
        ASSERT_TRUE(BarHasTheKeys());
        Enter();
        EXPECT_FALSE(BarHasTheKeys());
        EXPECT_EQ(Highlighted(), "");
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == before; }));

        // Escape closes the menu back to its title first, then leaves.
        Enter();
        Key(Qt::Key_Down);
        ASSERT_EQ(OpenMenu(), w->Tools);
        Key(Qt::Key_Escape);
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_TRUE(BarHasTheKeys());
        EXPECT_EQ(Highlighted(), "Tools...");
        Key(Qt::Key_Escape);
        EXPECT_FALSE(BarHasTheKeys());
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == before; }));

        // In an open menu, F10 or a lone Alt close everything at once.
        Enter();
        Key(Qt::Key_Down);
        ASSERT_EQ(OpenMenu(), w->Tools);
        Enter();
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_FALSE(BarHasTheKeys());
        EXPECT_EQ(Highlighted(), "");
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == before; }));
    }
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_P(MenuBarEntry, WhileTheBarHasTheKeysNoControlNorShortcutNorTheWindowHearsThem)
{
    // Counts how often Ctrl+S fires; it must stay 0 while the bar holds the keys and reach 1
    // after.
    int saved = 0;
    QObject::connect(w->Save, &QShortcut::activated, [&] { ++saved; });
    w->Edit->setFocus();
    Enter();
    ASSERT_TRUE(BarHasTheKeys());
    // Cleared after entering, so the keys of the gesture itself are not counted.
    watcher.Keys.clear();
    // Letters, Tab, Home and the Menu key would each do something in the edit or the window if
    // they got there.
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_E, Qt::Key_Tab, Qt::Key_Home, Qt::Key_Menu})
        Key(key);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w->Edit->text().isEmpty());
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(watcher.Keys.isEmpty()) << watcher.Keys.size() << " keys reached the window";
    // The Menu key typed above opened no context menu.
    EXPECT_EQ(OpenMenu(), nullptr);

    // Once the bar has let go, they are the window's again.
    Key(Qt::Key_Escape);
    ASSERT_FALSE(BarHasTheKeys());
    Key(Qt::Key_C);
    Key(Qt::Key_S, Qt::ControlModifier);
    // Lower case, because the C was typed without Shift.
    EXPECT_EQ(w->Edit->text(), "c");
    EXPECT_EQ(saved, 1);
}

TEST_P(MenuBarEntry, AClickBesideTheBarLeavesItAndLandsAsAClick)
{
    int clicked = 0;
    QObject::connect(w->Button, &QPushButton::clicked, [&] { ++clicked; });
    w->Edit->setFocus();
    Enter();
    ASSERT_TRUE(BarHasTheKeys());
    // The position is mapped into the window's coordinates because the click goes to the QWindow.
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, w->Button->mapTo(w.get(), w->Button->rect().center()));
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "");
    // The button takes no focus, so the click leaves the edit focused.
    EXPECT_EQ(QApplication::focusWidget(), w->Edit);
    // A click on the bar opens the menu clicked, as it always does.
    Enter();
    // actionGeometry is in bar coordinates, so its centre is mapped into the window before the
    // click.
    const QRect what = w->menuBar()->actionGeometry(w->What->menuAction());
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, w->menuBar()->mapTo(w.get(), what.center()));
    EXPECT_EQ(OpenMenu(), w->What);
}

// The name generator turns each Entry into "F10" or "LoneAlt" in the test names.
INSTANTIATE_TEST_SUITE_P(Keys, MenuBarEntry, testing::Values(F10, Alt),
                         [](const testing::TestParamInfo<Entry> &info) { return std::string(info.param.name); });

// What the hands do with Alt besides pressing it alone.
struct AltGesture {
    const char *name;
    std::function<void(const MenuBarKeys &)> perform;
    // The lambda is typed with the Alt key down; this count says whether the window's shortcut
    // should run.
    int altX; // times the window's Alt+X shortcut runs
};

void PrintTo(const AltGesture &gesture, std::ostream *os)
{
    *os << gesture.name;
}

class AltNotAlone : public MenuBarKeys, public testing::WithParamInterface<AltGesture> {};

TEST_P(AltNotAlone, LeavesTheBarAloneAndALoneAltAfterwardsStillReachesIt)
{
    int altX = 0;
    QObject::connect(w->AltX, &QShortcut::activated, [&] { ++altX; });
    w->Edit->setFocus();
    // The gesture holds Alt but does something else with it, so the Alt release is not alone.
    GetParam().perform(*this);
    EXPECT_FALSE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(altX, GetParam().altX);
    EXPECT_EQ(QApplication::focusWidget(), w->Edit);

    // A plain lone Alt right after the mixed gesture must still enter, so nothing from that
    // gesture stayed behind.
    LoneAlt();
    EXPECT_TRUE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "Tools...");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AltNotAlone,
    testing::Values(AltGesture{"WithALetter",
                               [](const MenuBarKeys &t) {
                                   QTest::keyPress(t.Window(), Qt::Key_Alt);
                                   // X is typed with the Alt modifier, so the window's Alt+X
                                   // shortcut runs once, which matches the 1 below.
                                   QTest::keyClick(t.Window(), Qt::Key_X, Qt::AltModifier);
                                   QTest::keyRelease(t.Window(), Qt::Key_Alt);
                               },
                               1},
                    AltGesture{"WithAClick",
                               [](const MenuBarKeys &t) {
                                   QTest::keyPress(t.Window(), Qt::Key_Alt);
                                   // The click lands on the edit while Alt is down, so Alt is not
                                   // alone when it comes up.
                                   QTest::mouseClick(t.Window(), Qt::LeftButton, Qt::AltModifier,
                                                     t.w->Edit->mapTo(t.w.get(), t.w->Edit->rect().center()));
                                   QTest::keyRelease(t.Window(), Qt::Key_Alt);
                               },
                               0},
                    AltGesture{"WhileAButtonIsHeld",
                               [](const MenuBarKeys &t) {
                                   const QPoint at = t.w->Edit->mapTo(t.w.get(), t.w->Edit->rect().center());
                                   // The mouse button stays down from before the Alt press until
                                   // after its release.
                                   QTest::mousePress(t.Window(), Qt::LeftButton, Qt::NoModifier, at);
                                   QTest::keyPress(t.Window(), Qt::Key_Alt);
                                   QTest::keyRelease(t.Window(), Qt::Key_Alt);
                                   QTest::mouseRelease(t.Window(), Qt::LeftButton, Qt::NoModifier, at);
                               },
                               0},
                    AltGesture{"WithShift",
                               [](const MenuBarKeys &t) {
                                   QTest::keyPress(t.Window(), Qt::Key_Shift);
                                   // Shift is held for the whole Alt press and release.
                                   QTest::keyPress(t.Window(), Qt::Key_Alt, Qt::ShiftModifier);
                                   QTest::keyRelease(t.Window(), Qt::Key_Alt, Qt::ShiftModifier);
                                   QTest::keyRelease(t.Window(), Qt::Key_Shift);
                               },
                               0},
                    AltGesture{"WhileAnotherKeyIsLetGo",
                               [](const MenuBarKeys &t) {
                                   QTest::keyPress(t.Window(), Qt::Key_F5);
                                   QTest::keyPress(t.Window(), Qt::Key_Alt);
                                   // F5 goes down before Alt and comes up while Alt is still held.
                                   QTest::keyRelease(t.Window(), Qt::Key_F5, Qt::AltModifier);
                                   QTest::keyRelease(t.Window(), Qt::Key_Alt);
                               },
                               0}),
    [](const testing::TestParamInfo<AltGesture> &info) { return std::string(info.param.name); });

TEST_F(MenuBarKeys, ShiftF10AndTheMenuKeyOpenTheFocusedControlsMenuAtItsCurrentCell)
{
    auto *grid = new QTableWidget(6, 4, w->centralWidget());
    w->centralWidget()->layout()->addWidget(grid);
    // With this policy the grid emits customContextMenuRequested with a viewport position instead
    // of showing a menu itself.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QList<QPoint> asked; // in the viewport, as a right click gives them
    QObject::connect(grid, &QWidget::customContextMenuRequested, [&](const QPoint &at) { asked << at; });
    // The larger window gives the grid room in the layout beside the edit.
    w->resize(420, 400);
    grid->setFocus();
    grid->setCurrentCell(3, 2);
    ASSERT_TRUE(WaitFor([&] { return grid->hasFocus(); }));
    // visualRect is in viewport coordinates, the same frame a right click reports, so the keyboard
    // request must point at this cell centre.
    const QPoint cell = grid->visualRect(grid->currentIndex()).center();

    Key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(asked, QList<QPoint>{cell});
    Key(Qt::Key_Menu);
    EXPECT_EQ(asked, QList<QPoint>({cell, cell}));
    // The request some window systems make of the Menu key themselves comes
    // in besides the key, and is not a second one.
    QContextMenuEvent systems(QContextMenuEvent::Keyboard, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QSpontaneKeyEvent::setSpontaneous(&systems);
    qApp->notify(Window(), &systems);
    // Still 2: this request comes as well as the Menu key itself and must not ask a third time.
    EXPECT_EQ(asked.size(), 2);
    // A right click still asks, where it lands.
    const QPoint other = grid->visualRect(grid->model()->index(1, 1)).center();
    // Mapped from the viewport into window coordinates for the click; the request reports viewport
    // coordinates again.
    QTest::mouseClick(Window(), Qt::RightButton, Qt::NoModifier, grid->viewport()->mapTo(w.get(), other));
    EXPECT_EQ(asked, QList<QPoint>({cell, cell, other}));
    // The grid keeps its keys: neither typed anything into the edit.
    EXPECT_TRUE(w->Edit->text().isEmpty());
    EXPECT_FALSE(BarHasTheKeys());
}

TEST_F(MenuBarKeys, AWindowWithoutAMenuBarLeavesF10ToItsControls)
{
    // A plain widget with no menu bar; keys typed into it must go straight to its focused edit.
    QWidget plain;
    auto *edit = new QLineEdit(&plain);
    TKeyWatcher seen;
    edit->installEventFilter(&seen);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    Activate(&plain);
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(plain.windowHandle(), Qt::Key_F10);
    QTest::keyPress(plain.windowHandle(), Qt::Key_Alt);
    QTest::keyRelease(plain.windowHandle(), Qt::Key_Alt);
    // Both F10 and the Alt press reached the edit, in the order they were typed.
    EXPECT_EQ(seen.Keys, QList<int>({Qt::Key_F10, Qt::Key_Alt}));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_FALSE(BarHasTheKeys()) << "another window's bar is not reached";
}

// A window that draws its menu bar itself, over a Qt bar of its own.
class TOwnBarWindow : public TBarWindow {
public:
    // How many times the window was sent the menu-bar key event.
    int Asked = 0;

protected:
    bool event(QEvent *event) override
    {
        // Every other event goes on to the base window. This one is accepted and counted, so the
        // window answers it in place of its Qt bar.
        if (event->type() != platform::TMenuBarKeyEvent::EventType())
            return TBarWindow::event(event);
        ++Asked;
        event->accept();
        return true;
    }
};

TEST_F(MenuBarKeys, AWindowThatDrawsItsOwnBarIsAskedInstead)
{
    TOwnBarWindow own;
    own.menuBar()->setStyle(&style);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    Activate(&own);
    QTest::keyClick(own.windowHandle(), Qt::Key_F10);
    QTest::keyPress(own.windowHandle(), Qt::Key_Alt);
    QTest::keyRelease(own.windowHandle(), Qt::Key_Alt);
    // Once for F10 and once for the lone Alt, while the Qt bar never gets the keys or a highlight.
    EXPECT_EQ(own.Asked, 2);
    EXPECT_EQ(platform::TMenuBarKeys::BarWithKeys(), nullptr);
    EXPECT_EQ(own.menuBar()->activeAction(), nullptr);
}

TEST_F(MenuBarKeys, OnlyTheFirstOneMadeActs)
{
    // Made after the fixture's own instance, so it is the second one alive.
    platform::TMenuBarKeys second;
    Key(Qt::Key_F10);
    EXPECT_TRUE(BarHasTheKeys()) << "not taken in and out again at once";
    // After the first is gone, a second F10 does not leave the bar, which shows that the second
    // instance handles nothing.
    keys.reset();
    Key(Qt::Key_F10);
    EXPECT_TRUE(BarHasTheKeys()) << "the second one stays idle";
}

// A style that keeps the menu bar from the keyboard.
class TNoKeysStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        // Returning 0 for this hint turns off the keyboard's way into a bar drawn with this style.
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST_F(MenuBarKeys, ABarWhoseStyleKeepsItFromTheKeysLeavesTheFocusAsItWas)
{
    TNoKeysStyle noKeys;
    w->menuBar()->setStyle(&noKeys);
    // With no focus anywhere, the test can tell that F10 did not move the focus, even to the bar.
    w->Edit->clearFocus();
    ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() == nullptr; }));
    Key(Qt::Key_F10);
    EXPECT_FALSE(BarHasTheKeys());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // The C reaches no control, because the focus is still nowhere.
    Key(Qt::Key_C);
    EXPECT_TRUE(w->Edit->text().isEmpty());
    // noKeys is destroyed when the test returns, while the bar lives on until TearDown, so the bar
    // is handed back the fixture's style first.
    w->menuBar()->setStyle(&style);
}

} // namespace
