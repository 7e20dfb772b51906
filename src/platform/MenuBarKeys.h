#pragma once

// The keyboard's way into the menus, which the desktop gives every program:
// F10, or Alt pressed and let go alone, highlights the first title of the
// active window's menu bar; Left and Right move along the bar, Down, Up,
// Return and Space open the highlighted menu with its first item selected,
// Return chooses an item, Escape closes the menu and then leaves the bar,
// which gives the focus back to the control that had it. F10 or a lone Alt
// again leaves the bar too; a click anywhere but on the bar leaves it and
// goes on as a click. While the bar has the keys no key reaches the window
// or its shortcuts. Shift+F10 and the Menu key open the context menu of the
// control with the focus, where that control shows what it works on.
//
// A lone Alt is pressed and let go with no other key and no mouse button in
// between: Alt held with a letter stays the window's (its menus' letters,
// its shortcuts), and Alt held with a click is the click's.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace platform {

// Qt's menu bar keeps the highlighted title and the focus to give back
// itself, but only where the style asks for the keyboard's access to it:
// this style does, and shows the title the keys are on highlighted, as an
// open menu's is, where some styles would show nothing. The program's style
// derives from it.
class TDesktopStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

// Sent to the active window on F10 or a lone Alt before its Qt menu bar is
// looked for. A window that draws its menu bar itself accepts it once it
// has taken its bar into the keyboard's hands, or out of them when it was
// there already.
class TMenuBarKeyEvent : public QEvent {
public:
    TMenuBarKeyEvent() : QEvent(EventType()) { ignore(); }
    static QEvent::Type EventType();
};

// The keys above for every window of the application while it exists.
// Only the first one made acts; others stay idle.
class TMenuBarKeys : public QObject {
public:
    TMenuBarKeys();
    ~TMenuBarKeys() override;
    TMenuBarKeys(const TMenuBarKeys &) = delete;
    TMenuBarKeys &operator=(const TMenuBarKeys &) = delete;

    // The Qt menu bar that has the keys, if any: it has the focus and none
    // of its menus is open.
    static QMenuBar *BarWithKeys();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool KeyPress(QObject *watched, QKeyEvent *key);
    bool KeyRelease(QKeyEvent *key);
    // F10 or a lone Alt; false when the active window has no menu bar.
    bool MenuBarKey();
    bool ContextMenuKey(Qt::KeyboardModifiers modifiers);
    bool EnterBar(QMenuBar *bar);
    static void LeaveBar(QMenuBar *bar);
    // The window itself was given the focus for the bar to give back;
    // once the bar has let go it is left with none again.
    void TakeWindowFocusBack();

    bool FActive = false;
    bool FAltAlone = false;
    const QEvent *FOwnEvent = nullptr; // an event sent from here, on its way
    QPointer<QWidget> FFocusedWindow;
};

} // namespace platform
