// A skinned window that holds child windows (a QMdiArea): the children get
// skinned frames of their own, a maximised child shows none and its
// minimise, restore and close buttons stand in the frame's menu bar, and
// Alt with a letter typed in a child opens the frame's menu.
#include "Contrast.h"
#include "FrameSkin.h"
#include "MenuScript.h"
#include "SkinMenus.h"
#include "skin/SkinPackage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

using namespace skin;
using namespace skintest;

namespace {

// A frame window's make-up: a menu bar with Tools and Open over an MDI area
// holding a child window for each name, each with the control made for it
// and a "&Tune" button, at the size given.
struct TChildWindows {
    QMenuBar *bar = nullptr;
    QMenu *tools = nullptr;
    QMdiArea *area = nullptr;
};

using TMakeControl = std::function<QWidget *(QWidget *child, const QString &name)>;

void AddChildWindows(QMdiArea *area, std::initializer_list<const char *> names, QSize size, const TMakeControl &control)
{
    for (const char *name : names) {
        auto *child = new TTestForm;
        child->setWindowTitle(name);
        auto *inner = new QVBoxLayout(child);
        inner->addWidget(control(child, name));
        inner->addWidget(new QPushButton("&Tune", child));
        area->addSubWindow(child)->resize(size);
    }
}

TChildWindows LayOutChildWindows(QWidget *form, std::initializer_list<const char *> names, QSize size,
                                 const TMakeControl &control)
{
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(QMargins());
    TChildWindows made{new QMenuBar(form), nullptr, new QMdiArea(form)};
    made.tools = made.bar->addMenu("&Tools");
    made.tools->addAction("&Open");
    layout->setMenuBar(made.bar);
    layout->addWidget(made.area);
    AddChildWindows(made.area, names, size, control);
    return made;
}

// The same in a main window: its menu bar, and the area as its central
// widget.
TChildWindows MainWindowOfChildWindows(TMenuForm *form, std::initializer_list<const char *> names, QSize size,
                                       const TMakeControl &control)
{
    TChildWindows made{form->menuBar(), form->Tools, new QMdiArea(form)};
    form->setCentralWidget(made.area);
    AddChildWindows(made.area, names, size, control);
    return made;
}

// Every child window of the area skinned and laid out by its skinner.
bool ChildrenSkinned(TSkinManage &manager, const QMdiArea *area)
{
    for (QMdiSubWindow *sub : area->subWindowList()) {
        const TRuzOzodOvez *s = manager.FindSkinner(sub);
        if (!s || !s->FirstLayoutSeen || s->State != TRuzOzodOvez::StateSkinned)
            return false;
    }
    return true;
}

class SkinMdi : public SkinFrame {
protected:
    void SetUp() override
    {
        SkinFrame::SetUp();
        const auto label = [](QWidget *child, const QString &name) { return new QLabel(name, child); };
        std::unique_ptr<QWidget> window;
        TChildWindows made;
        if (mainWindowFrame) {
            auto main = std::make_unique<TMenuForm>();
            made = MainWindowOfChildWindows(main.get(), {"First", "Second"}, {160, 100}, label);
            window = std::move(main);
        } else {
            window = std::make_unique<TTestForm>();
            made = LayOutChildWindows(window.get(), {"First", "Second"}, {160, 100}, label);
        }
        bar = made.bar;
        tools = made.tools;
        area = made.area;
        Skin({360, 260}, false, true, FullFrame, std::move(window));
        ASSERT_TRUE(WaitFor([&] { return ChildrenSkinned(Manager(), area); }));
        area->setActiveSubWindow(Sub(0));
        ASSERT_TRUE(WaitFor([&] { return area->currentSubWindow() == Sub(0) && Child(0)->Active; }));
    }

    QMdiSubWindow *Sub(int i) const { return area->subWindowList().at(i); }
    TRuzOzodOvez *Child(int i) const { return SkinManager->FindSkinner(Sub(i)); }
    TWinSysButton *MdiButton(int action) const
    {
        for (const auto &button : skinner->SysButtons)
            if (button->Element->Visibility == 100 && button->Element->Action == action)
                return button.get();
        return nullptr;
    }
    QChar LetterOn(QWidget *window, QPoint at) const { return LetterOf(window->grab().toImage().pixel(at)); }
    QChar LetterAt(QPoint at) const { return LetterOn(form.get(), at); }

    QMenuBar *bar = nullptr;
    QMenu *tools = nullptr;
    QMdiArea *area = nullptr;
    // The frame is a main window, its menu bar the main window's, else a
    // form with a menu bar in its layout.
    bool mainWindowFrame = false;
};

TEST_F(SkinMdi, TheChildWindowsAreSkinnedWithFramesOfTheirOwnAroundTheirForms)
{
    EXPECT_EQ(skinner->MDIKind, 1);
    EXPECT_EQ(skinner->MDIClient, area);
    EXPECT_EQ(SkinManager->MDIParentForm, form.get());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TRuzOzodOvez *child = Child(i);
        EXPECT_EQ(child->MDIKind, 2);
        EXPECT_EQ(child->Form, Sub(i)->widget()) << "the child's own form is skinned";
        EXPECT_EQ(child->FrameKind, TRuzOzodOvez::fkSizeable);
        EXPECT_TRUE(Sub(i)->windowFlags().testFlag(Qt::FramelessWindowHint)) << "Qt draws no title bar";
        EXPECT_EQ(Sub(i)->widget()->geometry().topLeft(), QPoint(FrameSide, FrameTop));
        EXPECT_EQ(Sub(i)->widget()->size(), Sub(i)->size().shrunkBy({FrameSide, FrameTop, FrameSide, FrameBottom}));
        EXPECT_TRUE(Sub(i)->mask().contains(QPoint(Sub(i)->width() / 2, 1)));
        EXPECT_FALSE(Sub(i)->mask().contains(QPoint(0, 0))) << "its rounded corners cut out";
    }
    // The active child's borders are lit, the other's are not.
    EXPECT_EQ(LetterOn(Sub(0), {1, 40}), 'L');
    EXPECT_EQ(LetterOn(Sub(1), {1, 40}), 'l');
}

// The mouse over a child's border shows the sizing cursor of that border or
// corner, for the active child and the other one; over the child's caption
// and its form, and once it has left the border, the cursor is the one the
// window shows there.
TEST_F(SkinMdi, AChildsBordersShowTheirSizingCursors)
{
    QWindow *window = form->windowHandle();
    const struct {
        int child;
        QPoint at; // in the child's coordinates; negative from its right or bottom
        Qt::CursorShape shape;
    } path[] = {
        {0, {80, 50}, Qt::ArrowCursor},
        {0, {1, 50}, Qt::SizeHorCursor},
        {0, {FrameSide + 8, 50}, Qt::ArrowCursor},
        {0, {-2, 50}, Qt::SizeHorCursor},
        {0, {80, 10}, Qt::ArrowCursor},
        {0, {80, -1}, Qt::SizeVerCursor},
        {0, {-6, -2}, Qt::SizeFDiagCursor},
        {0, {1, -8}, Qt::SizeBDiagCursor},
        {0, {1, 8}, Qt::SizeFDiagCursor},
        {0, {-2, 8}, Qt::SizeBDiagCursor},
        {0, {80, -FrameBottom - 6}, Qt::ArrowCursor},
        {1, {1, 50}, Qt::SizeHorCursor},
        {1, {80, 1}, Qt::SizeVerCursor},
        {1, {80, 50}, Qt::ArrowCursor},
    };
    for (const auto &step : path) {
        QMdiSubWindow *sub = Sub(step.child);
        const QPoint inChild(step.at.x() < 0 ? sub->width() + step.at.x() : step.at.x(),
                             step.at.y() < 0 ? sub->height() + step.at.y() : step.at.y());
        QTest::mouseMove(window, sub->mapTo(form.get(), inChild));
        EXPECT_EQ(window->cursor().shape(), step.shape)
            << "child " << step.child << " at " << inChild.x() << "," << inChild.y();
    }
    // A drag on the border still sizes the child.
    QMdiSubWindow *sub = Sub(0);
    const QSize before = sub->size();
    const QPoint at = sub->mapTo(form.get(), QPoint(sub->width() - 2, 50));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at + QPoint(6, 0));
    QTest::mouseMove(window, at + QPoint(12, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(12, 0));
    EXPECT_TRUE(WaitFor([&] { return sub->width() == before.width() + 12; }));
    EXPECT_EQ(sub->height(), before.height());
}

TEST_F(SkinMdi, AMaximisedChildShowsNoFrameAndItsButtonsStandInTheMenuBarWhereTheyMinimiseRestoreAndClose)
{
    ASSERT_NE(MdiButton(7), nullptr);
    Sub(0)->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return MdiButton(9)->Visible; })) << "the buttons follow the child's state";
    EXPECT_TRUE(SkinManager->MaximizedState);
    EXPECT_EQ(Sub(0)->widget()->geometry(), Sub(0)->rect()) << "no frame around a maximised child";
    EXPECT_EQ(Sub(0)->rect(), area->viewport()->rect());
    // Minimise, restore, close, from the right of the bar.
    const QRect close = MdiButton(9)->Rect, restore = MdiButton(8)->Rect, minimise = MdiButton(7)->Rect;
    EXPECT_EQ(close.right() + 1, form->width() - FrameSide - 14 + MdiSize);
    EXPECT_LT(restore.right(), close.left());
    EXPECT_LT(minimise.right(), restore.left());
    EXPECT_GE(close.top(), FrameTop) << "in the bar under the caption";
    EXPECT_LE(close.bottom(), FrameTop + skinner->MenuHeight);
    EXPECT_EQ(LetterAt(close.center()), 'I');
    EXPECT_EQ(LetterAt(restore.center()), 'E');
    Mouse(QEvent::MouseMove, minimise.center());
    EXPECT_EQ(LetterAt(minimise.center()), 'D') << "hot";

    Click(restore.center());
    ASSERT_TRUE(WaitFor([&] { return !Sub(0)->isMaximized(); }));
    EXPECT_FALSE(SkinManager->MaximizedState);
    form->grab();
    EXPECT_FALSE(MdiButton(9)->Visible);
    EXPECT_TRUE(WaitFor([&] { return Sub(0)->widget()->geometry().topLeft() == QPoint(FrameSide, FrameTop); }))
        << "its frame is back";
    // Their outlines again: rounded, also once resized.
    Sub(1)->resize(Sub(1)->size() + QSize(10, 10));
    for (QMdiSubWindow *sub : {Sub(0), Sub(1)}) {
        EXPECT_TRUE(WaitFor([&] { return sub->mask().contains(QPoint(sub->width() / 2, 1)); }));
        EXPECT_FALSE(sub->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(sub->mask().contains(QPoint(sub->width() - 4, sub->height() - 4)));
    }

    Sub(0)->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return MdiButton(9)->Visible; }));
    QPointer<QMdiSubWindow> first = Sub(0);
    Click(MdiButton(9)->Rect.center());
    ASSERT_TRUE(WaitFor([&] { return !first || !first->isVisible(); }));
    EXPECT_EQ(area->subWindowList().size(), 1);

    Sub(0)->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return MdiButton(7)->Visible; }));
    Click(MdiButton(7)->Rect.center());
    ASSERT_TRUE(WaitFor([&] { return Sub(0)->isMinimized(); }));
    form->grab();
    EXPECT_FALSE(MdiButton(7)->Visible);
}

TEST_F(SkinMdi, AltWithALetterTypedInAChildOpensTheFramesMenuBeforeTheChildsOwnButton)
{
    auto *tune = Sub(0)->widget()->findChild<QPushButton *>();
    QSignalSpy clicked(tune, &QPushButton::clicked);
    tune->setFocus();
    ASSERT_TRUE(WaitFor([&] { return tune->hasFocus(); }));
    // The menu's loop holds the test while it is open: a script closes it.
    tools->setObjectName("tools");
    MenuScript script({{"tools", MenuScript::CloseAll}});
    QTest::keyClick(tune, Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_EQ(script.seen, QStringList{"tools"});
    EXPECT_EQ(clicked.count(), 0);
    // A letter the frame's menu does not know is the child's own.
    tune->setText("T&une");
    // Back in the child, as a click into it would bring the user.
    ASSERT_TRUE(ShowActive(form.get()));
    tune->setFocus();
    ASSERT_TRUE(WaitFor([&] { return tune->hasFocus(); }));
    QTest::keyClick(tune, Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return clicked.count() == 1; }));
}

TEST_F(SkinMdi, UnskinningGivesTheChildrenTheirOwnFramesBackAroundFormsOfTheSameSize)
{
    const QSize inner = Sub(1)->widget()->size();
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    EXPECT_FALSE(Sub(1)->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Sub(1)->widget()->size(), inner);
    EXPECT_EQ(Sub(1)->layout()->contentsMargins(), QMargins());
    EXPECT_TRUE(bar->isVisible());
}

} // namespace

namespace {

// What a child window's own frame buttons and the frame's bar buttons do.
struct BarCase {
    int action; // of the bar's button clicked: 7 minimise, 8 restore, 9 close
    const char *name;
};

void PrintTo(const BarCase &c, std::ostream *os)
{
    *os << c.name;
}

// A child window's own caption buttons, and how it looks in each state.
class SkinMdiChildren : public SkinMdi {
protected:
    // A caption button of a child window as it stands, or none.
    TWinSysButton *ChildButton(QMdiSubWindow *sub, int action)
    {
        TRuzOzodOvez *child = SkinManager->FindSkinner(sub);
        if (!child)
            return nullptr;
        child->LayoutTitleButtons();
        for (const auto &button : child->SysButtons)
            if (button->Element->Action == action && button->Visible && button->Element->Visibility != 100 &&
                !button->Rect.isEmpty())
                return button.get();
        return nullptr;
    }
    // A click on a caption button of a child window, as the mouse gives it.
    void ClickChildButton(QMdiSubWindow *sub, int action)
    {
        TWinSysButton *button = ChildButton(sub, action);
        ASSERT_NE(button, nullptr) << "no button for action " << action;
        SystemClick(sub->mapTo(form.get(), button->Rect.center()));
    }
    // A minimised child is the skin's caption bar, with no title bar of
    // Qt's and no form, along the bottom of its area where Qt lays
    // minimised children out, from the left.
    void ExpectCaptionBar(QMdiSubWindow *sub, int place = 0)
    {
        SCOPED_TRACE(sub->windowTitle().toStdString());
        EXPECT_TRUE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(sub->widget()->isVisible()) << "its form is not shown";
        ASSERT_TRUE(WaitFor([&] { return sub->height() == FrameTop + FrameBottom; }))
            << "the skin's caption and bottom border: " << sub->height();
        EXPECT_GE(sub->width(), sub->style()->pixelMetric(QStyle::PM_MdiSubWindowMinimizedWidth, nullptr, sub));
        const QRect viewport = area->viewport()->rect();
        EXPECT_TRUE(WaitFor([&] {
            return sub->geometry() ==
                   QRect(QPoint(place * sub->width(), viewport.bottom() + 1 - sub->height()), sub->size());
        })) << "at "
            << sub->x() << "," << sub->y();
        // Its outline is the skin's, the corners cut round.
        EXPECT_TRUE(WaitFor([&] { return sub->mask().contains(QPoint(sub->width() / 2, 1)); }));
        EXPECT_FALSE(sub->mask().contains(QPoint(0, 0)));
        // The skin's caption, its bottom border, and its buttons: restore
        // and close, no minimise.
        const QImage shot = sub->grab().toImage();
        const QChar caption = LetterOf(shot.pixel(sub->width() / 2, 2));
        EXPECT_TRUE(caption == 'T' || caption == 't') << "caption " << QString(caption).toStdString();
        EXPECT_EQ(LetterOf(shot.pixel(sub->width() / 2, sub->height() - 1)), 'B');
        TWinSysButton *restore = ChildButton(sub, 1), *close = ChildButton(sub, 0);
        ASSERT_NE(restore, nullptr);
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(QString("efgh").contains(LetterOf(shot.pixel(restore->Rect.center()))))
            << "the restore picture, not the maximise one";
        EXPECT_TRUE(QString("1234").contains(LetterOf(shot.pixel(close->Rect.center()))));
        EXPECT_EQ(ChildButton(sub, 2), nullptr) << "no minimise button on a minimised child";
        EXPECT_FALSE(SkinManager->MaximizedState);
    }
    // A maximised child shows no title bar of Qt's: its form fills it.
    void ExpectNoFrameOfQts()
    {
        for (QMdiSubWindow *sub : area->subWindowList()) {
            if (!sub->isMaximized() || sub->isMinimized())
                continue;
            SCOPED_TRACE(sub->windowTitle().toStdString());
            EXPECT_TRUE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
            EXPECT_EQ(sub->contentsMargins(), QMargins());
            EXPECT_EQ(sub->widget()->geometry(), sub->rect());
        }
    }
    // A child in its normal state: in the skin's frame, its corners cut round.
    void ExpectSkinnedFrame(QMdiSubWindow *sub)
    {
        SCOPED_TRACE(sub->windowTitle().toStdString());
        EXPECT_TRUE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(WaitFor([&] { return sub->widget()->geometry().topLeft() == QPoint(FrameSide, FrameTop); }));
        EXPECT_TRUE(WaitFor([&] { return sub->mask().contains(QPoint(sub->width() / 2, 1)); }));
        EXPECT_FALSE(sub->mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(SkinManager->MaximizedState);
    }
};

class SkinMdiBar : public SkinMdiChildren, public testing::WithParamInterface<BarCase> {};

TEST_P(SkinMdiBar, AChildMaximisedByItsOwnButtonNeverShowsQtsFrameAndTheBarsButtonActsAtTheFirstClick)
{
    QPointer<QMdiSubWindow> first = Sub(0);
    ClickChildButton(first, 1);
    ASSERT_TRUE(WaitFor([&] { return first->isMaximized() && MdiButton(9)->Visible; }));
    ExpectNoFrameOfQts();

    SystemClick(MdiButton(GetParam().action)->Rect.center());
    switch (GetParam().action) {
    case 7: {
        ASSERT_TRUE(WaitFor([&] { return first->isMinimized(); })) << "minimised at the first click";
        // Minimised, it shows the skin's caption bar alone, where Qt lays it out.
        ExpectCaptionBar(first);
        form->grab();
        EXPECT_FALSE(MdiButton(7)->Visible) << "no child is maximised any more";
        // A double click on its caption gives it its place and the skin's frame back.
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           first->mapTo(form.get(), QPoint(first->width() / 2, first->height() / 2)));
        ASSERT_TRUE(WaitFor([&] { return !first->isMinimized() && !first->isMaximized(); }));
        ExpectSkinnedFrame(first);
        break;
    }
    case 8:
        ASSERT_TRUE(WaitFor([&] { return !first->isMaximized(); })) << "restored at the first click";
        ExpectSkinnedFrame(first);
        break;
    case 9: {
        ASSERT_TRUE(WaitFor([&] { return !first || !first->isVisible(); })) << "closed at the first click";
        // Qt maximises the child that comes next, which had Qt's frame while
        // its sibling was maximised.
        ASSERT_EQ(area->subWindowList().size(), 1);
        QMdiSubWindow *next = Sub(0);
        ASSERT_TRUE(WaitFor([&] { return next->isMaximized() && MdiButton(8)->Visible; }));
        ExpectNoFrameOfQts();
        SystemClick(MdiButton(8)->Rect.center());
        ASSERT_TRUE(WaitFor([&] { return !next->isMaximized(); })) << "its restore acts at the first click too";
        ExpectSkinnedFrame(next);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, SkinMdiBar,
                         testing::Values(BarCase{7, "minimise"}, BarCase{8, "restore"}, BarCase{9, "close"}));

// A child minimised by its own button, or maximised and minimised from the
// frame's bar, and what a person does with it then.
struct MinimisedCase {
    const char *name;
    bool fromMaximised;
    enum { RestoreButton, DoubleClick, CloseButton, IconMenu, AltMinus } then;
};

void PrintTo(const MinimisedCase &c, std::ostream *os)
{
    *os << c.name;
}

class SkinMdiMinimised : public SkinMdiChildren, public testing::WithParamInterface<MinimisedCase> {};

TEST_P(SkinMdiMinimised, AMinimisedChildIsTheSkinsCaptionBarAndWorksAsAMinimisedChild)
{
    const MinimisedCase &c = GetParam();
    QPointer<QMdiSubWindow> sub = Sub(0);
    const QRect normal = sub->geometry();
    if (c.fromMaximised) {
        ClickChildButton(sub, 1);
        ASSERT_TRUE(WaitFor([&] { return sub->isMaximized() && MdiButton(7)->Visible; }));
        SystemClick(MdiButton(7)->Rect.center());
    } else {
        ClickChildButton(sub, 2);
    }
    ASSERT_TRUE(WaitFor([&] { return sub->isMinimized(); })) << "minimised at the first click";
    ExpectCaptionBar(sub);
    if (HasFatalFailure())
        return;

    QMenu *menu = Child(0)->SysMenuPopup;
    switch (c.then) {
    case MinimisedCase::RestoreButton:
        ClickChildButton(sub, 1);
        break;
    case MinimisedCase::DoubleClick:
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           sub->mapTo(form.get(), QPoint(sub->width() / 2, FrameTop / 2)));
        break;
    case MinimisedCase::CloseButton:
        ClickChildButton(sub, 0);
        ASSERT_TRUE(WaitFor([&] { return !sub || !sub->isVisible(); })) << "closed";
        EXPECT_EQ(area->subWindowList().size(), 1);
        return;
    case MinimisedCase::IconMenu:
    case MinimisedCase::AltMinus: {
        TWinSysButton *icon = ChildButton(sub, 3);
        ASSERT_NE(icon, nullptr) << "its icon";
        if (c.then == MinimisedCase::IconMenu)
            SystemClick(sub->mapTo(form.get(), icon->Rect.center()));
        else
            QTest::keyClick(form->windowHandle(), Qt::Key_Minus, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); })) << "its system menu";
        if (c.then == MinimisedCase::AltMinus) {
            EXPECT_EQ(menu->pos(), sub->mapToGlobal(QPoint(icon->Rect.left(), icon->Rect.bottom() + 1)))
                << "under its icon";
        }
        EXPECT_FALSE(menu->actions().at(2)->isEnabled()) << "minimise, on a minimised child";
        QTest::keyClick(menu, Qt::Key_R);
        break;
    }
    }
    ASSERT_TRUE(WaitFor([&] { return !sub->isMinimized() && !sub->isMaximized(); })) << "restored";
    ExpectSkinnedFrame(sub);
    EXPECT_TRUE(sub->widget()->isVisible()) << "its form is back";
    EXPECT_EQ(sub->geometry(), normal) << "in its place and size";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SkinMdiMinimised,
    testing::Values(MinimisedCase{"OwnButtonThenRestoreButton", false, MinimisedCase::RestoreButton},
                    MinimisedCase{"OwnButtonThenDoubleClick", false, MinimisedCase::DoubleClick},
                    MinimisedCase{"OwnButtonThenCloseButton", false, MinimisedCase::CloseButton},
                    MinimisedCase{"OwnButtonThenIconMenu", false, MinimisedCase::IconMenu},
                    MinimisedCase{"OwnButtonThenAltMinus", false, MinimisedCase::AltMinus},
                    MinimisedCase{"BarAfterMaximisedThenRestoreButton", true, MinimisedCase::RestoreButton},
                    MinimisedCase{"BarAfterMaximisedThenDoubleClick", true, MinimisedCase::DoubleClick},
                    MinimisedCase{"BarAfterMaximisedThenAltMinus", true, MinimisedCase::AltMinus}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkinMdiChildren, AMinimisedChildUnskinnedHasQtsTitleBarSkinnedAgainTheSkinsAndRestoredItsForm)
{
    QMdiSubWindow *sub = Sub(0);
    ClickChildButton(sub, 2);
    ASSERT_TRUE(WaitFor([&] { return sub->isMinimized(); }));
    ExpectCaptionBar(sub);
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    // Minimised as Qt makes it: its title bar alone, along the bottom.
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(sub->size(), sub->minimumSizeHint());
    EXPECT_EQ(sub->geometry().bottom(), area->viewport()->rect().bottom());
    // Skinned again as it is, it is the skin's caption bar again.
    data->SetActive(true);
    ASSERT_TRUE(WaitFor([&] {
        const TRuzOzodOvez *child = Manager().FindSkinner(sub);
        return child && child->State == TRuzOzodOvez::StateSkinned && child->FirstLayoutSeen;
    }));
    ExpectCaptionBar(sub);
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    ASSERT_FALSE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Restored, its form is shown again under Qt's title bar.
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       sub->mapTo(form.get(), QPoint(sub->width() / 2, sub->height() / 2)));
    ASSERT_TRUE(WaitFor([&] { return !sub->isMinimized(); }));
    EXPECT_TRUE(sub->widget()->isVisible());
    EXPECT_GT(sub->widget()->height(), 50);
    EXPECT_GT(sub->widget()->y(), 0) << "under Qt's title bar";
}

// A child maximised by its skinned maximise button when the skin is
// switched off, in a main window, whose menu bar carries Qt's buttons of a
// maximised child in its corner, and in a form, where the child draws a
// title bar of its own.
struct UnskinCase {
    const char *name;
    bool mainWindow;
};

void PrintTo(const UnskinCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnskinnedWhileMaximised : public SkinMdiChildren, public testing::WithParamInterface<UnskinCase> {
protected:
    UnskinnedWhileMaximised() { mainWindowFrame = GetParam().mainWindow; }

    // Where one of Qt's buttons of a maximised child lies in the bar's
    // corner, in the frame's coordinates.
    QPoint CornerButton(QStyle::SubControl button) const
    {
        QWidget *corner = bar->cornerWidget(Qt::TopRightCorner);
        QStyleOptionComplex option;
        option.initFrom(corner);
        option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
        const QRect rect = corner->style()->subControlRect(QStyle::CC_MdiControls, &option, button, corner);
        return corner->mapTo(form.get(), rect.center());
    }
    bool CornerShown() const
    {
        const QWidget *corner = bar->cornerWidget(Qt::TopRightCorner);
        return corner && corner->isVisible();
    }
    // The mouse on the frame's client, away from anything it lights.
    void MouseAway() { QTest::mouseMove(form->windowHandle(), area->mapTo(form.get(), area->rect().center())); }
};

TEST_P(UnskinnedWhileMaximised, TheChildShowsWhatQtShowsForItAndItsButtonsRestoreAndCloseIt)
{
    QPointer<QMdiSubWindow> first = Sub(0);
    ClickChildButton(first, 1);
    ASSERT_TRUE(WaitFor([&] { return first->isMaximized() && MdiButton(9)->Visible; }));
    ExpectNoFrameOfQts();

    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    ASSERT_TRUE(first->isMaximized());
    EXPECT_FALSE(first->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(bar->isVisible());
    MouseAway();
    const QImage unskinned = Shot();

    if (GetParam().mainWindow) {
        // Qt's minimise, restore and close buttons of the child in the bar's
        // corner; the child's caption is the frame's.
        ASSERT_TRUE(WaitFor([&] { return CornerShown(); })) << "no buttons of the child in the bar";
        EXPECT_EQ(first->widget()->geometry(), first->rect()) << "no title bar over the child's form";
        SystemClick(CornerButton(QStyle::SC_MdiNormalButton));
    } else {
        // A title bar of Qt's over the child's form: a double click on it
        // restores the child.
        const int titleBar = first->widget()->y();
        ASSERT_GT(titleBar, 0) << "no title bar over the child's form";
        EXPECT_EQ(bar->cornerWidget(Qt::TopRightCorner), nullptr);
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           first->mapTo(form.get(), QPoint(first->width() / 2, titleBar / 2)));
    }
    ASSERT_TRUE(WaitFor([&] { return !first->isMaximized(); })) << "restored";
    EXPECT_GT(first->widget()->y(), 0) << "under Qt's title bar";
    EXPECT_FALSE(CornerShown());

    // Maximised by Qt, never skinned, it looks as it did when the skin went.
    first->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return first->isMaximized() && (CornerShown() || !GetParam().mainWindow); }));
    MouseAway();
    EXPECT_TRUE(WaitFor([&] { return Shot() == unskinned; })) << "not as Qt shows a maximised child";

    // Skinned again as it is, it is the skin's maximised child again.
    data->SetActive(true);
    ASSERT_TRUE(WaitFor([&] {
        skinner = Manager().FindSkinner(form.get());
        return skinner && skinner->FirstLayoutSeen && ChildrenSkinned(Manager(), area) && MdiButton(9) &&
               MdiButton(9)->Visible;
    }));
    ExpectNoFrameOfQts();
    EXPECT_FALSE(bar->isVisible());
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    MouseAway();
    EXPECT_TRUE(WaitFor([&] { return Shot() == unskinned; })) << "not as Qt shows a maximised child";

    if (GetParam().mainWindow) {
        SystemClick(CornerButton(QStyle::SC_MdiCloseButton));
        ASSERT_TRUE(WaitFor([&] { return !first || !first->isVisible(); })) << "closed by Qt's close button";
        EXPECT_EQ(area->subWindowList().size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, UnskinnedWhileMaximised,
                         testing::Values(UnskinCase{"MainWindow", true}, UnskinCase{"FormWithAMenuBar", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkinMdiChildren, MinimisedChildrenLieSideBySideAndADragOnTheCaptionMovesOne)
{
    // Room for two side by side.
    form->resize(600, form->height());
    ASSERT_TRUE(WaitFor([&] { return area->viewport()->width() > 500; }));
    QMdiSubWindow *first = Sub(0), *second = Sub(1);
    ClickChildButton(first, 2);
    ASSERT_TRUE(WaitFor([&] { return first->isMinimized(); }));
    ExpectCaptionBar(first);
    area->setActiveSubWindow(second);
    ASSERT_TRUE(WaitFor([&] { return Child(1)->Active != 0; }));
    second->grab();
    ClickChildButton(second, 2);
    ASSERT_TRUE(WaitFor([&] { return second->isMinimized(); }));
    ExpectCaptionBar(second, 1);
    ExpectCaptionBar(first, 0);

    // A drag on the caption, as the mouse gives it.
    QWindow *window = form->windowHandle();
    const QPoint before = second->pos();
    const QPoint at = second->mapTo(form.get(), QPoint(second->width() / 2, FrameTop / 2));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at + QPoint(-10, -30));
    QTest::mouseMove(window, at + QPoint(-20, -60));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(-20, -60));
    EXPECT_TRUE(WaitFor([&] { return second->pos() == before + QPoint(-20, -60); }))
        << "at " << second->x() << "," << second->y();
    EXPECT_TRUE(second->isMinimized());
    EXPECT_FALSE(second->widget()->isVisible());
}

// A control with the focus in a child window, as the keys reach it.
struct FocusCase {
    const char *name;
    std::function<QWidget *(QWidget *)> make;
    std::function<QString(QWidget *)> text; // what the control shows; none for a button
};

void PrintTo(const FocusCase &c, std::ostream *os)
{
    *os << c.name;
}

const FocusCase FocusCases[] = {
    {"LineEdit", [](QWidget *p) { return new QLineEdit(p); },
     [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); }},
    {"PlainTextEdit", [](QWidget *p) { return new QPlainTextEdit(p); },
     [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->toPlainText(); }},
    {"SpinBox", [](QWidget *p) { return new QSpinBox(p); },
     [](QWidget *w) { return static_cast<QSpinBox *>(w)->text(); }},
    {"Button", [](QWidget *p) { return new QPushButton("Go", p); }, {}},
};

class SkinMdiKeys : public SkinMdi, public testing::WithParamInterface<FocusCase> {
protected:
    void SetUp() override
    {
        SkinMdi::SetUp();
        control = GetParam().make(Sub(0)->widget());
        Sub(0)->widget()->layout()->addWidget(control);
        control->show();
        control->setFocus();
        ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }));
        tools->setObjectName("tools");
    }
    QString Text() const { return GetParam().text ? GetParam().text(control) : QString(); }
    // A key as the window system gives it to the window with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }

    QWidget *control = nullptr;
};

TEST_P(SkinMdiKeys, AltWithALetterOfTheFramesMenuOpensItFromAnyControlOfAChild)
{
    const QString before = Text();
    MenuScript script({{"tools", [](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); }}});
    Key(Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_EQ(script.seen, QStringList{"tools"});
    EXPECT_EQ(Text(), before) << "the letter is not typed into the control";
    // The keys are the control's again once the menu has closed. (Without a
    // window system the window is not given back its activation from the
    // menu at once: it is activated as a click would.)
    ASSERT_TRUE(ShowActive(form.get()));
    ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }));
    Key(Qt::Key_7);
    if (GetParam().text) {
        EXPECT_TRUE(WaitFor([&] { return Text().contains('7'); }));
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_P(SkinMdiKeys, AltMinusOpensTheChildsSystemMenuAndAltSpaceTheFramesOne)
{
    const QString before = Text();
    QMenu *childMenu = Child(0)->SysMenuPopup, *frameMenu = skinner->SysMenuPopup;
    Key(Qt::Key_Minus, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return childMenu->isVisible(); }));
    EXPECT_FALSE(frameMenu->isVisible());
    TWinSysButton *icon = nullptr;
    for (const auto &button : Child(0)->SysButtons)
        if (button->Element->Action == 3)
            icon = button.get();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(childMenu->pos(), Sub(0)->mapToGlobal(QPoint(icon->Rect.left(), icon->Rect.bottom() + 1)))
        << "under the child's icon";
    QTest::keyClick(childMenu, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !childMenu->isVisible(); }));
    // Activated again as a click would, which a window system does itself.
    ASSERT_TRUE(ShowActive(form.get()));

    Key(Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return frameMenu->isVisible(); }));
    EXPECT_FALSE(childMenu->isVisible());
    QTest::keyClick(frameMenu, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !frameMenu->isVisible(); }));
    // Activated again as a click would, which a window system does itself.
    ASSERT_TRUE(ShowActive(form.get()));
    EXPECT_EQ(Text(), before) << "neither key is typed into the control";

    // The child's menu by its letters: maximise, then from the maximised
    // child's menu restore.
    Key(Qt::Key_Minus, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return childMenu->isVisible(); }));
    QTest::keyClick(childMenu, Qt::Key_M);
    ASSERT_TRUE(WaitFor([&] { return Sub(0)->isMaximized() && MdiButton(9)->Visible; }));
    EXPECT_TRUE(Sub(0)->windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_TRUE(ShowActive(form.get()));
    ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }));
    Key(Qt::Key_Minus, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return childMenu->isVisible(); }));
    EXPECT_EQ(childMenu->pos(), Sub(0)->mapToGlobal(QPoint(0, 0))) << "at the corner of a maximised child";
    QTest::keyClick(childMenu, Qt::Key_R);
    ASSERT_TRUE(WaitFor([&] { return !Sub(0)->isMaximized(); }));
    EXPECT_TRUE(WaitFor([&] { return Sub(0)->widget()->geometry().topLeft() == QPoint(FrameSide, FrameTop); }));
}

INSTANTIATE_TEST_SUITE_P(Controls, SkinMdiKeys, testing::ValuesIn(FocusCases));

} // namespace
namespace {

// A child window's caption: what it says, and whether it shows whole.
struct CaptionCase {
    const char *title;
    bool whole;
};

void PrintTo(const CaptionCase &c, std::ostream *os)
{
    *os << c.title;
}

class SkinMdiCaption : public SkinMdi, public testing::WithParamInterface<CaptionCase> {};

TEST_P(SkinMdiCaption, AChildsCaptionHasTheRoomUpToItsButtons)
{
    QMdiSubWindow *sub = Sub(0);
    sub->setWindowTitle(GetParam().title);
    sub->resize(170, sub->height());
    TRuzOzodOvez *child = Child(0);
    ASSERT_TRUE(WaitFor([&] { return sub->width() == 170 && child->WindowWidth == 170; }));
    sub->grab();
    // The buttons on the right: minimise, the leftmost, 56 from the edge.
    const int buttons = 170 - 56;
    const QRect caption = child->CaptionRect;
    EXPECT_LE(caption.right(), buttons - 5 - 1) << "never under the buttons";
    QImage picture(1, 1, QImage::Format_RGB32);
    QPainter canvas(&picture);
    const int full = child->MeasureCaption(canvas, child->CaptionLine(), QRect(0, 0, 1, 1)).width();
    if (GetParam().whole) {
        EXPECT_EQ(caption.width(), full) << "the whole caption";
        // More room than the skin's margin, made for the frame window, leaves.
        EXPECT_GT(caption.right(), 170 - FrameSide - 1 - 80);
    } else {
        EXPECT_EQ(caption.right(), buttons - 5 - 1) << "cut where its buttons begin";
    }
    // The frame window keeps the skin's margin.
    form->grab();
    EXPECT_LE(skinner->CaptionRect.right(), form->width() - FrameSide - 1 - 80);
}

INSTANTIATE_TEST_SUITE_P(Titles, SkinMdiCaption,
                         testing::Values(CaptionCase{"Child 1", true},
                                         CaptionCase{"A caption far too long for a child window", false}));

// The room a child's caption has up to its buttons, measured against its
// text with some of the blanks it is drawn with, and what the caption then
// shows.
struct RoomCase {
    const char *name;
    int blanks; // the room: the text after this many blanks
    int spare;  // and this many pixels more, or fewer
    bool whole;
};

void PrintTo(const RoomCase &c, std::ostream *os)
{
    *os << c.name;
}

class SkinMdiCaptionRoom : public SkinMdi, public testing::WithParamInterface<RoomCase> {};

TEST_P(SkinMdiCaptionRoom, AChildsCaptionShowsWholeWhereItsTextHasRoomUpToItsButtons)
{
    const RoomCase &c = GetParam();
    // A caption that ends in a tall letter, where an ellipsis is low.
    const QString title = "Channel";
    QMdiSubWindow *sub = Sub(0);
    TRuzOzodOvez *child = Child(0);
    sub->setWindowTitle(title);
    QImage picture(1, 1, QImage::Format_RGB32);
    QPainter canvas(&picture);
    child->MeasureCaption(canvas, child->CaptionLine(), QRect(0, 0, 1, 1));
    const QFontMetricsF metrics(canvas.font(), &picture);
    const int room = int(std::ceil(metrics.horizontalAdvance(QString(c.blanks, ' ') + title))) + c.spare;
    // The text starts at the skin's shift from the left border; the buttons
    // on the right begin 56 from the edge, and the text stops 5 before them.
    const int textLeft = FrameSide + 30, buttons = 56;
    const int width = textLeft + room + 5 + buttons;
    sub->resize(width, sub->height());
    ASSERT_TRUE(WaitFor([&] { return sub->width() == width && child->WindowWidth == width; }));

    // The caption's text as a person sees it: white on the caption.
    const QImage shot = sub->grab().toImage();
    const auto ink = [&](int x, int y) {
        const QRgb p = shot.pixel(x, y), t = ColourOf('T');
        return std::abs(qRed(p) - qRed(t)) + std::abs(qGreen(p) - qGreen(t)) + std::abs(qBlue(p) - qBlue(t)) > 90;
    };
    int top = FrameTop, right = -1, rightTop = FrameTop;
    for (int x = textLeft; x < width - buttons - 5; ++x)
        for (int y = 0; y < FrameTop; ++y)
            if (ink(x, y)) {
                top = std::min(top, y);
                if (x > right)
                    rightTop = y;
                right = x;
                break;
            }
    ASSERT_GE(right, 0) << "a caption is shown";
    if (c.whole)
        EXPECT_LE(rightTop, top + 2) << "it ends in its last letter, the tall one: whole";
    else
        EXPECT_GT(rightTop, top + 4) << "it ends in the low dots of an ellipsis: cut";
}

INSTANTIATE_TEST_SUITE_P(Rooms, SkinMdiCaptionRoom,
                         testing::Values(RoomCase{"ForAllButItsLastBlank", 2, 0, true},
                                         RoomCase{"ForOneBlankBeforeIt", 1, 0, true},
                                         RoomCase{"ForTheTextAlone", 0, 0, true},
                                         RoomCase{"LessThanTheText", 0, -4, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The program's own skin on a frame of child windows, and a press on the
// lowest rows of a child's bottom border as the mouse gives it.
struct BottomCase {
    const char *name;
    int row;   // counted up from the child's lowest row
    int state; // the child before: 0 as made, 1 maximised and restored, 2 minimised and restored
    bool active;
};

void PrintTo(const BottomCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChildBottomBorder : public FreshManager, public testing::WithParamInterface<BottomCase> {
protected:
    void SetUp() override
    {
        FreshManager::SetUp();
        form = std::make_unique<TTestForm>();
        area = LayOutChildWindows(form.get(), {"Child 1", "Child 2"}, {224, 150}, [](QWidget *child, const QString &) {
                   return new QLineEdit(child);
               }).area;
        area->subWindowList().at(1)->move(250, 0);
        form->setWindowFlags(FullFrame);
        form->resize(600, 420);
        form->move(20, 20);
        StoredComponent(form.get(), TSkinData::sfMainform, true, EmbeddedSkinStream().mid(4));
        ASSERT_TRUE(ShowActive(form.get()));
        ASSERT_TRUE(WaitFor([&] { return ChildrenSkinned(Manager(), area); }));
    }
    void TearDown() override
    {
        form.reset();
        FreshManager::TearDown();
    }

    std::unique_ptr<TTestForm> form;
    QMdiArea *area = nullptr;
};

TEST_P(ChildBottomBorder, EachOfItsLowestRowsStartsAResize)
{
    const BottomCase &c = GetParam();
    QMdiSubWindow *sub = area->subWindowList().at(0);
    QMdiSubWindow *other = area->subWindowList().at(1);
    TRuzOzodOvez *child = SkinManager->FindSkinner(sub);
    ASSERT_NE(child, nullptr);
    ASSERT_GE(child->BorderBottom, 4);
    if (c.state == 1) {
        sub->showMaximized();
        ASSERT_TRUE(WaitFor([&] { return sub->isMaximized(); }));
        sub->showNormal();
    } else if (c.state == 2) {
        sub->showMinimized();
        ASSERT_TRUE(WaitFor([&] { return sub->isMinimized(); }));
        sub->showNormal();
    }
    ASSERT_TRUE(WaitFor([&] { return !sub->isMaximized() && !sub->isMinimized() && child->ShowState == 0; }));
    area->setActiveSubWindow(c.active ? sub : other);
    ASSERT_TRUE(WaitFor([&] { return (child->Active != 0) == c.active; }));
    QTest::qWait(20);
    const QSize before = sub->size();
    const QPoint at = sub->mapTo(form.get(), QPoint(sub->width() / 2, sub->height() - 1 - c.row));
    QWindow *window = form->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at + QPoint(0, 5));
    QTest::mouseMove(window, at + QPoint(0, 12));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(0, 12));
    EXPECT_TRUE(WaitFor([&] { return sub->height() == before.height() + 12; }))
        << "the row " << c.row << " up: " << before.height() << " -> " << sub->height();
    EXPECT_EQ(sub->width(), before.width());
    // The outline follows the new size.
    EXPECT_TRUE(sub->mask().contains(QPoint(sub->width() / 2, sub->height() - 1)));
}

INSTANTIATE_TEST_SUITE_P(Rows, ChildBottomBorder,
                         testing::Values(BottomCase{"Lowest", 0, 0, true}, BottomCase{"SecondLowest", 1, 0, true},
                                         BottomCase{"Third", 2, 0, true}, BottomCase{"Fourth", 3, 0, true},
                                         BottomCase{"LowestOfAnInactiveChild", 0, 0, false},
                                         BottomCase{"LowestAfterMaximised", 0, 1, true},
                                         BottomCase{"SecondLowestAfterMaximised", 1, 1, true},
                                         BottomCase{"LowestAfterMinimised", 0, 2, true},
                                         BottomCase{"SecondLowestAfterMinimised", 1, 2, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The program's own skin on a form whose area of child windows lies on a tab
// page: not the frame's own area, so its children are not skinned and Qt
// draws them and their controls throughout; and a button on the form that
// the skin leaves alone by its tag.
class AreaOnATabPage : public FreshManager {
protected:
    void SetUp() override
    {
        FreshManager::SetUp();
        form = std::make_unique<TTestForm>();
        form->setWindowFlags(FullFrame);
        auto *layout = new QVBoxLayout(form.get());
        auto *bar = new QMenuBar(form.get());
        bar->addMenu("&Tools")->addAction("&Open");
        layout->setMenuBar(bar);
        tabs = new QTabWidget(form.get());
        auto *notes = new QWidget;
        alone = new QPushButton("Left alone", notes);
        alone->setProperty("Tag", 99);
        alone->setGeometry(10, 10, 120, 28);
        tabs->addTab(notes, "Notes");
        auto *page = new QWidget;
        area = new QMdiArea(page);
        (new QVBoxLayout(page))->addWidget(area);
        tabs->addTab(page, "Windows");
        layout->addWidget(tabs);
        AddChild("Child 1")->move(0, 0);
        AddChild("Child 2")->move(240, 0);
        form->resize(600, 420);
        form->move(20, 20);
        StoredComponent(form.get(), TSkinData::sfMainform, true, EmbeddedSkinStream().mid(4));
        ASSERT_TRUE(ShowActive(form.get()));
        ASSERT_TRUE(WaitFor([&] {
            skinner = Manager().FindSkinner(form.get());
            return skinner && skinner->FirstLayoutSeen && skinner->State == TRuzOzodOvez::StateSkinned;
        }));
    }
    void TearDown() override
    {
        form.reset();
        FreshManager::TearDown();
    }

    QMdiSubWindow *AddChild(const QString &title)
    {
        auto *child = new TTestForm;
        child->setWindowTitle(title);
        auto *inner = new QVBoxLayout(child);
        inner->addWidget(new QLabel(title, child));
        inner->addWidget(new QPushButton("&Tune", child));
        inner->addWidget(new QPushButton("Play the chord", child));
        QMdiSubWindow *sub = area->addSubWindow(child);
        sub->resize(224, 150);
        return sub;
    }

    // A click through the window, where a person clicks.
    void Click(QWidget *on, QPoint at)
    {
        const QPoint inForm = on->mapTo(form.get(), at);
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier, inForm);
    }

    // How a button's caption stands out from the button under it, its edges
    // left out.
    static double ButtonText(QPushButton *button)
    {
        return StrongestContrast(button->grab().toImage(), button->rect().adjusted(4, 4, -4, -4));
    }

    // How a child window's caption stands out from its title bar, between
    // the bar's icon on the left and its buttons on the right.
    static double Caption(QMdiSubWindow *sub)
    {
        const int bar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        return StrongestContrast(sub->grab().toImage(), QRect(bar, 3, sub->width() - 4 * bar, bar - 6));
    }

    // Text a reader can make out, at the least contrast asked of body text.
    static constexpr double Readable = 4.5;

    std::unique_ptr<TTestForm> form;
    TRuzOzodOvez *skinner = nullptr;
    QTabWidget *tabs = nullptr;
    QPushButton *alone = nullptr;
    QMdiArea *area = nullptr;
};

TEST_F(AreaOnATabPage, ItsChildWindowsAndAButtonTheSkinLeavesAloneReadAsQtDrawsThem)
{
    EXPECT_EQ(skinner->MDIKind, 0) << "the area is not the frame's own";
    EXPECT_EQ(Manager().FindSkinner(area->subWindowList().first()), nullptr);
    EXPECT_GE(ButtonText(alone), Readable) << "the button left alone, on the form's face";

    // The area shows at a click on its tab; a click on the first child's
    // caption makes it the active one, the other stays inactive.
    QTabBar *tabBar = tabs->tabBar();
    Click(tabBar, tabBar->tabRect(1).center());
    ASSERT_TRUE(WaitFor([&] { return area->isVisible(); }));
    QMdiSubWindow *first = area->subWindowList().at(0);
    Click(first, QPoint(first->width() / 2, 6));
    ASSERT_TRUE(WaitFor([&] { return area->activeSubWindow() == first; }));
    // A child opened later, which takes its colours from the area as it is
    // now.
    QMdiSubWindow *later = AddChild("Child 3");
    later->move(120, 170);
    later->show();
    area->setActiveSubWindow(first);
    ASSERT_TRUE(WaitFor([&] { return later->isVisible() && area->activeSubWindow() == first; }));

    for (QMdiSubWindow *sub : area->subWindowList()) {
        const std::string title = sub->windowTitle().toStdString();
        EXPECT_GE(Caption(sub), Readable) << title << (sub == first ? ", active" : ", inactive");
        for (QPushButton *button : sub->widget()->findChildren<QPushButton *>())
            EXPECT_GE(ButtonText(button), Readable) << title << ": " << button->text().toStdString();
    }

    // Unskinned, the area takes the form's colours again, as it did.
    skinner->Unskin();
    EXPECT_FALSE(area->testAttribute(Qt::WA_SetPalette));
}

} // namespace
