// The main window's menu bar with the skin on: its Tools and ? menus become
// buttons of the skinned bar, Alt+T and the arrow keys work on them, a
// change of language re-labels them, switching the skin off gives the
// window its own menu bar back, and a button whose menu opened another
// window goes back to rest.
#include "MenuScript.h"
#include "SkinProgramFixture.h"

#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinManage.h"
#include "skin/SkinMenuBar.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPackage.h"
#include "ui/Pattern.h"
#include "ui/Startup.h"

#include <QCursor>
#include <QMenuBar>
#include <QPainter>
#include <QWindow>

namespace {

class SkinMainMenu : public SkinProgramTest {
protected:
    void TearDown() override
    {
        SkinProgramTest::TearDown();
        model::Language = 1;
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (const skin::TMenuBtn *b : skinner->MenuBar->Buttons)
            captions << b->Caption;
        return captions;
    }

    // The main window's skin component, with the program's own skin read
    // if the start has not read it yet.
    static skin::TSkinData *ReadySkin(TFormMain &main)
    {
        skin::TSkinData *data = main.SkinData1;
        if (!data->SkinReady())
            data->ReadSkinStream(skin::EmbeddedSkinStream());
        return data;
    }

    // The program's windows with the main window shown, active and skinned.
    void OpenSkinned()
    {
        program = std::make_unique<ui::TProgramWindows>();
        TFormMain &main = program->FormMain();
        skin::TSkinData *data = ReadySkin(main);
        ASSERT_TRUE(data->SkinReady());
        main.show();
        data->SetActive(true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                skinner = skin::SkinManager ? skin::SkinManager->FindSkinner(&main) : nullptr;
                return skinner && skinner->MenuBar && skinner->FirstLayoutSeen;
            },
            10000));
        ASSERT_TRUE(Activate(&main));
        main.grab(); // the frame painter lays the bar's buttons out
    }

    // The window made the active one, for the window system and for the
    // application, as a click on it makes it.
    static bool Activate(QWidget *window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window, 5000) &&
               QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
    }

    skin::TMenuBtn *Tools() const { return skinner->MenuBar->Buttons.value(0); }

    // Whether the button is drawn boxed, as it is under the mouse or while
    // its menu is open: its outline differs from the bar beneath.
    bool Boxed(skin::TMenuBtn *button) const
    {
        const QImage shot = program->FormMain().grab().toImage();
        const skin::TWinSkinMenu &bar = *skinner->MenuBar;
        const QRect r = button->Rect;
        int differing = 0, outline = 0;
        for (int x = r.left(); x < r.right(); ++x)
            for (const int y : {r.top(), r.bottom() - 1}) {
                ++outline;
                differing += shot.pixel(x, y) != bar.Background.pixel(x - bar.BarRect.left(), y - bar.BarRect.top());
            }
        return differing * 2 > outline;
    }

    skin::TRuzOzodOvez *skinner = nullptr;
};

TEST_F(SkinMainMenu, TheSkinnedBarOpensItsMenusFromTheKeyboardAndGivesTheBarBackWhenSwitchedOff)
{
    program = std::make_unique<ui::TProgramWindows>();
    TFormMain &main = program->FormMain();
    skin::TSkinData *data = ReadySkin(main);
    ASSERT_TRUE(data->SkinReady());
    ASSERT_TRUE(data->SkinControls.contains(skin::xcMainMenu));
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const int menuHeight = main.menuBar()->height();

    data->SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return skin::SkinManager->FindSkinner(&main) != nullptr; }, 10000));
    skinner = skin::SkinManager->FindSkinner(&main);
    ASSERT_NE(skinner->MenuBar, nullptr);
    // The frame's first layout shows the window anew, frameless.
    ASSERT_TRUE(QTest::qWaitFor([&] { return skinner->FirstLayoutSeen == 1; }, 10000));
    EXPECT_FALSE(main.menuBar()->isVisible());
    EXPECT_EQ(skinner->MenuHeight, menuHeight);
    EXPECT_EQ(Captions(), QStringList({"&Tools...", "?"}));
    // The frame painter lays the buttons out as it paints the bar.
    QImage bar(main.width(), skinner->MenuHeight, QImage::Format_RGB32);
    {
        QPainter painter(&bar);
        skinner->MenuBar->PaintBar(painter, bar.rect());
    }
    EXPECT_FALSE(skinner->MenuBar->Buttons[0]->Rect.isEmpty());

    // Alt+T opens Tools with its first item selected; Left there goes round
    // to the last button.
    QAction *selected = nullptr;
    MenuScript script({{"mnuToolsPopup",
                        [&](QMenu *menu) {
                            selected = menu->activeAction();
                            QTest::keyClick(menu, Qt::Key_Left);
                        }},
                       {"mnuWhatPopup", MenuScript::CloseAll}});
    // Made frameless by the skin, the window is shown anew: Alt+T reaches it
    // once it is the active window again.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.Done(); }, 10000));
    EXPECT_EQ(script.seen, QStringList({"mnuToolsPopup", "mnuWhatPopup"}));
    EXPECT_EQ(selected, main.mnuChordanalysis);
    EXPECT_TRUE(skinner->MenuStyle->IsOwnerDrawn(main.findChild<QMenu *>("mnuToolsPopup")));

    // A change of language re-labels the skinned bar.
    model::Language = 2;
    main.ApplyLanguage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Captions() == QStringList({"&Outils...", "?"}); }));

    QPointer<skin::TRuzOzodOvez> gone = skinner;
    data->SetActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 10000));
    EXPECT_TRUE(main.menuBar()->isVisible());
    EXPECT_EQ(main.menuBar()->actions().first()->text(), "Outils...");
    EXPECT_FALSE(main.findChild<QMenu *>("mnuToolsPopup")->testAttribute(Qt::WA_SetStyle));
}

// "Tools..." opens the pattern editor, by the mouse and by the keys: once
// its menu has closed and the editor has the activation, and again when
// the main window is active once more, the button is at rest, also when
// the mouse was left resting on it. Its menu closed by Escape leaves it
// pressed no more.
TEST_F(SkinMainMenu, ToolsGoesBackToRestOnceThePatternEditorOpenedFromItHasTheActivation)
{
    OpenSkinned();
    TFormMain &main = program->FormMain();
    QWidget *pattern = &program->Pattern();
    skin::TMenuBtn *tools = Tools();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->Caption, "&Tools...");
    QWindow *window = main.windowHandle();
    const QPoint onTools = tools->Rect.center();
    EXPECT_FALSE(Boxed(tools));

    const auto atRest = [&](const char *when) {
        EXPECT_EQ(tools->State, skin::TNCObject::StateNormal) << when;
        EXPECT_EQ(skinner->HotObject, nullptr) << when;
        EXPECT_FALSE(Boxed(tools)) << when;
    };
    const auto editorOpened = [&](const char *how) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == pattern; }, 10000)) << how;
        atRest(how);
        ASSERT_TRUE(Activate(&main)) << how;
        atRest(how);
        pattern->close();
        ASSERT_TRUE(Activate(&main)) << how;
    };

    // By the mouse: onto the button, a click, onto the editor's entry and a
    // click there.
    bool boxedWhileOpen = false;
    MenuScript byMouse({{"mnuToolsPopup", [&](QMenu *menu) {
                             boxedWhileOpen = Boxed(tools);
                             const QPoint entry = menu->actionGeometry(main.mnuChordpattern).center();
                             QCursor::setPos(menu->mapToGlobal(entry));
                             QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, entry);
                         }}});
    QCursor::setPos(main.mapToGlobal(onTools));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->State == skin::TNCObject::StateHot; }));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onTools);
    ASSERT_TRUE(QTest::qWaitFor([&] { return byMouse.Done(); }, 10000));
    EXPECT_EQ(byMouse.seen, QStringList({"mnuToolsPopup"}));
    EXPECT_TRUE(boxedWhileOpen) << "the button of the open menu shows pressed";
    editorOpened("by the mouse");

    // A change of mind: the menu opened by a click on the button and closed
    // by Escape, the mouse still on the button. The press is over; the hand
    // moving a little on the button finds it hot, and going away puts it at
    // rest. (Without a window system the menu may take the activation for a
    // while, and an inactive window follows no mouse: it is activated, as a
    // window system leaves it.)
    QCursor::setPos(main.mapToGlobal(onTools));
    MenuScript escaped({{"mnuToolsPopup", [](QMenu *menu) { QTest::keyClick(menu->windowHandle(), Qt::Key_Escape); }}});
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onTools);
    ASSERT_TRUE(QTest::qWaitFor([&] { return escaped.Done(); }, 10000));
    EXPECT_NE(tools->State, skin::TNCObject::StatePressed);
    ASSERT_TRUE(Activate(&main));
    QCursor::setPos(main.mapToGlobal(onTools + QPoint(1, 0)));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tools->State == skin::TNCObject::StateHot && skinner->HotObject == tools; }));
    QCursor::setPos(main.mapToGlobal(QPoint(main.width() / 2, main.height() - 20)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tools->State == skin::TNCObject::StateNormal; }));
    EXPECT_FALSE(Boxed(tools));

    // By the keys, the mouse away and then resting on the button: Alt+T,
    // Down to the editor's entry, Return.
    for (const bool mouseOnTools : {false, true}) {
        const char *how = mouseOnTools ? "by the keys, the mouse on the button" : "by the keys";
        QCursor::setPos(main.mapToGlobal(mouseOnTools ? onTools : QPoint(main.width() / 2, main.height() - 20)));
        MenuScript byKeys({{"mnuToolsPopup", [&](QMenu *menu) {
                                for (int i = 0; i < 8 && menu->activeAction() != main.mnuChordpattern; ++i)
                                    QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
                                QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
                            }}});
        QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return byKeys.Done(); }, 10000)) << how;
        EXPECT_EQ(byKeys.seen, QStringList({"mnuToolsPopup"})) << how;
        editorOpened(how);
    }

    // A window that comes up of itself while the mouse rests on the button.
    QCursor::setPos(main.mapToGlobal(onTools + QPoint(0, 40)));
    QCursor::setPos(main.mapToGlobal(onTools));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->State == skin::TNCObject::StateHot; }));
    pattern->show();
    pattern->activateWindow();
    editorOpened("a window come up of itself");
}

} // namespace
