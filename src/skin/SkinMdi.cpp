// A skinned window that holds child windows (a QMdiArea). The frame watches
// its child-window area as it would the area's own window procedure: the
// children are skinned as they come, the active child's state shows in the
// frame's menu bar, where its buttons stand while it is maximised, and the
// frame's commands and menu keys reach the child.
#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinDraw.h"
#include "skin/SkinFrame.h"
#include "skin/SkinManage.h"
#include "skin/SkinMenuBar.h"

#include <QApplication>
#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace skin {

QMdiSubWindow *TRuzOzodOvez::ChildWindow() const
{
    return MDIKind == 2 ? qobject_cast<QMdiSubWindow *>(Handle.data()) : nullptr;
}

QSize TRuzOzodOvez::MinimisedSize()
{
    if (!Handle || !SkinData)
        return {};
    // As wide as Qt makes a minimised child, but wide enough for the
    // skin's caption: what stands left of its text, a few letters, and its
    // buttons on the right.
    int width = Handle->style()->pixelMetric(QStyle::PM_MdiSubWindowMinimizedWidth, nullptr, Handle);
    const TDataSkinTitle &title = *SkinData->Skin.TitleData;
    int right = BorderRight;
    for (size_t i = 0; i < SysButtons.size(); ++i) {
        const TDataSkinSysButton &e = *SysButtons[i]->Element;
        if (e.Align == 1 && !e.Image.isNull() && IsTitleButtonVisible(int(i)))
            right = std::max(right, e.XCoord + 5);
    }
    const int letters = 4 * QFontMetrics(CaptionFont).averageCharWidth();
    const int least =
        BorderLeft + std::max(title.TextShift(), 0) + title.TXTBackleft + letters + title.TXTBackRight + right;
    width = std::max(width, least);
    return QSize(width, BorderTop + BorderBottom);
}

void TRuzOzodOvez::ShowChildForm(bool show)
{
    if (!Form || MDIKind != 2)
        return;
    if (show) {
        if (FFormHidden)
            Form->show();
        FFormHidden = false;
        return;
    }
    if (Form->isHidden())
        return;
    // The keys stay with the child: the focus would otherwise pass on to
    // a control of another child, which would then become the active one.
    if (QWidget *focus = QApplication::focusWidget(); focus && Form->isAncestorOf(focus))
        Handle->setFocus(Qt::OtherFocusReason);
    Form->hide();
    FFormHidden = true;
}

void TRuzOzodOvez::FitMinimised(bool arrange)
{
    if (!MinimisedChild() || !Handle || CaptionsOn || (State != StateSkinned && State != StateReskin))
        return;
    // Qt sizes a minimised child by the title bar it draws, and draws none
    // on a child without its frame: the skin's caption bar, with its
    // borders around no client, is the size it takes.
    HoldMargins(FrameMargins());
    ShowChildForm(false);
    const QSize size = MinimisedSize();
    const bool resized = !size.isEmpty() && Handle->size() != size;
    if (resized)
        Handle->resize(size);
    UpdateRegion();
    if (resized && arrange)
        ArrangeMinimised();
    RedrawFrame();
}

void TRuzOzodOvez::RestateMaximisedChildren()
{
    QList<QMdiSubWindow *> children;
    if (QMdiSubWindow *child = ChildWindow())
        children << child;
    else if (MDIKind == 1 && MDIClient)
        children = MDIClient->subWindowList();
    for (QMdiSubWindow *child : std::as_const(children)) {
        if (!child->isMaximized() || child->isMinimized())
            continue;
        // Qt lays a child out for its frame window when it maximises it: its
        // minimise, restore and close buttons in the corner of the frame's
        // menu bar, or a title bar of its own when the frame shows no menu
        // bar. A child maximised under the skin, whose frame's menu bar was
        // the skin's, is told the change once more now that the frame is
        // Qt's again, its state kept.
        QWindowStateChangeEvent again(Qt::WindowNoState);
        QCoreApplication::sendEvent(child, &again);
    }
}

void TRuzOzodOvez::ArrangeMinimised()
{
    QMdiSubWindow *child = ChildWindow();
    QMdiArea *area = child ? child->mdiArea() : nullptr;
    if (!area)
        return;
    // The area lays its minimised children out by the size each has as it
    // is resized: it is told its size once more.
    QWidget *viewport = area->viewport();
    QResizeEvent again(viewport->size(), viewport->size());
    QCoreApplication::sendEvent(viewport, &again);
}

void TRuzOzodOvez::FindMDIClient()
{
    MDIKind = 0;
    MDIClient = Handle ? Handle->findChild<QMdiArea *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!MDIClient)
        return;
    MDIKind = 1;
    if (SkinManager) {
        SkinManager->MDIClientHandle = MDIClient;
        SkinManager->MDIParentForm = Form;
    }
}

void TRuzOzodOvez::SubclassClient()
{
    if (!MDIClient || FClientSaved.Saved)
        return;
    FClientSaved = {true, MDIClient->horizontalScrollBarPolicy(), MDIClient->verticalScrollBarPolicy()};
    // The skinned frame draws no scroll bars for the area.
    if (SkinMainMenu) {
        MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    FClientArea = MDIClient.data();
    FClientViewport = MDIClient->viewport();
    MDIClient->installEventFilter(this);
    MDIClient->viewport()->installEventFilter(this);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this] {
        SkinNewChild();
        ChildrenChanged();
    });
    // The children already there are skinned once the frame is.
    QTimer::singleShot(0, this, [this] {
        if (!MDIClient)
            return;
        for (QMdiSubWindow *child : MDIClient->subWindowList()) {
            connect(child, &QMdiSubWindow::windowStateChanged, this, &TRuzOzodOvez::ChildrenChanged,
                    Qt::UniqueConnection);
            NewMDIChild = child;
            SkinNewChild();
        }
        ChildrenChanged();
    });
}

void TRuzOzodOvez::UnsubclassClient()
{
    if (!FClientSaved.Saved)
        return;
    if (MDIClient) {
        MDIClient->removeEventFilter(this);
        if (FClientViewport)
            FClientViewport->removeEventFilter(this);
        disconnect(MDIClient, nullptr, this, nullptr);
        for (QMdiSubWindow *child : MDIClient->subWindowList())
            disconnect(child, nullptr, this, nullptr);
        MDIClient->setHorizontalScrollBarPolicy(FClientSaved.Horizontal);
        MDIClient->setVerticalScrollBarPolicy(FClientSaved.Vertical);
    }
    FClientSaved = {};
    FClientArea = nullptr;
    FClientViewport = nullptr;
    NewMDIChild = nullptr;
}

bool TRuzOzodOvez::ClientWndProc(QObject *watched, QEvent *event)
{
    if (watched != FClientViewport)
        return false;
    switch (event->type()) {
    case QEvent::ChildPolished:
        // A child window made: skinned when it is first activated.
        if (auto *child = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child())) {
            NewMDIChild = child;
            connect(child, &QMdiSubWindow::windowStateChanged, this, &TRuzOzodOvez::ChildrenChanged,
                    Qt::UniqueConnection);
        }
        break;
    case QEvent::ChildRemoved:
        // A child window gone: the area knows its new active child only
        // once it has handled the removal.
        ChildrenChanged();
        break;
    default:
        break;
    }
    return false;
}

void TRuzOzodOvez::SkinNewChild()
{
    const QPointer<QMdiSubWindow> child = NewMDIChild;
    NewMDIChild = nullptr;
    if (!child || !child->isVisible() || !SkinManager)
        return;
    // The manager skins a child window only while it sweeps the windows.
    const bool sweeping = SkinManager->Sweeping;
    SkinManager->Sweeping = true;
    SkinManager->SkinWindow(child);
    SkinManager->Sweeping = sweeping;
    RedrawFrame();
}

void TRuzOzodOvez::ChildrenChanged()
{
    if (FChildrenChangeQueued)
        return;
    FChildrenChangeQueued = true;
    QTimer::singleShot(0, this, [this] {
        FChildrenChangeQueued = false;
        if (!MDIClient)
            return;
        if (SkinManager)
            SkinManager->SetMaximizedState(ActiveChildMaximized());
        RedrawFrame();
    });
}

bool TRuzOzodOvez::ActiveChildMaximized() const
{
    if (MDIKind != 1 || !MDIClient)
        return false;
    // A maximised child minimised keeps its maximised flag, for its
    // restoring: it is maximised no more.
    const QMdiSubWindow *child = MDIClient->currentSubWindow();
    return child && child->isMaximized() && !child->isMinimized();
}

void TRuzOzodOvez::MDIChildCommand(int command)
{
    if (MDIKind != 1 || !MDIClient)
        return;
    QMdiSubWindow *child = MDIClient->currentSubWindow();
    if (!child)
        return;
    switch (command) {
    case SC_MINIMIZE:
        child->showMinimized();
        break;
    case SC_RESTORE:
        child->showNormal();
        break;
    case SC_CLOSE:
        child->close();
        break;
    default:
        break;
    }
    if (SkinManager && SkinManager->MaximizedState && !ActiveChildMaximized())
        SkinManager->SetMaximizedState(false);
    RedrawFrame();
}

void TRuzOzodOvez::PaintMDIButtons(QPainter &bar, const QRect &barRect)
{
    if (!ActiveChildMaximized())
        return;
    for (const auto &button : SysButtons) {
        const TDataSkinSysButton &e = *button->Element;
        if (e.Visibility != 100 || !button->Visible || e.Image.isNull())
            continue;
        // Under the mouse a child window's button shows its fourth frame.
        const int frame = button->State == TNCObject::StatePressed ? 2 : button->State == TNCObject::StateHot ? 4 : 1;
        DrawImageFrame(bar, button->Rect.translated(-barRect.topLeft()), e.Image, 1, e.FrameCount,
                       ClampedFrame(frame, e.FrameCount));
    }
    if (SkinManager && !SkinManager->MaximizedState)
        SkinManager->SetMaximizedState(true);
}

TWinSkinMenu *TRuzOzodOvez::AccelMenuBar(QChar c) const
{
    if (MenuBar && MenuBar->FindAccelButton(c))
        return MenuBar;
    if (MDIKind == 2 && SkinManager && SkinManager->MDIParentForm)
        if (const TRuzOzodOvez *frame = SkinManager->FindSkinner(SkinManager->MDIParentForm); frame && frame != this)
            return frame->AccelMenuBar(c);
    return nullptr;
}

bool TRuzOzodOvez::DialogChar(QChar c)
{
    TWinSkinMenu *bar = AccelMenuBar(c);
    return bar && bar->DialogChar(c);
}

} // namespace skin
