// Paints Harmonova's own window skin, "Graphite Panel": a dark instrument
// panel of brushed graphite with aluminium bevels and green LED accents, in
// the style of the keyboard case and the play button. Writes every picture
// the skin description names as a 24-bit Windows bitmap (magenta where the
// window shows through), the description itself, and the strip of 16 x 16
// menu glyphs. The build packs the folder into the skin package.
//
//   make_skin_pictures <skin folder> <menu glyph file>
//
// Everything is drawn from code with a fixed-seed noise, so the files come
// out the same on every run.
#include "PictureKit.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------- noise

// Noise that repeats every `period` lattice cells along x.
double PeriodicNoise(double x, double y, double cellX, double cellY, int period, uint32_t seed)
{
    // Puts the point on the lattice; Grain passes a cell height of 1, so each pixel row is its own
    // row of cells and the streaks run along x.
    const double fx = x / cellX;
    const double fy = y / cellY;
    const int ix = int(std::floor(fx));
    const int iy = int(std::floor(fy));
    // The fractional positions go through Smooth before they weight the four corner values.
    const double tx = Smooth(fx - ix);
    const double ty = Smooth(fy - iy);
    // Wraps only the x cell index into 0..period-1; the double modulo maps a negative index such
    // as -1 to period-1 rather than to a negative value.
    const auto h = [&](int cx, int cy) { return Hash(((cx % period) + period) % period, cy, seed); };
    // Blends along x on the cell's upper and lower edges, then along y between those two results.
    const double top = h(ix, iy) * (1 - tx) + h(ix + 1, iy) * tx;
    const double bottom = h(ix, iy + 1) * (1 - tx) + h(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Brushed-metal grain: long streaks along x (or along y), about -0.5 to
// 0.5. It repeats every 128 pixels, too far apart to notice in a grain this
// fine, which lets the long bars of the frame pack tightly.
double Grain(int x, int y, uint32_t seed, bool alongY = false)
{
    // Swapping the coordinates turns the x streaks into y streaks without a second noise routine.
    if (alongY)
        std::swap(x, y);
    // Each layer repeats after 128 pixels: 64 x 2 cells, 16 x 8 cells, and x % 128 for the fine
    // hash. The weights 0.60, 0.30 and 0.10 add up to 1. Brush only passes x from 0 up, so x % 128
    // never goes negative.
    return 0.60 * (PeriodicNoise(x, y, 64, 1.0, 2, seed) - 0.5) +
           0.30 * (PeriodicNoise(x, y, 16, 1.0, 8, seed + 1) - 0.5) + 0.10 * (Hash(x % 128, y, seed + 2) - 0.5);
}

// ------------------------------------------------------------- colours

const QRgb Magenta = qRgb(255, 0, 255);
// Keyed's default matte, and the colour SideFrame mixes the edge of its rounded corners toward.
const QColor Desk(70, 74, 80);     // what the window usually stands on, for soft edges
// Solid's default under colour, and the matte for group, tab and fader pictures, which sit on
// panels of this colour.
const QColor Face(56, 59, 64);     // button face and panels
const QColor Ink(12, 13, 15);      // the darkest lines
// Led, LedDeep and LedOff are used together: bright centre, darker rim, and the unlit lens of the
// power lamp.
const QColor Led(86, 232, 132);    // lit LED
const QColor LedDeep(24, 150, 66); // its edge
const QColor LedOff(30, 48, 36);   // unlit LED
// Used for the glyph of the caption close button and of the child window's close control.
const QColor Alarm(244, 96, 72);   // the close button's LED
// The engraving colour of most glyphs and arrows, and the light layer of the menu glyphs.
const QColor Glyph(226, 229, 233); // light engraving

// Returns a copy with only the alpha changed, for glows and translucent pens drawn in the accent
// colours.
QColor Alpha(const QColor &c, int alpha)
{
    QColor out = c;
    out.setAlpha(alpha);
    return out;
}

// ------------------------------------------------------------- canvases

constexpr int S = 4; // small pictures are painted 4 x larger and reduced

// Paints at S x scale with antialiasing and brings it down to size.
QImage Painted(int width, int height, const std::function<void(QPainter &)> &paint)
{
    // The canvas is S times larger in each direction, so a 22 x 22 button is painted on 88 x 88
    // pixels before Reduce brings it back down.
    QImage big = NewCanvas(width * S, height * S);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // After this scale the paint callbacks work in the final picture's units, and every shape's
    // coordinates stay independent of S.
    p.scale(S, S);
    // The callback runs here, before Painted returns, so callers can capture their locals by
    // reference in it.
    paint(p);
    p.end();
    // Reduce is handed the large canvas and the wanted size; every picture built through Painted
    // has exactly width x height pixels.
    return Reduce(big, width, height);
}

// Clear pixels become the magenta key; half-covered edges are blended onto
// the matte they will most likely stand on, so no pink fringe shows.
QImage Keyed(const QImage &image, const QColor &matte = Desk)
{
    // Converting to straight ARGB32 means pixel() gives colour and alpha separately, which the
    // blend below needs.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(straight.pixel(x, y));
            QRgb rgb = Magenta;
            // Pixels with alpha under 24 of 255 become key. Alpha 20 turns magenta; alpha 128 is
            // mixed about halfway with the matte.
            if (c.alpha() >= 24) {
                rgb = Mix(matte, c, c.alphaF()).rgb();
                // A blended pixel that happens to equal the key is nudged to red 254, so an opaque
                // pixel is never read as see-through.
                if ((rgb & RGB_MASK) == (Magenta & RGB_MASK))
                    rgb = qRgb(254, 0, 255);
            }
            out.setPixel(x, y, rgb);
        }
    }
    return out;
}

// Whole pictures without a key: anything clear shows the face colour.
QImage Solid(const QImage &image, const QColor &under = Face)
{
    // Solid has no key at all: every pixel of the result is opaque, and clear parts of the input
    // come out as the under colour.
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(under);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

// The strip's height comes from the first frame, so the vector must not be empty; shorter frames
// leave magenta below them from the fill.
QImage SideBySide(const std::vector<QImage> &frames)
{
    int width = 0;
    for (const QImage &f : frames)
        width += f.width();
    QImage strip(width, frames.front().height(), QImage::Format_RGB32);
    strip.fill(Magenta);
    QPainter p(&strip);
    int x = 0;
    for (const QImage &f : frames) {
        p.drawImage(x, 0, f);
        x += f.width();
    }
    p.end();
    return strip;
}

// Width comes from the first frame; each call stacks two frames from the same function, which
// share one width, so nothing is left unpainted.
QImage Stacked(const std::vector<QImage> &frames)
{
    int height = 0;
    for (const QImage &f : frames)
        height += f.height();
    QImage strip(frames.front().width(), height, QImage::Format_RGB32);
    QPainter p(&strip);
    int y = 0;
    for (const QImage &f : frames) {
        p.drawImage(0, y, f);
        y += f.height();
    }
    p.end();
    return strip;
}

// The index runs from 1, so make receives the same frame numbers the pictures' comments use.
template <typename Make> std::vector<QImage> Frames(int count, Make make)
{
    std::vector<QImage> frames;
    for (int i = 1; i <= count; ++i)
        frames.push_back(make(i));
    return frames;
}

// Multiplies every pixel by a grain factor, keeping the key colour.
void Brush(QImage &image, double strength, uint32_t seed, bool alongY = false)
{
    // Brush reads and writes pixel by pixel, so it works on RGB32 and ARGB32 images alike.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Key pixels are skipped so that the magenta stays exact and still marks the
            // see-through parts.
            if ((px & RGB_MASK) == (Magenta & RGB_MASK))
                continue;
            // The factor is 1 plus strength times the grain: with strength 0.10 and grain 0.3 a
            // pixel gets 3 % lighter, with grain -0.3 it gets 3 % darker.
            const QColor c = Shade(QColor::fromRgb(px), 1.0 + strength * Grain(x, y, seed, alongY));
            // The pixel's own alpha is carried over, so SideFrame's image keeps its alpha while it
            // is brushed.
            image.setPixel(x, y, qRgba(c.red(), c.green(), c.blue(), qAlpha(px)));
        }
    }
}

// ---------------------------------------------------------- the frame

constexpr int TitleHeight = 30;
// The side and bottom frame helpers index SideColumn with values from 0 to SideWidth - 1 and 0 to
// BottomHeight - 1, so both stay at 6 to match it.
constexpr int SideWidth = 6;
constexpr int BottomHeight = 6;
// SideFrame's corner cut runs over all SideWidth columns with the circle centred Corner pixels in,
// so the arc spans the whole side width.
constexpr int Corner = 6; // radius of the window's rounded corners

// The caption's colour at row y: a lit top edge, graphite falling into
// shadow, and along the bottom a thin LED line when the window is active.
QColor TitleRow(int y, bool active)
{
    // Three gradient stops per state: the inactive caption is darker and has less contrast.
    const QColor top = active ? QColor(96, 102, 110) : QColor(72, 75, 80);
    const QColor middle = active ? QColor(58, 62, 68) : QColor(48, 50, 54);
    const QColor bottom = active ? QColor(36, 38, 42) : QColor(34, 35, 38);
    // Row 0 is a single bright line, the lit upper edge.
    if (y == 0)
        return active ? QColor(150, 156, 164) : QColor(108, 111, 116);
    // The last caption row, 29, is the dark line that separates the caption from the window's
    // contents.
    if (y == TitleHeight - 1)
        return Ink;
    // Row 28 is the LED line for an active window, or a plain grey line for an inactive one.
    if (y == TitleHeight - 2)
        return active ? Mix(LedDeep, Led, 0.35) : QColor(64, 67, 72);
    // Rows 1 to 27 run t from 0 to 1; y = 13 gives t = 12/27, about 0.44, so the colour is still
    // on the top-to-middle half, almost at the middle colour.
    const double t = (y - 1) / double(TitleHeight - 3);
    return t < 0.45 ? Mix(top, middle, t / 0.45) : Mix(middle, bottom, (t - 0.45) / 0.55);
}

// The side borders' colour across their width (0 is the outer edge).
QColor SideColumn(int x, bool active)
{
    // Column 1's rim is the lit bevel; columns 2 to 4 are the body.
    const QColor rim = active ? QColor(104, 109, 116) : QColor(80, 83, 88);
    const QColor body = active ? QColor(54, 58, 63) : QColor(46, 48, 52);
    switch (x) {
    case 0:
        return Ink;
    case 1:
        return rim;
    // The innermost column is a near-black shadow where the frame meets the window's contents.
    case SideWidth - 1:
        return QColor(20, 21, 23);
    default:
        // Columns 2, 3 and 4 are the body darkened by 0, 6 and 12 %, so the frame falls off toward
        // the inner shadow.
        return Shade(body, 1.0 - 0.06 * (x - 2));
    }
}

QImage TopFrame(int width, bool active)
{
    // RGB32 with no key colour: the caption strip is fully opaque across its 1024 pixels.
    QImage image(width, TitleHeight, QImage::Format_RGB32);
    for (int y = 0; y < TitleHeight; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, TitleRow(y, active).rgb());
    // Different seeds for the two states keep the active and inactive grain from matching pixel
    // for pixel; the active state is brushed a little more strongly.
    Brush(image, active ? 0.10 : 0.07, active ? 11 : 12);
    return image;
}

QImage Top()
{
    // The active frame is on top of the inactive one, giving 1024 x 60, the two states that
    // TopFrame=2 in the description names.
    return Stacked({TopFrame(1024, true), TopFrame(1024, false)});
}

QImage BottomFrame(int width, bool active)
{
    QImage image(width, BottomHeight, QImage::Format_RGB32);
    for (int y = 0; y < BottomHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rim turns toward the viewer: lit inside, dark at the edge.
            const int fromOutside = BottomHeight - 1 - y;
            image.setPixel(x, y, SideColumn(fromOutside, active).rgb());
        }
    }
    // Brushed along x, as the grain runs along the bar.
    Brush(image, 0.08, active ? 21 : 22);
    return image;
}

QImage Bottom()
{
    // As for the top: active above inactive, 1024 x 12 in all.
    return Stacked({BottomFrame(1024, true), BottomFrame(1024, false)});
}

// A side border: the caption's rows with the rounded top corner, the side
// rim, and the rounded bottom corner, for one side.
QImage SideFrame(int height, bool active, bool left)
{
    // ARGB32 so the corner cut can mark pixels fully clear before Keyed turns them into the key.
    QImage image(SideWidth, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < SideWidth; ++x) {
            QColor c;
            // The caption rows repeat TitleRow, so the side's top continues the caption's gradient
            // and LED line without a seam.
            if (y < TitleHeight) {
                c = TitleRow(y, active);
                // On caption rows the outermost column is lightened by half as an outer highlight,
                // but not on the lit top row or the dark bottom row.
                if (x == 0 && y > 0 && y < TitleHeight - 1)
                    c = Shade(c, 1.5);
            } else if (y >= height - BottomHeight) {
                // In the bottom six rows the smaller of column and distance to the bottom picks
                // the colour, so the side rim turns into the bottom rim along a diagonal. On the
                // last row every column uses index 0 (Ink); three rows up the index is min(x, 2).
                c = SideColumn(std::min(x, height - 1 - y), active);
            } else {
                c = SideColumn(x, active);
            }
            image.setPixel(x, y, c.rgb());
        }
    }
    // Brushed along y, the direction a side border runs in, with seeds of its own.
    Brush(image, 0.08, active ? 31 : 32, true);
    // Round the outer corners: clear what lies outside a circle, and blend
    // its edge onto the desk.
    const auto cut = [&](int cx, int cy, int fromY, int toY) {
        for (int y = fromY; y < toY; ++y) {
            for (int x = 0; x < SideWidth; ++x) {
                // The distance is measured from the pixel's centre, hence the 0.5.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // outside is 0 inside the circle, 1 half a pixel beyond the radius, and linear in
                // between. Pixel (0, 0) has d = 7.78, so outside is 1; pixel (1, 2) has d = 5.70,
                // so outside is 0.2.
                const double outside = std::clamp(d - Corner + 0.5, 0.0, 1.0);
                // With cx equal to Corner, which equals SideWidth, every column qualifies; the
                // test on x would only matter with a narrower corner.
                if (x < cx && outside > 0) {
                    const QColor c = QColor::fromRgb(image.pixel(x, y));
                    // From 0.75 on the pixel is cleared; below that its colour is mixed with Desk
                    // by the outside fraction, so (1, 2) above is mixed 0.2 with Desk.
                    image.setPixel(x, y, outside >= 0.75 ? qRgba(0, 0, 0, 0) : Mix(c, Desk, outside).rgba());
                }
            }
        }
    };
    // Top corner: circle centred 6 pixels in and 6 pixels down, applied to rows 0 to 5.
    cut(Corner, Corner, 0, Corner);
    // Bottom corner: the same circle mirrored upward, over the last six rows.
    cut(Corner, height - Corner, height - Corner, height);
    // Keying after the cut turns the cleared corner pixels into magenta and blends the partly
    // covered ones onto Desk.
    QImage keyed = Keyed(image);
    if (!left)
        keyed = keyed.mirrored(true, false);
    return keyed;
}

QImage Side(bool left)
{
    // 30 caption rows, 40 middle rows and 6 bottom rows; the description's LeftTopHeight=30 and
    // LeftBotHeight=6 give the fixed ends, leaving the 40 rows in between.
    const int height = TitleHeight + 40 + BottomHeight;
    // Active and inactive side by side, 12 x 76, to match LeftFrame=2.
    return SideBySide({SideFrame(height, true, left), SideFrame(height, false, left)});
}

// The dark glass behind the caption text, as an LCD window set into the
// panel; its ends are fixed and its middle stretches with the text.
QImage TextBackFrame(bool active)
{
    // 64 x 30, keyed on the active caption's middle tone (58, 62, 68), the colour it is most
    // likely to stand on.
    return Keyed(Painted(64, TitleHeight,
                         [active](QPainter &p) {
                             // The glass runs from x 1 to 63 and from y 5 to 25, leaving 5 pixels
                             // of caption above and below.
                             const QRectF glass(1, 5, 62, TitleHeight - 10);
                             p.setBrush(QColor(150, 156, 164, 110)); // the cut's lit lower lip
                             // Drawn first, one pixel taller at the bottom than the glass, so
                             // after the Ink shape covers it only a lit rim shows, mostly along
                             // the lower edge.
                             p.drawRoundedRect(glass.adjusted(-0.5, -0.5, 0.5, 1.0), 5, 5);
                             p.setBrush(Ink);
                             p.drawRoundedRect(glass, 5, 5);
                             QLinearGradient g(0, glass.top(), 0, glass.bottom());
                             g.setColorAt(0, active ? QColor(10, 22, 14) : QColor(16, 17, 18));
                             g.setColorAt(0.5, active ? QColor(16, 38, 24) : QColor(24, 25, 27));
                             g.setColorAt(1, active ? QColor(12, 28, 18) : QColor(20, 21, 22));
                             p.setBrush(g);
                             // The glass's gradient is inset one pixel from the Ink outline, which
                             // stays as a dark frame around it.
                             p.drawRoundedRect(glass.adjusted(1, 1.2, -1, -0.8), 4, 4);
                             p.setBrush(QColor(255, 255, 255, active ? 22 : 12)); // a reflection across the upper half
                             p.drawRoundedRect(
                                 QRectF(glass.left() + 3, glass.top() + 1.6, glass.width() - 6, glass.height() * 0.35),
                                 3, 3);
                         }),
                 QColor(58, 62, 68));
}

QImage TextBack()
{
    // Active above inactive, 64 x 60.
    return Stacked({TextBackFrame(true), TextBackFrame(false)});
}

// ----------------------------------------------------- caption buttons

enum class Look { Normal, Pressed, Hot, Inactive, Disabled };

// A round aluminium bezel with a graphite cap; the glyph is lit like an LED.
QImage CapButton(int size, Look look, const QColor &led, const std::function<void(QPainter &, double)> &glyph)
{
    // Keyed on the active caption's middle tone, as the caption buttons stand on the caption.
    return Keyed(Painted(size, size,
                         [&](QPainter &p) {
                             const QPointF c(size / 2.0, size / 2.0);
                             // For a 22-pixel button r is 10.2, leaving 0.8 pixels so the bezel's
                             // antialiased edge stays inside the picture.
                             const double r = size / 2.0 - 0.8;
                             const bool pressed = look == Look::Pressed;
                             const bool dim = look == Look::Inactive || look == Look::Disabled;
                             // A translucent black disc half a pixel larger and 0.6 lower than the
                             // bezel: the drop shadow under the button.
                             p.setBrush(QColor(0, 0, 0, 90));
                             p.drawEllipse(c + QPointF(0, 0.6), r + 0.5, r + 0.5);
                             // The gradient runs diagonally from the top-left corner, so the bezel
                             // is light at the top left and dark at the bottom right.
                             QLinearGradient bezel(0, 0, size, size);
                             bezel.setColorAt(0, dim ? QColor(150, 152, 156) : QColor(226, 228, 232));
                             bezel.setColorAt(0.5, dim ? QColor(106, 108, 112) : QColor(140, 144, 150));
                             bezel.setColorAt(1, dim ? QColor(60, 62, 66) : QColor(52, 54, 58));
                             p.setBrush(bezel);
                             p.drawEllipse(c, r, r);
                             p.setBrush(Ink);
                             // An Ink disc 1.4 smaller than the bezel, showing as a dark ring
                             // between the bezel and the cap.
                             p.drawEllipse(c, r - 1.4, r - 1.4);
                             // The highlight sits up and left of centre, or down and left when
                             // pressed, so a pressed cap looks lit from below, as if sunk in.
                             QRadialGradient cap(c + QPointF(-r * 0.3, pressed ? r * 0.35 : -r * 0.35), r * 1.5);
                             // The hot look comes first in this chain, then pressed, then dim;
                             // Normal falls to the last colour.
                             const QColor inner = look == Look::Hot ? QColor(112, 120, 130)
                                                  : pressed         ? QColor(50, 54, 60)
                                                  : dim             ? QColor(66, 68, 72)
                                                                    : QColor(88, 94, 102);
                             cap.setColorAt(0, inner);
                             cap.setColorAt(1, QColor(20, 22, 25));
                             p.setBrush(cap);
                             p.drawEllipse(c, r - 2.0, r - 2.0);
                             // Dim looks draw the glyph grey; hot lightens the LED colour by
                             // mixing in 35 % white.
                             const QColor lit = dim                 ? QColor(120, 122, 126)
                                                : look == Look::Hot ? Mix(led, Qt::white, 0.35)
                                                                    : led;
                             // Inactive and disabled buttons get no glow.
                             if (!dim) {
                                 QRadialGradient glow(c, r - 2.0);
                                 glow.setColorAt(0, Alpha(led, look == Look::Hot ? 110 : 50));
                                 glow.setColorAt(1, Alpha(led, 0));
                                 p.setBrush(glow);
                                 p.drawEllipse(c, r - 2.0, r - 2.0);
                             }
                             p.save();
                             // Moves the origin to the centre, so each glyph function draws around
                             // (0, 0) in units of r; a pressed button shifts the glyph 0.4 right
                             // and 0.6 down.
                             p.translate(c + (pressed ? QPointF(0.4, 0.6) : QPointF(0, 0)));
                             // The pen width follows the size: 2 for 22 pixels, about 1.45 for 16.
                             p.setPen(QPen(lit, size / 11.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                             p.setBrush(Qt::NoBrush);
                             glyph(p, r);
                             // Restoring drops the translation and the glyph pen before the gloss
                             // is drawn.
                             p.restore();
                             // A pressed button has no gloss, adding to the sunk look.
                             if (!pressed) {
                                 p.setPen(Qt::NoPen);
                                 QLinearGradient gloss(0, c.y() - r, 0, c.y());
                                 gloss.setColorAt(0, QColor(255, 255, 255, dim ? 40 : 70));
                                 gloss.setColorAt(1, QColor(255, 255, 255, 0));
                                 p.setBrush(gloss);
                                 // The gloss ellipse lies over the upper part of the cap, fading
                                 // downward to clear at the centre line.
                                 p.drawEllipse(QRectF(c.x() - r * 0.6, c.y() - r + 2.2, r * 1.2, r * 0.8));
                             }
                         }),
                 QColor(58, 62, 68));
}

void CloseGlyph(QPainter &p, double r)
{
    // With r = 10.2, a is about 3.5, so the cross spans about 7 pixels.
    const double a = r * 0.34;
    p.drawLine(QPointF(-a, -a), QPointF(a, a));
    p.drawLine(QPointF(-a, a), QPointF(a, -a));
}

void MaxGlyph(QPainter &p, double r)
{
    const double a = r * 0.36;
    // A square of side 2a centred on the origin.
    p.drawRect(QRectF(-a, -a, 2 * a, 2 * a));
}

void MinGlyph(QPainter &p, double r)
{
    const double a = r * 0.36;
    p.drawLine(QPointF(-a, a * 0.7), QPointF(a, a * 0.7));
}

void RestoreGlyph(QPainter &p, double r)
{
    // The front window is a square offset to the lower left; the polyline draws only the back
    // window's visible top and right edges.
    const double a = r * 0.26;
    p.drawRect(QRectF(-a * 1.3, -a * 0.4, 2 * a, 2 * a));
    p.drawPolyline(QPolygonF({QPointF(-a * 0.5, -a * 0.9), QPointF(-a * 0.5, -a * 1.4), QPointF(a * 1.4, -a * 1.4),
                              QPointF(a * 1.4, a * 0.6), QPointF(a * 0.9, a * 0.6)}));
}

// Normal, pressed, hot, inactive: the states a caption button is drawn in.
QImage CaptionButton(const QColor &led, void (*glyph)(QPainter &, double))
{
    // The frame order Normal, Pressed, Hot, Inactive is the order the strip is read in; four
    // 22-pixel frames make 88 x 22, and the buttons' sections say frame=4.
    const Look looks[] = {Look::Normal, Look::Pressed, Look::Hot, Look::Inactive};
    return SideBySide(Frames(4, [&](int i) { return CapButton(22, looks[i - 1], led, glyph); }));
}

// The power lamp beside the window icon: lit while the window is active.
QImage PowerLamp()
{
    // Six 10 x 10 frames, 60 x 10 in all.
    return SideBySide(Frames(6, [](int i) {
        // Only frame 4 is unlit; the other five show the lit lamp.
        const bool lit = i != 4;
        return Keyed(Painted(10, 10,
                             [lit](QPainter &p) {
                                 p.setBrush(QColor(8, 8, 9));
                                 // A dark socket of radius 4.6 behind a lens of radius 3.6,
                                 // leaving a one-pixel dark ring.
                                 p.drawEllipse(QPointF(5, 5), 4.6, 4.6);
                                 QRadialGradient lens(QPointF(4.2, 4.2), 4.5);
                                 lens.setColorAt(0, lit ? QColor(236, 255, 238) : QColor(60, 74, 62));
                                 lens.setColorAt(0.45, lit ? Led : LedOff);
                                 lens.setColorAt(1, lit ? LedDeep : QColor(12, 20, 14));
                                 p.setBrush(lens);
                                 p.drawEllipse(QPointF(5, 5), 3.6, 3.6);
                             }),
                     QColor(58, 62, 68));
    }));
}

// The three small buttons of a maximised child window, four states each:
// normal, pressed, disabled, and last the one under the mouse, the frame
// the menu bar shows for it.
QImage MdiControls()
{
    // Twelve 16-pixel frames, 192 x 16: minimise, restore and close, each in the four looks
    // listed.
    std::vector<QImage> frames;
    void (*glyphs[])(QPainter &, double) = {MinGlyph, RestoreGlyph, CloseGlyph};
    const Look looks[] = {Look::Normal, Look::Pressed, Look::Disabled, Look::Hot};
    for (int b = 0; b < 3; ++b)
        for (const Look look : looks)
            frames.push_back(CapButton(16, look, b == 2 ? Alarm : Glyph, glyphs[b]));
    return SideBySide(frames);
}

// -------------------------------------------------------------- buttons

// A rounded key with a graphite face and an aluminium lip.
QImage Key(int width, int height, Look look, bool lit, double radius = 4)
{
    // Keyed on Face, the panel colour buttons usually stand on.
    return Keyed(
        Painted(
            width, height,
            [&](QPainter &p) {
                // Half-pixel insets put the outline's antialiased edge on whole pixels.
                const QRectF r(0.5, 0.5, width - 1, height - 1);
                const bool pressed = look == Look::Pressed;
                const bool disabled = look == Look::Disabled;
                p.setBrush(Ink);
                p.drawRoundedRect(r, radius, radius);
                QLinearGradient lip(0, r.top(), 0, r.bottom());
                // When pressed the lip's gradient is reversed, dark at the top and light at the
                // bottom, so the key looks pushed in.
                lip.setColorAt(0, disabled ? QColor(86, 89, 94) : pressed ? QColor(40, 42, 46) : QColor(150, 155, 162));
                lip.setColorAt(1, disabled ? QColor(52, 54, 58) : pressed ? QColor(96, 100, 106) : QColor(40, 42, 46));
                p.setBrush(lip);
                // Each layer is inset one pixel more and its radius one less, keeping the corners
                // concentric.
                p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
                QLinearGradient face(0, r.top(), 0, r.bottom());
                // The defaults are the normal face; hot is lighter, pressed is dark at the top,
                // disabled is flat and dull.
                QColor a = QColor(94, 99, 106), b = QColor(56, 60, 66);
                if (look == Look::Hot) {
                    a = QColor(112, 118, 126);
                    b = QColor(66, 70, 76);
                } else if (pressed) {
                    a = QColor(44, 47, 52);
                    b = QColor(62, 66, 72);
                } else if (disabled) {
                    a = QColor(66, 68, 72);
                    b = QColor(58, 60, 64);
                }
                face.setColorAt(0, a);
                face.setColorAt(1, b);
                p.setBrush(face);
                p.drawRoundedRect(r.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
                // The lit LED ring sits between the lip and the face; callers use it for default,
                // checked and focused frames.
                if (lit) {
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(Alpha(Led, 200), 1.2));
                    p.drawRoundedRect(r.adjusted(1.6, 1.6, -1.6, -1.6), radius - 1.5, radius - 1.5);
                }
            }),
        QColor(56, 59, 64));
}

// Normal, pressed, disabled, hot or focused, default.
QImage PushButtons()
{
    // Five 64 x 24 keys, 320 x 24; the description's 5-pixel edge widths keep the rounded corners
    // unstretched.
    return SideBySide({Key(64, 24, Look::Normal, false), Key(64, 24, Look::Pressed, false),
                       Key(64, 24, Look::Disabled, false), Key(64, 24, Look::Hot, false),
                       Key(64, 24, Look::Normal, true)});
}

// Check and radio marks: a recessed well with an LED that lights when
// checked, amber for the third state.
QImage Mark(bool round, int state, Look look)
{
    return Keyed(Painted(16, 16,
                         [&](QPainter &p) {
                             // A 13 x 13 well centred in the 16-pixel square.
                             const QRectF well(1.5, 1.5, 13, 13);
                             // Round marks use ellipses and ignore the radius; square ones use
                             // rounded rectangles.
                             const auto shape = [&](const QRectF &r, double radius) {
                                 if (round)
                                     p.drawEllipse(r);
                                 else
                                     p.drawRoundedRect(r, radius, radius);
                             };
                             // The light shape is slightly larger and extends 0.8 lower, so it
                             // shows as a lower lip around the dark well; it is fainter when
                             // disabled.
                             p.setBrush(QColor(130, 134, 140, look == Look::Disabled ? 80 : 150));
                             shape(well.adjusted(-0.5, -0.5, 0.5, 0.8), 3);
                             p.setBrush(Ink);
                             shape(well, 3);
                             // The well's floor is a little lighter for the hot look.
                             p.setBrush(look == Look::Hot ? QColor(34, 38, 42) : QColor(22, 24, 27));
                             shape(well.adjusted(1, 1, -1, -1), 2);
                             // Unchecked frames stop here, leaving an empty well.
                             if (state == 0)
                                 return;
                             const bool disabled = look == Look::Disabled;
                             // State 2, the third state, is amber; state 1 is the green LED.
                             const QColor on = state == 2 ? QColor(250, 186, 70) : Led;
                             QRadialGradient lens(QPointF(7, 7), 6);
                             lens.setColorAt(0, disabled ? QColor(150, 150, 150) : Mix(on, Qt::white, 0.6));
                             lens.setColorAt(0.5, disabled ? QColor(110, 110, 110) : on);
                             // The LED's edge is darker (factor 0.4) when pressed than otherwise
                             // (0.55); disabled marks use greys instead.
                             lens.setColorAt(1, disabled ? QColor(70, 70, 70)
                                                         : Shade(on, look == Look::Pressed ? 0.4 : 0.55));
                             p.setBrush(lens);
                             shape(well.adjusted(3, 3, -3, -3), 1.5);
                         }),
                 QColor(56, 59, 64));
}

// 1 unchecked, 2 checked, 3 unchecked disabled, 4 third state, 5 unchecked
// hot, 6 third state disabled, 7 checked hot, 8 checked pressed.
QImage Marks(bool round)
{
    // This table follows the frame numbers in the comment above: state 0 unchecked, 1 checked, 2
    // third state.
    const struct {
        int state;
        Look look;
    } frames[] = {{0, Look::Normal}, {1, Look::Normal},   {0, Look::Disabled}, {2, Look::Normal},
                  {0, Look::Hot},    {2, Look::Disabled}, {1, Look::Hot},      {1, Look::Pressed}};
    std::vector<QImage> images;
    for (const auto &f : frames)
        images.push_back(Mark(round, f.state, f.look));
    // Eight 16-pixel frames, 128 x 16.
    return SideBySide(images);
}

// ----------------------------------------------------- bars and edges

// A recessed channel: dark floor, shadowed top, lit lower lip.
QImage Channel(int width, int height, const QColor &floor, double radius, bool vertical = false)
{
    return Keyed(Painted(width, height,
                         [&](QPainter &p) {
                             const QRectF r(0.5, 0.5, width - 1, height - 1);
                             // A faint light shape half a pixel larger all round, then Ink trimmed
                             // at the right and bottom, so the light shows most on the lower and
                             // right edges as the lit lip.
                             p.setBrush(QColor(140, 145, 152, 120));
                             p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
                             p.setBrush(Ink);
                             p.drawRoundedRect(r.adjusted(0, 0, -0.5, -0.7), radius, radius);
                             // For a vertical channel the gradient runs across x instead of y, so
                             // the shadow falls on the left side.
                             QLinearGradient g(0, 0, vertical ? width : 0, vertical ? 0 : height);
                             // The floor is darkened to 60 % at the shadowed edge, reaches its own
                             // colour at 35 % of the way, and ends 15 % lighter.
                             g.setColorAt(0, Shade(floor, 0.6));
                             g.setColorAt(0.35, floor);
                             g.setColorAt(1, Shade(floor, 1.15));
                             p.setBrush(g);
                             // The inner radius is floored at 0.5 so channels with radius 1 or
                             // less still get a valid rounded rectangle.
                             p.drawRoundedRect(r.adjusted(1, 1.2, -1, -1), std::max(radius - 1, 0.5),
                                               std::max(radius - 1, 0.5));
                         }),
                 QColor(56, 59, 64));
}

// A glowing LED bar.
QImage LedBar(int width, int height, bool vertical = false)
{
    // Keyed on a dark green close to the glass's, the colour the bar stands on.
    return Keyed(Painted(width, height,
                         [&](QPainter &p) {
                             // The bar is inset 1.5 pixels at the sides and 2.5 at top and bottom,
                             // leaving room for the channel's rim.
                             const QRectF r(1.5, 2.5, width - 3, height - 5);
                             QLinearGradient g(0, 0, vertical ? width : 0, vertical ? 0 : height);
                             g.setColorAt(0, QColor(190, 255, 205));
                             g.setColorAt(0.4, Led);
                             g.setColorAt(1, LedDeep);
                             p.setBrush(g);
                             p.drawRoundedRect(r, 2, 2);
                         }),
                 QColor(16, 38, 24));
}

QImage ProgressBitmap()
{
    QImage fill = LedBar(80, 16);
    // The empty channel first, then the LED fill, each 80 x 16, giving 160 x 16.
    return SideBySide({Channel(80, 16, QColor(22, 26, 24), 3), fill});
}

// One segment of a segmented meter.
QImage ProgressChunk()
{
    // The chunk is 6 x 9 inside an 8 x 16 frame, so a segmented meter shows gaps between segments.
    return Keyed(Painted(8, 16,
                         [](QPainter &p) {
                             QLinearGradient g(0, 3, 0, 13);
                             g.setColorAt(0, QColor(190, 255, 205));
                             g.setColorAt(0.5, Led);
                             g.setColorAt(1, LedDeep);
                             p.setBrush(g);
                             p.drawRoundedRect(QRectF(1, 3.5, 6, 9), 1, 1);
                         }),
                 QColor(22, 26, 24));
}

QImage MenuBarFrame(bool active)
{
    // Opaque RGB32, 22 rows tall, with no key.
    QImage image(1024, 22, QImage::Format_RGB32);
    const QColor a = active ? QColor(66, 70, 76) : QColor(56, 58, 62);
    const QColor b = active ? QColor(50, 53, 58) : QColor(46, 48, 51);
    for (int y = 0; y < image.height(); ++y) {
        // y / 21 runs the gradient from a on row 0 to b on row 21; both rows are then overwritten
        // with the lit top line and the dark bottom line.
        QColor c = Mix(a, b, y / 21.0);
        if (y == 0)
            c = active ? QColor(104, 110, 118) : QColor(84, 87, 92);
        if (y == 21)
            c = QColor(26, 28, 31);
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, c.rgb());
    }
    // Separate seeds again per state.
    Brush(image, 0.08, active ? 41 : 42);
    return image;
}

// An engraved rounded line, as around a group of controls on a panel.
QImage GroupEdge(bool lit)
{
    // Keyed on Face, the panel a group box sits on.
    return Keyed(Painted(32, 32,
                         [lit](QPainter &p) {
                             p.setBrush(Qt::NoBrush);
                             p.setPen(QPen(QColor(120, 126, 134, 170), 1.0));
                             p.drawRoundedRect(QRectF(2, 2, 29, 29), 5, 5);
                             p.setPen(QPen(lit ? Alpha(LedDeep, 230) : Ink, 1.0));
                             // The dark (or LED) rectangle is the light one shifted one pixel up
                             // and left, so light shows below and right of it: an engraved groove.
                             p.drawRoundedRect(QRectF(1, 1, 29, 29), 5, 5);
                         }),
                 Face);
}

QImage GroupLabel()
{
    // The light shape is half a pixel lower than the dark one, so it shows only as a lit lower
    // lip.
    return Keyed(Painted(40, 18,
                         [](QPainter &p) {
                             p.setBrush(QColor(130, 136, 144, 140));
                             p.drawRoundedRect(QRectF(0.5, 1, 39, 16.5), 4, 4);
                             p.setBrush(QColor(30, 32, 35));
                             p.drawRoundedRect(QRectF(0.5, 0.5, 39, 16.5), 4, 4);
                         }),
                 Face);
}

// Tool buttons: 1 normal (flat), 2 hot, 3 pressed, 4 checked, 5 disabled.
QImage ToolButtons()
{
    // Five 24 x 24 frames, 120 x 24.
    return SideBySide(Frames(5, [](int i) {
        // Normal and disabled tool buttons are all magenta, so the tool bar shows through them.
        if (i == 1 || i == 5) {
            QImage flat(24, 24, QImage::Format_RGB32);
            flat.fill(Magenta);
            return flat;
        }
        // Frame 2 is a hot key; 3 and 4 are pressed keys, and 4, the checked one, also gets the
        // LED ring.
        return Key(24, 24, i == 2 ? Look::Hot : Look::Pressed, i == 4);
    }));
}

// Tabs: a raised tab with a lit line along its top when it has the focus.
QImage Tab(int frame)
{
    // Each frame number is passed straight in: 2 has the focus, 3 is lighter, 4 is darker at the
    // bottom, 1 and 5 are plain.
    return Keyed(Painted(60, 24,
                         [frame](QPainter &p) {
                             const bool focus = frame == 2;
                             QPainterPath path;
                             // The outline is left open at the bottom and reaches y = 24, the
                             // picture's bottom edge, so the filled tab joins the page below
                             // without a line.
                             path.moveTo(0.5, 24);
                             path.lineTo(0.5, 5);
                             path.quadTo(0.5, 0.5, 5, 0.5);
                             path.lineTo(55, 0.5);
                             path.quadTo(59.5, 0.5, 59.5, 5);
                             path.lineTo(59.5, 24);
                             p.setBrush(Ink);
                             p.drawPath(path);
                             QLinearGradient g(0, 0, 0, 24);
                             const QColor top = focus        ? QColor(92, 98, 106)
                                                : frame == 3 ? QColor(82, 87, 94)
                                                             : QColor(66, 70, 76);
                             g.setColorAt(0, top);
                             g.setColorAt(1, frame == 4 ? QColor(50, 52, 56) : Face);
                             p.setBrush(g);
                             // The inner path repeats the outline one pixel in, leaving a
                             // one-pixel Ink border on the top and sides.
                             QPainterPath inner;
                             inner.moveTo(1.5, 24);
                             inner.lineTo(1.5, 5);
                             inner.quadTo(1.5, 1.5, 5, 1.5);
                             inner.lineTo(55, 1.5);
                             inner.quadTo(58.5, 1.5, 58.5, 5);
                             inner.lineTo(58.5, 24);
                             p.drawPath(inner);
                             // The LED line lies along the tab's top edge, inside its rounded
                             // ends.
                             if (focus) {
                                 p.setBrush(Led);
                                 p.drawRoundedRect(QRectF(5, 1.5, 50, 1.6), 0.8, 0.8);
                             }
                         }),
                 Face);
}

QImage TabPage()
{
    // Solid under Face: the page picture is fully opaque.
    QImage page = Solid(Painted(32, 32, [](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(112, 118, 126), 1));
        p.drawRect(QRectF(0.5, 0.5, 31, 31));
        p.setPen(QPen(Ink, 1));
        // The dark right and bottom lines are drawn over the light outline, so the page looks
        // raised.
        p.drawLine(QPointF(31.5, 0), QPointF(31.5, 32));
        p.drawLine(QPointF(0, 31.5), QPointF(32, 31.5));
    }));
    return page;
}

// Status panels: lowered, raised, none.
QImage StatusEdges()
{
    // Three 20 x 20 frames: a channel, a key, and a square that Solid fills with Face wherever the
    // canvas is clear.
    return SideBySide(
        {Channel(20, 20, QColor(40, 43, 47), 2), Key(20, 20, Look::Normal, false, 2), Solid(NewCanvas(20, 20))});
}

// The drop button of a combo box: 1 normal, 2 pressed, 3 disabled, 4 hot.
QImage ComboButtons()
{
    const Look looks[] = {Look::Normal, Look::Pressed, Look::Disabled, Look::Hot};
    // Four 18 x 20 keys with radius 3, 72 x 20.
    return SideBySide(Frames(4, [&](int i) { return Key(18, 20, looks[i - 1], false, 3); }));
}

// The small arrows drawn on combo buttons, one per button state.
QImage DropArrows()
{
    // Five 10 x 10 frames, 50 x 10.
    return SideBySide(Frames(5, [](int i) {
        return Keyed(
            Painted(10, 10,
                    [i](QPainter &p) {
                        // Frame 3 is grey, frame 4 white, the others use Glyph.
                        const QColor c = i == 3 ? QColor(120, 123, 128) : i == 4 ? QColor(255, 255, 255) : Glyph;
                        p.setBrush(c);
                        QPolygonF tri({QPointF(1.5, 3), QPointF(8.5, 3), QPointF(5, 7.5)});
                        // Frame 2's arrow is shifted down and right, as a pressed glyph.
                        if (i == 2)
                            tri.translate(0.4, 0.6);
                        p.drawPolygon(tri);
                    }),
            QColor(70, 74, 80));
    }));
}

// Edit fields: a recessed dark display, with an LED rim when focused.
// 1 enabled, 2 pressed, 3 disabled, 4 focused or hot.
QImage SunkEdges()
{
    return SideBySide(Frames(4, [](int i) {
        // The disabled frame's floor is lighter and duller than the dark display floor of the
        // others.
        QImage frame = Channel(20, 20, i == 3 ? QColor(44, 46, 50) : QColor(26, 28, 31), 3);
        // The focus ring is painted onto the already keyed picture, over its opaque floor.
        if (i == 4) {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Alpha(Led, 170), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 2, 2);
        }
        return frame;
    }));
}

QImage HeaderButtons()
{
    // Frame 5 repeats the normal key but with the LED ring lit.
    const Look looks[] = {Look::Normal, Look::Hot, Look::Pressed, Look::Disabled, Look::Normal};
    return SideBySide(Frames(5, [&](int i) { return Key(40, 20, looks[i - 1], i == 5, 2); }));
}

// A menu item's five faces: 1 a plain item, see-through so the popup's own
// background shows; 2 a separator, a groove in its bottom rows; 3 unused;
// 4 the selected item, green-tinted glass; 5 the same, pressed.
QImage MenuItems()
{
    return SideBySide(Frames(5, [](int i) {
        return Keyed(Painted(40, 20,
                             [i](QPainter &p) {
                                 // The separator is a dark line on row 16 and a light line on row
                                 // 17, the rest clear.
                                 if (i == 2) {
                                     p.setBrush(Ink);
                                     p.drawRect(QRectF(2, 16, 36, 1));
                                     p.setBrush(QColor(72, 76, 82));
                                     p.drawRect(QRectF(2, 17, 36, 1));
                                     return;
                                 }
                                 // Frames 1 and 3 stop with nothing drawn, so they come out wholly
                                 // magenta.
                                 if (i != 4 && i != 5)
                                     return;
                                 const QRectF r(0.5, 0.5, 39, 19);
                                 p.setBrush(LedDeep);
                                 // A LedDeep rounded rectangle forms a one-pixel green border
                                 // around the inner gradient.
                                 p.drawRoundedRect(r, 3, 3);
                                 // Deep enough that the white text and tick of a
                                 // selected item read on it at 5:1 and more.
                                 QLinearGradient g(0, 0, 0, 20);
                                 g.setColorAt(0, QColor(36, 108, 62));
                                 g.setColorAt(1, i == 5 ? QColor(16, 68, 36) : QColor(22, 84, 46));
                                 p.setBrush(g);
                                 p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
                                 // A faint white band over the upper part as a glass reflection.
                                 p.setBrush(QColor(255, 255, 255, 18));
                                 p.drawRoundedRect(QRectF(2, 1.5, 36, 7), 2, 2);
                             }),
                     QColor(44, 47, 52));
    }));
}

// A popup menu's background: a darker gutter for the glyphs on the left,
// brushed graphite for the texts.
QImage MenuBackground()
{
    // 128 x 128, opaque.
    QImage image(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Columns 0 to 23 are the gutter, column 24 a dark line and column 25 a light one; the
            // description's LeftWidth=26 keeps all of them out of the tiled part.
            QColor c = x < 24 ? QColor(36, 38, 42) : QColor(46, 49, 54);
            if (x == 24)
                c = Ink;
            if (x == 25)
                c = QColor(72, 76, 82);
            // The lit top and left border is applied before the dark bottom and right border, so
            // the top-right and bottom-left corner pixels end up dark.
            if (x == 0 || y == 0)
                c = QColor(110, 115, 122);
            if (x == 127 || y == 127)
                c = Ink;
            image.setPixel(x, y, c.rgb());
        }
    }
    // Brushed along x over the whole image, gutter included.
    Brush(image, 0.07, 51);
    return image;
}

// Scroll-bar arrows, four states for each direction (normal, pressed, hot,
// disabled), then plain faces and the size grip.
QImage ScrollArrows()
{
    std::vector<QImage> frames;
    const Look looks[] = {Look::Normal, Look::Pressed, Look::Hot, Look::Disabled};
    // Sixteen arrow frames: the direction is the outer loop, the look the inner.
    for (int direction = 0; direction < 4; ++direction) { // left, right, up, down
        for (const Look look : looks) {
            QImage key = Key(16, 16, look, false, 3);
            QPainter p(&key);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(8, 8);
            // The triangle points toward +x; 180 turns it left, 0 keeps it right, 270 turns it up
            // and 90 down, in Qt's y-down coordinates.
            p.rotate(direction == 0 ? 180 : direction == 1 ? 0 : direction == 2 ? 270 : 90);
            // The pressed shift comes after the rotation, so it is taken in the arrow's own
            // rotated axes.
            if (look == Look::Pressed)
                p.translate(0.4, 0.4);
            p.setPen(Qt::NoPen);
            // Hot arrows are lit in the LED green.
            p.setBrush(look == Look::Disabled ? QColor(110, 113, 118) : look == Look::Hot ? Led : Glyph);
            p.drawPolygon(QPolygonF({QPointF(-2, -3.5), QPointF(2.5, 0), QPointF(-2, 3.5)}));
            p.end();
            frames.push_back(key);
        }
    }
    // Frames 17 to 20 are plain keys for the bar's faces; only 20 is disabled.
    for (int i = 17; i <= 20; ++i)
        frames.push_back(Key(16, 16, i == 20 ? Look::Disabled : Look::Normal, false, 3));
    // Frames 21 to 23 are the same size grip three times.
    for (int i = 21; i <= 23; ++i) {
        QImage grip = Solid(NewCanvas(16, 16));
        QPainter p(&grip);
        for (int d = 0; d < 3; ++d) {
            for (int k = 0; k <= d; ++k) {
                // Six dots in a triangle in the lower right corner: d = 0 gives (12, 12), d = 1
                // gives (12, 8) and (8, 12), d = 2 gives (12, 4), (8, 8) and (4, 12).
                const QPoint dot(12 - 4 * k, 12 - 4 * (d - k));
                p.fillRect(QRect(dot, QSize(2, 2)), QColor(120, 126, 134));
                // Each 2 x 2 light dot gets a dark lower-right pixel, making a raised bump.
                p.fillRect(QRect(dot + QPoint(1, 1), QSize(1, 1)), Ink);
            }
        }
        p.end();
        frames.push_back(grip);
    }
    // 23 frames of 16 pixels, 368 x 16.
    return SideBySide(frames);
}

QImage ScrollTrack(bool vertical)
{
    return SideBySide(Frames(4, [vertical](int i) {
        // Frame 3 is a lighter floor, frame 2 a green-tinted one, frames 1 and 4 the dark floor.
        const QColor floor = i == 3 ? QColor(44, 46, 50) : i == 2 ? QColor(34, 40, 36) : QColor(30, 32, 35);
        // The vertical track is 16 x 32 and shades across x; the horizontal one is 32 x 16.
        return vertical ? Channel(16, 32, floor, 3, true) : Channel(32, 16, floor, 3);
    }));
}

// The thumb: an aluminium slider with grip ridges; normal, dragged, hot.
QImage ScrollThumb(bool vertical)
{
    // Three frames; width and height swap with the orientation.
    return SideBySide(Frames(3, [vertical](int i) {
        const int w = vertical ? 16 : 32;
        const int h = vertical ? 32 : 16;
        return Keyed(Painted(w, h,
                             [&](QPainter &p) {
                                 const QRectF r(1, 1, w - 2, h - 2);
                                 p.setBrush(Ink);
                                 p.drawRoundedRect(r, 3, 3);
                                 QLinearGradient g(0, 0, vertical ? w : 0, vertical ? 0 : h);
                                 // Frame 3 (hot) starts lighter; frame 2 (dragged) ends darker.
                                 g.setColorAt(0, i == 3 ? QColor(210, 214, 220) : QColor(184, 188, 194));
                                 g.setColorAt(1, i == 2 ? QColor(70, 74, 80) : QColor(104, 108, 114));
                                 p.setBrush(g);
                                 p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
                                 // Three ridges, at the centre and 3 pixels to either side, across
                                 // the thumb's long axis; while dragged they are lit green.
                                 for (int k = -1; k <= 1; ++k) {
                                     const double o = 3.0 * k;
                                     p.setBrush(i == 2 ? Led : QColor(60, 63, 68));
                                     if (vertical)
                                         p.drawRect(QRectF(4, h / 2.0 + o - 0.5, w - 8, 1));
                                     else
                                         p.drawRect(QRectF(w / 2.0 + o - 0.5, 4, 1, h - 8));
                                 }
                             }),
                     QColor(30, 32, 35));
    }));
}

// A mixer fader cap in five states (normal, pressed, hot, disabled,
// focused). Up, down, left and right caps point their tip that way.
QImage FaderCap(int w, int h, int pointing, int frame)
{
    // Keyed on Face, where trackbars usually sit.
    return Keyed(Painted(w, h,
                         [&](QPainter &p) {
                             QPainterPath body;
                             const double tip = 4;
                             QRectF r(0.5, 0.5, w - 1, h - 1);
                             // Pointing 0 is a plain rounded bar; 1 to 4 build a five-sided cap
                             // with a 4-pixel tip toward the named side.
                             switch (pointing) {
                             case 0:
                                 body.addRoundedRect(r, 2, 2);
                                 break;
                             case 1: // down
                                 // For the down cap the top edge is 2 pixels below the picture's
                                 // top, the sides stop 4 pixels above the bottom, and the tip is
                                 // at the bottom centre.
                                 body.moveTo(r.left(), r.top() + 2);
                                 body.lineTo(r.right(), r.top() + 2);
                                 body.lineTo(r.right(), r.bottom() - tip);
                                 body.lineTo(r.center().x(), r.bottom());
                                 body.lineTo(r.left(), r.bottom() - tip);
                                 body.closeSubpath();
                                 break;
                             case 2: // up
                                 body.moveTo(r.left(), r.bottom() - 2);
                                 body.lineTo(r.right(), r.bottom() - 2);
                                 body.lineTo(r.right(), r.top() + tip);
                                 body.lineTo(r.center().x(), r.top());
                                 body.lineTo(r.left(), r.top() + tip);
                                 body.closeSubpath();
                                 break;
                             case 3: // left
                                 body.moveTo(r.right() - 2, r.top());
                                 body.lineTo(r.right() - 2, r.bottom());
                                 body.lineTo(r.left() + tip, r.bottom());
                                 body.lineTo(r.left(), r.center().y());
                                 body.lineTo(r.left() + tip, r.top());
                                 body.closeSubpath();
                                 break;
                             default: // right
                                 body.moveTo(r.left() + 2, r.top());
                                 body.lineTo(r.left() + 2, r.bottom());
                                 body.lineTo(r.right() - tip, r.bottom());
                                 body.lineTo(r.right(), r.center().y());
                                 body.lineTo(r.right() - tip, r.top());
                                 body.closeSubpath();
                                 break;
                             }
                             p.setBrush(Ink);
                             p.drawPath(body);
                             QLinearGradient g(0, 0, w, h);
                             // Frame 4 (disabled) is dull, frame 3 (hot) brightest; frame 2
                             // (pressed) has the darker end colour.
                             g.setColorAt(0, frame == 4   ? QColor(140, 142, 146)
                                             : frame == 3 ? QColor(236, 238, 242)
                                                          : QColor(212, 215, 220));
                             g.setColorAt(1, frame == 2 ? QColor(64, 67, 72) : QColor(96, 100, 106));
                             p.setBrush(g);
                             // The inner fill is the outline scaled about the picture's centre by
                             // (w - 2) / w and (h - 2) / h, insetting it about one pixel on each
                             // side: for w = 12 the factor is 10/12.
                             p.drawPath(QTransform::fromTranslate(w / 2.0, h / 2.0)
                                            .scale((w - 2.0) / w, (h - 2.0) / h)
                                            .translate(-w / 2.0, -h / 2.0)
                                            .map(body));
                             // The fader's index line.
                             p.setBrush(frame == 4 ? QColor(90, 92, 96) : frame == 5 ? Led : QColor(250, 250, 250));
                             // Across the direction the cap travels in.
                             if (w < h)
                                 p.drawRect(QRectF(w / 2.0 - 0.6, 2.5, 1.2, h - 5));
                             else
                                 p.drawRect(QRectF(2.5, h / 2.0 - 0.6, w - 5, 1.2));
                         }),
                 Face);
}

QImage Fader(int w, int h, int pointing)
{
    // Five frames side by side; faderh at 12 x 22 gives 60 x 22.
    return SideBySide(Frames(5, [&](int i) { return FaderCap(w, h, pointing, i); }));
}

// Up-down buttons: four states of the first arrow, then of the second.
QImage UpDownFaces(int w, int h)
{
    const Look looks[] = {Look::Normal, Look::Pressed, Look::Disabled, Look::Hot};
    // The four looks repeat for the second arrow: frame 5 is Normal again and frame 8 Hot.
    return SideBySide(Frames(8, [&](int i) { return Key(w, h, looks[(i - 1) % 4], false, 2); }));
}

QImage UpDownGlyphs(int w, int h, bool vertical)
{
    return SideBySide(Frames(8, [&](int i) {
        const bool second = i > 4;
        // i = 6 gives the second arrow in state 2, pressed.
        const int state = (i - 1) % 4 + 1;
        return Keyed(Painted(w, h,
                             [&](QPainter &p) {
                                 p.translate(w / 2.0, h / 2.0);
                                 // A horizontal pair points left then right; a vertical pair
                                 // points up then down.
                                 p.rotate(vertical ? (second ? 90 : 270) : (second ? 0 : 180));
                                 if (state == 2)
                                     p.translate(0.3, 0.3);
                                 // State 3 (disabled) is grey, state 4 (hot) the LED green.
                                 p.setBrush(state == 3 ? QColor(110, 113, 118) : state == 4 ? Led : Glyph);
                                 p.drawPolygon(QPolygonF({QPointF(-1.6, -2.8), QPointF(2.0, 0), QPointF(-1.6, 2.8)}));
                             }),
                     QColor(70, 74, 80));
    }));
}

// ---------------------------------------------------------- menu glyphs

// The system menu's pictures, 16 x 16 each on white (the list's
// transparent colour): restore, maximise, minimise, close. Engraved like
// the caption buttons' glyphs: light ink over a dark shadow, so that they
// stand out on the menu's dark glyph column and on a light one alike.
QImage MenuGlyphs()
{
    // Four 16-pixel cells in one row, opaque.
    QImage strip(64, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    // The lambda draws all four glyphs in one ink at one offset, so a shadow pass and a light pass
    // share the same shapes.
    const auto shapes = [&p](const QColor &ink, QPoint offset) {
        // Plain fillRect with whole-pixel rectangles and no antialiasing, so every glyph pixel is
        // either ink or white.
        const auto fill = [&](int x, int y, int w, int h) { p.fillRect(QRect(x, y, w, h).translated(offset), ink); };
        // Restore: two overlapping windows.
        fill(5, 2, 9, 2);
        fill(5, 4, 1, 2);
        fill(13, 4, 1, 6);
        fill(12, 9, 1, 1);
        fill(2, 6, 9, 2);
        fill(2, 8, 1, 6);
        fill(10, 8, 1, 6);
        fill(2, 13, 9, 1);
        // Maximise: one window with a thick title.
        fill(16 + 3, 3, 10, 2);
        fill(16 + 3, 5, 1, 8);
        fill(16 + 12, 5, 1, 8);
        fill(16 + 3, 12, 10, 1);
        // Minimise: a bar at the bottom.
        fill(32 + 4, 11, 8, 2);
        // Close: a cross, two pixels thick.
        for (int i = 0; i < 8; ++i) {
            // Two diagonal runs of 2 x 1 steps over 8 rows; at i = 0 they start at x 52 and 58 and
            // move toward each other.
            fill(48 + 4 + i, 4 + i, 2, 1);
            fill(48 + 10 - i, 4 + i, 2, 1);
        }
    };
    // The shadow pass comes first, one pixel down and right, so the light pass covers it except
    // along the lower right edges.
    shapes(Ink, QPoint(1, 1));
    shapes(Glyph, QPoint(0, 0));
    p.end();
    return strip;
}

// ---------------------------------------------------------- description

// Written as people write skin descriptions: comments, blank lines, odd
// spacing and letter case, and sections this program does not read.
const char Description[] = R"(; Graphite Panel - the window skin of Harmonova.
; Brushed graphite, aluminium bevels and green LED accents.

[TitlebarSkin]
SkinName = Graphite Panel
Author=Harmonova
[Personality]
; caption and frame: the top and bottom hold their two states one above the other
Top=graphite\top.bmp
TopFrame=2
TopStretch=1
TopTrans=0
TopTopHeight=2
TopBotHeight=2
Bottom=bottom.bmp
BottomFrame=2
BOTTOMSTRETCH=1
BottomTrans=0
BottomTopHeight=2
BottomBotHeight=2
Left=left.bmp
LeftFrame=2
LeftStretch=1
LeftTrans=1
LeftTopHeight=30
LeftBotHeight=6
Right = right.bmp
RightFrame = 2
RightStretch = 1
RightTrans = 1
RightTopHeight = 30
RightBotHeight = 6

TextBack=textback.bmp
TextShift=40
TextShiftVert=0
TextRightClip=96
TextAlignment=0
Textbackground=1
TXTBackleft=8
TXTBackRight=8
ActiveTextR=150
ActiveTextG=246
ActiveTextB=172
InActiveTextR=128
InActiveTextG=133
InActiveTextB=140
  menuBar = menubar.bmp
TileMenu=1
TileLeftMenu=2
TileRightMenu=2

[Fonts]
FontHeight=15
FontName=DejaVu Sans

[Colours]
WindowText=228 231 235
ButtonFace=56 59 64
Scrollbar=36 38 42
HilightText=255 255 255
Hilight=44 150 82
Menubar=52 55 60
Menu=44 47 52
MenuText=225 227 230
ButtonText=232 234 236
ButtonHilight=116 121 128
Buttonlight=84 88 95
ButtonShadow=28 30 33
ButtonDkShadow=10 11 12
MenuBarText=220 222 225
TitleTextActive=150 246 172
TitleTextNoActive=128 133 140

; extra colours, in no particular order
[Colour2]
color=250 186 70
[colour1]
Color=86 232 132
[COLOUR3]
color = 244 96 72

[Customcolors]
Color0=86 232 132
Color1=24 150 66
Color2=250 186 70
Color3=244 96 72
Color4=96 170 250
Color5=226 229 233
Color6=150 156 164
Color7=70 74 80
Color8=36 38 42
Color9=12 13 15

; caption buttons, from the right edge
[ButtonClose]
Action=0
Align=1
Xcoord=28
Ycoord=4
frame=4
ButtonImage=close.bmp
Visibility=0
CombineOp=0
[ButtonMax]
Action=1
Align=1
Xcoord=52
Ycoord=4
Frame=4
ButtonImage=maximize.bmp
Visibility=2
[ButtonRestore]
Action=1
Align=1
XCOORD=52
YCOORD=4
frame=4
ButtonImage=restore.bmp
Visibility=1
[ButtonMin]
action = 2
align = 1
xcoord = 76
ycoord = 4
FRAME = 4
buttonimage = minimize.bmp
[ButtonSysMenu]
; the window's own icon
Action=3
Align=0
Xcoord=7
Ycoord=7
[ButtonLamp]
; the power lamp: lit while the window is active
Action=-1
Visibility=0
Visibility1=200
Align=0
Xcoord=28
Ycoord=10
ButtonImage=lamp.bmp
[ButtonUnused]
Action=-1
ButtonImage=lamp.bmp

[MDICONTROLS]
Image=mdi.bmp

[Buttons]
Bitmap=buttons.bmp
LeftWidth=5
RightWidth=5
TopHeight=5
BottomHeight=5
Trans=1
Tile=0
NormalColour=-1
MouseOverColour=-1
PressedColour=-1
NormalColour2=232 234 236
MouseOverColour2=255 255 255
PressedColour2=150 246 172
CheckButton=check.bmp
RadioButton=radio.bmp
RadioButtonFrame=0
CheckButtonFrame=0
[Button.Radio]
Image=radio.bmp
[Button.CheckBox]
Image=check.bmp

[Progress]
Bitmap=progress.bmp
Chunk=chunk.bmp
Style=0
LeftWidth=4
RightWidth=4
TopHeight=4
BottomHeight=4
Trans=1
Tile=0

[GroupBoxEdge]
Image=groupedge.bmp
LeftWidth=6
RightWidth=6
TopHeight=6
BottomHeight=6
Trans=1
[GroupBox]
Image=grouplabel.bmp
LeftWidth=5
RightWidth=5
TopHeight=4
BottomHeight=4
Trans=1
NormalColour2=150 246 172
BackgroundAlignment=0
BackgroundLeftShift=4
BackgroundRightShift=4

[Toolbars]
Image=toolbuttons.bmp
LeftWidth=4
RightWidth=4
TopHeight=4
BottomHeight=4
Trans=1
[Tabs]
Image=tabs.bmp
Border=tabpage.bmp
LeftWidth=6
RightWidth=6
TopHeight=6
BottomHeight=2
Trans=1
NormalColour2=200 204 210
MouseOverColour2=150 246 172
[StatusBarEdges]
Image=statusedges.bmp
LeftWidth=3
RightWidth=3
TopHeight=3
BottomHeight=3
NormalColour2=200 204 210
[ComboButton]
Image=combobutton.bmp
LeftWidth=3
RightWidth=3
TopHeight=3
BottomHeight=3
Trans=1
[SunkEdge]
Image=sunkedge.bmp
LeftWidth=3
RightWidth=3
TopHeight=3
BottomHeight=3
Trans=1
[ExtraImages]
Image=arrows.bmp
Trans=1
[Headerbar]
Image=header.bmp
LeftWidth=4
RightWidth=4
TopHeight=4
BottomHeight=4
NormalColour2=232 234 236
[MenuItem]
Image=menuitem.bmp
LeftWidth=4
RightWidth=4
TopHeight=4
BottomHeight=4
Trans=1
Style=1
[MenuBackground]
Image=menuback.bmp
LeftWidth=26
RightWidth=2
TopHeight=2
BottomHeight=2
Tile=1

[Scrollbar]
Image=scrollarrows.bmp
Trans=1
[HorzScroll]
Image=hscroll.bmp
LeftWidth=4
RightWidth=4
TopHeight=4
BottomHeight=4
Tile=0
Trans=1
[VertScroll]
Image=vscroll.bmp
LeftWidth=4
RightWidth=4
TopHeight=4
BottomHeight=4
Trans=1
[HorzScrollThumb]
Image=hthumb.bmp
FrameCount=3
LeftWidth=5
RightWidth=5
TopHeight=4
BottomHeight=4
Trans=1
[VertScrollThumb]
Image=vthumb.bmp
LeftWidth=4
RightWidth=4
TopHeight=5
BottomHeight=5
Trans=1

[Trackbar.ThumbHorz]
Image=faderh.bmp
Trans=1
[Trackbar.ThumbVert]
Image=faderv.bmp
Trans=1
[Trackbar.ThumbLeft]
Image=faderleft.bmp
Trans=1
[Trackbar.ThumbRight]
Image=faderright.bmp
Trans=1
[Trackbar.ThumbUp]
Image=faderup.bmp
Trans=1
[Trackbar.ThumbDown]
Image=faderdown.bmp
Trans=1

[UpDown.Horz]
Image=updownh.bmp
GlyphImage=updownhglyphs.bmp
LeftWidth=3
RightWidth=3
TopHeight=3
BottomHeight=3
Trans=1
[UpDown.Vert]
Image=updownv.bmp
GlyphImage=updownvglyphs.bmp
LeftWidth=3
RightWidth=3
TopHeight=2
BottomHeight=2
Trans=1

; read by other programs, not by this one
[Sounds]
Click=click.wav
[Mask]
Top=topmask.bmp
Trans=1
)";

// ---------------------------------------------------------------- files

bool Write(const QImage &image, const QDir &folder, const char *name)
{
    // The file is written into the output folder under the name from the pictures table.
    const QString path = folder.filePath(QString::fromLatin1(name));
    // Three bytes a pixel: what the skin's readers expect of a bitmap.
    if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        // On failure the message names the full path and false goes back to main, which stops
        // there.
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's GUI classes need a platform plugin; the offscreen one lets the program run with no
    // display, and is chosen only when none is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object has to exist before any QImage is painted.
    QGuiApplication app(argc, argv);
    QDir folder;
    // A nonzero result from OpenOutputFolder is passed on as the exit status; otherwise folder is
    // the output folder from here on.
    if (const int failed =
            OpenOutputFolder(argc, argv, 2, "make_skin_pictures <skin folder> <menu glyph file>", folder))
        return failed;
    // Each file name must match a name the description refers to, which is how the skin finds its
    // pictures.
    const struct {
        const char *name;
        std::function<QImage()> make;
    } pictures[] = {
        {"top.bmp", Top},
        {"bottom.bmp", Bottom},
        {"left.bmp", [] { return Side(true); }},
        {"right.bmp", [] { return Side(false); }},
        {"textback.bmp", TextBack},
        {"menubar.bmp",
         [] {
             return Stacked({MenuBarFrame(true), MenuBarFrame(false)});
         }},
        {"close.bmp", [] { return CaptionButton(Alarm, CloseGlyph); }},
        {"maximize.bmp", [] { return CaptionButton(Glyph, MaxGlyph); }},
        {"restore.bmp", [] { return CaptionButton(Glyph, RestoreGlyph); }},
        {"minimize.bmp", [] { return CaptionButton(Glyph, MinGlyph); }},
        {"lamp.bmp", PowerLamp},
        {"mdi.bmp", MdiControls},
        {"buttons.bmp", PushButtons},
        {"check.bmp", [] { return Marks(false); }},
        {"radio.bmp", [] { return Marks(true); }},
        {"progress.bmp", ProgressBitmap},
        {"chunk.bmp", ProgressChunk},
        {"groupedge.bmp",
         [] {
             return SideBySide({GroupEdge(false), GroupEdge(true)});
         }},
        {"grouplabel.bmp", GroupLabel},
        {"toolbuttons.bmp", ToolButtons},
        {"tabs.bmp", [] { return SideBySide(Frames(5, Tab)); }},
        {"tabpage.bmp", TabPage},
        {"statusedges.bmp", StatusEdges},
        {"combobutton.bmp", ComboButtons},
        {"sunkedge.bmp", SunkEdges},
        {"arrows.bmp", DropArrows},
        {"header.bmp", HeaderButtons},
        {"menuitem.bmp", MenuItems},
        {"menuback.bmp", MenuBackground},
        {"scrollarrows.bmp", ScrollArrows},
        {"hscroll.bmp", [] { return ScrollTrack(false); }},
        {"vscroll.bmp", [] { return ScrollTrack(true); }},
        {"hthumb.bmp", [] { return ScrollThumb(false); }},
        {"vthumb.bmp", [] { return ScrollThumb(true); }},
        {"faderh.bmp", [] { return Fader(12, 22, 0); }},
        {"faderv.bmp", [] { return Fader(22, 12, 0); }},
        {"faderleft.bmp", [] { return Fader(22, 12, 3); }},
        {"faderright.bmp", [] { return Fader(22, 12, 4); }},
        {"faderup.bmp", [] { return Fader(12, 22, 2); }},
        {"faderdown.bmp", [] { return Fader(12, 22, 1); }},
        {"updownh.bmp", [] { return UpDownFaces(14, 12); }},
        {"updownhglyphs.bmp", [] { return UpDownGlyphs(8, 8, false); }},
        {"updownv.bmp", [] { return UpDownFaces(16, 10); }},
        {"updownvglyphs.bmp", [] { return UpDownGlyphs(8, 6, true); }},
    };
    // Pictures are made and written one at a time in the table's order; the first failure ends the
    // program with status 1, leaving the files already written.
    for (const auto &picture : pictures) {
        if (!Write(picture.make(), folder, picture.name))
            return 1;
    }
    // The description is written next to the pictures.
    QFile description(folder.filePath(QStringLiteral("graphite.ini")));
    if (!description.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(description.fileName()));
        return 1;
    }
    QByteArray text(Description);
    // The description's text is turned from LF into CRLF line endings before it is written.
    text.replace("\n", "\r\n");
    description.write(text);
    description.close();
    // The menu glyph strip goes to the second argument's path rather than into the folder, again
    // as a 24-bit bitmap.
    if (!MenuGlyphs().convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[2]), "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
