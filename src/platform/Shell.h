#pragma once

// Opening a link (a web page, a new mail) with the program the desktop has
// registered for it.
#include <QUrl>

#include <functional>

class QObject;

namespace platform {

// Told when the desktop's opener has ended: whether it opened the link.
using TShellOpened = std::function<void(bool opened)>;

// Asks the desktop to open the link; false when it could not even be asked.
// The desktop's opener (xdg-open) finds the program for the link only after
// this has returned, and may fail then: once it is over, ended is told on
// this thread, unless context is gone by then. Nothing waits for it
// meanwhile. Without that opener, Qt's own launcher is asked, which answers
// at once through the result, and ended is not told.
bool ShellOpen(const QUrl &link, const QObject *context = nullptr, TShellOpened ended = {});

// Tests answer in the desktop's place; an empty opener brings the desktop back.
using TShellOpener = std::function<bool(const QUrl &link)>;
void SetShellOpener(TShellOpener opener);

} // namespace platform
