#include "platform/MessageBox.h"

#include <QFontMetrics>
#include <QRect>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform {

namespace {

constexpr QChar Ellipsis(0x2026);
// A zero-width space: a place to wrap that shows nothing.
constexpr QChar WrapHere(0x200B);

// The text's room in a box on that screen. Qt makes a box up to half the
// screen wide, at most 500 pixels, and gives the icon and the margins a
// part of it; the line here is narrower than what is left, so that a text
// that fits here fits there.
int LineWidth(const QRect &screen)
{
    return std::max(100, std::min(screen.width() / 2, 500) - 100);
}

// The rest of the screen's height is for the caption, the buttons and the
// margins.
int TextHeight(const QRect &screen)
{
    return std::max(100, screen.height() * 2 / 3);
}

// Whether a cut there would part what a reader sees as one character: the
// halves of a surrogate pair, or a letter and the marks that follow it.
bool PartsACharacter(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return false;
    const QChar c = text[at];
    return c.isLowSurrogate() || c.isMark() || c == QChar(0x200D) || (c >= QChar(0xFE00) && c <= QChar(0xFE0F));
}

// The first and the last of the text, keep characters in all, with "…"
// between them: both the start of a message and its end (the closing quote
// of a name, a line that says why) stay.
QString Shortened(const QString &text, qsizetype keep)
{
    qsizetype headEnd = (keep + 1) / 2;
    qsizetype tailStart = text.size() - (keep - headEnd);
    while (PartsACharacter(text, headEnd))
        --headEnd;
    while (PartsACharacter(text, tailStart))
        ++tailStart;
    return text.first(headEnd) + Ellipsis + text.sliced(tailStart);
}

// A place to wrap after every character of each run too wide for a line;
// runs that fit a line still wrap whole, between words.
QString WithPlacesToWrap(const QString &text, const QFontMetrics &metrics, int width)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QString run = text.sliced(at, end - at);
        if (run.size() > 1 && metrics.horizontalAdvance(run) > width) {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype next = characters.toNextBoundary(); next > 0 && next < run.size();
                 next = characters.toNextBoundary()) {
                shown += QStringView(run).sliced(from, next - from);
                shown += WrapHere;
                from = next;
            }
            shown += QStringView(run).sliced(from);
        } else {
            shown += run;
        }
        at = end;
        while (at < text.size() && text[at].isSpace())
            shown += text[at++];
    }
    return shown;
}

} // namespace

QString MessageBoxText(const QString &text, const QFont &font, const QRect &screen)
{
    const QFontMetrics metrics(font);
    const int width = LineWidth(screen);
    const int height = TextHeight(screen);
    const auto laidOut = [&](const QString &t) { return WithPlacesToWrap(t, metrics, width); };
    const auto heightOf = [&](const QString &shown) {
        return metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, shown).height();
    };

    // No more characters than the narrowest of them filling every line, a
    // line break each, can be on the screen: a longer text is shortened
    // without being measured whole.
    int narrowest = width;
    for (const QChar c : QStringLiteral(".,:;'|!iIlj"))
        narrowest = std::min(narrowest, metrics.horizontalAdvance(c));
    const qsizetype lines = height / std::max(1, metrics.lineSpacing()) + 1;
    const qsizetype screenful = lines * (width / std::max(1, narrowest) + 2);

    if (text.size() <= screenful) {
        QString shown = laidOut(text);
        if (heightOf(shown) <= height)
            return shown;
    }
    // The most of the text that fits, to within a line's worth: "…" alone
    // always fits, and the lines grow about as the characters kept, which
    // gives the first guess.
    const qsizetype nearEnough = std::max(1, width / std::max(1, metrics.averageCharWidth()));
    qsizetype low = 0;
    qsizetype high = std::min(text.size() - 1, screenful);
    qsizetype probe = high;
    while (high - low > nearEnough) {
        const int measured = heightOf(laidOut(Shortened(text, probe)));
        if (measured <= height)
            low = probe;
        else
            high = probe - 1;
        const qsizetype guess = probe == high + 1 && measured > 0 ? probe * height / measured : -1;
        probe = guess > low && guess < high ? guess : (low + high + 1) / 2;
    }
    return laidOut(Shortened(text, low));
}

TMessageBox::TMessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons,
                         QWidget *parent)
    : QMessageBox(icon, caption, QString(), buttons, parent)
{
    // A name or a comment that looks like markup is no markup: it is shown
    // as written, and the places to wrap never fall inside a tag.
    setTextFormat(Qt::PlainText);
    const QScreen *where = screen();
    setText(MessageBoxText(text, font(), where ? where->availableGeometry() : QRect(0, 0, 800, 600)));
}

} // namespace platform
