// The main window on a screen that shows one and a half device pixels for
// each pixel of the layout, as a desktop scaled to 150 % (or QT_SCALE_FACTOR)
// makes it.
#include "MainWindowFixture.h"

#include "ui/Staff.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// Chosen before the test program makes its application.
const bool Scaled = qputenv("QT_SCALE_FACTOR", "1.5");
constexpr qreal Ratio = 1.5;

using ScaledStaff = MainWindowTest;

bool Dark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The runs of dark pixels down one column: first row and thickness.
std::vector<std::pair<int, int>> DarkRuns(const QImage &image, int x)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        if (!Dark(image.pixel(x, y)))
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == y)
            ++runs.back().second;
        else
            runs.push_back({y, 1});
    }
    return runs;
}

// Where a picture of ours, painted for the ratio, shows on white: the best
// match within a device pixel of where its place in the layout falls, and
// how far the worst pixel there is from it. Rows where the staff's lines
// cross the picture are left out.
int Mismatch(const QImage &shown, const QString &name, QPointF layoutAt, const std::vector<int> &lineRows)
{
    QImage picture(name);
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    if (picture.isNull())
        return 255;
    picture.setDevicePixelRatio(1);
    QImage onWhite(picture.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, picture);
    int best = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint at = (layoutAt * Ratio).toPoint() + QPoint(dx, dy);
            int worst = 0;
            for (int y = 0; y < onWhite.height(); ++y) {
                if (std::find(lineRows.begin(), lineRows.end(), at.y() + y) != lineRows.end())
                    continue;
                for (int x = 0; x < onWhite.width(); ++x) {
                    const QRgb a = onWhite.pixel(x, y);
                    const QRgb b = shown.pixel(at.x() + x, at.y() + y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            }
            best = std::min(best, worst);
        }
    return best;
}

// The red ink of a name as a mask (more than half covered) inside its box.
std::vector<QPoint> RedInk(const QImage &image, const QRect &box)
{
    std::vector<QPoint> ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 128)
                ink.push_back(QPoint(x, y));
        }
    return ink;
}

// The name as it is written sharp at the screen's pixels: 12 points at
// 96 dpi times the ratio, red on white.
std::vector<QPoint> SharpName(const QString &name)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(3780 * Ratio));
    image.setDotsPerMeterY(qRound(3780 * Ratio));
    QPainter painter(&image);
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(10, 10 + painter.fontMetrics().ascent(), name);
    painter.end();
    return RedInk(image, image.rect());
}

// The mask moved to begin at its top-left ink.
std::vector<QPoint> FromCorner(std::vector<QPoint> ink)
{
    if (ink.empty())
        return ink;
    QPoint corner = ink.front();
    for (const QPoint &p : ink)
        corner = QPoint(std::min(corner.x(), p.x()), std::min(corner.y(), p.y()));
    for (QPoint &p : ink)
        p -= corner;
    std::sort(ink.begin(), ink.end(),
              [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return ink;
}

// The staff on show, grabbed at the screen's pixels over a white ground.
QImage StaffShown(TFormMain &window)
{
    const QImage shown = window.ImgFond->grab().toImage();
    EXPECT_EQ(shown.devicePixelRatio(), Ratio);
    return shown.convertToFormat(QImage::Format_RGB32);
}

TEST_F(ScaledStaff, IsDrawnSharpAtTheScreensPixels)
{
    ASSERT_TRUE(Scaled);
    StoreText("Background", "none");
    Store("ListenType", 1); // each note in a column of its own
    Open();
    ASSERT_EQ(w->devicePixelRatioF(), Ratio);
    // Drawn so while the window is made, before it is ever painted.
    EXPECT_EQ(w->ImgPartition->Picture().devicePixelRatio(), Ratio);
    Click(Key(13)); // C major again, now with the names to write under it
    const QImage shown = StaffShown(*w);
    const QPointF staffAt = w->ImgPartition->pos(); // in the layout, within ImgFond

    // Every line the same two device pixels thick, solid black on white, and
    // 16 layout pixels (24 device pixels) apart: the five staff lines where
    // nothing else is drawn, and the ledger line of the C beside its head.
    const int bareColumn = qRound((staffAt.x() + 300) * Ratio);
    const int ledgerColumn = qRound((staffAt.x() + 46) * Ratio);
    std::vector<int> lineRows;
    for (const int x : {bareColumn, ledgerColumn}) {
        SCOPED_TRACE(x);
        const auto runs = DarkRuns(shown, x);
        ASSERT_EQ(runs.size(), x == bareColumn ? 5u : 6u);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const auto [top, thickness] = runs[i];
            EXPECT_EQ(thickness, 2) << "line " << i;
            for (int y = top; y < top + thickness; ++y) {
                EXPECT_EQ(shown.pixel(x, y), qRgb(0, 0, 0)) << "row " << y;
                lineRows.push_back(y);
            }
            EXPECT_EQ(shown.pixel(x, top - 1), qRgb(255, 255, 255)) << "above line " << i;
            EXPECT_EQ(shown.pixel(x, top + thickness), qRgb(255, 255, 255)) << "below line " << i;
            if (i > 0) {
                EXPECT_EQ(top - runs[i - 1].first, 24) << "line " << i;
            }
        }
    }

    // The clef and the heads are the pictures painted for the ratio, not
    // the layout's enlarged.
    for (const TStaffMark &mark : w->Staff().Marks()) {
        const char *picture = mark.kind == TStaffMark::Kind::Clef   ? "treble-clef"
                              : mark.kind == TStaffMark::Kind::Head ? "note"
                                                                    : nullptr;
        if (!picture)
            continue;
        SCOPED_TRACE(picture);
        EXPECT_LE(Mismatch(shown, QStringLiteral(":/staff/%1@1.5x.png").arg(QLatin1String(picture)),
                           staffAt + mark.rect.topLeft(), lineRows),
                  3);
    }

    // The names are written at the screen's pixels, as sharp as any text
    // there: the same letters, pixel for pixel, as the font gives at that size.
    int names = 0;
    for (const TStaffMark &mark : w->Staff().Marks()) {
        if (mark.kind != TStaffMark::Kind::Name)
            continue;
        SCOPED_TRACE(mark.text.toStdString());
        ++names;
        const QRectF layout = QRectF(mark.rect).translated(staffAt).adjusted(-4, -4, 4, 4);
        const QRect box = QRectF(layout.topLeft() * Ratio, layout.size() * Ratio).toRect();
        const std::vector<QPoint> shownInk = FromCorner(RedInk(shown, box));
        const std::vector<QPoint> sharp = FromCorner(SharpName(mark.text));
        ASSERT_FALSE(sharp.empty());
        std::vector<QPoint> differ;
        std::set_symmetric_difference(
            shownInk.begin(), shownInk.end(), sharp.begin(), sharp.end(), std::back_inserter(differ),
            [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        EXPECT_LE(differ.size(), sharp.size() / 20)
            << shownInk.size() << " pixels of ink, " << sharp.size() << " written sharp";
    }
    EXPECT_EQ(names, 3);
}

// A window moved to a screen of another ratio has its staff drawn again for
// it before it shows there.
TEST_F(ScaledStaff, DrawnForAnotherRatioIsDrawnAgainBeforeItShows)
{
    StoreText("Background", "none");
    Open();
    TStaff elsewhere;
    w->ImgPartition->setPicture(elsewhere.DrawStaff()); // as a screen of ratio 1 had it
    const QImage shown = StaffShown(*w);
    EXPECT_EQ(w->ImgPartition->Picture().devicePixelRatio(), Ratio);
    const auto runs = DarkRuns(shown, qRound((w->ImgPartition->x() + 300) * Ratio));
    ASSERT_EQ(runs.size(), 5u);
    for (const auto &[top, thickness] : runs)
        EXPECT_EQ(thickness, 2) << "row " << top;
}

} // namespace
