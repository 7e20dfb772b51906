/*
 * Draws a window's menu bar in the frame, in place of its own QMenuBar, which it hides. The
 * top-level actions become TMenuBtn buttons with accelerators added where none were set. Each
 * accelerator gets an Alt+letter shortcut, and the shortcuts of actions inside the hidden bar's
 * menus are added to the window so they still have a widget there. Mouse and keys reach the bar
 * through its public methods and through event filters on the hidden bar, on the open menus and,
 * while a button is selected from the keyboard, on the whole application. TrackButton runs a menu
 * with exec; rebuilds, switches and presses asked for meanwhile are kept as pending fields and
 * carried out once exec returns. GiveMenuBack undoes all of this and shows the QMenuBar again.
 */
#include "skin/SkinMenuBar.h"

#include "skin/BitmapHelpers.h"
#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManage.h"
#include "skin/SkinMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

namespace skin {

namespace {

// The application's QMenuBar font with bold, italic and underline cleared; PaintBar measures and
// PaintOn draws with it, so a caption's width matches what is drawn.
QFont MenuBarFont()
{
    QFont font = QApplication::font("QMenuBar");
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

// The caption centred in rect, its accelerator underlined.
void DrawCentredCaption(QPainter &canvas, const QRect &rect, const QString &text)
{
    // Measures the text with DT_CALCRECT into an empty rect at rect's corner, then moves that rect
    // to the centre: a rect 60 wide and a caption 40 wide give a left offset of 10, and odd
    // remainders round down.
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setBrush(Qt::NoBrush);
    QRect measured(rect.topLeft(), QSize(0, 0));
    SkinDrawText(canvas, text, measured, DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP);
    measured.moveTo(rect.left() + (rect.width() - measured.width()) / 2,
                    rect.top() + (rect.height() - measured.height()) / 2);
    SkinDrawText(canvas, text, measured, DT_SINGLELINE);
}

// The letter after a single "&", or none.
QChar AcceleratorOf(const QString &caption)
{
    // "&&" is a literal ampersand and is stepped over; a lone "&" at the very end has no letter
    // after it and is ignored. "Save && &Quit" gives 'Q'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1];
        ++i;
    }
    return QChar();
}

int CaptionWidth(const QFontMetrics &metrics, const QString &caption)
{
    // Drops each "&" that has a character after it and keeps that character, so "&File" is
    // measured as "File" and "&&" as one "&".
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return metrics.horizontalAdvance(shown);
}

// Every action reached from the widget through the menus of its actions,
// and those menus; each menu once.
void ReachableActions(const QWidget *from, QList<QAction *> &actions, QList<QMenu *> &menus)
{
    // Depth first; the menus list stops a menu that is reached twice, or that leads back to
    // itself, from being walked again.
    for (QAction *action : from->actions()) {
        if (!actions.contains(action))
            actions << action;
        QMenu *menu = action->menu();
        if (menu && !menus.contains(menu)) {
            menus << menu;
            ReachableActions(menu, actions, menus);
        }
    }
}

bool IsActionEvent(const QEvent *event)
{
    return event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved ||
           event->type() == QEvent::ActionChanged;
}

bool IsHotkeyCandidate(QChar c)
{
    // Only ASCII letters and digits, in either case, can become an automatic accelerator.
    const QChar u = c.toUpper();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

// First gathers the accelerators already set in any caption, in upper case. Each caption without
// one, except "-", then gets an "&" before its first letter or digit not yet taken. {"&File",
// "Format"} becomes {"&File", "F&ormat"}. Empty captions get none, and the result keeps the
// input's order and length, so entry i still belongs to action i.
QStringList AutoHotkeys(const QStringList &captions)
{
    QString used;
    for (const QString &caption : captions)
        if (const QChar c = AcceleratorOf(caption); !c.isNull())
            used += c.toUpper();
    QStringList result = captions;
    for (QString &caption : result) {
        if (!AcceleratorOf(caption).isNull() || caption == QLatin1String("-"))
            continue;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            if (IsHotkeyCandidate(c) && !used.contains(c.toUpper())) {
                used += c.toUpper();
                caption.insert(i, u'&');
                break;
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Frame elements

void TNCObject::Press()
{
    // A pressed button is also the frame's hot object, so a later MouseOver on it returns early
    // and it stays pressed.
    TakeHot(StatePressed);
}

void TNCObject::Release()
{
    // Back to hot, not normal: HotObject is left pointing at this button.
    if (!Visible)
        return;
    State = StateHot;
    Paint();
}

void TNCObject::MouseOver()
{
    // Repeated moves over the hot object repaint nothing.
    if (Form->HotObject == this)
        return;
    TakeHot(StateHot);
}

void TNCObject::TakeHot(int state)
{
    // The former hot object leaves even when this one is hidden, in which case this one does not
    // take its place.
    if (Form->HotObject && Form->HotObject != this)
        Form->HotObject->Leave();
    if (!Visible)
        return;
    Form->HotObject = this;
    State = state;
    Paint();
}

void TNCObject::Leave()
{
    // HotObject is cleared only when it is this object; a hidden object keeps its state and is not
    // repainted.
    if (!Visible)
        return;
    if (Form->HotObject == this)
        Form->HotObject = nullptr;
    State = StateNormal;
    Paint();
}

void TWinSysButton::Paint()
{
    Form->PaintTitleButton(this, State);
}

void TMenuBtn::Paint()
{
    // Painting happens in the window's paint, where the frame painter asks
    // the bar to paint itself with its buttons in their states.
    if (Form->Handle && !Rect.isEmpty())
        Form->Handle->update(Rect);
}

// Repaints one button over the finished bar. The slice of the plain bar background under the
// button is copied back first, then an outline is drawn when it is hot or pressed, then the
// caption. Background starts at the bar's left, hence the slice's x of Rect.left() -
// barRect.left(); PaintBar translates the painter so these window coordinates land on the bar
// bitmap.
void TMenuBtn::PaintOn(QPainter &painter, const QImage &background, const QRect &barRect) const
{
    if (!SkinData || Rect.isEmpty())
        return;
    const TSkin &skin = SkinData->Skin;
    const QRect slice(Rect.left() - barRect.left(), 0, Rect.width(), background.height());
    painter.drawImage(QPoint(Rect.left(), barRect.top()), background, slice);
    if (State == StatePressed || State == StateHot) {
        painter.setPen(ResolveColor(skin.ButtonHilightColor));
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so the outline stays inside the button's rect.
        painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    painter.setFont(MenuBarFont());
    painter.setPen(Enabled ? ResolveColor(skin.MenuBarTextColor)
                           : DisabledTextColour(skin, skin.MenuBarTextColor, skin.MenubarColor));
    DrawCentredCaption(painter, Rect, Caption);
}

// ---------------------------------------------------------------------------
// The bar

TWinSkinMenu::TWinSkinMenu(TRuzOzodOvez *owner) : QObject(owner), Form(owner) {}

TWinSkinMenu::~TWinSkinMenu()
{
    // The menu filters come off first; FreeButtons then ends any keyboard selection and deletes
    // the Alt shortcuts, and the lent actions are taken off the window last.
    RemoveMenuHook();
    FreeButtons();
    TakeShortcutsBack();
}

void TWinSkinMenu::FreeButtons()
{
    // The keyboard selection names a button by index and makes it leave, so it ends before the
    // buttons go.
    EndBarLoop();
    // The hot element must not outlive the button it is.
    if (Form && Form->HotObject)
        for (TMenuBtn *button : std::as_const(Buttons))
            if (Form->HotObject == button)
                Form->HotObject = nullptr;
    // Only the buttons and the Alt shortcuts are deleted here; lent actions and watched menus are
    // left to TakeShortcutsBack.
    qDeleteAll(Buttons);
    Buttons.clear();
    qDeleteAll(FShortcuts);
    FShortcuts.clear();
}

// One button per action, separators included with an empty caption, so button i matches action i;
// HitTest and keyboard moves skip empty captions. Visibility and enabled state come from the
// action.
void TWinSkinMenu::LoadFromForm()
{
    if (!MenuHandle)
        return;
    // A window known only as a window has no form's menu: its bar's items
    // are taken from its menu bar as it stands, which the skinned bar then
    // replaces as it does a form's.
    if (!Menu) {
        LoadFromHandle();
        return;
    }
    FreeButtons();
    const QList<QAction *> actions = Menu->actions();
    Count = int(actions.size());
    QStringList captions;
    for (const QAction *action : actions)
        captions << (action->isSeparator() ? QString() : action->text());
    captions = AutoHotkeys(captions);
    for (int i = 0; i < Count; ++i) {
        QAction *action = actions[i];
        auto *button = new TMenuBtn(Form);
        button->SkinData = SkinData;
        button->Index = i;
        button->Visible = action->isVisible();
        button->Enabled = action->isEnabled();
        button->Caption = captions[i];
        button->MenuItem = action;
        QMenu *sub = action->menu();
        // A submenu with no actions counts as none, so TrackButton only triggers the action and
        // opens nothing.
        button->SubMenu = sub && !sub->actions().isEmpty() ? sub : nullptr;
        Buttons << button;
    }
    HideMenuBar();
    MakeShortcuts();
}

// Unlike LoadFromForm, every button is shown and a submenu is kept even when empty. A bar with no
// actions ends with no buttons, is not hidden, and gets no shortcuts.
void TWinSkinMenu::LoadFromHandle(QMenuBar *menu)
{
    if (menu)
        MenuHandle = menu;
    if (!MenuHandle)
        return;
    FreeButtons();
    const QList<QAction *> actions = MenuHandle->actions();
    Count = int(actions.size());
    if (Count <= 0)
        return;
    QStringList captions;
    for (const QAction *action : actions)
        captions << (action->isSeparator() ? QString() : action->text());
    captions = AutoHotkeys(captions);
    for (int i = 0; i < Count; ++i) {
        QAction *action = actions[i];
        auto *button = new TMenuBtn(Form);
        button->SkinData = SkinData;
        button->Index = i;
        button->SubMenu = action->menu();
        button->Enabled = action->isEnabled();
        button->Visible = true;
        button->Caption = captions[i];
        button->MenuItem = action;
        Buttons << button;
    }
    HideMenuBar();
    MakeShortcuts();
}

// Remembered as FBar so eventFilter can rebuild the buttons when its actions change while it is
// hidden.
void TWinSkinMenu::HideMenuBar()
{
    if (!MenuHandle)
        return;
    FBar = MenuHandle;
    MenuHandle->installEventFilter(this);
    MenuHandle->hide();
}

// Ends any selection and any menu hook, shows the QMenuBar again and frees everything. Menu and
// MenuHandle are cleared, so LoadFromForm and MenuChanged do nothing until a bar is set again.
void TWinSkinMenu::GiveMenuBack()
{
    EndBarLoop();
    RemoveMenuHook();
    if (MenuHandle) {
        MenuHandle->removeEventFilter(this);
        MenuHandle->show();
    }
    FBar = nullptr;
    if (Form)
        Form->HotObject = nullptr;
    FreeButtons();
    TakeShortcutsBack();
    MenuHandle = nullptr;
    Menu = nullptr;
}

// One Alt+letter shortcut per accelerated caption ("&File" gives Alt+F), on the window and active
// whenever the window is. Activating it goes through DialogChar, which opens that button as a
// click would.
void TWinSkinMenu::MakeShortcuts()
{
    if (!Form || !Form->Handle)
        return;
    for (const TMenuBtn *button : std::as_const(Buttons)) {
        const QChar c = AcceleratorOf(button->Caption);
        if (c.isNull())
            continue;
        auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + c.toUpper()), Form->Handle);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, c] { DialogChar(c); });
        FShortcuts << shortcut;
    }
    LendShortcuts();
}

// Watches each newly reached menu for action changes so the lending is redone when they change.
// The pass backwards over FLent drops actions that were deleted, left the menus or lost their
// shortcuts, so removeAt leaves the indices still to visit unchanged. Actions the window already
// had are never added to FLent, so TakeShortcutsBack leaves them on the window.
void TWinSkinMenu::LendShortcuts()
{
    QWidget *window = Form ? Form->Handle.data() : nullptr;
    if (!window || !MenuHandle)
        return;
    QList<QAction *> actions;
    QList<QMenu *> menus;
    ReachableActions(MenuHandle, actions, menus);
    for (QMenu *menu : std::as_const(menus))
        if (!FWatchedMenus.contains(menu)) {
            FWatchedMenus << menu;
            menu->installEventFilter(this);
        }
    for (qsizetype i = FLent.size() - 1; i >= 0; --i) {
        QAction *action = FLent[i];
        if (action && actions.contains(action) && !action->shortcuts().isEmpty())
            continue;
        if (action)
            window->removeAction(action);
        FLent.removeAt(i);
    }
    const QList<QAction *> own = window->actions();
    for (QAction *action : std::as_const(actions))
        if (!action->shortcuts().isEmpty() && !own.contains(action)) {
            window->addAction(action);
            FLent << action;
        }
}

// Any number of calls in one pass of the event loop run step once. The flag is reset before step
// runs, so step may queue itself again. queued is captured by reference and must be a member of
// this; the timer is tied to this and does not fire after it is deleted.
void TWinSkinMenu::QueueOnce(bool &queued, void (TWinSkinMenu::*step)())
{
    if (queued)
        return;
    queued = true;
    QTimer::singleShot(0, this, [this, &queued, step] {
        queued = false;
        (this->*step)();
    });
}

// Menus already deleted are skipped through their QPointer; every lent action still alive comes
// off the window.
void TWinSkinMenu::TakeShortcutsBack()
{
    for (const QPointer<QMenu> &menu : std::as_const(FWatchedMenus))
        if (menu)
            menu->removeEventFilter(this);
    FWatchedMenus.clear();
    QWidget *window = Form ? Form->Handle.data() : nullptr;
    for (const QPointer<QAction> &action : std::as_const(FLent))
        if (action && window)
            window->removeAction(action);
    FLent.clear();
}

// Paints into a shared bitmap, reallocated only when its size or format differ. The skin's bar
// image, frame 1 when the window is active and 2 otherwise, or a flat colour, is kept as
// Background. Captions are then laid out one after another from x0, and each button's Rect is
// recorded in window coordinates for HitTest.
void TWinSkinMenu::PaintBar(QPainter &painter, const QRect &barRect)
{
    if (!SkinData || barRect.width() <= 0 || barRect.height() <= 0)
        return;
    const TSkin &skin = SkinData->Skin;
    const int w = barRect.width(), h = barRect.height();
    QImage &bitmap = SharedBitmap();
    if (bitmap.size() != QSize(w, h) || bitmap.format() != QImage::Format_RGB32)
        bitmap = QImage(w, h, QImage::Format_RGB32);
    const bool rtl = Menu ? Menu->isRightToLeft() : (Form && Form->Handle && Form->Handle->isRightToLeft());
    int x0 = 6;
    {
        QPainter p(&bitmap);
        const TDataSkinObject *element = skin.MenuBar.get();
        if (element && !element->Image.isNull()) {
            const int frame = Form && Form->Active ? 1 : 2;
            const QMargins margins(element->LeftWidth, element->TopHeight, element->RightWidth, element->BottomHeight);
            if (element->Tile == 1)
                DrawSkinImage(p, QRect(0, 0, w, h), element->Image, 1, 0, 0, 2, frame, margins);
            else
                DrawStrip(p, QRect(0, 0, w, h), element->Image, 1, 0, 2, frame, margins);
            // The start leaves the skin image's end margin plus 8 pixels on the right for
            // right-to-left, or plus 4 on the left: a LeftWidth of 6 gives 10. A start beyond the
            // bar's width falls back to 12.
            x0 = rtl ? element->RightWidth + 8 : element->LeftWidth + 4;
            if (x0 > w)
                x0 = 12;
        } else {
            bitmap.fill(ResolveColor(skin.MenubarColor));
        }
    }
    BarRect = barRect;
    // Copied before any caption is drawn, so PaintOn can clear a button back to the bare bar.
    Background = bitmap.copy();

    QPainter p(&bitmap);
    p.setFont(MenuBarFont());
    p.setBackgroundMode(Qt::TransparentMode);
    Painting = true;
    const QFontMetrics metrics(p.font());
    int x = rtl ? w - x0 : x0;
    for (TMenuBtn *button : std::as_const(Buttons)) {
        if (!button->Visible) {
            button->Rect = QRect();
            continue;
        }
        // Ten pixels of padding per caption; a separator's empty caption measures 0 and stays 0,
        // so it takes no room and gets an empty Rect.
        int width = CaptionWidth(metrics, button->Caption);
        if (width > 0)
            width += 10;
        p.setPen(button->Enabled ? ResolveColor(skin.MenuBarTextColor)
                                 : DisabledTextColour(skin, skin.MenuBarTextColor, skin.MenubarColor));
        // Right-to-left, x starts at w - x0 and each button reaches leftwards from it.
        const QRect r = rtl ? WinRect(x - width, 0, x, h - 1) : WinRect(x, 0, x + width, h - 1);
        if (width > 0)
            DrawCentredCaption(p, r, button->Caption);
        // With the bar at (0, 20), a start of 10 and a caption 24 wide, the button covers x 10 to
        // 44 in the bitmap and is stored 20 pixels lower in the window.
        button->Rect = width > 0 ? r.translated(barRect.topLeft()) : QRect();
        x += rtl ? -width : width;
    }
    Painting = false;
    // The buttons' mouse states: in Qt every change repaints the bar.
    for (const TMenuBtn *button : std::as_const(Buttons))
        if (button->Visible && button->State != TNCObject::StateNormal && !button->Rect.isEmpty()) {
            // Only hot or pressed buttons are repainted, over the finished bar, with the painter
            // moved into window coordinates as PaintOn expects.
            p.save();
            p.translate(-barRect.topLeft());
            button->PaintOn(p, Background, QRect(barRect.left(), barRect.top(), w, h));
            p.restore();
        }
    // A maximised child window's buttons stand at the bar's end.
    if (Form)
        Form->PaintMDIButtons(p, barRect);
    p.end();
    // The bar is drawn to the window's painter in one piece.
    painter.drawImage(barRect.topLeft(), bitmap);
}

TMenuBtn *TWinSkinMenu::HitTest(const QPoint &point) const
{
    // Takes window coordinates. Hidden buttons have an empty Rect and separators an empty caption,
    // so neither is ever hit.
    for (TMenuBtn *button : Buttons)
        if (button->Rect.contains(point) && !button->Caption.isEmpty())
            return button;
    return nullptr;
}

bool TWinSkinMenu::MouseMove(const QPoint &point)
{
    TMenuBtn *button = HitTest(point);
    if (!button)
        return false;
    button->MouseOver();
    return true;
}

bool TWinSkinMenu::MouseDown(const QPoint &point)
{
    TMenuBtn *button = HitTest(point);
    if (!button)
        return false;
    // An inactive window is activated first; TrackButton may then block in the menu's exec until
    // the menu closes.
    if (Form && !Form->Active && Form->Handle)
        Form->Handle->activateWindow();
    button->Press();
    TrackButton(button);
    return true;
}

bool TWinSkinMenu::MouseUp(const QPoint &point)
{
    // The command already ran on the press; the release only tells the caller whether the bar took
    // it.
    return HitTest(point) != nullptr;
}

void TWinSkinMenu::RunCommand(TMenuBtn *button)
{
    // Queued, so the action's handlers run from the event loop rather than inside the mouse or key
    // handler that called this.
    if (QAction *action = button->MenuItem)
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

bool TWinSkinMenu::TrackButton(TMenuBtn *button)
{
    if (!button)
        return false;
    // The button's own action is triggered even when it has a submenu.
    RunCommand(button);
    QPointer<QMenu> menu = button->SubMenu;
    if (!menu)
        return false;
    // exec runs its own event loop, in which this bar may be deleted; self tells whether anything
    // may still be touched afterwards.
    const QPointer<TWinSkinMenu> self(this);
    FOpenIndex = button->Index;
    if (Form->MenuStyle)
        Form->MenuStyle->OwnerDrawItems(menu, true);
    Form->InMenuLoop = 1;
    const QPoint position =
        Form->Handle->mapToGlobal(QPoint(button->Rect.left(), button->Rect.top() + button->Rect.height()));
    if (SkinManager)
        SkinManager->MenuKind = 1;
    Form->TrackedMenu = menu;
    InstallMenuHook(menu);
    // A disabled button still has its hook installed, but exec is skipped and the code falls
    // straight through to the clean-up.
    if (button->Enabled)
        menu->exec(position);
    if (!self)
        return true;
    // Read before RemoveMenuHook resets FOpenIndex to -1.
    const int opened = FOpenIndex;
    RemoveMenuHook();
    Form->InMenuLoop = 0;
    EndMenuPress(ButtonAt(opened));
    // Work deferred while the menu was open, in this order: a rebuild, a press that opens another
    // button, then a keyboard selection.
    if (FReloadPending) {
        FReloadPending = false;
        MenuChanged();
    }
    if (FPressPending) {
        FPressPending = false;
        QueuePress(FPendingPress);
    }
    if (FSelectPending >= 0) {
        SelectButton(ButtonAt(FSelectPending));
        FSelectPending = -1;
    }
    return true;
}

void TWinSkinMenu::EndMenuPress(TMenuBtn *button)
{
    // Only the button that is still hot and pressed from this menu is settled.
    if (!button || !Form || Form->HotObject != button || button->State != TNCObject::StatePressed)
        return;
    // The menu held the mouse while it was open, so the window heard
    // nothing of where it went; its command may even have activated another
    // window, which stops the hover timer and leaves the frame deaf to the
    // mouse. The press ends here: the button is hot only with the mouse on
    // it in its own window, and at rest otherwise.
    const QPoint global = QCursor::pos();
    const QWidget *under = QApplication::widgetAt(global);
    QWidget *window = Form->Handle;
    // Over means the window is active, the widget under the cursor is the window or inside it, and
    // the hit test at the cursor's window point finds this very button.
    const bool over = window && Form->Active && under && (under == window || window->isAncestorOf(under)) &&
                      HitTest(Form->ScreenToWindow(global)) == button;
    if (over)
        button->Release();
    else
        button->Leave();
}

TMenuBtn *TWinSkinMenu::ButtonAt(int index) const
{
    // -1, used for "no button", gives null.
    return index >= 0 && index < Buttons.size() ? Buttons[index] : nullptr;
}

// A button with a submenu opens it. One without, while a menu is open, is recorded and every popup
// closed; TrackButton selects it once exec returns. Otherwise it is selected directly.
void TWinSkinMenu::MoveTo(TMenuBtn *button)
{
    if (!button)
        return;
    if (button->SubMenu) {
        OpenButton(button);
        return;
    }
    if (FOpenIndex >= 0) {
        // The open menu closes first; its loop ends inside TrackButton.
        FSelectPending = button->Index;
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        return;
    }
    SelectButton(button);
}

void TWinSkinMenu::SelectButton(TMenuBtn *button)
{
    if (!button || !Form)
        return;
    // The application-wide filter goes on only with the first selection, so a move between buttons
    // does not install it twice.
    if (FSelectedIndex < 0 && qApp)
        qApp->installEventFilter(this);
    FSelectedIndex = button->Index;
    // Shown as a button whose menu is open.
    button->Press();
    Form->InMenuLoop = 1;
}

void TWinSkinMenu::EndBarLoop()
{
    // FKeysOnly is cleared even when nothing is selected.
    FKeysOnly = false;
    if (FSelectedIndex < 0)
        return;
    TMenuBtn *button = ButtonAt(FSelectedIndex);
    FSelectedIndex = -1;
    if (qApp)
        qApp->removeEventFilter(this);
    if (Form) {
        Form->InMenuLoop = 0;
        if (button && Form->HotObject == button)
            button->Leave();
    }
}

// Runs for events to any object while a button is selected. Returning true swallows the event.
bool TWinSkinMenu::BarLoopEvent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The loop has the keys: no shortcut of the window runs meanwhile.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        int key = static_cast<QKeyEvent *>(event)->key();
        // Only the form's Menu sets the direction; without one the arrows are never swapped.
        if (Menu && Menu->isRightToLeft() && (key == Qt::Key_Left || key == Qt::Key_Right))
            key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
        TMenuBtn *selected = ButtonAt(FSelectedIndex);
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Taken from the keyboard, the bar only moves its selection, as
            // long as no menu of it was open.
            if (FKeysOnly)
                SelectButton(NextShownButton(key == Qt::Key_Right));
            else
                MoveTo(NextButton(key == Qt::Key_Right));
            break;
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (selected && selected->SubMenu)
                OpenButton(selected);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected && selected->SubMenu) {
                OpenButton(selected);
                break;
            }
            EndBarLoop();
            if (selected && selected->Enabled)
                RunCommand(selected);
            break;
        case Qt::Key_Escape:
        case Qt::Key_Alt:
        case Qt::Key_F10:
            EndBarLoop();
            break;
        default:
            break;
        }
        // Every key press is swallowed while a button is selected, keys not handled above
        // included.
        return true;
    }
    case QEvent::MouseMove:
        // Only moves within the frame's own window move the selection, and only to a different
        // button than the one selected.
        if (Form && watched == Form->Handle) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            TMenuBtn *button = HitTest(Form->ScreenToWindow(global));
            if (button && button->Index != FSelectedIndex)
                MoveTo(button);
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The click itself goes on: on a bar button it runs or opens it.
        EndBarLoop();
        return false;
    case QEvent::WindowDeactivate:
        if (Form && watched == Form->Handle)
            EndBarLoop();
        return false;
    default:
        return false;
    }
}

void TWinSkinMenu::OpenButton(TMenuBtn *button)
{
    if (!button || !Form || !Form->Handle)
        return;
    EndBarLoop();
    // As a click on the button would: it closes the open menu first, and
    // once that menu's loop has ended the bar tracks the button under it.
    const QPoint point = button->Rect.topLeft() + QPoint(1, 1);
    // A click at one pixel inside the button's corner. With a menu open, it waits in FPendingPress
    // until TrackButton's exec returns.
    if (FOpenIndex >= 0) {
        FPendingPress = point;
        FPressPending = true;
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        return;
    }
    QueuePress(point);
}

void TWinSkinMenu::QueuePress(const QPoint &point)
{
    const QPointer<TWinSkinMenu> self(this);
    QTimer::singleShot(0, this, [self, point] {
        if (self)
            self->MouseDown(point);
    });
}

TMenuBtn *TWinSkinMenu::FindAccelButton(QChar c) const
{
    // Case-insensitive; the first enabled, shown button with that accelerator wins.
    const QChar wanted = c.toUpper();
    for (TMenuBtn *button : Buttons)
        if (button->Enabled && button->Visible && AcceleratorOf(button->Caption).toUpper() == wanted)
            return button;
    return nullptr;
}

bool TWinSkinMenu::KeyboardAccess()
{
    // Calling it again while a button is selected ends the selection.
    if (FSelectedIndex >= 0) {
        EndBarLoop();
        return true;
    }
    // The first shown button with a caption is selected, in keys-only mode; false when there is
    // none.
    for (TMenuBtn *button : std::as_const(Buttons))
        if (button->Visible && !button->Caption.isEmpty()) {
            SelectButton(button);
            FKeysOnly = true;
            return true;
        }
    return false;
}

TMenuBtn *TWinSkinMenu::NextShownButton(bool forward) const
{
    const int n = int(Buttons.size());
    for (int step = 1; step <= n; ++step) {
        // Wraps both ways, the second modulo making a negative index positive: with 4 buttons,
        // stepping back from 0 gives ((-1 % 4) + 4) % 4 = 3. Each index is tried once, the
        // selected one last; no buttons means no loop and null.
        TMenuBtn *button = Buttons[((FSelectedIndex + (forward ? step : -step)) % n + n) % n];
        if (button->Visible && !button->Caption.isEmpty())
            return button;
    }
    return nullptr;
}

bool TWinSkinMenu::DialogChar(QChar c)
{
    TMenuBtn *button = FindAccelButton(c);
    if (!button)
        return false;
    OpenButton(button);
    return true;
}

void TWinSkinMenu::EndMenuLoop()
{
    // Only the frame's flag is cleared; the hook stays until TrackButton returns.
    if (Form)
        Form->InMenuLoop = 0;
}

TMenuBtn *TWinSkinMenu::NextButton(bool forward) const
{
    if (Buttons.isEmpty())
        return nullptr;
    const int n = int(Buttons.size());
    // Counts from the open menu's button, else the selected one, wrapping: with 4 buttons, forward
    // from 3 gives 0. Hidden and separator buttons are not skipped.
    const int current = FOpenIndex >= 0 ? FOpenIndex : FSelectedIndex;
    const int i = forward ? (current + 1) % n : (current - 1 + n) % n;
    return Buttons[std::clamp(i, 0, n - 1)];
}

void TWinSkinMenu::InstallMenuHook(QMenu *menu)
{
    // FFirstMessage makes the first event filtered from a hooked menu post a Down key; the cursor
    // position is kept so MenuHook ignores mouse events that have not moved it.
    FSwitching = false;
    FFirstMessage = true;
    FLastMouse = QCursor::pos();
    // The menu and every submenu it may open.
    const std::function<void(QMenu *)> hook = [&](QMenu *m) {
        // FHooked stops a menu reached twice from being hooked twice; hovered keeps the
        // highlighted item for the right-to-left swap in MenuHook.
        if (!m || FHooked.contains(m))
            return;
        FHooked << m;
        m->installEventFilter(this);
        connect(m, &QMenu::hovered, this, [this](QAction *action) { FSelectedItem = action; });
        for (QAction *action : m->actions())
            hook(action->menu());
    };
    hook(menu);
    // Closing the top menu ends the menu loop, except when it closes because the bar is switching
    // to another button.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (!FSwitching)
            EndMenuLoop();
    });
}

void TWinSkinMenu::RemoveMenuHook()
{
    for (const QPointer<QMenu> &m : std::as_const(FHooked))
        if (m) {
            m->removeEventFilter(this);
            // Every connection from the menu to this goes, aboutToHide included.
            disconnect(m, nullptr, this, nullptr);
        }
    FHooked.clear();
    FSelectedItem = nullptr;
    FOpenIndex = -1;
    FFirstMessage = false;
}

bool TWinSkinMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard selection comes first and may swallow the event; then changes to the hidden
    // bar, then to watched menus, then hooked menus. A menu both watched and hooked goes through
    // both of the last two.
    if (FSelectedIndex >= 0 && BarLoopEvent(watched, event))
        return true;
    if (watched == FBar) {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            // Rebuilt once the change is complete (a change of language
            // touches several items), and never from within the bar's own
            // destruction.
            QueueOnce(FChangeQueued, &TWinSkinMenu::MenuChanged);
            break;
        default:
            break;
        }
        return false;
    }
    // Compared as objects: a menu may be part way through its destruction.
    if (IsActionEvent(event) && std::any_of(FWatchedMenus.cbegin(), FWatchedMenus.cend(),
                                            [watched](const QPointer<QMenu> &m) { return m.data() == watched; }))
        QueueOnce(FLendQueued, &TWinSkinMenu::LendShortcuts);
    if (auto *menu = qobject_cast<QMenu *>(watched); menu && FHooked.contains(menu))
        return MenuHook(menu, event);
    return QObject::eventFilter(watched, event);
}

bool TWinSkinMenu::MenuHook(QMenu *menu, QEvent *event)
{
    // Once per hook, on the first event of any hooked menu, a Down key goes to the menu being
    // tracked.
    if (FFirstMessage && Form->TrackedMenu) {
        // The menu opens with its first item selected.
        FFirstMessage = false;
        QCoreApplication::postEvent(Form->TrackedMenu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    }
    TMenuBtn *target = nullptr;
    switch (event->type()) {
    case QEvent::KeyPress: {
        int key = static_cast<QKeyEvent *>(event)->key();
        // In a right-to-left menu the keys point the other way.
        if (FSelectedItem && menu->isRightToLeft()) {
            if (key == Qt::Key_Left)
                key = Qt::Key_Right;
            else if (key == Qt::Key_Right)
                key = Qt::Key_Left;
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // These close the menu for good, so aboutToHide ends the menu loop.
            FSwitching = false;
            break;
        case Qt::Key_Left:
            // Inside a submenu Left closes it; in the bar's menu it moves on.
            if (!menu->activeAction() || menu == Form->TrackedMenu)
                target = NextButton(false);
            break;
        case Qt::Key_Right:
            // Right moves to the next bar button unless the highlighted item opens a submenu.
            if (!menu->activeAction() || !menu->activeAction()->menu())
                target = NextButton(true);
            break;
        case Qt::Key_Alt:
            EndMenuLoop();
            // Alt closes every popup at once and is swallowed.
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Only a real move of the cursor is hit-tested against the bar, in window coordinates.
        if (global != FLastMouse) {
            target = HitTest(Form->ScreenToWindow(global));
            FLastMouse = global;
        }
        break;
    }
    default:
        break;
    }
    // A different button than the open one: FSwitching keeps the closing menu from ending the
    // loop, and the event is swallowed.
    if (target && target->Index != FOpenIndex) {
        FSwitching = true;
        MoveTo(target);
        return true;
    }
    return false;
}

void TWinSkinMenu::MenuChanged()
{
    // Nothing is rebuilt unless the skin asks for menu updates and a bar is set.
    if (!SkinData || !SkinData->MenuUpdate || !MenuHandle)
        return;
    // Rebuilding would free the button whose menu is open: it waits until
    // the menu has closed.
    if ((Form && Form->InMenuLoop) || FOpenIndex >= 0) {
        FReloadPending = true;
        return;
    }
    // With MenuMerge the buttons come from the QMenuBar as it stands now, otherwise from the
    // form's menu; the whole window is then repainted.
    if (SkinData->MenuMerge)
        LoadFromHandle();
    else
        LoadFromForm();
    if (Form && Form->Handle)
        Form->Handle->update();
}

} // namespace skin
