/*
 * Parses a skin description into trimmed, non-comment lines, records where each header line sits,
 * and indexes headers by their lowered text so a section is found without a scan. LoadFromStream
 * must run before any read, and it replaces Lines, Sections, SectionLines and the index together.
 * ReadString scans from a header to the next one for the first matching key, and ReadInteger
 * passes that text to ToInteger.
 */
#include "skin/QuickIni.h"

#include "platform/Exception.h"
#include "skin/BitmapHelpers.h"

#include <QIODevice>

namespace skin {

namespace {

// Blanks and control characters, as the trimming of the description sees them.
QByteArray TrimBytes(const QByteArray &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    // Everything at or below the space character counts as blank, so tabs and other control bytes
    // are trimmed but a byte such as 0xA0 stays.
    while (begin < end && uchar(line[begin]) <= ' ')
        ++begin;
    while (end > begin && uchar(line[end - 1]) <= ' ')
        --end;
    return line.mid(begin, end - begin);
}

QStringView TrimView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= ' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// Kept lines are already trimmed, so a header is any line that begins with '[' and ends with ']',
// including "[]".
bool IsHeader(const QString &line)
{
    return line.startsWith(u'[') && line.endsWith(u']');
}

// Headers are told apart as AsciiEqualNoCase tells them: only A to Z
// change case.
QString HeaderKey(const QString &header)
{
    QString key = header;
    for (QChar &c : key)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return key;
}

} // namespace

void TQuickIni::LoadFromStream(QIODevice *Stream)
{
    if (Stream == nullptr)
        return;
    QByteArray text = Stream->readAll();
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text.truncate(zero);

    QStringList lines;
    QStringList sections;
    QList<int> sectionLines;
    const auto keep = [&](const QByteArray &raw) {
        const QByteArray trimmed = TrimBytes(raw);
        // Blank lines and lines starting with ';' never enter Lines, so they shift no header
        // index.
        if (trimmed.isEmpty() || trimmed.startsWith(';'))
            return;
        const QString line = AnsiToWide(trimmed);
        if (IsHeader(line)) {
            sections.append(line);
            sectionLines.append(int(lines.size()));
        }
        lines.append(line);
    };
    // Lines end at CR, LF or a CR LF pair: "a\r\n\r\nb" gives "a", an empty piece that keep drops,
    // and "b"; the piece after the last break is kept as well.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        keep(text.mid(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    keep(text.mid(start));

    Lines = lines;
    Sections = sections;
    SectionLines = sectionLines;
    FSectionIndex.clear();
    FSectionIndex.reserve(sections.size());
    // The first of repeated headers wins.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString key = HeaderKey(sections[i]);
        if (!FSectionIndex.contains(key))
            FSectionIndex.insert(key, sectionLines[i]);
    }
}

int TQuickIni::SectionIndex(const QString &Name) const
{
    // Name is bracketed and lowered like the stored keys, so "Form" finds "[FORM]" but not "[ Form
    // ]", whose blanks sit inside the brackets.
    return FSectionIndex.value(HeaderKey(u'[' + Name + u']'), -1);
}

QString TQuickIni::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    if (Lines.isEmpty())
        return Default;
    const int header = SectionIndex(Section);
    if (header < 0)
        return Default;
    // The scan stops at the next header, so only the first section of that name is searched, and
    // within it the first matching line wins.
    for (qsizetype i = header + 1; i < Lines.size() && !IsHeader(Lines[i]); ++i) {
        const QString &line = Lines[i];
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue; // no key: never matches
        // The key is the trimmed text before the first '=', so the line "Width = 10" matches Key
        // "width" and yields "10".
        if (!AsciiEqualNoCase(TrimView(QStringView(line).first(eq)), Key))
            continue;
        const QString value = Trim(line.mid(eq + 1));
        // A key with nothing after '=' counts as absent.
        return value.isEmpty() ? Default : value;
    }
    return Default;
}

bool TQuickIni::ToInteger(const QString &text, int &value)
{
    QString t = text;
    // The prefix is rewritten only when a digit could follow it and only at the very start, so
    // "0x" alone and "-0x10" both fail.
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        t = u'$' + t.mid(2);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    const bool hex = i < t.size() && t[i] == u'$';
    if (hex)
        ++i;
    if (i >= t.size())
        return false;
    // Hexadecimal fills all 32 bits (colours such as $FF000008); decimal
    // must fit a signed 32-bit number.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t n = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        n = n * (hex ? 16 : 10) + uint64_t(digit);
        if (n > limit)
            return false;
    }
    const uint32_t bits = uint32_t(n);
    // Negation happens in unsigned 32 bits: "-2147483648" reaches n = 0x80000000, passes the
    // negative limit and becomes INT_MIN, while "$FF000008" wraps to a negative int.
    value = int(negative ? uint32_t(0) - bits : bits);
    return true;
}

int TQuickIni::ReadInteger(const QString &Section, const QString &Key, int Default) const
{
    int value = 0;
    // The empty default makes a missing or empty key fail ToInteger, so it gives Default, as text
    // that is no number does.
    return ToInteger(ReadString(Section, Key, QString()), value) ? value : Default;
}

void TQuickIni::ReadSections(QStringList *Strings) const
{
    if (Strings == nullptr)
        throw platform::Exception(QStringLiteral("The parameter Strings is unassigned!"));
    Strings->clear();
    for (const QString &header : Sections) {
        const QString trimmed = Trim(header);
        // Blanks inside the brackets are trimmed as well, so "[ Main ]" lists as "Main".
        Strings->append(Trim(trimmed.mid(1, trimmed.size() - 2)));
    }
}

} // namespace skin
