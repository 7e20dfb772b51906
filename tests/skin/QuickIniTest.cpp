// The description parser on small descriptions.
#include "skin/QuickIni.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace skin {
namespace {

// Parse works on a copy because QBuffer needs a non-const array. The buffer is opened read-only
// and read from its start.
TQuickIni Parse(const QByteArray &text)
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TQuickIni ini;
    ini.LoadFromStream(&buffer);
    return ini;
}

// The text mixes \r\n, bare \n and bare \r line ends with a blank line and comments at the start
// and indented. It also holds a header repeated in capitals and with blanks inside its brackets,
// keys with no value or no "=", numbers in several forms, and a code page 1252 key and value.
const QByteArray Description = "; a skin for tests\r\n"
                               "\r\n"
                               "  [Buttons]  \r\n"
                               "Tile = 1\n"
                               "  ; indented comment=9\r"
                               "LeftWidth=\r\n"
                               "leftwidth=7\r\n"
                               "no equals sign\r\n"
                               "Bitmap= a=b.bmp \r\n"
                               "[BUTTONS]\r\n"
                               "Tile=2\r\n"
                               "[ Buttons ]\r\n"
                               "Tile=3\r\n"
                               "[Numbers]\r\n"
                               "Hex=0x1F\r\n"
                               "Dollar=$ff000008\r\n"
                               "Bare=0x\r\n"
                               "Letters=12ab\r\n"
                               "Negative=-42\r\n"
                               "TooBig=2147483648\r\n"
                               "Lowest=-2147483648\r\n"
                               "Caf\xe9=\x80 5\r\n";

TEST(QuickIni, KeepsTrimmedLinesAndSectionHeaders)
{
    const TQuickIni ini = Parse(Description);
    // The leading comment and the blank line are dropped and the header is trimmed, so the first
    // kept line is the header.
    EXPECT_EQ(ini.Lines.first(), "[Buttons]");
    // Headers are kept as written, brackets and inner blanks included, in text order. SectionLines
    // gives each header's index in Lines.
    EXPECT_EQ(ini.Sections, QStringList({"[Buttons]", "[BUTTONS]", "[ Buttons ]", "[Numbers]"}));
    EXPECT_EQ(ini.SectionLines.first(), 0);
    EXPECT_FALSE(ini.Lines.contains("; indented comment=9"));
    // SectionIndex ignores case and returns the line of the first match. Blanks inside the
    // brackets still count, so " Buttons " finds the third header.
    EXPECT_EQ(ini.SectionIndex("bUTTONS"), 0);
    EXPECT_EQ(ini.SectionIndex(" Buttons "), ini.SectionLines[2]);
    EXPECT_EQ(ini.SectionIndex("Missing"), -1);
}

struct Lookup {
    const char *section;
    const char *key;
    const char *expected; // with the default "dflt"
};

TEST(QuickIni, ReadStringFollowsTheFirstSectionAndTheFirstKey)
{
    const TQuickIni ini = Parse(Description);
    const Lookup cases[] = {
        {"Buttons", "TILE", "1"},         // blanks around "=" and any case
        {"buttons", "tile", "1"},         // the repeated header in capitals is never seen
        {" Buttons ", "Tile", "3"},       // blanks inside brackets name another section
        {"Buttons", "LeftWidth", "dflt"}, // an empty value ends the search
        {"Buttons", "Bitmap", "a=b.bmp"}, // split at the first "="
        {"Buttons", "indented comment", "dflt"},
        {"Buttons", "no equals sign", "dflt"},
        {"Buttons", "", "dflt"},
        {"Numbers", "Tile", "dflt"},
        {"Nowhere", "Tile", "dflt"},
        {"Numbers", "caf\xc3\xa9", "\xe2\x82\xac 5"}, // code page 1252
    };
    // Sections, keys and expected values are written here in UTF-8, while the text itself is read
    // as code page 1252.
    for (const Lookup &c : cases) {
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), "dflt"),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
}

// Among thousands of sections a lookup still finds the first of a header
// written again further down in other capitals; letters beyond A to Z are
// compared as they are.
TEST(QuickIni, AmongManySectionsTheFirstOfARepeatedHeaderWins)
{
    // Two headers differ only in a letter outside A to Z. After them come 5000 generated sections
    // and, at the end, BUTTON17 again with another value.
    QByteArray text = "[Caf\xe9]\r\nk=lower\r\n[CAF\xc9]\r\nk=upper\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "[Button" + QByteArray::number(i) + "]\r\nAction=" + QByteArray::number(i) + "\r\n";
    text += "[BUTTON17]\r\nAction=-1\r\n[Late]\r\nk=1\r\n";
    const TQuickIni ini = Parse(text);
    // The later BUTTON17 is never reached, because the first header that matches regardless of
    // case wins. The result is 17, not -1.
    EXPECT_EQ(ini.ReadInteger("button17", "action", 0), 17);
    EXPECT_EQ(ini.ReadInteger("BUTTON4999", "Action", 0), 4999);
    // The two café headers come first, so Button17 is header 2 + 17 = 19.
    EXPECT_EQ(ini.SectionIndex("Button17"), ini.SectionLines[2 + 17]);
    EXPECT_EQ(ini.ReadString("LATE", "k", "d"), "1");
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("caf\xc3\xa9"), "k", "d"), "lower");
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("CAF\xc3\x89"), "k", "d"), "upper");
    // Capital ASCII letters fold, but the accented letter is compared as it is. So CAF with a
    // small accented e matches only the first, lower-case header.
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("CAF\xc3\xa9"), "k", "d"), "lower");
    // The generated names run from Button0 to Button4999.
    EXPECT_EQ(ini.SectionIndex("Button5000"), -1);
}

TEST(QuickIni, ReadIntegerTakesDecimalAndHexadecimal)
{
    const TQuickIni ini = Parse(Description);
    // Hexadecimal values take 0x or $, and $ff000008 reads as its 32-bit wraparound. A bare
    // prefix, trailing letters, 2147483648 and a missing key all give the default -9, while
    // -2147483648 is accepted.
    const std::pair<const char *, int> cases[] = {
        {"Hex", 31},    {"Dollar", int(0xFF000008u)}, {"Bare", -9},    {"Letters", -9}, {"Negative", -42},
        {"TooBig", -9}, {"Lowest", INT32_MIN},        {"Missing", -9},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(ini.ReadInteger("Numbers", key, -9), expected) << key;
    // The value " 1" after Tile is trimmed before it is read.
    EXPECT_EQ(ini.ReadInteger("Buttons", "Tile", -9), 1);
}

TEST(QuickIni, LineEndsAndTheZeroByte)
{
    // Each of \r, \n, \r\n and \n\r ends one line, with no empty line between. The zero byte after
    // k4=4 ends the text.
    static const char text[] = "[A]\rk1=1\nk2=2\r\nk3=3\n\rk4=4\0[B]\r\nk5=5\r\n";
    // sizeof text - 1 drops only the array's terminating zero. The embedded zero and the text
    // after it are kept.
    const TQuickIni ini = Parse(QByteArray(text, sizeof text - 1)); // all of it, the zero byte within too
    EXPECT_EQ(ini.Lines, QStringList({"[A]", "k1=1", "k2=2", "k3=3", "k4=4"}));
    EXPECT_EQ(ini.ReadString("A", "k4", ""), "4");
    EXPECT_EQ(ini.SectionIndex("B"), -1) << "text after a zero byte is ignored";
}

TEST(QuickIni, ReadSectionsGivesBareNamesInTextOrder)
{
    const TQuickIni ini = Parse(Description);
    QStringList names = {"stale"};
    // ReadSections replaces what the list held and strips the brackets and blanks, so " Buttons "
    // gives Buttons. A null list throws platform::Exception.
    ini.ReadSections(&names);
    EXPECT_EQ(names, QStringList({"Buttons", "BUTTONS", "Buttons", "Numbers"}));
    EXPECT_THROW(ini.ReadSections(nullptr), platform::Exception);
}

TEST(QuickIni, ReloadingReplacesAndNoStreamChangesNothing)
{
    TQuickIni ini = Parse(Description);
    // A null stream leaves the earlier parse as it was.
    ini.LoadFromStream(nullptr);
    EXPECT_EQ(ini.Sections.size(), 4);
    QByteArray other = "[Other]\r\nx=1";
    QBuffer buffer(&other);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(9); // reads from the stream's position on
    // Position 9 lies just past "[Other]\r\n" (7 + 2 bytes), so the parse sees only x=1. It has no
    // section, and it replaces all the earlier lines and sections.
    ini.LoadFromStream(&buffer);
    EXPECT_EQ(ini.Lines, QStringList({"x=1"}));
    EXPECT_TRUE(ini.Sections.isEmpty());
    EXPECT_EQ(ini.ReadString("Other", "x", "d"), "d");
}

} // namespace
} // namespace skin
