// The package reader on packages built by our packer, well-formed and
// damaged on purpose.
#include "skin/SkinReader.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace skin {
namespace {

// Writes v as four bytes, least significant first, the order the archive header and size table
// hold their 32-bit numbers; for example, Int32(20000) gives the bytes 20 4E 00 00.
QByteArray Int32(int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A package whose archive is given byte for byte.
QByteArray RawPackage(const QByteArray &archive)
{
    // Only the archive is built here, so tests can hand the reader name texts and headers made
    // with BuildArchive or by hand that PackSkin would never produce.
    return PackArchive(archive);
}

// shown is declared before reader. Its presenter is therefore in place before the reader exists
// and is removed only after the reader is gone. Any message the reader shows during a test lands
// in shown.messages instead of a box.
class SkinReaderTest : public testing::Test {
protected:
    test::ShownMessages shown;
    TSkinReader reader;
};

TEST_F(SkinReaderTest, ServesEntriesByNameFromOnePackage)
{
    // The five entries include Top.bmp and top.bmp, which differ only in case. The expected names
    // below show that names are kept lower-cased, in package order, with the duplicate kept.
    ASSERT_TRUE(reader.LoadPackage(PackSkin({{"Skin.ini", "[Personality]\r\n"},
                                             {"Top.bmp", "top picture"},
                                             {"empty.bmp", ""},
                                             {"top.bmp", "second of the same name"},
                                             {"left.BMP", QByteArray(5000, 'L')}})));
    EXPECT_TRUE(shown.messages.isEmpty());
    EXPECT_EQ(reader.Names, QStringList({"skin.ini", "top.bmp", "empty.bmp", "top.bmp", "left.bmp"}));
    EXPECT_EQ(reader.Count, 5);
    // This is the first header value of a package PackSkin makes; an archive starting with 19999
    // is refused further down as an old skin.
    EXPECT_EQ(reader.Header[0], 20000);
    EXPECT_EQ(reader.Sizes[4], 5000);

    // dest starts with other bytes, so each extraction is seen to replace its content rather than
    // append to it.
    QByteArray dest = "old";
    reader.ExtractEntry("TOP.Bmp", dest);
    EXPECT_EQ(dest, "top picture") << "capitals find the lower-case name; the first of two is served";
    reader.ExtractEntry("left.bmp", dest);
    EXPECT_EQ(dest, QByteArray(5000, 'L'));
    reader.ExtractEntry("empty.bmp", dest);
    EXPECT_TRUE(dest.isEmpty());
    // dest is refilled so a missing name is seen to clear dest, not merely to leave an earlier
    // result untouched.
    dest = "old";
    reader.ExtractEntry("missing.bmp", dest);
    EXPECT_TRUE(dest.isEmpty());

    // The fragment is compared with the stored lower-case names in the case it is given. ".INI"
    // therefore matches nothing: dest is cleared and found is left as it was.
    QString found = "unchanged";
    reader.ExtractFirstMatching(".INI", dest, found);
    EXPECT_TRUE(dest.isEmpty()) << "fragments compare as given";
    EXPECT_EQ(found, "unchanged");
    reader.ExtractFirstMatching(".ini", dest, found);
    EXPECT_EQ(dest, "[Personality]\r\n");
    EXPECT_EQ(found, "skin.ini");
    // Three names end in .bmp; the first in package order, top.bmp, is the one reported.
    reader.ExtractFirstMatching(".bmp", dest, found);
    EXPECT_EQ(found, "top.bmp");
}

// One case: the label that becomes the test's name, the raw name text of the archive, and the
// names the reader must list from it.
struct NameText {
    const char *name;
    QByteArray text;
    QStringList names;
};

class NameTextTest : public testing::TestWithParam<NameText> {};

TEST_P(NameTextTest, SplitsNamesAtEveryLineEnd)
{
    test::ShownMessages shown;
    TSkinReader reader;
    const NameText &c = GetParam();
    QList<QByteArray> contents;
    // Entry i holds i+1 copies of the digit i, for example "0", then "11", then "222". A size
    // table read out of step would therefore hand back another entry's bytes.
    for (int i = 0; i < c.names.size(); ++i)
        contents.append(QByteArray(i + 1, char('0' + i)));
    ASSERT_TRUE(reader.LoadPackage(RawPackage(BuildArchive(c.text, contents))));
    EXPECT_EQ(reader.Names, c.names);
    for (int i = 0; i < c.names.size(); ++i) {
        QByteArray dest;
        reader.ExtractEntry(c.names[i], dest);
        // A name already seen earlier in the list is not checked, because extraction serves the
        // first entry of that name.
        if (c.names.indexOf(c.names[i]) == i) {
            EXPECT_EQ(dest, contents[i]) << qPrintable(c.names[i]);
        }
    }
}

// LfThenCrIsTwoEnds shows that an LF followed by a CR is not taken as one line end, so an empty
// name lies between them. LastLineUnended shows that the final name needs no line end and is
// lowered like the rest. NoNames shows that an empty text lists no names.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, NameTextTest,
    testing::Values(NameText{"CR", "a.bmp\rb.bmp\r", {"a.bmp", "b.bmp"}},
                    NameText{"LF", "a.bmp\nb.bmp\n", {"a.bmp", "b.bmp"}},
                    NameText{"CRLF", "a.bmp\r\nb.bmp\r\n", {"a.bmp", "b.bmp"}},
                    NameText{"LastLineUnended", "a.bmp\r\nB.BMP", {"a.bmp", "b.bmp"}},
                    NameText{"EmptyLineInTheMiddle", "a.bmp\r\n\r\nc.bmp\r\n", {"a.bmp", "", "c.bmp"}},
                    NameText{"LfThenCrIsTwoEnds", "a.bmp\n\rc.bmp", {"a.bmp", "", "c.bmp"}},
                    // The zero ends the names; its line still counts, and the
                    // size table follows the full name text.
                    NameText{"ZeroByteEndsTheText", QByteArray("a.bmp\r\nb.bmp\0c.bmp\r\n", 20), {"a.bmp", "b.bmp"}},
                    NameText{"NoNames", "", {}}),
    [](const testing::TestParamInfo<NameText> &info) { return info.param.name; });

TEST_F(SkinReaderTest, ForeignPackagesAreRefusedWithTheOldSkinMessage)
{
    // The three packages are four zero bytes, nothing at all, and a well-formed archive whose
    // first header value is 19999. Each one must be refused with the same message and leave Count
    // at 0.
    const QByteArray foreign[] = {QByteArray(4, '\0'), QByteArray(),
                                  RawPackage(BuildArchive("a.bmp\r\n", {"x"}, 19999))};
    for (const QByteArray &package : foreign) {
        shown.messages.clear();
        EXPECT_FALSE(reader.LoadPackage(package));
        EXPECT_EQ(shown.messages, QStringList({"This is Older Skin File\nPlease update to new version !"}));
        EXPECT_EQ(reader.Count, 0);
    }
}

// Headers made by hand that would send a trusting reader past its tables.
struct Damage {
    const char *name;
    QByteArray package;
    const char *fault; // a word the message must hold
};

// Builds the 16-byte archive header: the accepted first value, the length of the name text, and
// two zeros. Each case then appends its own names, sizes and entry bytes.
QByteArray Header(int32_t nameLength)
{
    return Int32(20000) + Int32(nameLength) + Int32(0) + Int32(0);
}

QByteArray ManyNames(int count)
{
    QByteArray names;
    for (int i = 0; i < count; ++i)
        names += "n" + QByteArray::number(i) + ".bmp\r\n";
    return names;
}

class DamagedPackageTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedPackageTest, IsRefusedWithAMessageNamingTheFault)
{
    test::ShownMessages shown;
    TSkinReader reader;
    // A refused package must show exactly one message and leave the count, the names and the data
    // as empty as a reader that never loaded anything.
    EXPECT_FALSE(reader.LoadPackage(GetParam().package));
    ASSERT_EQ(shown.messages.size(), 1);
    EXPECT_TRUE(shown.messages[0].contains(GetParam().fault)) << qPrintable(shown.messages[0]);
    EXPECT_EQ(reader.Count, 0);
    EXPECT_TRUE(reader.Names.isEmpty());
    EXPECT_TRUE(reader.Data.isEmpty());
}

// Read apart, on a thread that must show nothing, the same fault is kept for
// whoever takes the package to say.
TEST_P(DamagedPackageTest, IsRefusedInSilenceWhenReadApartKeepingTheFaultToSay)
{
    test::ShownMessages shown;
    TSkinReader told;
    // told goes through LoadPackage only to obtain the shown message, which the silent reader's
    // Fault() must match word for word.
    told.LoadPackage(GetParam().package);
    ASSERT_EQ(shown.messages.size(), 1);
    TSkinReader reader;
    EXPECT_FALSE(reader.ReadPackage(GetParam().package));
    EXPECT_EQ(shown.messages.size(), 1) << "nothing more shown";
    EXPECT_EQ(reader.Fault(), shown.messages[0]);
    EXPECT_EQ(reader.Count, 0);
    EXPECT_TRUE(reader.Data.isEmpty());
    // A package that reads leaves no fault behind.
    EXPECT_TRUE(reader.ReadPackage(PackSkin({{"a.bmp", "x"}})));
    EXPECT_TRUE(reader.Fault().isEmpty());
}

// The first three cases damage the package's leading length. -1, 0x7FFFFFFF and 4861 all claim
// more than the 100 bytes that follow. The rest wrap a hand-made archive: a name length that is
// negative, huge or past the end; 1002 names, where 1001 are accepted below; a size table cut to
// two bytes; a negative size; one size of 0x7FFFFFFF; and two sizes of 0x40000000 whose sum,
// 0x80000000, does not fit a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedPackageTest,
    testing::Values(
        Damage{"NegativeLength", Int32(-1) + QByteArray(100, 'x'), "claims"},
        Damage{"LargestLength", Int32(0x7FFFFFFF) + QByteArray(100, 'x'), "claims"},
        Damage{"LengthBeyondWhatTheStreamCarries", Int32(48 * 100 + 61) + QByteArray(100, 'x'), "claims"},
        Damage{"NegativeNameLength", RawPackage(Header(-5) + "a.bmp\r\n" + Int32(1) + "x"), "names"},
        Damage{"HugeNameLength", RawPackage(Header(0x7FFFFF00) + "a.bmp\r\n" + Int32(1) + "x"), "names"},
        Damage{"NameLengthPastTheEnd", RawPackage(Header(8) + "a.bmp\r\n"), "names"},
        Damage{"TooManyNames", RawPackage(BuildArchive(ManyNames(1002), QList<QByteArray>(1002))), "1002"},
        Damage{"SizeTablePastTheEnd", RawPackage(Header(7) + "a.bmp\r\n" + "xy"), "sizes"},
        Damage{"NegativeSize", RawPackage(Header(14) + "a.bmp\r\nb.bmp\r\n" + Int32(-1) + Int32(1) + "x"), "negative"},
        Damage{"SizeOverlong", RawPackage(Header(7) + "a.bmp\r\n" + Int32(0x7FFFFFFF) + "x"), "past"},
        Damage{"SizesAddUpPastTheEnd",
               RawPackage(Header(14) + "a.bmp\r\nb.bmp\r\n" + Int32(0x40000000) + Int32(0x40000000) + "x"), "past"}),
    [](const testing::TestParamInfo<Damage> &info) { return info.param.name; });

// A package of a description and pictures that hardly compress, so that a
// cut at a given share of the package lands at about that share of its
// archive: in its header and names, its sizes, or its entries.
QByteArray PackageToCut()
{
    return PackSkin({{"skin.ini", "[TitlebarSkin]\r\nSkinName=Cut\r\n"},
                     {"top.bmp", test::Noise(6000, 11)},
                     {"left.bmp", test::Noise(9000, 12)},
                     {"buttons.bmp", test::Noise(7000, 13)}});
}

TEST_F(SkinReaderTest, APackageCutShortAnywhereInItsArchiveIsRefused)
{
    const QByteArray whole = PackageToCut();
    ASSERT_TRUE(reader.LoadPackage(whole));
    // Zero bytes after the compressed stream are ignored, so the reader goes by the stream's own
    // length and not by the buffer's size.
    ASSERT_TRUE(reader.LoadPackage(whole + QByteArray(100, '\0'))) << "bytes after the stream are not read";
    ASSERT_TRUE(shown.messages.isEmpty());
    const qsizetype size = whole.size();
    struct Cut {
        const char *where;
        qsizetype bytes;
        const char *fault;
    };
    // Cuts within the first 44 bytes leave the leading length either incomplete or claiming more
    // than remains, and are expected to say "claims". From an eighth of the package onward the cut
    // falls in the compressed entries and is expected to say "cut short".
    const Cut cuts[] = {
        {"in the length", 3, "claims"},
        {"after the length", 4, "claims"},
        {"in the header", 10, "claims"},
        {"in the names", 4 + 40, "claims"},
        {"in the first picture", size / 8, "cut short"},
        {"half way", size / 2, "cut short"},
        {"in the last picture", size * 7 / 8, "cut short"},
        {"by its last byte", size - 1, "cut short"},
    };
    for (const Cut &c : cuts) {
        shown.messages.clear();
        // left(c.bytes) keeps only the first c.bytes bytes of the whole package.
        EXPECT_FALSE(reader.LoadPackage(whole.left(c.bytes))) << c.where;
        ASSERT_EQ(shown.messages.size(), 1) << c.where;
        EXPECT_TRUE(shown.messages[0].contains(c.fault)) << c.where << ": " << qPrintable(shown.messages[0]);
        EXPECT_EQ(reader.Count, 0) << c.where;
        EXPECT_TRUE(reader.Data.isEmpty()) << c.where;
    }
}

TEST_F(SkinReaderTest, AThousandAndOneEntriesAreAccepted)
{
    // There are 1001 names, each with a one-byte "z" entry. The last name, n1000.bmp, must still
    // be served, so 1001 is within the limit that 1002 exceeds.
    EXPECT_TRUE(reader.LoadPackage(RawPackage(BuildArchive(ManyNames(1001), QList<QByteArray>(1001, "z")))));
    EXPECT_EQ(reader.Count, 1001);
    QByteArray dest;
    reader.ExtractEntry("n1000.bmp", dest);
    EXPECT_EQ(dest, "z");
}

TEST_F(SkinReaderTest, ALoadAfterAFailureStartsClean)
{
    ASSERT_TRUE(reader.LoadPackage(PackSkin({{"a.bmp", "x"}})));
    // The failed load must discard the entries of the package loaded before it, so a.bmp no longer
    // extracts.
    EXPECT_FALSE(reader.LoadPackage(QByteArray(4, '\0')));
    QByteArray dest;
    reader.ExtractEntry("a.bmp", dest);
    EXPECT_TRUE(dest.isEmpty());
}

} // namespace
} // namespace skin
