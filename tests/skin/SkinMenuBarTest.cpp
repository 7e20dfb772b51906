// The skinned menu bar: its buttons from the window's menu bar, their
// layout and pictures, clicks, Alt with a letter, F10 and a lone Alt, and
// moving along the bar with the keys and the mouse while one of its menus is
// open.
#include "skin/SkinMenuBar.h"

#include "MenuScript.h"
#include "SkinMenus.h"
#include "platform/MenuBarKeys.h"
#include "skin/SkinActionUpdate.h"
#include "skin/SkinManage.h"

#include <QElapsedTimer>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace skin;
using namespace skintest;

namespace {

// Wraps MenuScript::CloseAll as a plain function, so a script step can close the open menu the
// same way a lambda step taking that menu would.
void CloseAll(QMenu *menu)
{
    MenuScript::CloseAll(menu);
}

// Windows skinned by the manager as the program has them skinned.
using ForeignMainWindow = FreshManager;

// Fixture for a skinned TMenuForm. SkinIt must run first: it sets form, skinner and bar, and every
// other helper dereferences them. The skinner and the bar are looked up through the manager, not
// owned here; only form is owned.
class MenuBar : public FreshManager {
protected:
    // The extras flag goes straight to the TMenuForm constructor; the tests that pass true expect
    // the extra top items (an empty caption, &Hidden and &Go). prepare runs before the skin is
    // stored, so anything it adds is already in the menus when the bar is first built.
    void SkinIt(bool extras = false, const MenuSkinOptions &options = {},
                const std::function<void(TMenuForm &)> &prepare = {})
    {
        form = std::make_unique<TMenuForm>(extras);
        if (prepare)
            prepare(*form);
        // Attaches the skin data, built from the options by MenuSkinPackage, to the form as its
        // main-form skin.
        StoredComponent(form.get(), TSkinData::sfMainform, true, MenuSkinPackage(options));
        ASSERT_TRUE(ShowActive(form.get()));
        skinner = Manager().FindSkinner(form.get());
        ASSERT_NE(skinner, nullptr);
        bar = skinner->MenuBar;
        ASSERT_NE(bar, nullptr);
        // The window takes its skinned frame at its first layout.
        ASSERT_TRUE(WaitFor([&] { return skinner->FirstLayoutSeen && form->isActiveWindow(); }));
        // Paints once so that every button has its Rect before a test reads Rect or calls HitTest.
        Layout();
    }

    // Paints the bar as the frame painter does, which lays its buttons out.
    QImage Layout(int width = 0)
    {
        // A width of zero or less falls back to the form's width, and the height is always the
        // skinner's MenuHeight. For example, Layout(8) lays the bar out in an 8-pixel-wide strip,
        // which is how BarStart tests a bar narrower than its margin.
        const QRect rect(0, 0, width > 0 ? width : form->width(), skinner->MenuHeight);
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        bar->PaintBar(painter, rect);
        return image;
    }

    // Linear search on the exact caption, including its '&' and any "..." (for example
    // "&Tools..."). The first match wins, and nullptr means none, which Click asserts on.
    TMenuBtn *Button(const QString &caption) const
    {
        for (TMenuBtn *b : bar->Buttons)
            if (b->Caption == caption)
                return b;
        return nullptr;
    }

    // Clicks the button and handles events until the script has run.
    void Click(const QString &caption, MenuScript &script)
    {
        TMenuBtn *button = Button(caption);
        ASSERT_NE(button, nullptr) << caption.toStdString();
        // Rect is in window coordinates, so its centre can go straight to MouseDown.
        bar->MouseDown(button->Rect.center());
        EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
        // Waiting until the menu loop and the open index are both cleared leaves the bar at rest,
        // so the test's later checks do not race the closing menu.
        EXPECT_TRUE(WaitFor([&] { return skinner->InMenuLoop == 0 && bar->OpenIndex() < 0; }));
    }

    // Declared before form, so it is destroyed after the form that uses it.
    CrispMenuFonts fonts;
    std::unique_ptr<TMenuForm> form;
    TRuzOzodOvez *skinner = nullptr;
    TWinSkinMenu *bar = nullptr;
};

// With extras, the bar keeps one button per top item, in menu order, including the empty and the
// hidden one. Captions without an '&' get one, except "?", which has no letter.
TEST_F(MenuBar, TakesTheTopItemsWithAcceleratorsAndHidesTheWindowsOwnBar)
{
    SkinIt(true);
    QStringList captions;
    for (const TMenuBtn *b : bar->Buttons)
        captions << b->Caption;
    EXPECT_EQ(captions, QStringList({"&Tools...", "", "&Hidden", "&Go", "?"}));
    EXPECT_FALSE(form->menuBar()->isVisible());
    EXPECT_GT(skinner->MenuHeight, 0);
    EXPECT_EQ(bar->Buttons[0]->SubMenu, form->Tools);
    EXPECT_EQ(bar->Buttons[3]->SubMenu, nullptr);
    EXPECT_FALSE(bar->Buttons[2]->Visible);
}

// The empty and the hidden items stay in Buttons but get empty rects, so &Go follows &Tools...
// directly. Sweeping every x on row 3 checks that HitTest never returns either of them.
TEST_F(MenuBar, AnEmptyCaptionOrAHiddenItemTakesNoSpaceAndIsNeverHit)
{
    SkinIt(true);
    const QRect tools = Button("&Tools...")->Rect, go = Button("&Go")->Rect;
    // The same edge as the BarStart case with a bar picture at width 400.
    EXPECT_EQ(tools.left(), 5 + 4);
    EXPECT_EQ(go.left(), tools.right() + 1);
    EXPECT_TRUE(bar->Buttons[1]->Rect.isEmpty());
    EXPECT_TRUE(bar->Buttons[2]->Rect.isEmpty());
    for (int x = 0; x < form->width(); ++x) {
        TMenuBtn *hit = bar->HitTest(QPoint(x, 3));
        EXPECT_TRUE(hit != bar->Buttons[1] && hit != bar->Buttons[2]) << x;
    }
}

// One layout of the first button: whether the skin gives the bar a picture, the bar's width, and
// the direction.
struct StartCase {
    // Passed as the menuBar option. Without it the bar is filled with the plain menu bar colour
    // (see WithoutAPictureTheBarIsFilledWithTheMenuBarColour).
    bool element;
    int width;
    bool rtl;
    int edge; // the first button's left edge, or its right edge (exclusive) from the right
};

class BarStart : public MenuBar, public testing::WithParamInterface<StartCase> {};

TEST_P(BarStart, TheFirstButtonStartsAfterTheBarsMargin)
{
    const StartCase &c = GetParam();
    SkinIt(false, {.menuBar = c.element});
    // The direction is set before the Layout call below, so that layout already mirrors the
    // buttons.
    if (c.rtl)
        form->setLayoutDirection(Qt::RightToLeft);
    Layout(c.width);
    const QRect first = bar->Buttons[0]->Rect;
    // QRect::right() is inclusive, hence the +1. For example, width 400 and right() 389 give 400 -
    // 390 = 10, the expected 2 + 8.
    if (c.rtl)
        EXPECT_EQ(c.width - (first.right() + 1), c.edge);
    else
        EXPECT_EQ(first.left(), c.edge);
}

// The cases, with the expected edges: a picture at width 400 gives 9, and no picture gives 6 in
// either direction. An 8-pixel bar with a picture still puts the first button at 12, past the
// bar's own width. Right-to-left with a picture gives 10 from the right.
INSTANTIATE_TEST_SUITE_P(Cases, BarStart,
                         testing::Values(StartCase{true, 400, false, 5 + 4}, StartCase{false, 400, false, 6},
                                         StartCase{true, 8, false, 12}, StartCase{true, 400, true, 2 + 8},
                                         StartCase{false, 400, true, 6}));

// Edit is disabled and then LoadFromForm reads the form again, so the next paint draws Edit with
// its disabled look.
TEST_F(MenuBar, PaintsTheActiveOrInactiveFrameTheCaptionsAndTheHotButton)
{
    SkinIt();
    form->Edit->setEnabled(false);
    Layout();
    bar->LoadFromForm();
    QImage active = Layout();
    // x = width - 4 on row 2 lies right of every button, so it shows the bar's own frame. The
    // masks drop the alpha byte that RGB32 pixels carry.
    EXPECT_EQ(active.pixel(active.width() - 4, 2) & 0xFFFFFF, BarActive & 0xFFFFFF);
    EXPECT_TRUE(HasColour(active, BarTextRgb, Button("&Tools...")->Rect));
    EXPECT_TRUE(HasColour(active, ShadowRgb, Button("&Edit")->Rect));
    EXPECT_FALSE(HasColour(active, BarTextRgb, Button("&Edit")->Rect));

    Button("?")->MouseOver();
    EXPECT_EQ(skinner->HotObject, Button("?"));
    const QImage hot = Layout();
    const QRect what = Button("?")->Rect;
    // The hot look is checked at the button's top-left corner and at the middle of its bottom row.
    EXPECT_EQ(hot.pixel(what.left(), what.top()) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(hot.pixel(what.center().x(), what.bottom()) & 0xFFFFFF, 0xFFFFFFu);

    // Setting Active directly, without deactivating the window, is enough for the next paint to
    // use the inactive colour.
    skinner->Active = 0;
    const QImage inactive = Layout();
    EXPECT_EQ(inactive.pixel(inactive.width() - 4, 2) & 0xFFFFFF, BarInactive & 0xFFFFFF);
}

// A shadow of 62 62 62 is almost the bar's 60 60 60, so the text is expected at the mean of the
// text and bar colours: (250+60)/2 = 155, (240+60)/2 = 150, (200+60)/2 = 130. Disabling the menu
// action reaches the bar without a LoadFromForm call, hence the wait.
TEST_F(MenuBar, ADisabledButtonWhoseShadowIsLostOnTheBarShowsItsTextDimmed)
{
    // The bar's colour is 60 60 60, its text 250 240 200.
    SkinIt(false, {.menuBar = false, .buttonShadow = "62 62 62"});
    form->Edit->menuAction()->setEnabled(false);
    ASSERT_TRUE(WaitFor([&] { return Button("&Edit") && !Button("&Edit")->Enabled; }));
    const QImage image = Layout();
    const QRect edit = Button("&Edit")->Rect;
    EXPECT_TRUE(HasColour(image, qRgb(155, 150, 130), edit));
    EXPECT_FALSE(HasColour(image, qRgb(62, 62, 62), edit));
}

// The point right of the buttons shows the fill, since this skin has no bar picture.
TEST_F(MenuBar, WithoutAPictureTheBarIsFilledWithTheMenuBarColour)
{
    SkinIt(false, {.menuBar = false});
    const QImage image = Layout();
    EXPECT_EQ(image.pixel(image.width() - 4, 2) & 0xFFFFFF, BarColourRgb & 0xFFFFFF);
}

// The step records what it sees while ToolsPopup is still open and then closes it. The pressed
// state and InMenuLoop of 1 are only true during that time.
TEST_F(MenuBar, AClickOpensTheButtonsMenuBelowItWithItsFirstItemSelected)
{
    SkinIt();
    TMenuBtn *tools = Button("&Tools...");
    QPoint at;
    QAction *selected = nullptr;
    int stateWhileOpen = 0, loopWhileOpen = 0;
    MenuScript script({{"ToolsPopup", [&](QMenu *menu) {
                            at = menu->pos();
                            selected = menu->activeAction();
                            stateWhileOpen = tools->State;
                            loopWhileOpen = skinner->InMenuLoop;
                            CloseAll(menu);
                        }}});
    Click("&Tools...", script);
    // The menu's top-left corner is the button's bottom-left corner mapped to the screen.
    // bottom()+1 is used because QRect::bottom() is inclusive.
    EXPECT_EQ(at, form->mapToGlobal(QPoint(tools->Rect.left(), tools->Rect.bottom() + 1)));
    EXPECT_EQ(selected, form->Analysis);
    EXPECT_EQ(stateWhileOpen, TNCObject::StatePressed);
    EXPECT_EQ(loopWhileOpen, 1);
    // TrackedMenu still names Tools after the menu has closed.
    EXPECT_EQ(skinner->TrackedMenu, form->Tools);
    // Its items are drawn by the skin.
    EXPECT_TRUE(skinner->MenuStyle->IsOwnerDrawn(form->Tools));
    EXPECT_TRUE(skinner->MenuStyle->IsOwnerDrawn(form->More));
}

// One key press in an open bar menu: the menu it starts in, the item to select first, the key, and
// the menu expected to open next.
struct MoveCase {
    bool rtl;
    QString start;
    QString select; // the item to select first, empty for the first item
    int key;
    QString opened;
};

// gtest prints each case with this overload, found by argument-dependent lookup, as for example
// "Tools + key <code> -> What".
void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << (c.rtl ? "right-to-left " : "") << c.start.toStdString() << " + key " << c.key << " -> "
        << c.opened.toStdString();
}

class BarKeys : public MenuBar, public testing::WithParamInterface<MoveCase> {};

// The bar reads Tools, Edit, ?. Left and Right move to the neighbouring button's menu and wrap at
// both ends. In right-to-left layout the two keys swap roles.
TEST_P(BarKeys, LeftAndRightMoveAlongTheBarOrIntoASubmenu)
{
    const MoveCase &c = GetParam();
    SkinIt();
    // Each menu gets the direction as well as the form, so that the popups read their arrow keys
    // the same way the bar lays out.
    if (c.rtl) {
        form->setLayoutDirection(Qt::RightToLeft);
        for (QMenu *m : form->findChildren<QMenu *>())
            m->setLayoutDirection(Qt::RightToLeft);
    }
    Layout();
    MenuScript script({{c.start + "Popup",
                        [&](QMenu *menu) {
                            if (!c.select.isEmpty())
                                for (QAction *a : menu->actions())
                                    if (a->text() == c.select)
                                        menu->setActiveAction(a);
                            QTest::keyClick(menu, Qt::Key(c.key));
                        }},
                       {c.opened + "Popup", CloseAll}});
    // Maps a menu name to its button's caption: "What" becomes "?", "Tools" becomes "&Tools...",
    // and any other name, such as "Edit", becomes "&Edit".
    const QString caption = c.start == "What" ? "?" : "&" + c.start + (c.start == "Tools" ? "..." : "");
    Click(caption, script);
    EXPECT_EQ(script.seen, QStringList({c.start + "Popup", c.opened + "Popup"}));
}

// The fourth case selects the More submenu item first, so Right opens that submenu instead of
// moving to the next bar button.
INSTANTIATE_TEST_SUITE_P(Cases, BarKeys,
                         testing::Values(MoveCase{false, "Tools", "", Qt::Key_Left, "What"},
                                         MoveCase{false, "Tools", "", Qt::Key_Right, "Edit"},
                                         MoveCase{false, "What", "", Qt::Key_Right, "Tools"},
                                         MoveCase{false, "Tools", "More", Qt::Key_Right, "More"},
                                         MoveCase{true, "Tools", "", Qt::Key_Left, "Edit"},
                                         MoveCase{true, "Tools", "", Qt::Key_Right, "What"}));

// Left in More returns to ToolsPopup; it does not move to the bar button on the left.
TEST_F(MenuBar, LeftInASubmenuOnlyClosesTheSubmenu)
{
    SkinIt();
    MenuScript script({{"ToolsPopup",
                        [&](QMenu *menu) {
                            menu->setActiveAction(form->More->menuAction());
                            QTest::keyClick(menu, Qt::Key_Right);
                        }},
                       {"MorePopup", [](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Left); }},
                       {"ToolsPopup", CloseAll}});
    Click("&Tools...", script);
    EXPECT_EQ(script.seen, QStringList({"ToolsPopup", "MorePopup", "ToolsPopup"}));
}

// The move events carry a dummy local position and the real screen position, so whatever reacts to
// them has to go by the global point. The first move, over Tools' own button, must leave the same
// popup active.
TEST_F(MenuBar, TheMouseOverAnotherButtonOpensItsMenu)
{
    SkinIt();
    QPoint over = form->mapToGlobal(Button("?")->Rect.center());
    MenuScript script({{"ToolsPopup",
                        [&](QMenu *menu) {
                            // Over its own button nothing changes.
                            QMouseEvent same(QEvent::MouseMove, QPointF(-1, -1),
                                             QPointF(form->mapToGlobal(Button("&Tools...")->Rect.center())),
                                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                            QApplication::sendEvent(menu, &same);
                            EXPECT_EQ(QApplication::activePopupWidget(), menu);
                            QMouseEvent move(QEvent::MouseMove, QPointF(-1, -1), QPointF(over), Qt::NoButton,
                                             Qt::NoButton, Qt::NoModifier);
                            QApplication::sendEvent(menu, &move);
                        }},
                       {"WhatPopup", CloseAll}});
    Click("&Tools...", script);
    EXPECT_EQ(script.seen, QStringList({"ToolsPopup", "WhatPopup"}));
}

TEST_F(MenuBar, AltClosesTheMenuAndOpensNothing)
{
    SkinIt();
    // Alt is typed into the open menu itself, not into the window.
    MenuScript script({{"ToolsPopup", [](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Alt); }}});
    Click("&Tools...", script);
    // The 50 ms give any menu that would open after Alt time to show before the checks.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(skinner->InMenuLoop, 0);
}

TEST_F(MenuBar, AltWithTheAcceleratorOpensItsMenu)
{
    SkinIt();
    MenuScript script({{"ToolsPopup", CloseAll}});
    // Shortcuts reach the active window only.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Alt+T matches the accelerator in "&Tools...".
    QTest::keyClick(form.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_EQ(script.seen, QStringList({"ToolsPopup"}));
    // A letter that is nobody's accelerator opens nothing.
    EXPECT_FALSE(bar->DialogChar(u'Z'));
}

// F10 and a lone Alt, typed through the window system with the desktop's
// keyboard access to menus installed, reach the bar the skin draws.
class SkinnedBarKeys : public MenuBar, public testing::WithParamInterface<bool> {
protected:
    // Keys go to the form's QWindow rather than its widget, so they take the window-system path
    // that the keyboard access to menus hooks into.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }
    void Enter() const
    {
        // The parameter picks the way into the bar: false for F10, true for a lone Alt, which is a
        // press and a release with no other key between.
        if (!GetParam()) {
            Key(Qt::Key_F10);
            return;
        }
        QTest::keyPress(form->windowHandle(), Qt::Key_Alt);
        QTest::keyRelease(form->windowHandle(), Qt::Key_Alt);
    }
    QString Selected() const
    {
        // The caption of the first button in the pressed state, or an empty string when none is
        // pressed.
        for (const TMenuBtn *b : bar->Buttons)
            if (b->State == TNCObject::StatePressed)
                return b->Caption;
        return QString();
    }
    bool AtRest() const
    {
        // At rest means nothing selected, no menu loop, no open index and no popup, all four
        // together.
        return Selected().isEmpty() && skinner->InMenuLoop == 0 && bar->OpenIndex() < 0 &&
               !QApplication::activePopupWidget();
    }
    void ExpectMenu(const QString &name, QAction *selected, const std::function<void()> &open)
    {
        // The step records the active action and closes the menu with Escape, so the loop ends the
        // way a user would end it.
        QAction *seen = nullptr;
        MenuScript script({{name, [&](QMenu *menu) {
                                seen = menu->activeAction();
                                QTest::keyClick(menu, Qt::Key_Escape);
                            }}});
        // open() runs only after the script is in place, so it sees the menu as soon as the menu
        // appears.
        open();
        EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
        EXPECT_EQ(script.seen, QStringList{name});
        EXPECT_EQ(seen, selected) << "its first item selected";
        EXPECT_TRUE(WaitFor([&] { return AtRest(); }));
        // Makes the form shown and active again before the next key sequence.
        ASSERT_TRUE(ShowActive(form.get()));
    }

    // Held for the whole test, which keeps the desktop's keyboard access to menus installed while
    // the keys are typed.
    platform::TMenuBarKeys keys;
};

TEST_P(SkinnedBarKeys, SelectTheFirstButtonTheArrowsMoveAndOpenEscapeLeaves)
{
    SkinIt();
    // Entering selects Tools, the first button, and starts the loop without opening a menu.
    Enter();
    EXPECT_EQ(Selected(), "&Tools...");
    EXPECT_EQ(skinner->InMenuLoop, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "only selected";
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), "&Edit");
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), "?");
    // Right from "?", the last button, wraps to Tools; Left from Tools wraps back to "?".
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), "&Tools...") << "round the bar";
    Key(Qt::Key_Left);
    EXPECT_EQ(Selected(), "?");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Letters are the bar's meanwhile: none opens a menu by its accelerator.
    Key(Qt::Key_T);
    // T would be Tools' accelerator, but while the bar holds the keys the selection stays on "?".
    EXPECT_EQ(Selected(), "?");
    // Down opens the menu of the selected button, "?", whose first action is expected to be
    // active.
    ExpectMenu("WhatPopup", form->What->actions().value(0), [&] { Key(Qt::Key_Down); });

    ExpectMenu("ToolsPopup", form->Analysis, [&] {
        Enter();
        Key(Qt::Key_Return);
    });

    // Escape and F10 each end the selection from the same start, Tools selected.
    for (const Qt::Key leave : {Qt::Key_Escape, Qt::Key_F10}) {
        Enter();
        ASSERT_EQ(Selected(), "&Tools...");
        Key(leave);
        EXPECT_TRUE(AtRest()) << leave;
    }
    // A second lone Alt or F10 right after the first one ends the selection.
    Enter();
    Enter();
    EXPECT_TRUE(AtRest()) << "again lets go";

    // Alt held with a letter still opens its menu.
    ExpectMenu("EditPopup", form->Edit->actions().value(0), [&] {
        // Alt is held across E, so this is not a lone Alt; the accelerator opens Edit.
        QTest::keyPress(form->windowHandle(), Qt::Key_Alt);
        Key(Qt::Key_E, Qt::AltModifier);
        QTest::keyRelease(form->windowHandle(), Qt::Key_Alt);
    });
    EXPECT_TRUE(AtRest());
}

// Names the cases "F10" and "LoneAlt" in the test output.
INSTANTIATE_TEST_SUITE_P(Keys, SkinnedBarKeys, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "LoneAlt" : "F10"; });

// &Go has no submenu, so a click triggers its action directly, once, and ends with no popup and no
// loop.
TEST_F(MenuBar, ATopItemWithoutChildrenStillTriggersAndOpensNothing)
{
    SkinIt(true);
    int triggered = 0;
    QObject::connect(form->Go, &QAction::triggered, [&] { ++triggered; });
    EXPECT_TRUE(bar->MouseDown(Button("&Go")->Rect.center()));
    EXPECT_TRUE(WaitFor([&] { return triggered == 1; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(skinner->InMenuLoop, 0);
    // The point x = width - 2 lies right of every button, so MouseDown hits nothing and returns
    // false.
    EXPECT_FALSE(bar->MouseDown(QPoint(form->width() - 2, 3)));
}

struct SelectCase {
    const char *name;
    bool byMouse; // the mouse moves onto the item from the open Tools menu; else Left from the ? menu
    int endKey;   // 0: a click on the window's client
    int runs;     // times the item's command runs
    // The menus expected to open, in order. The first one is where the step runs.
    QStringList menus;
};

void PrintTo(const SelectCase &c, std::ostream *os)
{
    *os << c.name;
}

class SelectedTopItem : public MenuBar, public testing::WithParamInterface<SelectCase> {};

// &Go is reached either by moving the mouse onto it from the open Tools menu, or by Left from the
// "?" menu; Left lands on Go because the empty and the hidden buttons are skipped. Go then stays
// selected with no menu open until the end key or click decides whether its command runs.
TEST_P(SelectedTopItem, IsReachedFromAnOpenMenuWithoutRunningItsCommandWhichOnlyReturnRuns)
{
    const SelectCase &c = GetParam();
    SkinIt(true);
    TMenuBtn *go = Button("&Go");
    ASSERT_NE(go, nullptr);
    int triggered = 0;
    QObject::connect(form->Go, &QAction::triggered, [&] { ++triggered; });
    const QPoint overGo = form->mapToGlobal(go->Rect.center());
    // The step either types Left or sends a move over Go's centre in screen coordinates. Either
    // way it leaves the bar selecting Go.
    QList<MenuScript::Step> steps{{c.menus.first(), [&](QMenu *menu) {
                                       if (!c.byMouse) {
                                           QTest::keyClick(menu, Qt::Key_Left);
                                           return;
                                       }
                                       QMouseEvent move(QEvent::MouseMove, QPointF(-1, -1), QPointF(overGo),
                                                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                                       QApplication::sendEvent(menu, &move);
                                   }}};
    // Right from the selected item opens the next button's menu.
    if (c.menus.size() > 1)
        steps.append({c.menus.last(), CloseAll});
    // The script is built from the full list, so the Right case also watches for WhatPopup.
    MenuScript script(steps);
    // Opens Tools when the case goes by the mouse, and "?" otherwise.
    bar->MouseDown(Button(c.byMouse ? "&Tools..." : "?")->Rect.center());
    // Waits for Go to show as pressed and the popup to go away. The processEvents after it lets
    // the pending events settle before the checks.
    ASSERT_TRUE(WaitFor([&] { return go->State == TNCObject::StatePressed && !QApplication::activePopupWidget(); }));
    QCoreApplication::processEvents();
    // Selected, shown as pressed, with no menu open and nothing run.
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(go->State, TNCObject::StatePressed);
    EXPECT_EQ(skinner->InMenuLoop, 1);
    // Other keys are the loop's: they neither run it nor reach the window.
    QTest::keyClick(form.get(), Qt::Key_Down);
    EXPECT_EQ(go->State, TNCObject::StatePressed);
    EXPECT_EQ(skinner->InMenuLoop, 1);

    // A zero endKey means a click in the client area instead of a key.
    if (c.endKey)
        QTest::keyClick(form.get(), Qt::Key(c.endKey));
    else
        QTest::mouseClick(form->centralWidget(), Qt::LeftButton);
    // Return and Enter run Go once. Escape and the client click run nothing. Right opens the menu
    // of the next button, "?".
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_TRUE(WaitFor([&] { return triggered == c.runs && skinner->InMenuLoop == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, c.runs);
    EXPECT_EQ(go->State, TNCObject::StateNormal);
    EXPECT_EQ(script.seen, c.menus);
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedTopItem,
    testing::Values(SelectCase{"ByTheMouseThenReturn", true, Qt::Key_Return, 1, {"ToolsPopup"}},
                    SelectCase{"ByTheMouseThenEscape", true, Qt::Key_Escape, 0, {"ToolsPopup"}},
                    SelectCase{"ByLeftThenEnter", false, Qt::Key_Enter, 1, {"WhatPopup"}},
                    SelectCase{"ByLeftThenAClickElsewhere", false, 0, 0, {"WhatPopup"}},
                    SelectCase{
                        "ByTheMouseThenRightOpensTheNextMenu", true, Qt::Key_Right, 0, {"ToolsPopup", "WhatPopup"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MenuBar, ARebuildLetsGoOfTheHotButton)
{
    SkinIt();
    ASSERT_TRUE(bar->MouseMove(Button("?")->Rect.center()));
    EXPECT_EQ(skinner->HotObject, Button("?"));
    // Renaming the menu rebuilds the buttons, and the new caption gets "&" on its first letter, as
    // AutoHotkeys does, so the wait looks for "&Outils...".
    form->Tools->setTitle("Outils...");
    ASSERT_TRUE(WaitFor([&] { return bar->Buttons[0]->Caption == "&Outils..."; }));
    // The hot button belonged to the old set, so the rebuild lets it go.
    EXPECT_EQ(skinner->HotObject, nullptr);
    // The next move finds the new buttons.
    Layout();
    // The new buttons have rects only after the Layout call above, so this move can hit one of
    // them.
    EXPECT_TRUE(bar->MouseMove(bar->Buttons[0]->Rect.center()));
    EXPECT_EQ(skinner->HotObject, bar->Buttons[0]);
}

TEST_F(MenuBar, AMenuChangeWhileABarMenuIsOpenWaitsUntilItCloses)
{
    SkinIt();
    // The pointers are copied, so the comparison below checks that the button objects were not
    // replaced while the menu was open.
    const QList<TMenuBtn *> before = bar->Buttons;
    QList<TMenuBtn *> during;
    MenuScript script({{"ToolsPopup", [&](QMenu *menu) {
                            // Renaming a menu while ToolsPopup is open must not rebuild the bar
                            // under the open menu.
                            form->What->setTitle("Aide");
                            during = bar->Buttons;
                            CloseAll(menu);
                        }}});
    Click("&Tools...", script);
    EXPECT_EQ(during, before);
    // The rebuild happens once the menu has closed, with "&Aide" as the last button.
    EXPECT_TRUE(WaitFor([&] { return bar->Buttons.last()->Caption == "&Aide"; }));
}

TEST_F(MenuBar, UnskinningGivesTheWindowItsMenuBarBack)
{
    SkinIt();
    ASSERT_FALSE(form->menuBar()->isVisible());
    // A QPointer becomes null when the skinner object is destroyed, which is how unskinning is
    // observed.
    QPointer<TRuzOzodOvez> gone = skinner;
    form->findChild<TSkinData *>()->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }));
    EXPECT_TRUE(form->menuBar()->isVisible());
    // Its own shortcuts are the bar's again: ours are gone with the buttons.
    EXPECT_TRUE(form->findChildren<QShortcut *>().isEmpty());
}

// A main window of Qt's own class, which the skin knows only as a window
// (no form of ours): its menu bar is the skin's in the band the skinned
// frame keeps for it, Qt's own is hidden, and a click on a button opens
// its menu; unskinned, Qt's bar is back where it was.
TEST_F(ForeignMainWindow, ItsMenuBarIsTheSkinsInTheBandItsFrameKeepsAndOpensItsMenus)
{
    // A window of Qt's own class, built from scratch: two top menus and a central widget. Tools
    // carries the object name the script looks for.
    CrispMenuFonts fonts;
    QMainWindow window;
    QMenu *tools = window.menuBar()->addMenu("&Tools");
    tools->setObjectName("ToolsPopup");
    tools->addAction("Setup...");
    window.menuBar()->addMenu("&Help")->addAction("About");
    window.setCentralWidget(new QWidget);
    window.resize(300, 200);
    TSkinData *data = StoredComponent(&window, TSkinData::sfMainform, true, MenuSkinPackage());
    ASSERT_TRUE(ShowActive(&window));
    TRuzOzodOvez *skinner = nullptr;
    // Waits for the skinner to exist, to have seen its first layout and to be in the skinned
    // state, since skinning a foreign window finishes after it is shown.
    ASSERT_TRUE(WaitFor([&] {
        skinner = Manager().FindSkinner(&window);
        return skinner && skinner->FirstLayoutSeen && skinner->State == TRuzOzodOvez::StateSkinned;
    }));
    ASSERT_EQ(skinner->Form, nullptr) << "known only as a window";
    ASSERT_NE(skinner->MenuBar, nullptr);
    ASSERT_GT(skinner->MenuHeight, 0);
    EXPECT_FALSE(window.menuBar()->isVisible()) << "Qt's bar under the skin's band";
    QStringList captions;
    for (const TMenuBtn *b : skinner->MenuBar->Buttons)
        captions << b->Caption;
    EXPECT_EQ(captions, QStringList({"&Tools", "&Help"}));

    // The band shows the skin's bar with its captions.
    const QImage shot = window.grab().toImage();
    // The band starts inside the left and top borders and spans the width between the borders,
    // MenuHeight tall. The pixel 3 in from its right edge shows the bar's active colour.
    const QRect band(skinner->BorderLeft, skinner->BorderTop,
                     window.width() - skinner->BorderLeft - skinner->BorderRight, skinner->MenuHeight);
    EXPECT_EQ(shot.pixel(band.right() - 3, band.top() + 2) & 0xFFFFFF, BarActive & 0xFFFFFF);
    for (const TMenuBtn *b : skinner->MenuBar->Buttons) {
        // Each button lies inside the band, which shows that Rect is in window coordinates, not
        // relative to the band.
        ASSERT_TRUE(band.contains(b->Rect)) << b->Caption.toStdString();
        EXPECT_TRUE(HasColour(shot, BarTextRgb, b->Rect)) << b->Caption.toStdString();
    }

    // A click on Tools opens its menu under the button.
    MenuScript script({{"ToolsPopup", MenuScript::CloseAll}});
    const QRect button = skinner->MenuBar->Buttons.first()->Rect;
    // The click goes to the QWindow at the button's centre, because the band is drawn by the skin
    // and Qt's own bar is hidden.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, button.center());
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_EQ(script.seen, QStringList{"ToolsPopup"});

    // The client height is recorded before unskinning; it must be the same afterwards, with Qt's
    // bar back at y 0.
    const int client = window.centralWidget()->height();
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    EXPECT_TRUE(window.menuBar()->isVisible());
    EXPECT_EQ(window.menuBar()->y(), 0);
    EXPECT_EQ(window.centralWidget()->height(), client);
}

TEST_F(MenuBar, SwitchingTheSkinOffWhileABarMenuIsOpenLeavesAWorkingWindow)
{
    SkinIt();
    // Two QPointers: one for the skinner and one for its bar. Both must become null.
    QPointer<TRuzOzodOvez> gone = skinner;
    QPointer<TWinSkinMenu> barGone = bar;
    bool closedAfterUnskin = false;
    MenuScript script({{"ToolsPopup", [&](QMenu *menu) {
                            // Switching the skin off happens from inside the step, while
                            // ToolsPopup is still open.
                            form->findChild<TSkinData *>()->SetActive(false);
                            // The close is deferred to a zero-delay timer owned by the menu, which
                            // first waits for the skinner to be gone. So the menu closes only
                            // after unskinning, and the timer is cancelled if the menu itself is
                            // deleted first.
                            QTimer::singleShot(0, menu, [&, menu] {
                                closedAfterUnskin = WaitFor([&] { return gone.isNull(); });
                                CloseAll(menu);
                            });
                        }}});
    TMenuBtn *tools = Button("&Tools...");
    bar->MouseDown(tools->Rect.center());
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_TRUE(closedAfterUnskin);
    EXPECT_TRUE(barGone.isNull());
    EXPECT_TRUE(form->menuBar()->isVisible());
    // After unskinning, Tools no longer has a style set on it.
    EXPECT_FALSE(form->Tools->testAttribute(Qt::WA_SetStyle));
}

// Only one button is hot at a time, and the skinner's HotObject follows it. Press clears the other
// buttons, Release returns the pressed button to hot, and Leave clears HotObject.
TEST_F(MenuBar, PressReleaseAndLeaveFollowTheMouse)
{
    SkinIt();
    TMenuBtn *what = Button("?"), *tools = Button("&Tools...");
    what->MouseOver();
    EXPECT_EQ(what->State, TNCObject::StateHot);
    tools->MouseOver();
    EXPECT_EQ(what->State, TNCObject::StateNormal);
    EXPECT_EQ(skinner->HotObject, tools);
    what->Press();
    EXPECT_EQ(tools->State, TNCObject::StateNormal);
    EXPECT_EQ(what->State, TNCObject::StatePressed);
    what->Release();
    EXPECT_EQ(what->State, TNCObject::StateHot);
    EXPECT_EQ(skinner->HotObject, what);
    what->Leave();
    EXPECT_EQ(skinner->HotObject, nullptr);
    // A hidden element keeps its state.
    what->Visible = false;
    what->MouseOver();
    EXPECT_EQ(what->State, TNCObject::StateNormal);
    EXPECT_EQ(skinner->HotObject, nullptr);
}

struct ShortcutCase {
    const char *name;
    // When false, the action is added in SkinIt's prepare step, before the skin is stored.
    bool later; // the action is added once the bar is skinned
    // Creates or picks the action on the form. The shortcut is set on the result afterwards, in
    // every case.
    std::function<QAction *(TMenuForm &)> add;
};

void PrintTo(const ShortcutCase &c, std::ostream *os)
{
    *os << c.name;
}

class MenuShortcuts : public MenuBar, public testing::WithParamInterface<ShortcutCase> {};

// Ctrl+O must run the command exactly once while skinned and once more after unskinning. A count
// of 2 after the first key press would mean two paths had fired it.
TEST_P(MenuShortcuts, WorkSkinnedAndUnskinnedAndRunTheirCommandOnce)
{
    const ShortcutCase &c = GetParam();
    QAction *action = nullptr;
    SkinIt(true, {}, [&](TMenuForm &f) {
        if (!c.later)
            action = c.add(f);
    });
    if (c.later)
        action = c.add(*form);
    // The shortcut is set only after skinning, so the bar has to follow shortcut changes made on
    // existing actions.
    action->setShortcut(QKeySequence("Ctrl+O"));
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Processes pending events once the window is active, before the key, so the key is typed
    // after they are handled.
    QCoreApplication::processEvents();
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);

    QPointer<TRuzOzodOvez> gone = skinner;
    form->findChild<TSkinData *>()->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }));
    // The window has only its own actions back.
    EXPECT_TRUE(form->actions().isEmpty());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    // After unskinning, the same key runs the command through the window's own menu bar.
    EXPECT_EQ(triggered, 2);
}

// The cases cover a bar menu, a submenu, a top item without children, and actions added after
// skinning, both directly in a bar menu and in a submenu created then.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuShortcuts,
    testing::Values(ShortcutCase{"InABarMenu", false, [](TMenuForm &f) { return f.Tools->addAction("Open..."); }},
                    ShortcutCase{"InASubmenu", false, [](TMenuForm &f) { return f.More->addAction("Open..."); }},
                    ShortcutCase{"ATopItem", false, [](TMenuForm &f) { return f.Go; }},
                    ShortcutCase{"AddedWhileSkinned", true, [](TMenuForm &f) { return f.Tools->addAction("Open..."); }},
                    ShortcutCase{"InASubmenuAddedWhileSkinned", true,
                                 [](TMenuForm &f) {
                                     QMenu *sub = f.Tools->addMenu("Files");
                                     return sub->addAction("Open...");
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// Letters taken by earlier captions or by an explicit '&' anywhere in the list are skipped.
TEST(MenuAccelerators, EachCaptionWithoutOneGetsItsFirstFreeLetter)
{
    // "?" has no letter to take, so it stays as it is.
    EXPECT_EQ(AutoHotkeys({"Tools...", "?"}), QStringList({"&Tools...", "?"}));
    // "&Time" already owns T, so "Tools" takes o and "Tempo" takes e, even though "&Time" comes
    // later in the list.
    EXPECT_EQ(AutoHotkeys({"Tools", "Tempo", "&Time"}), QStringList({"T&ools", "T&empo", "&Time"}));
    // "&&" is a literal ampersand, not an accelerator, so "Save && quit" still gets "&S". An empty
    // caption stays empty.
    EXPECT_EQ(AutoHotkeys({"Save && quit", ""}), QStringList({"&Save && quit", ""}));
}

// An item whose owner keeps its state in the action's update: the state the
// owner has when the menu opens, whatever the action said before.
struct UpdateCase {
    // The case name; checked and enabled are the state the owner gives the item.
    const char *name;
    bool checked, enabled;
};

void PrintTo(const UpdateCase &c, std::ostream *os)
{
    *os << c.name;
}

class ActionUpdate : public MenuBar, public testing::WithParamInterface<UpdateCase> {};

TEST_P(ActionUpdate, AnItemOpenedFromTheBarShowsTheStateItsOwnerGivesItInItsUpdate)
{
    QAction *metronome = nullptr;
    // What the owner keeps: the metronome on and playing, or not.
    bool on = false, playing = true;
    // Counts calls to the update handler, reset below so that it covers only the opening of the
    // menu.
    int updates = 0;
    SkinIt(false, {}, [&](TMenuForm &f) {
        metronome = f.Tools->addAction("Metronome");
        metronome->setCheckable(true);
        // The handler reads on and playing by reference when it runs, so the values assigned after
        // SkinIt are the ones it applies. The connection uses the action as its context, so it
        // ends with the action.
        QObject::connect(TActionUpdate::Of(metronome), &TActionUpdate::Update, metronome, [&](QAction *action) {
            ++updates;
            action->setChecked(on);
            action->setEnabled(playing);
        });
    });
    // The action says the opposite until the owner is asked.
    on = GetParam().checked;
    // The action is then set to the opposite state. Only the owner's update can bring it back.
    playing = GetParam().enabled;
    metronome->setChecked(!on);
    metronome->setEnabled(!playing);
    updates = 0;

    QImage picture;
    QRect item;
    MenuScript script({{"ToolsPopup", [&](QMenu *menu) {
                            // The geometry and the picture are taken while the menu is open, after
                            // any update has run.
                            item = menu->actionGeometry(metronome);
                            picture = menu->grab().toImage();
                            CloseAll(menu);
                        }}});
    Click("&Tools...", script);
    ASSERT_FALSE(picture.isNull());
    // Updates above zero show the owner was asked, and the action's final state matches the
    // owner's.
    EXPECT_GT(updates, 0) << "the owner was asked before the item was drawn";
    EXPECT_EQ(metronome->isChecked(), on);
    EXPECT_EQ(metronome->isEnabled(), playing);
    // The glyph box at the item's left shows a tick only when checked.
    const QRect glyph(item.left() + 1, item.top() + 1, 16, 16);
    // Counts pixels in the 16x16 glyph box that differ from the normal item background. A tick
    // needs more than 10 of them; an unchecked item needs none.
    int ink = 0;
    for (int y = glyph.top(); y <= glyph.bottom(); ++y)
        for (int x = glyph.left(); x <= glyph.right(); ++x)
            ink += (picture.pixel(x, y) & 0xFFFFFF) != (ItemNormal & 0xFFFFFF);
    if (on)
        EXPECT_GT(ink, 10) << "a tick";
    else
        EXPECT_EQ(ink, 0) << "no tick";
    // The caption in the menu's text colour only when enabled.
    const QRect caption(glyph.right() + 1, item.top(), item.width() - glyph.width() - 2, item.height());
    // The caption area starts right of the glyph box. Its width is the item's width minus the
    // glyph's 16 pixels and 2 more.
    EXPECT_EQ(HasColour(picture, MenuTextRgb, caption), playing);
}

// Covers all four combinations of checked and enabled, each named after its case.
INSTANTIATE_TEST_SUITE_P(States, ActionUpdate,
                         testing::Values(UpdateCase{"CheckedEnabled", true, true},
                                         UpdateCase{"CheckedDisabled", true, false},
                                         UpdateCase{"UncheckedEnabled", false, true},
                                         UpdateCase{"UncheckedDisabled", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
