#include "platform/MenuBarKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace platform {

namespace {

TMenuBarKeys *Acting = nullptr;

bool InWindow(const QObject *watched, const QWidget *window)
{
    if (watched->isWidgetType())
        return static_cast<const QWidget *>(watched)->window() == window;
    return watched == window->windowHandle();
}

// The window's own menu bar, on show.
QMenuBar *VisibleBar(const QWidget *window)
{
    for (QMenuBar *bar : window->findChildren<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->isVisible() && !bar->isNativeMenuBar())
            return bar;
    return nullptr;
}

} // namespace

int TDesktopStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void TDesktopStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget && widget->hasFocus()) {
        QStyleOptionMenuItem highlighted = *item;
        highlighted.state |= State_Sunken;
        QProxyStyle::drawControl(element, &highlighted, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QEvent::Type TMenuBarKeyEvent::EventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

TMenuBarKeys::TMenuBarKeys()
{
    if (Acting || !qApp)
        return;
    Acting = this;
    FActive = true;
    qApp->installEventFilter(this);
}

TMenuBarKeys::~TMenuBarKeys()
{
    if (Acting != this)
        return;
    Acting = nullptr;
    if (qApp)
        qApp->removeEventFilter(this);
}

QMenuBar *TMenuBarKeys::BarWithKeys()
{
    if (QApplication::activePopupWidget())
        return nullptr;
    auto *bar = qobject_cast<QMenuBar *>(QApplication::focusWidget());
    return bar && bar->isVisible() ? bar : nullptr;
}

bool TMenuBarKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!FActive || event == FOwnEvent)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // While the bar has the keys no shortcut runs. Alt reaches the bar
        // from here only, once it proved to be alone.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!BarWithKeys() && key->key() != Qt::Key_Alt)
            return false;
        key->accept();
        return true;
    }
    case QEvent::KeyPress:
        return KeyPress(watched, static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        return KeyRelease(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        FAltAlone = false;
        if (QMenuBar *bar = BarWithKeys()) {
            const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            if (!bar->rect().contains(bar->mapFromGlobal(at)))
                LeaveBar(bar);
        }
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
        FAltAlone = false;
        return false;
    case QEvent::FocusOut:
        if (FFocusedWindow && qobject_cast<QMenuBar *>(watched) &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, &TMenuBarKeys::TakeWindowFocusBack);
        return false;
    case QEvent::ContextMenu:
        // Some window systems make the Menu key a context menu request of
        // their own; the key is read here, where Shift+F10 is too.
        return event->spontaneous() && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
    default:
        return false;
    }
}

bool TMenuBarKeys::KeyPress(QObject *watched, QKeyEvent *key)
{
    const int code = key->key();
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    QMenuBar *bar = BarWithKeys();
    if (code == Qt::Key_Alt) {
        if (!key->isAutoRepeat())
            FAltAlone = modifiers == Qt::AltModifier && QGuiApplication::mouseButtons() == Qt::NoButton &&
                        !QApplication::activePopupWidget();
        return bar != nullptr;
    }
    FAltAlone = false;
    if (code == Qt::Key_F10 && modifiers == Qt::NoModifier && !key->isAutoRepeat())
        return MenuBarKey();
    if (bar) {
        // Every other key is the bar's: none reaches the window's own key
        // watchers, nor a control.
        if (InWindow(watched, bar->window()))
            static_cast<QObject *>(bar)->event(key);
        return true;
    }
    const bool shiftF10 = code == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    const bool menuKey = code == Qt::Key_Menu && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (shiftF10 || menuKey)
        return ContextMenuKey(modifiers);
    return false;
}

bool TMenuBarKeys::KeyRelease(QKeyEvent *key)
{
    if (key->isAutoRepeat())
        return false;
    if (key->key() != Qt::Key_Alt) {
        FAltAlone = false;
        return false;
    }
    return std::exchange(FAltAlone, false) && MenuBarKey();
}

bool TMenuBarKeys::MenuBarKey()
{
    if (QApplication::activePopupWidget()) {
        // As Alt does in an open menu: the menus close and the bar lets go.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (QMenuBar *bar = BarWithKeys())
            LeaveBar(bar);
        return true;
    }
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return false;
    TMenuBarKeyEvent request;
    FOwnEvent = &request;
    QCoreApplication::sendEvent(window, &request);
    FOwnEvent = nullptr;
    if (request.isAccepted())
        return true;
    if (QMenuBar *bar = BarWithKeys()) {
        LeaveBar(bar);
        return true;
    }
    QMenuBar *bar = VisibleBar(window);
    return bar && EnterBar(bar);
}

bool TMenuBarKeys::EnterBar(QMenuBar *bar)
{
    QWidget *window = bar->window();
    // The bar gives the focus back to the control that had it when it lets
    // go; with none, to the window itself, which then lets go of it too.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window) {
        window->setFocus(Qt::OtherFocusReason);
        FFocusedWindow = window;
    }
    // The bar's own Alt handling takes over from here as for an Alt pressed
    // and let go alone.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    FOwnEvent = &press;
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    FOwnEvent = &release;
    QCoreApplication::sendEvent(window, &release);
    FOwnEvent = nullptr;
    if (!bar->hasFocus()) {
        // A style that does not ask for the keyboard's access to the bar.
        TakeWindowFocusBack();
        return false;
    }
    // Ahead of the windows' own key watchers, installed after this one:
    // the keys are the bar's now.
    qApp->installEventFilter(this);
    return true;
}

bool TMenuBarKeys::ContextMenuKey(Qt::KeyboardModifiers modifiers)
{
    QWidget *window = QApplication::activeWindow();
    if (!window || QApplication::activePopupWidget())
        return false;
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    if (!target->isEnabled())
        return true;
    // Where the control shows what it works on, as it tells input methods:
    // the text cursor of an edit, the current cell of a grid (in the grid's
    // viewport, where its own mouse requests are too).
    const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), modifiers);
    FOwnEvent = &request;
    QCoreApplication::sendEvent(target, &request);
    FOwnEvent = nullptr;
    return true;
}

void TMenuBarKeys::LeaveBar(QMenuBar *bar)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    static_cast<QObject *>(bar)->event(&escape);
}

void TMenuBarKeys::TakeWindowFocusBack()
{
    QWidget *window = FFocusedWindow;
    if (!window)
        return;
    if (const QMenuBar *bar = BarWithKeys(); bar && bar->window() == window)
        return;
    FFocusedWindow = nullptr;
    if (window->focusWidget() == window)
        window->clearFocus();
}

} // namespace platform
