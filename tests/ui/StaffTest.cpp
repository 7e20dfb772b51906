/*
 * Checks TStaff, which draws a chord on a staff from program-wide state: the slots in
 * model::ChordNotes, model::ListenType, model::AlterationsEnDiese and model::NoteNames. Each test
 * sets that state, makes a TStaff, sets its Clef, calls DrawStaff, and then reads either the list
 * of marks it kept (kind, anchor point, rect, length, text) or the image it returned. The table of
 * layout cases pins where heads, accidentals, ledger lines and names land. The pixel tests check
 * that the image matches those marks at ratio 1 and at higher device pixel ratios. The fixture
 * saves and restores the globals, because DrawStaff also reorders ChordNotes.
 */
#include "ui/Staff.h"

#include <QColor>
#include <QPainter>
#include <QtMath>
#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

namespace {

using Names = std::array<const char *, 12>;
// Twelve names indexed by pitch class from C; SetNames copies them, in this order, into
// model::NoteNames[0..11].
constexpr Names LettersSharps = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr Names LettersFlats = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr Names SolfegeFlats = {"Do", "Réb", "Ré", "Mib", "Mi", "Fa", "Solb", "Sol", "Lab", "La", "Sib", "Si"};

// Values assigned to TStaff::Clef in these tests; Sharps and Flats are the values written to
// model::AlterationsEnDiese.
constexpr int Treble = 1;
constexpr int Bass = 0;
constexpr bool Sharps = true;
constexpr bool Flats = false;

// Every test starts from its own program-wide state and leaves the next one clean.
class StaffTest : public testing::Test {
protected:
    // All four globals are written by the tests, and ChordNotes is also sorted by DrawStaff, so
    // copies are taken before anything runs.
    void SetUp() override
    {
        savedNotes = model::ChordNotes;
        savedListenType = model::ListenType;
        savedSharps = model::AlterationsEnDiese;
        savedNames = model::NoteNames;
    }
    // Restores the copies even after a failed ASSERT, so one test's chord or spelling never
    // reaches the next.
    void TearDown() override
    {
        model::ChordNotes = savedNotes;
        model::ListenType = savedListenType;
        model::AlterationsEnDiese = savedSharps;
        model::NoteNames = savedNames;
    }

    static void SetNames(const Names &names)
    {
        // fromUtf8 keeps the accented solfège names intact.
        for (int p = 0; p < 12; ++p)
            model::NoteNames[p] = QString::fromUtf8(names[static_cast<std::size_t>(p)]);
    }

    // Keys go in from the last slot backwards with gaps between them, so the
    // drawing only comes out right if it sorts first and skips empty slots.
    static void SetChord(const std::vector<int> &keys)
    {
        // Note 0 marks an empty slot, as the sort test shows by moving zeros to the front, so the
        // whole chord starts empty.
        model::ChordNotes.fill({});
        // For {13, 17, 20} the slots get 13, 17 and 20 at High, High-2 and High-4: out of order
        // and with empty slots between them.
        int slot = model::TNoteSlots::High;
        for (int key : keys) {
            model::ChordNotes[slot].Note = key;
            slot -= 2;
        }
    }

    // Line marks are also filtered by length, which tells the 420-pixel staff lines from the
    // 20-pixel ledger lines; for other kinds the length is ignored.
    static std::vector<TStaffMark> Only(const std::vector<TStaffMark> &marks, TStaffMark::Kind kind, int length = 0)
    {
        std::vector<TStaffMark> found;
        for (const TStaffMark &m : marks)
            if (m.kind == kind && (kind != TStaffMark::Kind::Line || m.length == length))
                found.push_back(m);
        return found;
    }

    // Keeps the order of the marks, so a comparison with a case's list also checks the order of
    // drawing.
    static std::vector<QPoint> Points(const std::vector<TStaffMark> &marks)
    {
        std::vector<QPoint> points;
        for (const TStaffMark &m : marks)
            points.push_back(m.at);
        return points;
    }

    // Copies taken in SetUp and written back in TearDown.
    model::TNoteSlots savedNotes;
    int savedListenType = 0;
    bool savedSharps = false;
    model::TNoteNames savedNames;
};

// The expected text of a name and the x of its centre; the tests expect every name's anchor at y
// 202.
struct NameAt {
    const char *text;
    int centre;
};

// One row of LayoutCases: the input state, then the expected anchor points of each kind of mark,
// in drawing order.
struct LayoutCase {
    const char *what;
    std::vector<int> keys;
    int listenType;
    bool sharps;
    int clef;
    std::vector<QPoint> heads;
    std::vector<QPoint> accidentals; // sharps or flats, as the case spells
    std::vector<QPoint> ledgers;     // start of each 20-pixel line
    std::vector<NameAt> names;
    const Names *noteNames = nullptr; // letters in the case's spelling when null
};

// Each row: keys, ListenType, spelling, clef; then the heads, the accidentals,
// the ledger lines (left end) and the names (centre) expected.
// clang-format off
const std::vector<LayoutCase> LayoutCases = {
    {"C major as a block chord stacks the heads, spreads the names",
     {13, 17, 20}, 0, Sharps, Treble,
     {{55, 172}, {55, 156}, {55, 140}}, {}, {{45, 172}}, {{"C", 53}, {"E", 98}, {"G", 143}}},
    {"C major ascending gives each note a column",
     {13, 17, 20}, 1, Sharps, Treble,
     {{55, 172}, {100, 156}, {145, 140}}, {}, {{45, 172}}, {{"C", 53}, {"E", 98}, {"G", 143}}},
    {"with playback off each note has its column too",
     {13, 17, 20}, -1, Sharps, Treble,
     {{55, 172}, {100, 156}, {145, 140}}, {}, {{45, 172}}, {{"C", 53}, {"E", 98}, {"G", 143}}},
    {"descending puts the highest note first",
     {13, 17, 20}, 2, Sharps, Treble,
     {{55, 140}, {100, 156}, {145, 172}}, {}, {{135, 172}}, {{"G", 53}, {"E", 98}, {"C", 143}}},
    {"C sharp sits on C's ledger line with a sharp",
     {14}, 1, Sharps, Treble,
     {{55, 172}}, {{55, 172}}, {{45, 172}}, {{"C#", 53}}},
    {"D flat sits on D with a flat and needs no ledger line",
     {14}, 1, Flats, Treble,
     {{55, 164}}, {{55, 164}}, {}, {{"Db", 53}}},
    {"E flat in a minor chord",
     {13, 16, 20}, 1, Flats, Treble,
     {{55, 172}, {100, 156}, {145, 140}}, {{100, 156}}, {{45, 172}}, {{"C", 53}, {"Eb", 98}, {"G", 143}}},
    {"bass clef draws the same keys 40 pixels higher",
     {13, 17, 20}, 1, Sharps, Bass,
     {{55, 132}, {100, 116}, {145, 100}}, {}, {}, {{"C", 53}, {"E", 98}, {"G", 143}}},
    {"the lowest drawn key needs three ledger lines",
     {6}, 1, Sharps, Treble,
     {{55, 204}}, {}, {{45, 172}, {45, 188}, {45, 204}}, {{"F", 53}}},
    {"the lowest drawn key in bass sits just under the staff",
     {6}, 1, Sharps, Bass,
     {{55, 164}}, {}, {}, {{"F", 53}}},
    {"A flat above the staff gets the first upper ledger line",
     {33}, 1, Flats, Treble,
     {{55, 76}}, {{55, 76}}, {{45, 76}}, {{"Ab", 53}}},
    {"G sharp just above the staff needs no ledger line",
     {33}, 1, Sharps, Treble,
     {{55, 84}}, {{55, 84}}, {}, {{"G#", 53}}},
    {"the C above the bass staff gets its ledger line",
     {25}, 1, Sharps, Bass,
     {{55, 76}}, {}, {{45, 76}}, {{"C", 53}}},
    {"the highest drawn key with a sharp",
     {45}, 1, Sharps, Treble,
     {{55, 28}}, {{55, 28}}, {{45, 76}, {45, 60}, {45, 44}, {45, 28}}, {{"G#", 53}}},
    {"the highest drawn key with a flat",
     {45}, 1, Flats, Treble,
     {{55, 20}}, {{55, 20}}, {{45, 76}, {45, 60}, {45, 44}, {45, 28}}, {{"Ab", 53}}},
    {"keys off the staff leave their column empty",
     {5, 13, 46}, 1, Sharps, Treble,
     {{100, 172}}, {}, {{90, 172}}, {{"C", 98}}},
    {"keys off the staff still move the names of a block chord",
     {5, 13, 46}, 0, Sharps, Treble,
     {{55, 172}}, {}, {{45, 172}}, {{"C", 98}}},
    {"descending past the top and bottom keys",
     {1, 13, 48}, 2, Sharps, Treble,
     {{100, 172}}, {}, {{90, 172}}, {{"C", 98}}},
    {"solfège names are centred on their column",
     {19, 20}, 1, Flats, Treble,
     {{55, 140}, {100, 140}}, {{55, 140}}, {}, {{"Solb", 53}, {"Sol", 98}}, &SolfegeFlats},
};
// clang-format on

TEST_F(StaffTest, PlacesHeadsAccidentalsLedgerLinesAndNames)
{
    // Reading the table: treble C, E and G (13, 17, 20) sit at y 172, 156 and 140, 8 pixels per
    // staff step. Columns are 45 apart (x 55, 100, 145), and names are centred 2 pixels left of
    // their column.
    for (const LayoutCase &c : LayoutCases) {
        SCOPED_TRACE(c.what);
        // The globals are set before the TStaff is made, and DrawStaff reads them.
        SetChord(c.keys);
        model::ListenType = c.listenType;
        model::AlterationsEnDiese = c.sharps;
        // A case's own names win; otherwise the letter table matches the case's spelling.
        SetNames(c.noteNames ? *c.noteNames : c.sharps ? LettersSharps : LettersFlats);
        // A fresh staff for each case, so no marks are left over from the case before.
        TStaff staff;
        staff.Clef = c.clef;
        // The returned image is not used here; only the marks recorded by this drawing are
        // checked.
        staff.DrawStaff();
        const auto &marks = staff.Marks();

        // ListenType 0 stacks every head at x 55, while 1 and -1 give each note its own column.
        // With 2 the highest note comes first: G at (55, 140), C last at (145, 172).
        EXPECT_EQ(Points(Only(marks, TStaffMark::Kind::Head)), c.heads);
        // A case lists its accidentals once; they must appear under the kind of its spelling, and
        // the other kind must be absent.
        EXPECT_EQ(Points(Only(marks, TStaffMark::Kind::Sharp)), c.sharps ? c.accidentals : std::vector<QPoint>{});
        EXPECT_EQ(Points(Only(marks, TStaffMark::Kind::Flat)), c.sharps ? std::vector<QPoint>{} : c.accidentals);
        // A ledger line's point is its left end, 10 pixels left of its head: 45 for a head at 55.
        EXPECT_EQ(Points(Only(marks, TStaffMark::Kind::Line, 20)), c.ledgers);

        const auto names = Only(marks, TStaffMark::Kind::Name);
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
        ASSERT_EQ(names.size(), c.names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].text, QString::fromUtf8(c.names[i].text));
            // Every name hangs from y 202, below the lowest drawn head at 204 less its half
            // height.
            EXPECT_EQ(names[i].at, QPoint(c.names[i].centre, 202));
            EXPECT_GT(names[i].rect.width(), 0);
            // Centred with integer halving: for a width of 15 and centre 53 the left edge is 53 -
            // 7 = 46.
            EXPECT_EQ(names[i].rect.left(), c.names[i].centre - names[i].rect.width() / 2);
            EXPECT_EQ(names[i].rect.top(), 202);
        }
    }
}

// An empty chord draws exactly six marks, the clef first, and the clef's rect takes its picture's
// size.
TEST_F(StaffTest, DrawsClefThenFiveStaffLinesInEitherClef)
{
    // An empty chord, so the marks come from the clef and the staff alone.
    SetChord({});
    for (int clef : {Treble, Bass}) {
        SCOPED_TRACE(clef);
        TStaff staff;
        staff.Clef = clef;
        staff.DrawStaff();
        const auto &marks = staff.Marks();
        ASSERT_GE(marks.size(), 6u);
        EXPECT_EQ(marks[0].kind, TStaffMark::Kind::Clef);
        // The treble clef's anchor is 10 pixels higher than the bass clef's, since it rises above
        // the top line.
        EXPECT_EQ(marks[0].at, clef == Treble ? QPoint(5, 85) : QPoint(5, 95));
        const QImage &picture = clef == Treble ? staff.Pictures().ClefDeSol : staff.Pictures().clefdefa;
        EXPECT_EQ(marks[0].rect.size(), picture.size());
        // The five staff lines run from the bottom line at 156 up to 92, 16 pixels apart, each 420
        // long.
        EXPECT_EQ(Points(Only(marks, TStaffMark::Kind::Line, 420)),
                  (std::vector<QPoint>{{0, 156}, {0, 140}, {0, 124}, {0, 108}, {0, 92}}));
        EXPECT_EQ(marks.size(), 6u) << "an empty chord draws nothing else";
    }
}

// The offsets come from the pictures' sizes at each drawing, not from numbers
// that only fit our own pictures.
TEST_F(StaffTest, PictureOffsetsFollowPictureSizes)
{
    // A set of pictures to inject, with the top-left corners expected for a C sharp head and
    // sharp, then for a D flat head and flat.
    struct Case {
        const char *what;
        TStaffPictures pictures;
        QPoint head, sharp, headOnD, flat;
    };
    // Fully transparent, so only the size of each picture can affect the layout.
    const auto blank = [](int w, int h) {
        QImage i(w, h, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        return i;
    };
    // With our pictures the sharp's left is 55 - 2 * 11 = 33 and its top 172 - 24 / 2 = 160; with
    // the other sizes the expected sharp stands 18 left of the column and 15 above the line.
    const Case cases[] = {
        {"our pictures", LoadStaffPictures(), {49, 141}, {33, 160}, {49, 133}, {33, 149}},
        {"other sizes",
         {blank(30, 80), blank(30, 40), blank(9, 30), blank(9, 30), blank(20, 50)},
         {45, 172 - 43},
         {37, 172 - 15},
         {45, 164 - 43},
         {37, 164 - 18}},
    };
    // Key 14 is C sharp or D flat depending on the spelling, so one chord exercises both
    // accidentals.
    SetChord({14});
    model::ListenType = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStaff staff(c.pictures);
        // The spelling changes between two drawings of the same staff, so each DrawStaff has to
        // read it again and replace the earlier marks.
        model::AlterationsEnDiese = true;
        staff.DrawStaff();
        EXPECT_EQ(Only(staff.Marks(), TStaffMark::Kind::Head).at(0).rect.topLeft(), c.head);
        EXPECT_EQ(Only(staff.Marks(), TStaffMark::Kind::Sharp).at(0).rect.topLeft(), c.sharp);
        model::AlterationsEnDiese = false;
        staff.DrawStaff();
        EXPECT_EQ(Only(staff.Marks(), TStaffMark::Kind::Head).at(0).rect.topLeft(), c.headOnD);
        EXPECT_EQ(Only(staff.Marks(), TStaffMark::Kind::Flat).at(0).rect.topLeft(), c.flat);
    }
}

// Checks the embedded pictures' sizes, which the offsets above and the pixel tests depend on.
TEST(StaffPictures, AreEmbeddedWithTheSizesTheLayoutExpects)
{
    const TStaffPictures p = LoadStaffPictures();
    EXPECT_EQ(p.Noire.size(), QSize(12, 37));
    EXPECT_EQ(p.Diese.size(), QSize(11, 24));
    EXPECT_EQ(p.Bemol.size(), QSize(11, 24));
    for (const QImage *clef : {&p.ClefDeSol, &p.clefdefa}) {
        ASSERT_FALSE(clef->isNull());
        EXPECT_LE(clef->width(), 28) << "a wider clef would run into the first note's accidental";
        // A transparent corner shows the clef is drawn with alpha and does not blank out the lines
        // under it.
        EXPECT_EQ(qAlpha(clef->pixel(0, 0)), 0) << "clefs are drawn over the staff lines";
    }
}

// Pixel checks on the real picture, where exact positions are the behaviour.
class StaffPixelsTest : public StaffTest {
protected:
    // Sets every global a drawing reads, then returns the image as it shows on white.
    QImage Draw(const std::vector<int> &keys, int listenType, bool sharps, int clef)
    {
        SetChord(keys);
        model::ListenType = listenType;
        model::AlterationsEnDiese = sharps;
        SetNames(sharps ? LettersSharps : LettersFlats);
        TStaff staff;
        staff.Clef = clef;
        return OnWhite(staff.DrawStaff());
    }
    // The staff as it shows on a plain white background.
    static QImage OnWhite(const QImage &staff)
    {
        // An opaque image filled white, so transparent parts of the staff read as white when
        // composited.
        QImage shown(staff.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        painter.drawImage(0, 0, staff);
        return shown;
    }
    // Dark means gray below 100; White demands pure white, so antialiased grey edges count as
    // neither.
    static bool Dark(const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) < 100; }
    static bool White(const QImage &image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }
    // Counts dark pixels with both edges of the rect included.
    static int DarkIn(const QImage &image, QRect r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Dark(image, x, y);
        return n;
    }
    static bool Reddish(QRgb p) { return qRed(p) > 200 && qGreen(p) < 150 && qBlue(p) < 150; }
};

TEST_F(StaffPixelsTest, CMajorInTreble)
{
    // At ratio 1 the image is 393 by 241 pixels.
    const QImage image = Draw({13, 17, 20}, 0, Sharps, Treble);
    ASSERT_EQ(image.size(), QSize(393, 241));
    EXPECT_TRUE(White(image, 0, 0));
    EXPECT_TRUE(White(image, 392, 240));
    EXPECT_TRUE(White(image, 380, 20));

    // The five staff lines reach both edges; y + 8 lies midway through the space below each one.
    for (int y : {92, 108, 124, 140, 156}) {
        EXPECT_TRUE(Dark(image, 0, y)) << y;
        EXPECT_TRUE(Dark(image, 392, y)) << "staff lines run off the right edge, row " << y;
        EXPECT_TRUE(White(image, 200, y + 8)) << "space below row " << y;
    }
    // The ledger line covers 20 pixels from the column's left edge.
    EXPECT_TRUE(White(image, 44, 172));
    // The ledger line spans x 45 to 64 and is one pixel tall: the pixels at 44 and 65, above and
    // below, are white.
    EXPECT_TRUE(Dark(image, 45, 172));
    EXPECT_TRUE(Dark(image, 64, 172));
    EXPECT_TRUE(White(image, 65, 172));
    EXPECT_TRUE(White(image, 45, 171));
    EXPECT_TRUE(White(image, 45, 173));
    // The three heads are centred on their lines in the first column.
    for (int y : {172, 156, 140}) {
        EXPECT_TRUE(Dark(image, 55, y)) << y;
        // A pixel down-left of the head's point, still inside the head.
        EXPECT_TRUE(Dark(image, 52, y + 3)) << y;
    }
    // Rows 130 to 189 cross only the lines at 140 and 156, 100 pixels each, so the count would
    // grow if a head strayed into a later column.
    EXPECT_EQ(DarkIn(image, QRect(90, 130, 100, 60)), 2 * 100)
        << "a block chord leaves the other columns to the staff lines";

    // Names in red under the staff, and red nowhere else.
    int redBelow = 0, redAbove = 0;
    // Rows from 202 down belong to the names; any red above them would be ink in the wrong place.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            (y >= 202 ? redBelow : redAbove) += Reddish(image.pixel(x, y));
    EXPECT_GT(redBelow, 30);
    EXPECT_EQ(redAbove, 0);
    int redInG = 0;
    // A box around the third column's name centre at 143.
    for (int y = 202; y < 225; ++y)
        for (int x = 130; x < 157; ++x)
            redInG += Reddish(image.pixel(x, y));
    EXPECT_GT(redInG, 5) << "the G is written under the third column";
}

TEST_F(StaffPixelsTest, ClefsSitWhereTheirLinesAre)
{
    // Empty chords, so only the clef and the staff lines are drawn.
    const QImage treble = Draw({}, 0, Sharps, Treble);
    const QImage bass = Draw({}, 0, Sharps, Bass);
    // Only the treble clef rises above the top line.
    EXPECT_GT(DarkIn(treble, QRect(5, 85, 28, 7)), 0);
    EXPECT_EQ(DarkIn(bass, QRect(5, 85, 28, 7)), 0);
    // The bass clef's two dots lie in the spaces either side of its F line.
    EXPECT_TRUE(Dark(bass, 30, 100));
    EXPECT_TRUE(Dark(bass, 30, 116));
    EXPECT_TRUE(White(bass, 30, 104));
    EXPECT_TRUE(White(bass, 30, 112));
    // Nothing of either clef reaches the first accidental's place: only the five lines cross it.
    EXPECT_EQ(DarkIn(treble, QRect(33, 0, 12, 241)), 5 * 12);
    EXPECT_EQ(DarkIn(bass, QRect(33, 0, 12, 241)), 5 * 12);
}

TEST_F(StaffPixelsTest, AccidentalsStandLeftOfTheirHead)
{
    // The boxes checked are the sharp's and flat's rects from the offsets test: 11 by 24 at (33,
    // 160) and (33, 149).
    const QImage sharp = Draw({14}, 1, Sharps, Treble);
    const QImage flat = Draw({14}, 1, Flats, Treble);
    EXPECT_GT(DarkIn(sharp, QRect(33, 160, 11, 24)), 30);
    EXPECT_GT(DarkIn(flat, QRect(33, 149, 11, 24)), 30);
    EXPECT_TRUE(Dark(sharp, 55, 172));
    EXPECT_TRUE(Dark(flat, 55, 164));
    EXPECT_TRUE(White(flat, 45, 172)) << "D flat has no ledger line";
}

// Checks the raw image with no white under it: bare places stay fully transparent, and lines and
// heads are opaque black.
TEST_F(StaffPixelsTest, OnlyWhatIsDrawnCoversTheBackgroundAndItsSoftEdgesAreInk)
{
    SetChord({14, 17, 20});
    model::ListenType = 1;
    model::AlterationsEnDiese = Sharps;
    SetNames(LettersSharps);
    TStaff staff;
    // Converted to non-premultiplied ARGB32, so a soft pixel's colour can be read apart from its
    // alpha.
    const QImage shown = staff.DrawStaff().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(shown.hasAlphaChannel());
    for (const QPoint bare : {QPoint(0, 0), QPoint(200, 100), QPoint(392, 240)})
        EXPECT_EQ(qAlpha(shown.pixel(bare)), 0) << bare.x() << "," << bare.y();
    EXPECT_EQ(shown.pixel(200, 92), qRgba(0, 0, 0, 255));
    EXPECT_EQ(shown.pixel(55, 172), qRgba(0, 0, 0, 255));

    // The clef, the sharp and the names are drawn with soft edges, and an
    // edge is the ink made see-through, never a light pixel of its own.
    int softEdges = 0;
    for (const TStaffMark &mark : staff.Marks()) {
        if (mark.kind != TStaffMark::Kind::Clef && mark.kind != TStaffMark::Kind::Sharp &&
            mark.kind != TStaffMark::Kind::Name)
            continue;
        const QRect inside = mark.rect.intersected(shown.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb p = shown.pixel(x, y);
                if (qAlpha(p) == 0)
                    continue;
                // A partly covered pixel counts as a soft edge; green below 100 holds for black
                // ink and red names alike, but not for a light or white pixel.
                softEdges += qAlpha(p) < 255;
                EXPECT_LT(qGreen(p), 100) << x << "," << y << " alpha " << qAlpha(p);
            }
    }
    EXPECT_GT(softEdges, 20);
}

// On a screen that shows more than one device pixel for each pixel of the
// layout the staff keeps its layout and is drawn at the screen's pixels:
// every line the same whole number of them thick, the pictures painted for
// the ratio, or reduced from larger ones, or for pictures of the caller's
// own enlarged.
TEST_F(StaffPixelsTest, AtAPixelRatioTheLayoutStaysAndEveryLineIsEquallyThick)
{
    // Low F needs three ledger lines; with flats, 14, 16 and 33 become D flat, E flat and A flat.
    SetChord({6, 14, 16, 20, 33});
    model::ListenType = 1;
    model::AlterationsEnDiese = Flats;
    SetNames(LettersFlats);
    TStaff atOne;
    atOne.DrawStaff();
    // Name rects are left out because text set at device pixels may change width; their centres
    // are checked within 2 pixels below.
    const auto layout = [](const std::vector<TStaffMark> &marks) {
        std::vector<std::tuple<int, QPoint, int, QString, QRect>> kept;
        for (const TStaffMark &m : marks)
            kept.emplace_back(int(m.kind), m.at, m.length, m.text, m.kind == TStaffMark::Kind::Name ? QRect() : m.rect);
        return kept;
    };
    const struct {
        qreal ratio;
        int thickness;
    } cases[] = {{1.25, 1}, {1.5, 2}, {2, 2}, {2.5, 3}, {3, 3}, {4, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ratio);
        TStaff staff;
        const QImage drawn = staff.DrawStaff(TStaff::PictureSize, c.ratio);
        EXPECT_EQ(drawn.devicePixelRatio(), c.ratio);
        // Rounded up: at 1.25 the size is 491.25 by 301.25, so 492 by 302.
        EXPECT_EQ(drawn.size(), QSize(qCeil(393 * c.ratio), qCeil(241 * c.ratio)));
        EXPECT_EQ(layout(staff.Marks()), layout(atOne.Marks()));
        for (const TStaffMark &name : Only(staff.Marks(), TStaffMark::Kind::Name))
            EXPECT_NEAR(name.rect.center().x(), name.at.x(), 2) << name.text.toStdString();

        // A ratio of 1 makes painting onto the white ground copy pixel for pixel, with no scaling
        // back to layout size.
        QImage device = drawn;
        device.setDevicePixelRatio(1);
        const QImage shown = OnWhite(device);
        // Where nothing else is drawn, and through the three ledger lines of
        // the low F (left of its head).
        for (const int x : {qRound(300 * c.ratio), qRound(46 * c.ratio)}) {
            std::vector<int> tops, thicknesses;
            for (int y = 0; y < shown.height(); ++y) {
                if (!Dark(shown, x, y))
                    continue;
                if (!tops.empty() && tops.back() + thicknesses.back() == y) {
                    ++thicknesses.back();
                } else {
                    tops.push_back(y);
                    thicknesses.push_back(1);
                }
                // Every dark pixel must be pure black, so no line gets a grey, half-covered row.
                EXPECT_EQ(shown.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
            }
            EXPECT_EQ(tops.size(), x == qRound(300 * c.ratio) ? 5u : 8u) << x;
            EXPECT_EQ(thicknesses, std::vector<int>(tops.size(), c.thickness)) << x;
        }
        // The clef and the flats are drawn, sharp: their ink reaches black.
        for (const TStaffMark &mark : staff.Marks()) {
            if (mark.kind != TStaffMark::Kind::Clef && mark.kind != TStaffMark::Kind::Flat)
                continue;
            // The mark's layout rect taken to device pixels.
            const QRect at(QPoint(qRound(mark.rect.left() * c.ratio), qRound(mark.rect.top() * c.ratio)),
                           mark.rect.size() * c.ratio);
            int black = 0;
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left(); x <= at.right(); ++x)
                    black += shown.rect().contains(x, y) && qGray(shown.pixel(x, y)) < 16;
            // More than ten layout pixels' worth of near-black ink shows the picture was not
            // blurred by scaling.
            EXPECT_GT(black, 10 * c.ratio * c.ratio) << int(mark.kind);
        }
    }

    // Pictures of the caller's own are enlarged to the ratio, in place.
    QImage block(6, 10, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::black);
    TStaff own({block, block, block, block, block});
    const QImage drawn = own.DrawStaff(TStaff::PictureSize, 2);
    QImage device = drawn;
    device.setDevicePixelRatio(1);
    const QRect clef = Only(own.Marks(), TStaffMark::Kind::Clef).at(0).rect;
    // In the layout the clef keeps the block's own size at the clef's anchor.
    EXPECT_EQ(clef, QRect(5, 85, 6, 10));
    // Above the top staff line, at 184.
    EXPECT_EQ(DarkIn(OnWhite(device), QRect(10, 170, 12, 14)), 12 * 14);
    // Columns 22 and 23 lie past 2 * (5 + 6) = 22, so a clef not enlarged exactly would either
    // fail to cover or spill over.
    EXPECT_EQ(DarkIn(OnWhite(device), QRect(22, 170, 2, 14)), 0) << "past its right edge";
}

TEST(StaffPictures, ArePaintedForTheRatiosOfCommonScreens)
{
    // Sizes at ratio 1, which every painted set is compared with.
    const TStaffPictures one = LoadStaffPictures();
    for (const qreal ratio : {1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 0.75}) {
        SCOPED_TRACE(ratio);
        const TStaffPictures scaled = LoadStaffPictures(ratio);
        for (const auto &[layout, painted] :
             {std::pair(one.ClefDeSol, scaled.ClefDeSol), std::pair(one.clefdefa, scaled.clefdefa),
              std::pair(one.Diese, scaled.Diese), std::pair(one.Bemol, scaled.Bemol),
              std::pair(one.Noire, scaled.Noire)}) {
            // Each picture measures its layout size times the ratio, rounded up, and carries a
            // device pixel ratio of 1.
            EXPECT_EQ(painted.size(), QSize(qCeil(layout.width() * ratio), qCeil(layout.height() * ratio)));
            EXPECT_EQ(painted.devicePixelRatio(), 1.0);
            EXPECT_EQ(painted.format(), QImage::Format_ARGB32_Premultiplied);
        }
    }
    // Five resource names exist for 1.5 and for 2; 1.25 has none, and its pictures still get the
    // sizes checked above.
    EXPECT_EQ(StaffPictureNames(1.5).size(), 5);
    EXPECT_EQ(StaffPictureNames(2).size(), 5);
    EXPECT_TRUE(StaffPictureNames(1.25).isEmpty()) << "reduced from the next painted ratio";
}

// DrawStaff leaves the slots sorted: slots 1 to 10 empty and the three keys ascending in 11 to 13.
TEST_F(StaffTest, DrawingSortsTheChordNotesInPlace)
{
    SetChord({20, 13, 17});
    TStaff staff;
    staff.DrawStaff();
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(model::ChordNotes[i].Note, 0) << i;
    EXPECT_EQ(model::ChordNotes[11].Note, 13);
    EXPECT_EQ(model::ChordNotes[12].Note, 17);
    EXPECT_EQ(model::ChordNotes[13].Note, 20);
}

// Empty slots (0) go first; the keys follow in ascending order, with repeated keys kept.
TEST(SortChordNotes, SortsAscendingWithEmptySlotsFirst)
{
    using Notes = std::array<int, 13>;
    struct Case {
        const char *what;
        Notes in, out;
    };
    const Case cases[] = {
        {"scattered", {20, 0, 13, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 17, 20}},
        {"reversed",
         {48, 40, 37, 33, 30, 25, 24, 20, 17, 13, 7, 2, 1},
         {1, 2, 7, 13, 17, 20, 24, 25, 30, 33, 37, 40, 48}},
        {"already sorted", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 17, 20}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 17, 20}},
        {"repeated keys", {25, 13, 25, 0, 13, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 13, 13, 25, 25}},
        {"empty", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model::TNoteSlots chordNotes;
        // The slots are numbered 1 to 13, so slot i is read from element i - 1 of the case's
        // array.
        for (int i = 1; i <= 13; ++i)
            chordNotes[i].Note = c.in[static_cast<std::size_t>(i - 1)];
        SortChordNotes(chordNotes);
        Notes got{};
        for (int i = 1; i <= 13; ++i)
            got[static_cast<std::size_t>(i - 1)] = chordNotes[i].Note;
        EXPECT_EQ(got, c.out);
    }
}

} // namespace
