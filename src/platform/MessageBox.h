#pragma once

// The box every message of the program is shown in. Qt wraps a message only
// between words, so one long unbroken run (a file name, a device name, a
// comment without blanks) would widen the box past its limit and be cut
// there; and a text of a megabyte would take seconds to lay out, only to
// give a box taller than the screen.
#include <QMessageBox>

class QFont;
class QRect;

namespace platform {

// The text as a message box on a screen of that size shows it: shortened in
// its middle, with "…", when it would not fit in about two thirds of the
// screen's height, and with places to wrap inside every run too long for a
// line. The shortening looks at no more of the text than a screen can show,
// so that a huge text costs no more than a screenful.
QString MessageBoxText(const QString &text, const QFont &font, const QRect &screen);

class TMessageBox : public QMessageBox {
public:
    // The text is shown as it is written, never as rich text.
    TMessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons,
                QWidget *parent = nullptr);
};

} // namespace platform
