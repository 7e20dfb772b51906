/*
 * Skins single controls of a skinned window: push, bitmap and speed buttons, check and radio
 * boxes, combo boxes, status bars, group boxes, up-downs, tab widgets and bars, progress bars,
 * sliders, edits, size grips, scroll bars and headers. Each skinner overrides BeforeMessage to
 * take over a paint, usually through PaintClient, and AfterMessage to track its hot and pressed
 * bits and repaint. Draw usually composes a picture off screen on a NewPicture filled with the
 * face, then copies it in one drawImage. Where clicks must land on what the skin draws, a
 * TSkinProxyStyle answers sub-control rectangles from the same geometry Draw uses; FreeStyle hands
 * it back when the skinner goes.
 */
#include "skin/SkinControls.h"

#include "skin/BitmapHelpers.h"
#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinDraw.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QStatusBar>
#include <QStyleOption>
#include <QStyleOptionComplex>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace skin {

namespace {

// An element counts only when it exists and its image loaded; callers test this before
// dereferencing skin parts that may be absent.
bool HasImage(const TDataSkinObject *element)
{
    return element && !element->Image.isNull();
}

// The size of one of an image's side-by-side frames.
QSize FrameSize(const QImage &image, int frameCount)
{
    // A frame count below one would divide by zero, so it yields an empty size. For example, a
    // 100-wide strip with 5 frames gives frames 20 wide at the strip's full height.
    if (frameCount < 1 || image.isNull())
        return {};
    return {image.width() / frameCount, image.height()};
}

QImage NewPicture(const QSize &size)
{
    // A zero or empty size still gives a 1×1 image, so a QPainter can always open it. The black
    // fill leaves no undefined pixels where nothing is drawn.
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::black);
    return picture;
}

// A style-given thickness for scroll bars and the buttons that look like them.
int BarThickness(const QWidget *widget)
{
    // With no widget to ask the style, the thickness is taken as 16 pixels.
    return widget ? widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget) : 16;
}

// The width a check mark takes beside its text.
constexpr int CheckMarkWidth = 13;
// The width of a spin box's buttons.
constexpr int SpinButtonWidth = 16;

// Gives a widget its own style back and frees the skinner's style. A widget
// already being destroyed (a skinner freed with its control finds the
// control's derived part gone) is left alone: it never draws again.
void FreeStyle(QWidget *widget, const char *className, QStyle *style)
{
    // The style is reset only when the widget still is of the expected class and still uses this
    // style. The style is deleted in every case, and deleting a null style does nothing.
    if (widget && style && widget->inherits(className) && widget->style() == style)
        widget->setStyle(nullptr);
    delete style;
}

} // namespace

// Only item views are touched. kept holds each part's palette from before its first change, so
// calling this again never records an already skinned palette as the one to give back.
void SetFixedColours(QWidget *view, const TSkinData &skinData, QList<TKeptPalette> &kept)
{
    if (!qobject_cast<QAbstractItemView *>(view))
        return;
    // A header paints its own background in its button colour, under the
    // window's text colour that the skin made its own: both are the skin's.
    QList<QWidget *> parts;
    // Direct children only: the view's headers and its corner button, not widgets deeper inside.
    for (QWidget *part : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QHeaderView *>(part) || qobject_cast<QAbstractButton *>(part))
            parts << part;
    const QColor face = ResolveColor(skinData.Skin.ButtonFaceColor);
    const QColor text = ResolveColor(skinData.Skin.ButtonTextColor);
    for (QWidget *part : std::as_const(parts)) {
        // A part already in kept is not kept again: its first entry holds its unskinned palette.
        if (std::none_of(kept.cbegin(), kept.cend(), [part](const TKeptPalette &k) { return k.Widget == part; }))
            kept << TKeptPalette::Keep(part);
        // Button and Window get the same face, and their text roles the same text colour, so
        // whichever role a part paints with, its text reads on its face.
        QPalette fixed = part->palette();
        fixed.setColor(QPalette::Button, face);
        fixed.setColor(QPalette::Window, face);
        fixed.setColor(QPalette::ButtonText, text);
        fixed.setColor(QPalette::WindowText, text);
        part->setPalette(fixed);
    }
}

// ---------------------------------------------------------------- focus

namespace {

// How bright a colour looks to a reader, 0 (black) to 1 (white).
double RelativeLuminance(const QColor &colour)
{
    // Each channel is first made linear: values up to 0.03928 are scaled by 1/12.92, higher ones
    // raised to the power 2.4. The weights then favour green. White gives 1, black gives 0.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double ContrastOf(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The ratio runs from 1, for equal colours, to 21, for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a colour reads on the colours it is drawn on: on the one it reads
// worst on.
double WeakestContrast(const QColor &colour, const QList<QRgb> &grounds)
{
    // Starting at 21, the highest ratio possible, means an empty list of grounds reports 21, so
    // any colour passes as readable on it.
    double weakest = 21;
    for (const QRgb ground : grounds)
        weakest = std::min(weakest, ContrastOf(colour, QColor(ground)));
    return weakest;
}

// The colour wanted when it reads on every ground as body text must, else
// black or white, whichever reads better.
QColor ReadableOn(const QColor &wanted, const QList<QRgb> &grounds)
{
    // A colour is kept only at a ratio of 4.5 or more on every ground; an invalid wanted colour
    // always falls to black or white.
    constexpr double Readable = 4.5;
    if (wanted.isValid() && WeakestContrast(wanted, grounds) >= Readable)
        return wanted;
    // Ties go to black. On mid grey (128, 128, 128), luminance about 0.216, black gives (0.216 +
    // 0.05) / 0.05 ≈ 5.3 and white 1.05 / 0.266 ≈ 3.9, so black is chosen.
    return WeakestContrast(Qt::black, grounds) >= WeakestContrast(Qt::white, grounds) ? QColor(Qt::black)
                                                                                      : QColor(Qt::white);
}

QColor ReadableOn(const QColor &wanted, const QColor &face)
{
    // The single-ground form for a focus drawn on a plain face.
    return ReadableOn(wanted, QList<QRgb>{face.rgb()});
}

// The dots of a focus rectangle: every other pixel along the inside of
// rect.
template <typename Dot> void ForEachFocusDot(const QRect &rect, Dot dot)
{
    // Only pixels where x + y is even get a dot, so the dots form one checkerboard pattern and
    // neighbouring sides stay in step at the corners.
    const auto at = [&](int x, int y) {
        if ((x + y) % 2 == 0)
            dot(x, y);
    };
    // The top and bottom rows run the full width, corners included.
    for (int x = rect.left(); x <= rect.right(); ++x) {
        at(x, rect.top());
        at(x, rect.bottom());
    }
    // The sides skip the top and bottom rows, so no corner is visited twice.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        at(rect.left(), y);
        at(rect.right(), y);
    }
}

// A dotted rectangle along the inside of rect, as the system shows the
// keyboard's focus.
void DrawFocusRect(QPainter &canvas, const QRect &rect, const QColor &colour)
{
    // A rectangle thinner than two pixels either way shows no focus at all.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    canvas.save();
    // Antialiasing is switched off so each dot is exactly one pixel.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(colour);
    ForEachFocusDot(rect, [&](int x, int y) { canvas.drawPoint(x, y); });
    canvas.restore();
}

// The colours of a picture under the dots of a focus rectangle.
QList<QRgb> FocusGround(const QImage &picture, const QRect &rect)
{
    QList<QRgb> grounds;
    ForEachFocusDot(rect, [&](int x, int y) {
        // The alpha byte is forced to full so colours compare by RGB alone; duplicates are
        // dropped. Callers keep rect inside the picture.
        const QRgb colour = picture.pixel(x, y) | 0xFF000000u;
        if (!grounds.contains(colour))
            grounds << colour;
    });
    return grounds;
}

} // namespace

// ---------------------------------------------------------------- buttons

bool TSkinButton::HasImage() const
{
    // True when the skin has a button picture; without one the button is left to paint itself.
    return SkinData && !SkinData->Skin.ButtonData->Image.isNull();
}

bool TSkinButton::BeforeMessage(TMessage &message)
{
    // Events for a watched part, not the button itself, go to the base handling.
    if (message.Target != Window())
        return TSkinControl::BeforeMessage(message);
    switch (message.Msg) {
    case WM_PAINT:
        // Without the skin's picture the button keeps its own look.
        if (!HasImage())
            return true;
        PaintClient(message);
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The press is not passed to the button, so the skinner gives it focus itself, and only
        // when its policy accepts focus by clicking.
        if (QWidget *window = Window(); window && window->focusPolicy() & Qt::ClickFocus)
            window->setFocus(Qt::MouseFocusReason);
        // The pressed picture is drawn at once; the click itself is raised on release by Click.
        SetPressed(true);
        PaintFrame(nullptr);
        return false;
    default:
        return TSkinControl::BeforeMessage(message);
    }
}

void TSkinButton::AfterMessage(TMessage &message)
{
    QWidget *window = Window();
    if (!window || message.Target != window) {
        TSkinControl::AfterMessage(message);
        return;
    }
    // Enabled is read again at every message, so the later cases test the button's current state.
    Enabled = window->isEnabled();
    switch (message.Msg) {
    case WM_MOUSEMOVE:
    case CM_MOUSEENTER:
        // Entering a disabled button leaves it as it is; a mouse move still makes it hot.
        if (message.Msg == CM_MOUSEENTER && !Enabled)
            break;
        // Only the change into the hot state does work; further moves over a hot button do
        // nothing.
        if (!Hot()) {
            SetHot(true);
            TSkinControl *hot = HotControl();
            // The button the mouse came from leaves the hot state before
            // this one is drawn hot.
            if (hot && hot != this)
                LeaveHot(hot);
            // The button is repainted and registered as the window's hot control only if it is not
            // already that control.
            if (HotControl() != this) {
                Repaint();
                SetHotControl(this);
            }
        }
        break;
    case CM_MOUSELEAVE:
        // Leaving resets hot and pressed together, so a press dragged out of the button is
        // dropped; a disabled button ignores the leave.
        if (Enabled) {
            SetHot(false);
            SetPressed(false);
            Repaint();
            if (HotControl() == this)
                SetHotControl(nullptr);
        }
        break;
    case WM_KEYDOWN:
        // The key with code 32 shows the button pressed while it is held down and released when it
        // comes up.
        if (message.WParam == 32) {
            SetPressed(true);
            Repaint();
        }
        break;
    case WM_KEYUP:
        if (message.WParam == 32) {
            SetPressed(false);
            Repaint();
        }
        break;
    case WM_LBUTTONUP:
        // The release is marked handled whatever the pressed state.
        message.Event->accept();
        // Only a release that ends a press the skinner saw clicks the button.
        if (Pressed()) {
            SetPressed(false);
            Repaint();
            // Let go outside the button, the press is cancelled, as with
            // every push button.
            const QPoint at = static_cast<QMouseEvent *>(message.Event)->position().toPoint();
            // The release point is in the button's own coordinates, so it is tested against its
            // rect from the origin.
            if (window->rect().contains(at))
                Click();
        }
        break;
    default:
        TSkinControl::AfterMessage(message);
        break;
    }
}

// Only QAbstractButton widgets are clicked; click() runs the button's own click handling and
// signals.
void TSkinButton::Click()
{
    if (auto *button = qobject_cast<QAbstractButton *>(Window()))
        button->click();
}

// The number picks one of the five frames of the button picture that DrawFace draws with. Pressed
// beats hot, hot beats default, and a disabled button always shows frame 3: a hot disabled button
// gives 3.
int TSkinButton::ButtonFrame() const
{
    const QWidget *window = Window();
    const auto *push = qobject_cast<const QPushButton *>(window);
    // The keyboard's focus changes no frame: it shows as a dotted rectangle
    // (DrawFace), so that it reads on any frame, and a default button keeps
    // its own frame with the focus.
    int frame = 1;
    if (Pressed())
        frame = 2;
    else if (Hot())
        frame = 4;
    else if (push && push->isDefault())
        frame = 5;
    if (!Enabled)
        frame = 3;
    return frame;
}

void TSkinButton::Draw(QPainter &dc, const QRect &rect)
{
    if (!HasImage() || IsInverted(rect))
        return;
    QWidget *window = Window();
    // The state is read from the widget at each draw, so the picture follows it even when a
    // message was missed.
    Focused = window->hasFocus();
    Enabled = window->isEnabled();
    Text = StringProperty(window, "text");
    DrawFace(dc, rect, ButtonFrame(), QImage());
}

void TSkinButton::DrawFace(QPainter &dc, const QRect &rect, int frame, const QImage &glyph)
{
    const TDataSkinButton &data = *SkinData->Skin.ButtonData;
    QWidget *window = Window();
    // FBitmap is composed at the size of rect from the origin and copied to rect in one drawImage
    // at the end.
    FBitmap = NewPicture(rect.size());
    QPainter canvas(&FBitmap);
    const QRect local(QPoint(0, 0), rect.size());
    FillFace(canvas, local);
    // An autoRaise button in its normal frame shows only the face; in any other frame it gets its
    // edge.
    if (frame != 1 || !BoolProperty(window, "autoRaise"))
        DrawSkinFrame(canvas, local, 5, frame, data);
    canvas.setFont(window->font());
    // The text colour comes from the widget's palette when Control is set, else from the skin. A
    // per-frame colour from the button data then replaces it, and a disabled button is drawn in a
    // grey.
    QColor text = Control ? window->palette().color(QPalette::ButtonText) : SkinColor(SkinData->Skin.ButtonTextColor);
    if (frame == 1 && data.HasNormalColour2)
        text = SkinColor(data.NormalColour2);
    else if (frame == 4 && data.HasMouseOverColour2)
        text = SkinColor(data.MouseOverColour2);
    else if (frame == 2 && data.HasPressedColour2)
        text = SkinColor(data.PressedColour2);
    if (!Enabled)
        text = Control ? ResolveColor(SystemColor(COLOR_BTNSHADOW)) : QColor(0x80, 0x80, 0x80);
    canvas.setPen(text);
    // The focus is drawn on the picture as it is under the caption.
    const bool focused = window->hasFocus();
    // The picture is copied before any caption or glyph, so the focus colour is chosen against the
    // face and frame the dots lie on.
    const QImage ground = focused ? FBitmap.copy() : QImage();
    QRect content; // what the focus goes around
    const auto *tool = qobject_cast<const QToolButton *>(window);
    if (glyph.isNull() && tool && tool->arrowType() != Qt::NoArrow) {
        // An arrow button's glyph is its arrow, in the text's colour.
        static constexpr QStyle::PrimitiveElement Arrows[] = {
            QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
            QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight};
        QStyleOption option;
        option.initFrom(window);
        // The arrow is a square half the shorter side, centred: a 24×20 button gives a 10-pixel
        // square at (7, 5).
        const int size = std::min(local.width(), local.height()) / 2;
        option.rect = QRect((local.width() - size) / 2, (local.height() - size) / 2, size, size);
        option.palette.setColor(QPalette::ButtonText, text);
        option.palette.setColor(QPalette::WindowText, text);
        window->style()->drawPrimitive(Arrows[tool->arrowType()], &option, &canvas, window);
        content = option.rect;
    } else if (glyph.isNull()) {
        content = DrawCaption(canvas, local, 1, true, Text);
    } else {
        // The glyph and the caption side by side, as one block in the middle.
        QRect measured(0, 0, 0, 0);
        if (!Text.isEmpty())
            SkinDrawText(canvas, Text, measured, DT_CALCRECT | DT_SINGLELINE);
        const int spacing = Text.isEmpty() ? 0 : 4;
        const int block = glyph.width() + spacing + measured.width();
        const int x = std::max(0, (local.width() - block) / 2);
        const QRect glyphRect(QPoint(x, (local.height() - glyph.height()) / 2), glyph.size());
        canvas.drawImage(glyphRect.topLeft(), glyph);
        const QRect textRect(x + glyph.width() + spacing, 0, measured.width() + 1, local.height());
        content = glyphRect;
        // content grows to cover both glyph and caption, so the focus goes round them as one.
        if (const QRect caption = DrawCaption(canvas, textRect, 0, true, Text); !caption.isEmpty())
            content |= caption;
    }
    if (focused) {
        // Around the caption, as on a check box; around the inside of the
        // button when it shows nothing; never over its edge.
        if (content.isEmpty())
            content = local.adjusted(3, 3, -3, -3);
        // The focus lies one pixel outside the content, clipped to one pixel inside the button, so
        // it never covers the frame's outer edge.
        const QRect around = content.adjusted(-1, -1, 1, 1).intersected(local.adjusted(1, 1, -1, -1));
        if (!around.isEmpty())
            DrawFocusRect(canvas, around, ReadableOn(text, FocusGround(ground, around)));
    }
    canvas.end();
    dc.drawImage(rect.topLeft(), FBitmap);
}

// Where the base would give the normal or default frame, the default look follows the control's
// default property instead of QPushButton's.
int TSkinBitButton::ButtonFrame() const
{
    int frame = TSkinButton::ButtonFrame();
    if (Enabled && !Pressed() && !Hot())
        frame = BoolProperty(Window(), "default") ? 5 : 1;
    return frame;
}

void TSkinBitButton::Draw(QPainter &dc, const QRect &rect)
{
    if (!HasImage() || IsInverted(rect))
        return;
    QWidget *window = Window();
    Focused = window->hasFocus();
    Enabled = window->isEnabled();
    Text = StringProperty(window, "text");
    QImage glyph;
    // The icon is taken at the button's icon size, as ARGB so its transparency survives.
    if (auto *button = qobject_cast<QAbstractButton *>(window); button && !button->icon().isNull()) {
        glyph = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        if (!Enabled) {
            // Drawn grey, keeping what is see-through.
            QImage grey = glyph.convertToFormat(QImage::Format_RGB888);
            GrayBitmap(grey);
            QImage out = grey.convertToFormat(QImage::Format_ARGB32);
            out.setAlphaChannel(glyph.convertToFormat(QImage::Format_Alpha8));
            glyph = out;
        }
    }
    DrawFace(dc, rect, ButtonFrame(), glyph);
}

// A checked or held-down button shows frame 2 even when disabled; otherwise disabled 3, pressed 2,
// hot 4, normal 1.
int TSkinSpeedButton::ButtonFrame() const
{
    const auto *button = qobject_cast<const QAbstractButton *>(Window());
    if (button && (button->isChecked() || button->isDown()))
        return 2;
    if (!Enabled)
        return 3;
    if (Pressed())
        return 2;
    if (Hot())
        return 4;
    return 1;
}

bool TSkinSpeedButton::BeforeMessage(TMessage &message)
{
    if (message.Target != Window())
        return TSkinControl::BeforeMessage(message);
    switch (message.Msg) {
    case WM_PAINT:
        if (!HasImage())
            return true;
        PaintClient(message);
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The button presses itself; the skin follows.
        CallPrevious(message);
        SetPressed(true);
        Repaint();
        return false;
    default:
        return TSkinControl::BeforeMessage(message);
    }
}

void TSkinSpeedButton::AfterMessage(TMessage &message)
{
    // No target check here: a release repaints whichever widget it came for, and no Click is
    // raised, since the button clicks itself.
    switch (message.Msg) {
    case WM_LBUTTONUP:
        // The button clicks itself.
        SetPressed(false);
        Repaint();
        break;
    case WM_KEYUP:
        if (message.WParam == 32) {
            SetPressed(false);
            Repaint();
        }
        break;
    case CM_MOUSELEAVE:
        // A hidden button is not repainted on leaving; it only stops being the window's hot
        // control.
        if (Window() && Window()->isVisible())
            TSkinButton::AfterMessage(message);
        else if (HotControl() == this)
            SetHotControl(nullptr);
        break;
    default:
        TSkinButton::AfterMessage(message);
        break;
    }
}

void TSkinSpeedButton::Draw(QPainter &dc, const QRect &rect)
{
    TSkinBitButton::Draw(dc, rect);
}

// ------------------------------------------------------ check and radio boxes

const QImage &TSkinCheckBox::StateImage() const
{
    // The check box and radio button differ only in which strip and frame count they draw from.
    return SkinData->Skin.ButtonData->CheckImage;
}

int TSkinCheckBox::StateFrames() const
{
    return SkinData->Skin.ButtonData->CheckButtonFrame;
}

const QImage &TSkinRadioButton::StateImage() const
{
    return SkinData->Skin.ButtonData->RadioImage;
}

int TSkinRadioButton::StateFrames() const
{
    return SkinData->Skin.ButtonData->RadioButtonFrame;
}

// The base numbering is 1 unchecked, 2 checked and 4 indeterminate, plus 2 when disabled: a
// disabled checked box gives 4.
int TSkinCheckBox::StateFrame() const
{
    const auto *button = qobject_cast<const QAbstractButton *>(Window());
    const auto *check = qobject_cast<const QCheckBox *>(Window());
    const bool indeterminate = check && check->checkState() == Qt::PartiallyChecked;
    const bool checked = button && button->isChecked();
    const bool enabled = Window() && Window()->isEnabled();
    int frame = checked ? 2 : 1;
    if (indeterminate)
        frame = 4;
    if (!enabled)
        frame += 2;
    const int frames = StateFrames();
    // A 12-frame strip is laid out differently: checked 2 becomes 5, disabled unchecked 3 becomes
    // 4, disabled checked 4 becomes 8, and indeterminate 9, or 12 when disabled.
    if (frames == 12) {
        if (indeterminate)
            frame = enabled ? 9 : 12;
        else if (frame == 2)
            frame = 5;
        else if (frame == 3)
            frame = 4;
        else if (frame == 4)
            frame = 8;
    }
    // A picture with fewer frames than the state asks for shows its last.
    return std::clamp(frame, 1, std::max(frames, 1));
}

void TSkinCheckBox::AfterMessage(TMessage &message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        // Any press, release or double-click on the box repaints it so the mark follows the new
        // state.
        if (message.Target == Window())
            Repaint();
        break;
    default:
        TSkinControl::AfterMessage(message);
        break;
    }
}

void TSkinCheckBox::Draw(QPainter &dc, const QRect &rect)
{
    if (!SkinData || StateImage().isNull() || IsInverted(rect))
        return;
    QWidget *window = Window();
    Enabled = window->isEnabled();
    Text = StringProperty(window, "text");
    const QImage &image = StateImage();
    // A frame count below one is taken as one, so frame sizes never divide by zero.
    const int frames = std::max(StateFrames(), 1);
    const QSize size = FrameSize(image, frames);
    QImage picture = NewPicture(rect.size());
    QPainter canvas(&picture);
    FillFace(canvas, QRect(QPoint(0, 0), rect.size()));
    // The mark sits 2 pixels in and is centred in a 14-pixel slot when narrower than 15: 10 wide
    // gives x = 4, 13 wide gives x = 2.
    int x = 2 + (size.width() < 15 ? (14 - size.width()) / 2 : 0);
    const bool leftText = window->layoutDirection() == Qt::RightToLeft;
    // Right to left, the mark mirrors to the right edge and the text goes to its left.
    if (leftText)
        x = rect.width() - x - size.width();
    const QRect mark(x, (rect.height() - size.height()) / 2, size.width(), size.height());
    DrawStretchedFrame(canvas, mark, frames, StateFrame(), image);
    canvas.setFont(window->font());
    const QColor textColour = window->palette().color(QPalette::WindowText);
    canvas.setPen(textColour);
    // Text starts 18 pixels in: the mark's 13 plus 3 plus 2.
    const int textLeft = CheckMarkWidth + 3 + 2;
    const QRect textRect = leftText ? QRect(0, 0, rect.width() - textLeft, rect.height())
                                    : QRect(textLeft, 0, rect.width() - textLeft, rect.height());
    const QRect caption = DrawCaption(canvas, textRect, leftText ? 2 : 0, Enabled, Text);
    // The keyboard's focus shows as the system shows it: a dotted rectangle
    // around the caption (around the mark when there is none), in a colour
    // that reads on the face.
    if (window->hasFocus()) {
        // The focus rectangle goes round the caption, or round the mark when the caption is empty,
        // one pixel out and clipped to the picture.
        const QRect around = (caption.width() > 0 && caption.height() > 0 ? caption : mark).adjusted(-1, -1, 1, 1);
        DrawFocusRect(canvas, around.intersected(picture.rect()), ReadableOn(textColour, FaceColor()));
    }
    canvas.end();
    dc.drawImage(rect.topLeft(), picture);
}

// ---------------------------------------------------------------- combo box

TSkinComBox::~TSkinComBox()
{
    // The box gets its own style back before the proxy is deleted.
    FreeStyle(Handle, "QComboBox", FStyle);
}

void TSkinComBox::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool setColour)
{
    // first is taken before the base call, which marks the skinner attached, so the style and
    // palette are set up on the first attach only.
    const bool first = !Attached;
    TSkinControl::AttachControl(windowSkinner, skinData, canvas, setColour);
    if (first) {
        SetStyle();
        KeepOwnText();
    }
}

void TSkinComBox::AttachWindow(QWidget *handle, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    TSkinControl::AttachWindow(handle, skinData, windowSkinner, canvas);
    // Each attach by window calls both; SetStyle and KeepOwnText each return early when already
    // done.
    SetStyle();
    KeepOwnText();
}

void TSkinComBox::KeepOwnText()
{
    // The skin draws the box's edge and button; the field inside is the
    // box's own drawing, on its own colour, so the field and its text keep
    // the box's own colours, not the face and text a skinned form gives.
    if (!Handle || FOwnText.Widget)
        return;
    // The palette before the change is kept, so RestoreColour can give it back.
    FOwnText = TKeptPalette::Keep(Handle);
    // The application's palette for this widget supplies the unskinned Button and ButtonText
    // colours, in all three colour groups.
    const QPalette own = QApplication::palette(Handle);
    QPalette palette = Handle->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText})
            palette.setColor(group, role, own.color(group, role));
    Handle->setPalette(palette);
}

void TSkinComBox::RestoreColour()
{
    TSkinControl::RestoreColour();
    // FOwnText is emptied after giving back, so a later attach keeps the palette again.
    FOwnText.GiveBack();
    FOwnText = {};
}

void TSkinComBox::SetStyle()
{
    // One proxy per box, made only when there is a widget.
    if (!Handle || FStyle)
        return;
    FStyle = new TSkinProxyStyle;
    FStyle->OnSubControlRect = [this](QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                      QStyle::SubControl part, QRect &rect) {
        // Answers only for a combo box while the skin is on and has a sunken edge picture; false
        // sends the question to the base style.
        if (control != QStyle::CC_ComboBox || !SkinActive || !SkinData || !HasImage(SkinData->Skin.SunkEdge.get()))
            return false;
        // The arrow and the field get the same rectangles Draw uses, so a click lands where the
        // skin draws the button.
        if (part == QStyle::SC_ComboBoxArrow)
            rect = ButtonRect(option->rect);
        else if (part == QStyle::SC_ComboBoxEditField)
            rect = EditRect(option->rect);
        else
            return false;
        return true;
    };
    Handle->setStyle(FStyle);
}

bool TSkinComBox::LeftButton() const
{
    // Right to left puts the button at the box's left.
    return Window() && Window()->layoutDirection() == Qt::RightToLeft;
}

QRect TSkinComBox::ButtonRect(const QRect &rect) const
{
    // The button is the scroll bar extent plus 2 wide, inside a 2-pixel border. A 100×24 box with
    // a 16 extent has inner (2, 2, 96, 20), so the button is (80, 2, 18, 20).
    const int width = BarThickness(Window()) + 2;
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    return LeftButton() ? QRect(inner.left(), inner.top(), width, inner.height())
                        : QRect(inner.right() + 1 - width, inner.top(), width, inner.height());
}

QRect TSkinComBox::EditRect(const QRect &rect) const
{
    // The field gives up the button's width and 2 more: in the same box it is (2, 2, 76, 20),
    // leaving a 2-pixel gap before the button at 80.
    const int width = BarThickness(Window()) + 2 + 2;
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    return LeftButton() ? inner.adjusted(width, 0, 0, 0) : inner.adjusted(0, 0, -width, 0);
}

// Unlike a push button, focus shows as the hot frame 4; pressed 2, enabled 1, otherwise 3.
int TSkinComBox::ButtonFrame() const
{
    if (Pressed())
        return 2;
    const QWidget *window = Window();
    if (window && (window->hasFocus() || Hot()))
        return 4;
    if (window && window->isEnabled())
        return 1;
    return 3;
}

void TSkinComBox::AfterMessage(TMessage &message)
{
    // Events for watched parts go to the base handling.
    if (message.Target != Window()) {
        TSkinControl::AfterMessage(message);
        return;
    }
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetPressed(true);
        PaintFrame(nullptr);
        break;
    case WM_LBUTTONUP:
        SetPressed(false);
        PaintFrame(nullptr);
        break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // Entering or leaving a disabled box leaves its frame as it is.
        if (Window()->isEnabled()) {
            SetHot(message.Msg == CM_MOUSEENTER);
            PaintFrame(nullptr);
        }
        break;
    default:
        TSkinControl::AfterMessage(message);
        break;
    }
}

void TSkinComBox::Draw(QPainter &dc, const QRect &rect)
{
    if (!SkinData || IsInverted(rect))
        return;
    const TSkin &skin = SkinData->Skin;
    if (!HasImage(skin.SunkEdge.get()))
        return;
    // The release of a press that opened the list goes to the list.
    if (Pressed() && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        SetPressed(false);
    const int frame = ButtonFrame();
    const QRect button = ButtonRect(rect);
    dc.save();
    // The clip leaves out the edit field, so the box's own drawing of the field stays and only the
    // edge and button are painted.
    dc.setClipRegion(QRegion(rect).subtracted(EditRect(rect)));
    DrawSkinFrame(dc, rect, skin.SunkEdge->FrameCount, frame, *skin.SunkEdge);
    if (HasImage(skin.ComboButton.get())) {
        const int frames = skin.ComboButton->FrameCount;
        // The mirrored strip holds the frames in reverse order.
        if (LeftButton() && !skin.ComboButton->Image2.isNull())
            DrawStretchedFrame(dc, button, frames, frames + 1 - frame, skin.ComboButton->Image2);
        else
            DrawStretchedFrame(dc, button, frames, frame, skin.ComboButton->Image);
    }
    if (HasImage(skin.ExtraImages.get())) {
        const QSize size = FrameSize(skin.ExtraImages->Image, skin.ExtraImages->FrameCount);
        // The arrow is one frame of the extra images, centred in the button.
        const QRect arrow(button.left() + (button.width() - size.width()) / 2,
                          button.top() + (button.height() - size.height()) / 2, size.width(), size.height());
        DrawStretchedFrame(dc, arrow, skin.ExtraImages->FrameCount, frame, skin.ExtraImages->Image);
    }
    dc.restore();
}

// --------------------------------------------------------------- status bar

void TSkinStatusBar::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool setColour)
{
    // Panels are watched so their paints reach BeforeMessage; the size grip is left to paint
    // itself.
    TSkinControl::AttachControl(windowSkinner, skinData, canvas, setColour);
    // The panels are drawn with the bar: a panel's own paint shows its part
    // of the bar's picture.
    if (Handle)
        for (QWidget *child : Handle->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QSizeGrip *>(child))
                WatchPart(child);
}

bool TSkinStatusBar::BeforeMessage(TMessage &message)
{
    // A panel's paint copies its part of the bar's picture.
    if (message.Msg == WM_PAINT && message.Target != Window()) {
        auto *panel = static_cast<QWidget *>(message.Target);
        if (!Window())
            return true;
        // The whole bar is composed again for each panel paint, and the panel's position in the
        // bar gives the part copied.
        const QImage picture = Picture();
        QPainter painter(panel);
        painter.drawImage(QPoint(0, 0), picture, QRect(panel->mapTo(Window(), QPoint(0, 0)), panel->size()));
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinStatusBar::Draw(QPainter &dc, const QRect &rect)
{
    if (IsInverted(rect))
        return;
    dc.drawImage(rect.topLeft(), Picture());
}

QImage TSkinStatusBar::Picture()
{
    auto *bar = qobject_cast<QStatusBar *>(Window());
    // The picture is composed into the shared bitmap and answered by value; with no bar or skin
    // data the answer is an empty image.
    QImage &picture = SharedBitmap();
    if (!bar || !SkinData)
        return {};
    const TSkin &skin = SkinData->Skin;
    picture = NewPicture(bar->size());
    QPainter canvas(&picture);
    FillFace(canvas, picture.rect());
    QFont font = bar->font();
    // Bold and italic are cleared so every panel's text is drawn plain.
    font.setBold(false);
    font.setItalic(false);
    canvas.setFont(font);
    const bool edges = HasImage(skin.StatusBarEdges.get());
    // With an edge picture the text takes its first colour, else the bar's window text.
    const QColor text =
        edges ? SkinColor(skin.StatusBarEdges->NormalColour2) : bar->palette().color(QPalette::WindowText);

    struct TPanel {
        QRect rect;
        QString text;
        // The bevel doubles as the frame index into the 3-frame edge picture.
        int bevel; // 1 lowered, 2 raised, 3 none
        int alignment;
    };
    QList<TPanel> panels;
    QList<QWidget *> children;
    for (QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !qobject_cast<QSizeGrip *>(child))
            children << child;
    // Sorting by x puts the panels in left-to-right order, so the first is the leftmost.
    std::sort(children.begin(), children.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    // The bar frames each of its widgets a little outside it; the text is
    // drawn that much inside the frame, where the widget would draw it.
    const auto framed = [](const QWidget *child) { return child->geometry().adjusted(-2, -1, 2, 1); };
    // A message panel, or one bare panel when the bar has no widgets, runs from 0 up to the first
    // child's frame: a frame starting at 98 leaves the message 97 wide.
    if (!bar->currentMessage().isEmpty() || children.isEmpty()) {
        // A message hides the bar's normal widgets; its permanent ones stay
        // beside it.
        const int right = children.isEmpty() ? picture.width() : framed(children.first()).left() - 1;
        panels << TPanel{QRect(0, 0, right, picture.height()), bar->currentMessage(), 1, 0};
    }
    for (QWidget *child : children) {
        TPanel panel{framed(child), StringProperty(child, "text"), 1, 0};
        if (auto *frame = qobject_cast<QFrame *>(child)) {
            if (frame->frameShadow() == QFrame::Raised && frame->frameShape() != QFrame::NoFrame)
                panel.bevel = 2;
            else if (frame->frameShadow() == QFrame::Plain && frame->frameShape() != QFrame::NoFrame)
                panel.bevel = 3;
        }
        if (auto *label = qobject_cast<QLabel *>(child)) {
            const Qt::Alignment align = QStyle::visualAlignment(child->layoutDirection(), label->alignment());
            panel.alignment = align & Qt::AlignHCenter ? 1 : align & Qt::AlignRight ? 2 : 0;
        }
        panels << panel;
    }
    // panels is never empty here, since a bar without widgets gets the message panel; the last
    // panel is stretched to the bar's right edge.
    panels.last().rect.setRight(picture.width() - 1);
    for (TPanel &panel : panels) {
        if (panel.text.isEmpty())
            panel.text = QStringLiteral(" ");
        if (edges) {
            const TDataSkinObject &e = *skin.StatusBarEdges;
            const QMargins margins(e.LeftWidth, e.TopHeight, e.RightWidth, e.BottomHeight);
            // The panel's bevel picks the frame of the edge picture its framed bitmap is cut from.
            const QImage framed =
                MakeFramedBitmap(QRect(QPoint(0, 0), panel.rect.size()), e.Image, margins, 0, e.Tile, 3, panel.bevel);
            if (!framed.isNull())
                canvas.drawImage(panel.rect.topLeft(), framed);
        } else if (panel.bevel != 3) {
            const QColor light = ResolveColor(SystemColor(COLOR_BTNHIGHLIGHT));
            const QColor shadow = ResolveColor(SystemColor(COLOR_BTNSHADOW));
            const QColor topLeft = panel.bevel == 2 ? light : shadow;
            const QColor bottomRight = panel.bevel == 2 ? shadow : light;
            const QRect r = panel.rect;
            canvas.setPen(topLeft);
            canvas.drawLine(r.topLeft(), r.topRight());
            canvas.drawLine(r.topLeft(), r.bottomLeft());
            canvas.setPen(bottomRight);
            canvas.drawLine(r.bottomLeft(), r.bottomRight());
            canvas.drawLine(r.topRight(), r.bottomRight());
        }
        canvas.setPen(text);
        // Captions are drawn 2 pixels in from each side of their panel.
        DrawCaption(canvas, panel.rect.adjusted(2, 0, -2, 0), panel.alignment, true, panel.text);
    }
    // The grip is frame 5 of the extra images, one pixel in from the bottom-right corner.
    if (bar->isSizeGripEnabled() && HasImage(skin.ExtraImages.get())) {
        const QSize size = FrameSize(skin.ExtraImages->Image, skin.ExtraImages->FrameCount);
        const QRect grip(picture.width() - 1 - size.width(), picture.height() - 1 - size.height(), size.width(),
                         size.height());
        DrawStretchedFrame(canvas, grip, skin.ExtraImages->FrameCount, 5, skin.ExtraImages->Image);
    }
    canvas.end();
    return picture;
}

// ------------------------------------------------------- panels and group boxes

void TSkinBox::RestoreColour()
{
    // At stage 4 the colours stay as they are; otherwise they are restored and the stage becomes
    // 2, unless the skinner is already at StageDestroyed.
    if (Stage == 4)
        return;
    TSkinControl::RestoreColour();
    if (Stage != StageDestroyed)
        Stage = 2;
}

void TSkinGroupBox::Draw(QPainter &dc, const QRect &rect)
{
    QWidget *window = Window();
    if (!window || !SkinData || IsInverted(rect))
        return;
    const TSkin &skin = SkinData->Skin;
    QString caption = StringProperty(window, "title");
    dc.save();
    dc.setFont(window->font());
    // The frame's top runs through the middle of the caption's line: a font 16 high gives top = 7.
    const int h = QFontMetrics(window->font()).height();
    const int top = h / 2 - 1;
    // The control's own edge and title go, wherever its style drew them:
    // the box is face colour throughout, as its colour says.
    dc.fillRect(rect, skin.FaceBrush);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(SkinColor(skin.ButtonShadowColor), 1));
    dc.drawRoundedRect(QRect(1, top, rect.width() - 2, rect.height() - 1 - top).adjusted(0, 0, -1, -1), 2.5, 2.5);
    if (!caption.isEmpty()) {
        // The caption's measured rectangle starts 9 pixels in and is filled with the face, so the
        // frame line breaks behind the title.
        QRect measured(9, 0, 0, 0);
        SkinDrawText(dc, caption, measured, DT_CALCRECT | DT_EXPANDTABS);
        dc.fillRect(measured, SkinColor(skin.ButtonFaceColor));
        dc.setPen(window->palette().color(QPalette::WindowText));
        SkinDrawText(dc, caption, measured, DT_EXPANDTABS);
    }
    dc.restore();
}

// ------------------------------------------------------------------ up-down

bool TSkinUpDown::InSpinBox() const
{
    // The up-down is either a spin box's buttons or a separate button.
    return qobject_cast<const QAbstractSpinBox *>(Window()) != nullptr;
}

TSkinUpDown::~TSkinUpDown()
{
    // The spin box gets its own style back before the proxy is deleted.
    FreeStyle(Handle, "QAbstractSpinBox", FStyle);
}

void TSkinUpDown::AttachWindow(QWidget *handle, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    TSkinControl::AttachWindow(handle, skinData, windowSkinner, canvas);
    // Only a spin box gets a proxy, and only one.
    if (!InSpinBox() || FStyle)
        return;
    // The box's buttons answer clicks where the skin draws them.
    FStyle = new TSkinProxyStyle;
    FStyle->OnSubControlRect = [this](QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                      QStyle::SubControl part, QRect &rect) {
        // Only spin box questions are answered, and only while the skin is on; false sends the
        // question to the base style.
        if (control != QStyle::CC_SpinBox || !SkinActive)
            return false;
        // In an 80×24 box the area is (63, 1, 16, 22): up (63, 1, 16, 11), down (63, 12, 16, 11),
        // and the field (2, 2, 60, 20), one pixel short of the buttons.
        const QRect area = ButtonAreaOf(option->rect);
        const int half = area.height() / 2;
        switch (part) {
        case QStyle::SC_SpinBoxUp:
            rect = QRect(area.left(), area.top(), area.width(), half);
            return true;
        case QStyle::SC_SpinBoxDown:
            rect = QRect(area.left(), area.top() + half, area.width(), area.height() - half);
            return true;
        case QStyle::SC_SpinBoxEditField:
            rect = QRect(option->rect.left() + 2, option->rect.top() + 2, area.left() - option->rect.left() - 3,
                         option->rect.height() - 4);
            return true;
        default:
            return false;
        }
    };
    Handle->setStyle(FStyle);
}

QRect TSkinUpDown::ButtonAreaOf(const QRect &rect) const
{
    // One pixel inside the box's border.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    // The buttons are SpinButtonWidth wide at the right of the inside, full height.
    return QRect(inner.right() + 1 - SpinButtonWidth, inner.top(), SpinButtonWidth, inner.height());
}

QRect TSkinUpDown::ButtonArea() const
{
    const QWidget *window = Window();
    if (!window)
        return {};
    // A separate up-down uses its whole widget as the button area.
    if (!InSpinBox())
        return window->rect();
    return ButtonAreaOf(window->rect());
}

bool TSkinUpDown::BeforeMessage(TMessage &message)
{
    if (message.Target != Window())
        return TSkinControl::BeforeMessage(message);
    switch (message.Msg) {
    case WM_PAINT:
        if (InSpinBox()) {
            // The box paints its edit; the buttons are painted over it.
            CallPrevious(message);
            PaintClient(message);
        } else {
            PaintClient(message);
        }
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        // The spin box sees the press and release itself; the skin only records the pressed state
        // and repaints.
        CallPrevious(message);
        SetPressed(message.Msg != WM_LBUTTONUP);
        Repaint();
        return false;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        SetHot(message.Msg == CM_MOUSEENTER);
        if (message.Msg == CM_MOUSELEAVE)
            SetPressed(false);
        Repaint();
        // The control still gets the enter and leave.
        return true;
    default:
        return TSkinControl::BeforeMessage(message);
    }
}

namespace {

// One of an up-down's two halves: the left and right of its area, or the top
// and bottom.
QRect HalfRect(const QRect &area, int half, bool across)
{
    // On an odd size the second half gets the extra pixel: a height of 21 splits into 10 and 11.
    if (across) {
        const int first = area.width() / 2;
        return half == 0 ? QRect(area.left(), area.top(), first, area.height())
                         : QRect(area.left() + first, area.top(), area.width() - first, area.height());
    }
    const int first = area.height() / 2;
    return half == 0 ? QRect(area.left(), area.top(), area.width(), first)
                     : QRect(area.left(), area.top() + first, area.width(), area.height() - first);
}

} // namespace

// -1 when the widget is not a tool button; otherwise the half it draws: 1 for a right or down
// arrow, 0 for left or up.
int TSkinUpDown::SingleArrow() const
{
    const auto *button = qobject_cast<const QToolButton *>(Window());
    if (!button)
        return -1;
    return button->arrowType() == Qt::RightArrow || button->arrowType() == Qt::DownArrow ? 1 : 0;
}

bool TSkinUpDown::Across() const
{
    if (const auto *button = qobject_cast<const QToolButton *>(Window()))
        return button->arrowType() == Qt::LeftArrow || button->arrowType() == Qt::RightArrow;
    // Orientation == 1 lays the halves side by side.
    return Orientation == 1;
}

// Pressed and hot are held for the whole control, so with two halves the half under the cursor
// shows them and the other half stays normal (1). Disabled gives 3.
int TSkinUpDown::HalfState(int half) const
{
    const QWidget *window = Window();
    if (!window || !window->isEnabled())
        return 3;
    // A button that is one arrow has its other half in a window of its own.
    if (SingleArrow() < 0 && HalfRect(ButtonArea(), 1 - half, Across()).contains(window->mapFromGlobal(QCursor::pos())))
        return 1;
    if (Pressed())
        return 2;
    if (Hot())
        return 4;
    return 1;
}

void TSkinUpDown::Draw(QPainter &dc, const QRect &)
{
    if (!SkinData)
        return;
    const TSkin &skin = SkinData->Skin;
    const QRect area = ButtonArea();
    if (area.isEmpty())
        return;
    const bool across = Across();
    const int single = SingleArrow();
    const TDataSkinBorder *element = across ? skin.UpDownHorz.get() : skin.UpDownVert.get();
    QImage picture = NewPicture(area.size());
    QPainter canvas(&picture);
    FillFace(canvas, picture.rect());
    for (int half = 0; half < 2; ++half) {
        if (single >= 0 && half != single)
            continue;
        // A one-arrow button fills its picture with its single half.
        const QRect r = single >= 0 ? picture.rect() : HalfRect(picture.rect(), half, across);
        const int state = HalfState(half);
        if (HasImage(element)) {
            // Frames 1 to 4 are the first half's states and 5 to 8 the second's: a pressed second
            // half gives 2 + 4 = 6.
            const int frame = state + 4 * half;
            DrawSkinFrame(canvas, r, element->FrameCount, frame, *element);
            if (!element->Image2.isNull()) {
                const QSize size = FrameSize(element->Image2, element->FrameCount);
                const QRect glyph(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2,
                                  size.width(), size.height());
                // The glyph is the same frame from Image2, centred in its half.
                DrawImageFrame(canvas, glyph, element->Image2, 1, element->FrameCount, frame);
            }
        } else {
            // Without a picture each half is a face rectangle with a shadow outline and a darker
            // bottom line.
            canvas.fillRect(r, SkinColor(skin.ButtonFaceColor));
            canvas.setPen(SkinColor(skin.ButtonShadowColor));
            canvas.drawRect(r.adjusted(0, 0, -1, -1));
            canvas.setPen(SkinColor(skin.ButtonDkShadowColor));
            canvas.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    canvas.end();
    dc.drawImage(area.topLeft(), picture);
}

// --------------------------------------------------------------------- tabs

namespace {

// A tab bar's scroll buttons, one arrow each, side by side, are skinned as
// the two halves of an up-down.
void SkinScrollButtons(QTabBar *bar, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    if (!bar)
        return;
    for (QToolButton *button : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        // Only buttons whose name starts with Scroll, and none the window skinner already knows,
        // get a skinner.
        if (!button->objectName().startsWith(QLatin1String("Scroll")) ||
            (windowSkinner && windowSkinner->FindSkinner(button)))
            continue;
        // Each up-down is owned by its button, so it goes when the button does.
        auto *upDown = new TSkinUpDown(button);
        upDown->AttachWindow(button, skinData, windowSkinner, canvas);
    }
}

} // namespace

void TSkinTab::AttachWindow(QWidget *handle, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    TSkinControl::AttachWindow(handle, skinData, windowSkinner, canvas);
    if (auto *tabs = qobject_cast<QTabWidget *>(handle)) {
        const QTabWidget::TabPosition position = tabs->tabPosition();
        // Side is 0 for tabs on top, 1 below, 2 on the left and 3 on the right.
        Side = position == QTabWidget::South  ? 1
               : position == QTabWidget::East ? 3
               : position == QTabWidget::West ? 2
                                              : 0;
        // The bar is watched so its paints come to BeforeMessage.
        WatchPart(tabs->tabBar());
        SkinScrollButtons(tabs->tabBar(), skinData, windowSkinner, canvas);
    }
    // Prepare runs after Side is set, since it turns the images to suit it.
    Prepare();
}

void TSkinTab::Refresh()
{
    // Prepare rebuilds the turned images from the current skin data before the base refresh.
    Prepare();
    TSkinControl::Refresh();
}

void TSkinTab::Prepare()
{
    // Both images are cleared first, so a skin without tab pictures turns off the skinned strip
    // (FTabs) and page (FBorder).
    FTabs = QImage();
    FBorder = QImage();
    if (!SkinData || !HasImage(SkinData->Skin.Tabs.get()) || SkinData->Skin.Tabs->Image2.isNull())
        return;
    FTabs = SkinData->Skin.Tabs->Image.convertToFormat(Bitmap24);
    FBorder = SkinData->Skin.Tabs->Image2.convertToFormat(Bitmap24);
    // Below, both images are flipped; on the sides only the border is turned, since DrawStrip
    // turns each tab once it is composed.
    if (Side == 1) {
        FlipBitmap(FTabs);
        FlipBitmap(FBorder);
    } else if (Side == 2) {
        RotateLeft(FBorder);
    } else if (Side == 3) {
        RotateRight(FBorder);
    }
}

bool TSkinTab::BeforeMessage(TMessage &message)
{
    // A bar paint is taken over only when the tab picture was prepared.
    if (message.Msg == WM_PAINT && message.Target != Window() && !FTabs.isNull()) {
        auto *bar = static_cast<QWidget *>(message.Target);
        QPainter painter(bar);
        DrawStrip(painter, bar);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinTab::AfterMessage(TMessage &message)
{
    TSkinControl::AfterMessage(message);
}

void TSkinTab::DrawStrip(QPainter &dc, QWidget *widget)
{
    auto *bar = qobject_cast<QTabBar *>(widget);
    if (!bar)
        return;
    const TDataSkinBorder &tabs = *SkinData->Skin.Tabs;
    FPage = NewPicture(bar->size());
    QPainter canvas(&FPage);
    FillFace(canvas, FPage.rect());
    canvas.setFont(bar->font());
    const QMargins margins(tabs.LeftWidth, tabs.TopHeight, tabs.RightWidth, tabs.BottomHeight);
    const bool sideways = Side == 2 || Side == 3;
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        // The current tab shows frame 2, the others frame 1.
        const int frame = i == bar->currentIndex() ? 2 : 1;
        // A tab is composed lying along the strip; on the left or right
        // side it is then turned to stand up.
        QImage tab = NewPicture(sideways ? r.size().transposed() : r.size());
        QPainter painter(&tab);
        FillFace(painter, tab.rect());
        painter.setFont(bar->font());
        DrawSkinImage(painter, tab.rect(), FTabs, 0, tabs.Tile, tabs.Trans, tabs.FrameCount, frame, margins);
        painter.setPen(SkinColor(frame == 1 ? tabs.NormalColour2 : tabs.MouseOverColour2));
        const QIcon icon = bar->tabIcon(i);
        const QImage image = icon.isNull() ? QImage() : icon.pixmap(bar->iconSize()).toImage();
        Enabled = bar->isTabEnabled(i);
        DrawImageCaption(painter, tab.rect(), 1, bar->tabText(i), image);
        painter.end();
        if (sideways) {
            // The tab is converted to the 24-bit format before it is turned.
            tab = tab.convertToFormat(Bitmap24);
            Side == 2 ? RotateLeft(tab) : RotateRight(tab);
        }
        canvas.drawImage(r.topLeft(), tab);
    }
    canvas.end();
    dc.drawImage(QPoint(0, 0), FPage);
}

void TSkinTab::Draw(QPainter &dc, const QRect &rect)
{
    auto *tabs = qobject_cast<QTabWidget *>(Window());
    if (!tabs || FBorder.isNull() || IsInverted(rect))
        return;
    // The page: the widget less its tab bar, on the bar's side.
    QRect page = rect;
    const QRect bar = tabs->tabBar()->geometry();
    switch (Side) {
    case 1:
        page.setBottom(bar.top() - 1);
        break;
    case 2:
        page.setLeft(bar.right() + 1);
        break;
    case 3:
        page.setRight(bar.left() - 1);
        break;
    default:
        page.setTop(bar.bottom() + 1);
        break;
    }
    // The page takes the face colour within the skin's border.
    FillFace(dc, page);
    // The border frames the page with fixed margins of 4, 5, 4 and 4.
    DrawFrameEdges(dc, page, FBorder, 0, 1, 1, QMargins(4, 5, 4, 4));
}

void TSkinTab31::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool)
{
    // Attaches only once; the bar is the skinner's parent.
    if (Attached)
        return;
    Control = qobject_cast<QWidget *>(parent());
    AttachWindow(Control, skinData, windowSkinner, canvas);
    FBitmap = QImage();
    if (SkinData && HasImage(SkinData->Skin.Tabs.get())) {
        FBitmap = SkinData->Skin.Tabs->Image.convertToFormat(Bitmap24);
        // The tab picture is kept flipped.
        FlipBitmap(FBitmap);
    }
    SkinScrollButtons(qobject_cast<QTabBar *>(Control), skinData, windowSkinner, canvas);
}

bool TSkinTab31::BeforeMessage(TMessage &message)
{
    // Without a tab picture the bar paints itself.
    if (message.Msg == WM_PAINT && message.Target == Window() && !FBitmap.isNull()) {
        PaintClient(message);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinTab31::Draw(QPainter &dc, const QRect &rect)
{
    auto *bar = qobject_cast<QTabBar *>(Window());
    if (!bar || FBitmap.isNull() || IsInverted(rect))
        return;
    const TDataSkinBorder &tabs = *SkinData->Skin.Tabs;
    QImage picture = NewPicture(rect.size());
    QPainter canvas(&picture);
    FillFace(canvas, picture.rect());
    canvas.setFont(bar->font());
    const QMargins margins(tabs.LeftWidth, tabs.TopHeight, tabs.RightWidth, tabs.BottomHeight);
    // Each tab is drawn where the bar places it, so that a click lands on
    // the tab drawn under the mouse.
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        // Tabs outside the picture are skipped.
        if (!r.intersects(picture.rect()))
            continue;
        const int frame = i == bar->currentIndex() ? 2 : 1;
        DrawSkinImage(canvas, r, FBitmap, 0, tabs.Tile, tabs.Trans, tabs.FrameCount, frame, margins);
        canvas.setPen(SkinColor(frame == 1 ? tabs.NormalColour2 : tabs.MouseOverColour2));
        DrawCaption(canvas, r, 1, true, bar->tabText(i));
    }
    canvas.end();
    dc.drawImage(rect.topLeft(), picture);
}

// ------------------------------------------------------------- progress bar

bool TSkinProgress::BeforeMessage(TMessage &message)
{
    // Without a progress picture the bar paints itself.
    if (message.Msg == WM_PAINT && message.Target == Window() && SkinData && SkinData->Skin.Progress &&
        !SkinData->Skin.Progress->Image.isNull()) {
        PaintClient(message);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinProgress::Draw(QPainter &dc, const QRect &rect)
{
    auto *bar = qobject_cast<QProgressBar *>(Window());
    if (!bar || !SkinData || !SkinData->Skin.Progress || SkinData->Skin.Progress->Image.isNull() || IsInverted(rect))
        return;
    const TDataSkinBorder &e = *SkinData->Skin.Progress;
    const QMargins margins(e.LeftWidth, e.TopHeight, e.RightWidth, e.BottomHeight);
    // Both are taken from the minimum: range 10 to 110 at value 60 gives position 50 of 100.
    const int position = bar->value() - bar->minimum();
    const int maximum = bar->maximum() - bar->minimum();
    // No fill is drawn for a zero position or range, which also keeps the division below from
    // zero.
    const bool filled = position > 0 && maximum > 0;
    // Any style but 1 draws a two-frame picture: frame 1 the empty track, frame 2 the fill over
    // its length. A vertical bar is composed lying down and turned left.
    if (e.Style != 1) {
        const bool vertical = bar->orientation() == Qt::Vertical;
        const QSize size = vertical ? rect.size().transposed() : rect.size();
        QImage picture = NewPicture(size).convertToFormat(Bitmap24);
        QPainter canvas(&picture);
        FillFace(canvas, picture.rect());
        DrawSkinImage(canvas, picture.rect(), e.Image, 0, e.Tile, 1, 2, 1, margins);
        if (filled) {
            // A 200-wide bar at 50 of 100 gets a fill 100 long.
            const int length = int(std::lround(double(size.width()) / maximum * position));
            DrawSkinImage(canvas, QRect(0, 0, length, size.height()), e.Image, 0, e.Tile, 1, 2, 2, margins);
        }
        canvas.end();
        if (vertical)
            RotateLeft(picture);
        // The picture is copied one row short of its height.
        dc.drawImage(rect.topLeft(), picture, QRect(0, 0, picture.width(), picture.height() - 1));
        return;
    }
    // Style 1 draws the track from one frame and lays chunks of Image2 over it.
    QImage &picture = SharedBitmap();
    picture = NewPicture(rect.size());
    QPainter canvas(&picture);
    FillFace(canvas, picture.rect());
    DrawSkinImage(canvas, picture.rect(), e.Image, 0, e.Tile, 1, 1, 1, margins);
    // An empty chunk picture gives no chunks.
    if (filled && e.Image2.width() > 0) {
        // The product is taken in 64 bits so large positions and widths cannot overflow: 50 × 200
        // / 100 = 100.
        const int length = int(int64_t(position) * picture.width() / maximum);
        // One more chunk than fits covers the remainder: with 9-wide chunks and a fill of 100, 12
        // chunks are drawn and the strip's width cuts them at 100.
        const int copies = length / e.Image2.width() + 1;
        QImage strip = NewPicture(QSize(std::max(length, 1), e.Image2.height()));
        QPainter stripPainter(&strip);
        for (int i = 0; i < copies; ++i)
            stripPainter.drawImage(QPoint(i * e.Image2.width(), 0), e.Image2);
        stripPainter.end();
        // The chunks start at the left margin, centred vertically, with the key colour left out.
        if (length > 0)
            DrawTransparent(canvas,
                            QRect(e.LeftWidth, (picture.height() - strip.height()) / 2, strip.width(), strip.height()),
                            strip, KeyColour);
    }
    canvas.end();
    dc.drawImage(rect.topLeft(), picture);
}

// ---------------------------------------------------------------- track bar

TSkinTrackBar::~TSkinTrackBar()
{
    // The slider gets its own style back before the proxy is deleted.
    FreeStyle(Handle, "QSlider", FStyle);
}

void TSkinTrackBar::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool setColour)
{
    const bool first = !Attached;
    TSkinControl::AttachControl(windowSkinner, skinData, canvas, setColour);
    // The style is set up on the first attach only.
    if (!first || !Handle)
        return;
    // The slider draws its groove and tick marks; the skin draws the thumb.
    FStyle = new TSkinProxyStyle;
    FStyle->OnDrawComplex = [this](QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter) {
        if (control != QStyle::CC_Slider || !SkinActive || !FStyle)
            return false;
        // The base style draws everything but the handle; the skin's thumb then goes where the
        // proxy reports the handle.
        QStyleOptionSlider rest(*static_cast<const QStyleOptionSlider *>(option));
        rest.subControls &= ~QStyle::SC_SliderHandle;
        FStyle->baseStyle()->drawComplexControl(control, &rest, painter, Handle);
        const QRect thumb = FStyle->subControlRect(QStyle::CC_Slider, option, QStyle::SC_SliderHandle, Handle.data());
        DrawThumb(*painter, thumb, rest.orientation == Qt::Vertical);
        return true;
    };
    Handle->setStyle(FStyle);
}

void TSkinTrackBar::Refresh()
{
    // Refresh only repaints a visible slider; the proxy draws from the current skin data.
    if (Handle && Handle->isVisible())
        Handle->update();
}

void TSkinTrackBar::DrawThumb(QPainter &dc, const QRect &rect, bool vertical) const
{
    if (!SkinData || !Handle)
        return;
    const TSkin &skin = SkinData->Skin;
    // A vertical slider uses the vertical thumb only when it has a picture, else the horizontal
    // one.
    const TDataSkinObject *element = vertical && HasImage(skin.TrackbarThumbVert.get()) ? skin.TrackbarThumbVert.get()
                                                                                        : skin.TrackbarThumbHorz.get();
    if (HasImage(element)) {
        // Frame 2 of a 5-frame thumb picture.
        DrawStretchedFrame(dc, rect, 5, 2, element->Image);
        return;
    }
    // Without a thumb picture only an outline in the shadow colour is drawn.
    dc.save();
    dc.setPen(SkinColor(skin.ButtonShadowColor));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    dc.restore();
}

// --------------------------------------------------------------------- edit

void TSkinEdit::AttachWindow(QWidget *handle, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    TSkinControl::AttachWindow(handle, skinData, windowSkinner, canvas);
    // Both attach paths look for a spin box's buttons to skin.
    FindUpDown();
}

void TSkinEdit::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool setColour)
{
    TSkinControl::AttachControl(windowSkinner, skinData, canvas, setColour);
    FindUpDown();
}

void TSkinEdit::FindUpDown()
{
    QWidget *window = Window();
    auto *spin = qobject_cast<QAbstractSpinBox *>(window);
    // A spin box's buttons are skinned once, and not at all when it shows none.
    if (UpDown || !spin || spin->buttonSymbols() == QAbstractSpinBox::NoButtons)
        return;
    // The up-down is owned by the window skinner when there is one, else by the spin box.
    UpDown = new TSkinUpDown(WindowSkinner ? static_cast<QObject *>(WindowSkinner.data()) : window);
    UpDown->AttachWindow(window, SkinData, WindowSkinner, Canvas);
    window->update();
}

bool TSkinEdit::HasBorder() const
{
    const QWidget *window = Window();
    if (const auto *line = qobject_cast<const QLineEdit *>(window))
        return line->hasFrame();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(window))
        return spin->hasFrame();
    if (const auto *frame = qobject_cast<const QFrame *>(window))
        return frame->frameWidth() > 0;
    return false;
}

void TSkinEdit::AfterMessage(TMessage &message)
{
    // After the control paints, the skin's border is drawn over its frame.
    if (message.Msg == WM_PAINT && message.Target == Window()) {
        PaintFrame(nullptr);
        return;
    }
    TSkinControl::AfterMessage(message);
}

void TSkinEdit::Draw(QPainter &dc, const QRect &rect)
{
    QWidget *window = Window();
    if (!window || !SkinData || IsInverted(rect))
        return;
    // Looking again at each draw catches a spin box whose buttons were switched on after it was
    // attached.
    FindUpDown();
    if (!HasBorder())
        return;
    dc.save();
    dc.setBrush(Qt::NoBrush);
    dc.setPen(SkinColor(SkinData->Skin.ButtonShadowColor));
    // A shadow line outside and a white line inside.
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    dc.setPen(Qt::white);
    dc.drawRect(rect.adjusted(1, 1, -2, -2));
    dc.restore();
}

// --------------------------------------------------------------- size grip

bool TSkinSizer::BeforeMessage(TMessage &message)
{
    if (message.Msg == WM_PAINT && message.Target == Window()) {
        // The grip's whole area takes the face colour.
        PaintClient(message);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinSizer::Draw(QPainter &dc, const QRect &rect)
{
    FillFace(dc, rect);
}

// -------------------------------------------------------------- scroll bars

TScrollGeometry ScrollGeometry(int barLength, int thickness, int minimum, int maximum, int page, int position)
{
    // Arrows are as long as the bar is thick unless the bar is shorter than two of them, when each
    // takes half; the track is the rest. With length 200, thickness 16, range 0 to 100, page 20
    // and position 50: arrows 16, track 168, range 120, thumb 28, room 140, position 70.
    TScrollGeometry g;
    g.Arrow = barLength < 2 * thickness ? barLength / 2 : thickness;
    g.Track = std::max(0, barLength - 2 * g.Arrow);
    // The bar's range covers the last page too.
    const int64_t range = int64_t(maximum) - minimum + std::max(page, 0);
    // A range of zero or less returns before any thumb field is set.
    if (range <= 0)
        return g;
    // Without a page the thumb is as long as the bar is thick; with one it is the page's share of
    // the track, at least 8, and never longer than the track.
    if (page <= 0)
        g.ThumbLength = thickness;
    else
        g.ThumbLength = int(std::max<int64_t>(int64_t(page) * g.Track / range, 8));
    g.ThumbLength = std::min(g.ThumbLength, g.Track);
    const int room = g.Track - g.ThumbLength;
    // When the page covers the whole range, the thumb starts at the track's start and is one pixel
    // shorter.
    if (page > 0 && page >= range) {
        // Everything shows: the thumb fills the track from its start.
        g.ThumbPos = 0;
        g.ThumbLength = std::max(0, g.ThumbLength - 1);
    } else {
        const int64_t span = range - std::max(page, 0);
        g.ThumbPos = span > 0 ? int(std::clamp<int64_t>((int64_t(position) - minimum) * room / span, 0, room)) : 0;
    }
    g.ThumbShown = g.Track >= g.ThumbLength && g.ThumbLength > 0;
    g.Draggable = g.Track > g.ThumbLength && g.ThumbLength > 0 && maximum > minimum;
    return g;
}

// Answers 0 for the first arrow, 2 before the thumb, 5 on it, 3 after it, 1 for the second arrow,
// and -1 outside. In the geometry above, 10 gives 0, 50 gives 2, 90 gives 5, 150 gives 3 and 190
// gives 1.
int ScrollHitTest(const TScrollGeometry &g, int distance)
{
    if (distance < 0)
        return -1;
    if (distance < g.Arrow)
        return 0;
    if (distance < g.Arrow + g.ThumbPos)
        return 2;
    if (distance < g.Arrow + g.ThumbPos + g.ThumbLength)
        return 5;
    if (distance < g.Arrow + g.Track)
        return 3;
    if (distance < 2 * g.Arrow + g.Track)
        return 1;
    return -1;
}

namespace {

TScrollGeometry GeometryOf(const QStyleOptionSlider &option)
{
    const bool horizontal = option.orientation == Qt::Horizontal;
    // Length is measured along the bar and thickness across it.
    const int length = horizontal ? option.rect.width() : option.rect.height();
    const int thickness = horizontal ? option.rect.height() : option.rect.width();
    return ScrollGeometry(length, thickness, option.minimum, option.maximum, option.pageStep, option.sliderPosition);
}

QRect AlongBar(const QStyleOptionSlider &option, int start, int length)
{
    // A negative length gives an empty rectangle at start.
    if (option.orientation == Qt::Horizontal)
        return QRect(option.rect.left() + start, option.rect.top(), std::max(length, 0), option.rect.height());
    return QRect(option.rect.left(), option.rect.top() + start, option.rect.width(), std::max(length, 0));
}

QStyleOptionSlider OptionOf(const QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.rect = bar->rect();
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    // The slider position, not the value, so the thumb follows a drag.
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.upsideDown = bar->invertedAppearance();
    return option;
}

} // namespace

TSkinScrollbar::~TSkinScrollbar()
{
    ReleaseBars();
}

bool TSkinScrollbar::SkinReady() const
{
    return SkinData && HasImage(SkinData->Skin.Scrollbar.get()) && HasImage(SkinData->Skin.HorzScroll.get()) &&
           HasImage(SkinData->Skin.VertScroll.get());
}

void TSkinScrollbar::ReleaseBars()
{
    for (int i = 0; i < FBars.size(); ++i) {
        // FBars and FStyles are parallel; a bar with no style entry still gets its own style back.
        TSkinProxyStyle *style = i < FStyles.size() ? FStyles[i].data() : nullptr;
        FreeStyle(FBars[i], "QScrollBar", style);
    }
    FBars.clear();
    FStyles.clear();
}

void TSkinScrollbar::SkinBar(QScrollBar *bar)
{
    // Each bar is skinned once.
    if (!bar || FBars.contains(bar))
        return;
    auto *style = new TSkinProxyStyle;
    style->OnSubControlRect = [this](QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                     QStyle::SubControl part, QRect &rect) {
        // Answers only for scroll bars while the skin is on and all three scroll pictures exist.
        if (control != QStyle::CC_ScrollBar || !SkinActive || !SkinReady())
            return false;
        const auto &slider = *static_cast<const QStyleOptionSlider *>(option);
        const TScrollGeometry g = GeometryOf(slider);
        switch (part) {
        case QStyle::SC_ScrollBarSubLine:
            rect = AlongBar(slider, 0, g.Arrow);
            break;
        case QStyle::SC_ScrollBarAddLine:
            rect = AlongBar(slider, g.Arrow + g.Track, g.Arrow);
            break;
        case QStyle::SC_ScrollBarGroove:
            rect = AlongBar(slider, g.Arrow, g.Track);
            break;
        case QStyle::SC_ScrollBarSlider:
            // No thumb to take hold of when it cannot move.
            rect = g.Draggable ? AlongBar(slider, g.Arrow + g.ThumbPos, g.ThumbLength) : QRect();
            break;
        case QStyle::SC_ScrollBarSubPage:
            rect = AlongBar(slider, g.Arrow, g.ThumbPos);
            break;
        case QStyle::SC_ScrollBarAddPage:
            rect = AlongBar(slider, g.Arrow + g.ThumbPos + g.ThumbLength, g.Track - g.ThumbPos - g.ThumbLength);
            break;
        default:
            return false;
        }
        return true;
    };
    // The bar gets the proxy and is watched, so its events reach BeforeMessage.
    FBars.append(bar);
    FStyles.append(style);
    bar->setStyle(style);
    WatchPart(bar);
}

void TSkinScrollbar::AttachScrolled(QWidget *control, TSkinData *skinData, bool trackClicks,
                                    TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    // Attaches once, setting the base's fields itself rather than through AttachControl.
    if (Attached)
        return;
    SkinData = skinData;
    WindowSkinner = windowSkinner;
    Canvas = canvas;
    Control = control;
    Handle = control;
    TrackClicks = trackClicks;
    HorzArrowSize = VertArrowSize = 28;
    if (!Handle)
        return;
    Handle->installEventFilter(this);
    if (WindowSkinner)
        WindowSkinner->AddSkinner(this);
    Focused = Handle->hasFocus();
    Enabled = Handle->isEnabled();
    // A scroll area has both its bars skinned; a lone scroll bar is skinned itself.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(Handle)) {
        SkinBar(area->horizontalScrollBar());
        SkinBar(area->verticalScrollBar());
    } else if (auto *bar = qobject_cast<QScrollBar *>(Handle)) {
        SkinBar(bar);
    }
    Handle->update();
    Attached = true;
    Stage = StageAttached;
}

void TSkinScrollbar::AttachWindow(QWidget *handle, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    // Control is cleared after AttachScrolled too, since it sets Control; a bar attached by its
    // window keeps none.
    Control = nullptr;
    AttachScrolled(handle, skinData, true, windowSkinner, canvas);
    Control = nullptr;
}

void TSkinScrollbar::SetFixedColour()
{
    // Only an item view's headers and corner button take fixed colours.
    if (SkinData)
        SetFixedColours(Window(), *SkinData, FFixed);
}

void TSkinScrollbar::RestoreColour()
{
    TSkinControl::RestoreColour();
    // Each kept palette is given back and the list emptied, so a later fix keeps them again.
    for (const TKeptPalette &kept : std::as_const(FFixed))
        kept.GiveBack();
    FFixed.clear();
}

void TSkinScrollbar::Refresh()
{
    // Refresh fixes the colours again only if they were fixed before.
    if (!FFixed.isEmpty())
        SetFixedColour();
    TSkinControl::Refresh();
}

void TSkinScControl::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool)
{
    // The parent is the scrolled control; the colour flag is not used.
    AttachScrolled(qobject_cast<QWidget *>(parent()), skinData, true, windowSkinner, canvas);
}

void TSkinScrollbar::PressBar(QScrollBar *bar, const QPoint &pos)
{
    const QStyleOptionSlider option = OptionOf(bar);
    const TScrollGeometry g = GeometryOf(option);
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    // HotPart is 1 or 2 for the horizontal arrows, 3 or 4 for the vertical ones, 5 or 6 for a
    // horizontal or vertical thumb, and 0 otherwise, page areas included.
    const int part = ScrollHitTest(g, horizontal ? pos.x() : pos.y());
    switch (part) {
    case 0:
        HotPart = horizontal ? 1 : 3;
        break;
    case 1:
        HotPart = horizontal ? 2 : 4;
        break;
    case 5:
        // Only a draggable thumb counts as pressed.
        HotPart = g.Draggable ? (horizontal ? 5 : 6) : 0;
        break;
    default:
        HotPart = 0;
        break;
    }
    bar->update();
}

void TSkinScrollbar::EndPress(QScrollBar *bar)
{
    // Nothing to redraw when no part was pressed.
    if (HotPart == 0)
        return;
    HotPart = 0;
    if (bar)
        bar->update();
}

bool TSkinScrollbar::BeforeMessage(TMessage &message)
{
    auto *bar = qobject_cast<QScrollBar *>(message.Target);
    if (!bar || !FBars.contains(bar))
        return TSkinControl::BeforeMessage(message);
    // A press whose release went elsewhere has ended too.
    if (HotPart != 0 && message.Msg != WM_LBUTTONDOWN && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        HotPart = 0;
    switch (message.Msg) {
    case WM_PAINT:
        if (!SkinReady())
            return true;
        {
            QPainter painter(bar);
            DrawBar(painter, bar);
        }
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        PressBar(bar, static_cast<QMouseEvent *>(message.Event)->position().toPoint());
        // The bar still handles the press itself; the skin only records which part is pressed.
        return true;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_SHOWWINDOW:
        // A press or drag ends when the button is let go, when the bar loses
        // the mouse, and when it hides.
        EndPress(bar);
        return true;
    default:
        // Every other bar event goes on to the bar.
        return true;
    }
}

void TSkinScrollbar::AfterMessage(TMessage &message)
{
    // Events for the bars end here; only the control's own go further.
    if (message.Target != Window())
        return;
    if (message.Msg == WM_PAINT) {
        PaintFrame(nullptr);
        return;
    }
    if (message.Msg == WM_SIZE) {
        Repaint();
        return;
    }
    TSkinControl::AfterMessage(message);
}

void TSkinScrollbar::Draw(QPainter &dc, const QRect &rect)
{
    // The corner between two bars takes the face colour.
    auto *area = qobject_cast<QAbstractScrollArea *>(Window());
    if (!area || !SkinReady() || IsInverted(rect))
        return;
    QScrollBar *h = area->horizontalScrollBar();
    QScrollBar *v = area->verticalScrollBar();
    // The corner exists only when both bars show.
    if (!h->isVisible() || !v->isVisible())
        return;
    const QPoint hAt = h->mapTo(area, QPoint(0, 0));
    const QPoint vAt = v->mapTo(area, QPoint(0, 0));
    // The corner lies right of the horizontal bar and below the vertical one, one bar thick each
    // way.
    FillFace(dc, QRect(vAt.x(), hAt.y(), v->width(), h->height()));
}

void TSkinScrollbar::DrawBar(QPainter &dc, QScrollBar *bar) const
{
    const TSkin &skin = SkinData->Skin;
    const QStyleOptionSlider option = OptionOf(bar);
    const TScrollGeometry g = GeometryOf(option);
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    const int length = horizontal ? bar->width() : bar->height();
    // The geometry comes from the bar's real size, but the picture is composed 16 pixels thick and
    // scaled across to the bar's thickness as it is copied; along the bar it is not scaled.
    constexpr int Thick = 16;
    // The bar is composed 16 pixels thick and brought to its thickness in
    // one copy.
    QImage picture = NewPicture(horizontal ? QSize(length, Thick) : QSize(Thick, length));
    QPainter canvas(&picture);
    canvas.fillRect(picture.rect(), SkinColor(skin.ScrollbarColor));
    const auto along = [horizontal](int start, int size) {
        return horizontal ? QRect(start, 0, size, Thick) : QRect(0, start, Thick, size);
    };
    const TDataSkinObject &track = horizontal ? *skin.HorzScroll : *skin.VertScroll;
    DrawSkinFrame(canvas, along(g.Arrow, g.Track), track.FrameCount, 1, track);
    // Horizontal arrows use frames 1 and 5, vertical 9 and 13, each one higher while that arrow is
    // pressed.
    const int first = horizontal ? (HotPart == 1 ? 2 : 1) : (HotPart == 3 ? 10 : 9);
    const int second = horizontal ? (HotPart == 2 ? 6 : 5) : (HotPart == 4 ? 14 : 13);
    DrawStretchedFrame(canvas, along(0, g.Arrow), skin.Scrollbar->FrameCount, first, skin.Scrollbar->Image);
    DrawStretchedFrame(canvas, along(g.Arrow + g.Track, g.Arrow), skin.Scrollbar->FrameCount, second,
                       skin.Scrollbar->Image);
    const TDataSkinObject *thumb = horizontal ? skin.HorzScrollThumb.get() : skin.VertScrollThumb.get();
    // The thumb shows only when it fits, has a picture, and the bar is enabled with a non-empty
    // range.
    if (g.ThumbShown && HasImage(thumb) && bar->isEnabled() && bar->maximum() > bar->minimum()) {
        const bool dragging = HotPart == (horizontal ? 5 : 6);
        DrawSkinFrame(canvas, along(g.Arrow + g.ThumbPos, g.ThumbLength), thumb->FrameCount, dragging ? 2 : 1, *thumb);
    }
    canvas.end();
    dc.drawImage(bar->rect(), picture);
}

// ------------------------------------------------------ header and list view

bool TSkinHeader::BeforeMessage(TMessage &message)
{
    // Without a header picture the header paints itself.
    if (message.Msg == WM_PAINT && message.Target == Window() && SkinData && HasImage(SkinData->Skin.Headerbar.get())) {
        PaintClient(message);
        return false;
    }
    return TSkinControl::BeforeMessage(message);
}

void TSkinHeader::Draw(QPainter &dc, const QRect &rect)
{
    if (!Header || !SkinData || !HasImage(SkinData->Skin.Headerbar.get()) || IsInverted(rect))
        return;
    const TDataSkinObject &e = *SkinData->Skin.Headerbar;
    const QMargins margins(e.LeftWidth, e.TopHeight, e.RightWidth, e.BottomHeight);
    QImage picture = NewPicture(rect.size());
    QPainter canvas(&picture);
    FillFace(canvas, picture.rect());
    // A section's rounded corners are the key colour: the face shows there.
    const auto drawSection = [&](const QRect &section) {
        const QImage framed =
            MakeFramedBitmap(QRect(QPoint(0, 0), section.size()), e.Image, margins, 0, e.Tile, e.FrameCount, 1);
        if (!framed.isNull())
            DrawTransparent(canvas, QRect(section.topLeft(), framed.size()), framed, KeyColour);
    };
    canvas.setFont(Header->font());
    // The text is drawn on the skin's picture, in the skin's colour for it.
    canvas.setPen(SkinColor(e.NormalColour2));
    Enabled = Header->isEnabled();
    int end = 0;
    const bool horizontal = Header->orientation() == Qt::Horizontal;
    // Sections go in visual order, hidden ones skipped, at their positions in the viewport so a
    // scrolled header is drawn as it shows.
    for (int visual = 0; visual < Header->count(); ++visual) {
        const int logical = Header->logicalIndex(visual);
        if (Header->isSectionHidden(logical))
            continue;
        const int at = Header->sectionViewportPosition(logical);
        const int size = Header->sectionSize(logical);
        const QRect item = horizontal ? QRect(at, 0, size, rect.height()) : QRect(0, at, rect.width(), size);
        drawSection(item);
        QString text;
        int alignment = 0;
        if (Header->model()) {
            text = Header->model()->headerData(logical, Header->orientation()).toString();
            const int align =
                Header->model()->headerData(logical, Header->orientation(), Qt::TextAlignmentRole).toInt();
            // Right alignment wins over centred, and anything else draws at the left.
            alignment = align & Qt::AlignRight ? 2 : align & Qt::AlignHCenter ? 1 : 0;
        }
        DrawImageCaption(canvas, item, alignment, text, QImage());
        // end tracks the far edge of the last section drawn; what lies past it gets an empty
        // section.
        end = std::max(end, horizontal ? item.right() + 1 : item.bottom() + 1);
    }
    const QRect rest = horizontal ? QRect(end, 0, rect.width() - end, rect.height())
                                  : QRect(0, end, rect.width(), rect.height() - end);
    if (rest.width() > 0 && rest.height() > 0)
        drawSection(rest);
    canvas.end();
    dc.drawImage(rect.topLeft(), picture);
}

void TSkinListView::AttachScrolled(QWidget *control, TSkinData *skinData, bool trackClicks, TRuzOzodOvez *windowSkinner,
                                   QImage *canvas)
{
    // The header is skinned on the first attach only, and only for tree views that have one.
    const bool first = !Attached;
    TSkinScrollbar::AttachScrolled(control, skinData, trackClicks, windowSkinner, canvas);
    auto *view = qobject_cast<QTreeView *>(control);
    if (!first || !view || !view->header())
        return;
    // The header's skinner is owned by the header and paints its viewport.
    HeaderSkinner = new TSkinHeader(view->header());
    HeaderSkinner->Header = view->header();
    HeaderSkinner->AttachWindow(view->header()->viewport(), skinData, windowSkinner, canvas);
}

} // namespace skin
