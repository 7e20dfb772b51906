/*
 * Gives the panel its own painted controls, not the desktop theme's. Hints live as dynamic
 * properties that any widget can carry. Panel faces are painted from a gradient into an image,
 * either when first shown or begun ahead through PaintFaceAhead and collected by size and pixel
 * ratio. Picture controls turn mouse presses into OnClick and moves into OnMouseMove. An
 * owner-drawn list defers selection to the release, so each chosen line emits OnClick once. Combo
 * boxes, group boxes, image strips and a proxy style fill in the rest of the look.
 */
#include "ui/Controls.h"
#include "ui/PanelResources.h"

#include "model/Declare.h"
#include "platform/Exception.h"
#include "ui/Colors.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QtMath>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// A dynamic property, so any QWidget can carry a hint without a subclass; HintOf gives an empty
// string when none was set, since an invalid QVariant converts to empty.
constexpr char HintProperty[] = "hint";
// Left unset on most controls: ShowsHint treats a missing property as true, so hints show unless
// SetShowHint turned them off.
constexpr char ShowHintProperty[] = "showHint";

// Colours are kept as 32-bit values and turned into QColor by ColorFromBgr at each use.
constexpr uint32_t ListGround = 0xFFFBF0;
constexpr uint32_t Navy = 0x800000;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;

// Draws every line itself: the lists' look is part of the panel's design,
// not the desktop theme's.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, so Qt deletes it with the list; the list pointer is kept to ask it for
    // the line height.
    explicit TOwnerDrawDelegate(TOwnerDrawList *list) : QStyledItemDelegate(list), list_(list) {}

    // A selected line gets a vertical gradient from Navy at the top to the ground colour at the
    // bottom, with white text; a line under the mouse gets red text, any other black. Text is
    // inset 4 px left and 2 px right, on one line, centred vertically.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect line = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool hot = option.state & QStyle::State_MouseOver;
        // Saved and restored because the same painter draws every line; pen and font set here must
        // not reach the next one.
        painter->save();
        if (selected) {
            QLinearGradient gradient(line.topLeft(), line.bottomLeft());
            gradient.setColorAt(0, ColorFromBgr(Navy));
            gradient.setColorAt(1, ColorFromBgr(ListGround));
            painter->fillRect(line, gradient);
        } else {
            painter->fillRect(line, ColorFromBgr(ListGround));
        }
        painter->setFont(option.font);
        painter->setPen(ColorFromBgr(selected ? White : hot ? Red : Black));
        painter->drawText(line.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every line takes the list's ItemHeight, so setItemHeight resizes all lines at once.
        return QSize(option.rect.width(), list_->ItemHeight());
    }

private:
    const TOwnerDrawList *list_;
};

} // namespace

void SetHint(QWidget *control, const QString &hint)
{
    control->setProperty(HintProperty, hint);
}

QString HintOf(const QWidget *control)
{
    return control->property(HintProperty).toString();
}

void SetShowHint(QWidget *control, bool show)
{
    control->setProperty(ShowHintProperty, show);
}

bool ShowsHint(const QWidget *control)
{
    const QVariant show = control->property(ShowHintProperty);
    // Unset means shown; only an explicit false hides the hint.
    return !show.isValid() || show.toBool();
}

QFont VerdanaFont(int pixelSize, bool bold)
{
    QFont font;
    // Verdana first; DejaVu Sans where Verdana is not installed. The size is in pixels, not
    // points.
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

namespace {

void PaintPanelFace(QPainter &painter, const QSize &size)
{
    QLinearGradient face(0, 0, 0, size.height());
    face.setColorAt(0.0, QColor(0x46, 0x47, 0x4c));
    face.setColorAt(0.18, QColor(0x2c, 0x2d, 0x31));
    face.setColorAt(1.0, QColor(0x16, 0x16, 0x19));
    // Three stops darken the face from the top: lightest at 0, most of the fall done by 18%,
    // darkest at the bottom.
    painter.fillRect(QRect(QPoint(0, 0), size), face);
    // A bevel: light along the top and left edges, dark along the others.
    const int right = size.width() - 1;
    // The last pixel row is height - 1, since drawLine includes both end points.
    const int bottom = size.height() - 1;
    painter.setPen(QColor(255, 255, 255, 60));
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}

// The face's columns are all alike but those of its two sides (the bevel): a
// narrow face holds it, its sides drawn as they are and its middle laid side
// by side over the panel's inner width, the same pixels in a tenth of the
// memory, drawn as fast. At a fractional pixel ratio, whose columns do not
// fall on whole device pixels, the face is kept whole.
constexpr int FaceColumns = 64;
constexpr int FaceSide = 2; // columns drawn as they are on either side

QImage PanelFace(const QSize &size, qreal ratio)
{
    // Narrow only for a face wider than 64 columns at a whole ratio: 1.0 or 2.0, never 1.5.
    const bool narrow = size.width() > FaceColumns && ratio == qFloor(ratio);
    const QSize painted(narrow ? FaceColumns : size.width(), size.height());
    // Sized in device pixels. A 500×40 panel at ratio 2 paints 64×40 into a 128×80 image; at ratio
    // 1.5 it paints all of it into 750×60.
    QImage face(QSize(qCeil(painted.width() * ratio), qCeil(painted.height() * ratio)),
                QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(ratio);
    QPainter painter(&face);
    PaintPanelFace(painter, painted);
    return face;
}

void DrawPanelFace(QPainter &painter, const QImage &face, const QSize &size)
{
    // A face as wide as the panel was painted whole and is drawn in one piece.
    if (face.deviceIndependentSize().width() >= size.width()) {
        painter.drawImage(0, 0, face);
        return;
    }
    // Parts of the face, in its own device pixels, drawn at their size.
    const int ratio = qRound(face.devicePixelRatio());
    const auto draw = [&](int left, int faceLeft, int columns) {
        painter.drawImage(QPointF(left, 0), face, QRectF(faceLeft * ratio, 0, columns * ratio, face.height()));
    };
    const int width = size.width();
    const int middle = FaceColumns - 2 * FaceSide;
    draw(0, 0, FaceSide);
    // The 60 middle columns repeat, the last copy cut short. For width 130: 0–1 are the side,
    // copies start at 2, 62 and 122 (that one 6 columns), and 128–129 take the face's columns
    // 62–63.
    for (int left = FaceSide; left < width - FaceSide; left += middle)
        draw(left, FaceSide, std::min(middle, width - FaceSide - left));
    draw(width - FaceSide, FaceColumns - FaceSide, FaceSide);
}

// One face begun ahead, and the size and ratio it was begun for.
struct TFaceAhead {
    QSize Size;
    qreal Ratio;
    std::shared_ptr<platform::TMadeAhead<QImage>> Face;
};

// Begun on the thread that makes the windows, and taken there.
std::vector<TFaceAhead> &FacesAhead()
{
    static std::vector<TFaceAhead> faces;
    return faces;
}

QImage TakePanelFace(const QSize &size, qreal ratio)
{
    std::vector<TFaceAhead> &faces = FacesAhead();
    // Only an exact match of size and ratio is used; among duplicates the first is taken.
    const auto ahead = std::find_if(faces.begin(), faces.end(),
                                    [&](const TFaceAhead &f) { return f.Size == size && f.Ratio == ratio; });
    if (ahead == faces.end())
        return PanelFace(size, ratio);
    const QImage face = ahead->Face->Take();
    // Erased once taken, so each face begun ahead serves a single panel.
    faces.erase(ahead);
    return face;
}

} // namespace

TPanel::TPanel(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

std::shared_ptr<platform::TEarlyWork> TPanel::PaintFaceAhead(const QSize &size, qreal ratio)
{
    // The work paints with the same PanelFace as a late paint would; the caller runs the returned
    // work early, and the face waits in FacesAhead until a panel of that exact size and ratio
    // paints.
    auto face =
        std::make_shared<platform::TMadeAhead<QImage>>([size, ratio](QImage &face) { face = PanelFace(size, ratio); });
    FacesAhead().push_back({size, ratio, face});
    return face->Work();
}

void TPanel::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The face is remade only when the size or the screen's pixel ratio changed; FFaceFor records
    // the size it was made for.
    if (FFaceFor != size() || FFace.devicePixelRatio() != ratio) {
        FFace = TakePanelFace(size(), ratio);
        FFaceFor = size();
    }
    QPainter painter(this);
    DrawPanelFace(painter, FFace, size());
}

void TPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Coordinates are rounded to whole pixels in the panel's own space.
    emit OnMouseMove(event->modifiers(), at.x(), at.y());
}

TPanelGroup::TPanelGroup(QWidget *parent) : QGroupBox(parent) {}

void TPanelGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int titleLeft = 12;
    // The title's box sits 12 px from the left with 3 px to spare on either side.
    const QRect titleRect(titleLeft - 3, 0, metrics.horizontalAdvance(title()) + 6, metrics.height());
    // The frame starts half a text line down, so the title sits across its top edge; the half
    // pixels put the 1 px antialiased edge on pixel centres.
    const QRectF frame = QRectF(rect()).adjusted(0.5, metrics.height() / 2.0, -0.5, -0.5);

    QLinearGradient face(frame.topLeft(), frame.bottomLeft());
    face.setColorAt(0, QColor(255, 255, 255, 14));
    face.setColorAt(1, QColor(0, 0, 0, 60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawRoundedRect(frame, 6, 6);
    // The edge stops either side of the title.
    painter.setClipRegion(QRegion(rect()).subtracted(titleRect));
    painter.setPen(QColor(255, 255, 255, 48));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 6, 6);
    painter.setClipping(false);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, title());
}

TDisplayLabel::TDisplayLabel(QWidget *parent) : QLabel(parent)
{
    // Keeps the text clear of the rounded border drawn below.
    setIndent(7);
}

void TDisplayLabel::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient glass(0, 0, 0, height());
        glass.setColorAt(0, QColor(0xff, 0xfd, 0xf5));
        glass.setColorAt(1, QColor(0xec, 0xe4, 0xcf));
        painter.setPen(QColor(0x0b, 0x0b, 0x0d));
        painter.setBrush(glass);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    QLabel::paintEvent(event);
}

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    // Transparent parts of the picture show the panel's face behind it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
}

void TImage::setPicture(const QImage &picture)
{
    FPicture = picture;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    // Any other button clears the flag, so a press that started elsewhere never ends in a click.
    FLeftPressed = event->button() == Qt::LeftButton;
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked = FLeftPressed && event->button() == Qt::LeftButton;
    FLeftPressed = false;
    // Releasing outside the control cancels the click.
    if (clicked && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TImage::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit OnMouseMove(event->modifiers(), at.x(), at.y());
}

TImage32::TImage32(QWidget *parent) : QWidget(parent) {}

void TImage32::setBitmap(const QImage &bitmap)
{
    // Alpha is dropped: the bitmap is drawn opaque and stretched over the whole control.
    FBitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImage32::Clear(uint32_t color)
{
    // A control of empty size still gets a 1×1 bitmap, so the bitmap is never null and the colour
    // fills the control when it is shown.
    QImage bitmap(size().isEmpty() ? QSize(1, 1) : size(), QImage::Format_RGB32);
    bitmap.fill(ColorFromBgr(color));
    setBitmap(bitmap);
}

namespace {

// What is said of a picture that cannot be shown as the file meant it, in
// the language in force.
platform::Exception PictureFailure(const QString &fileName, const QString &reason)
{
    return platform::Exception((model::Language == 1 ? QStringLiteral("Cannot read the picture %1: %2")
                                                     : QStringLiteral("Impossible de lire l'image %1 : %2"))
                                   .arg(QDir::toNativeSeparators(fileName), reason));
}

// A picture read in part looks whole but for a grey stretch, which the
// user could take for the picture itself: it is said.
void SayIfDamaged(const QString &fileName)
{
    if (PictureCutShort(fileName))
        throw PictureFailure(fileName, model::Language == 1
                                           ? QStringLiteral("the file is damaged and only part of the picture "
                                                            "could be read")
                                           : QStringLiteral("le fichier est endommagé et seule une partie de "
                                                            "l'image a pu être lue"));
}

} // namespace

void TImage32::LoadFromFile(const QString &fileName)
{
    QString error;
    // It is drawn stretched over the control: no more pixels than the
    // control shows are read.
    const QImage picture = ReadPictureToShow(fileName, size() * devicePixelRatioF(), &error);
    // No picture at all: the reader's own reason goes into the message.
    if (picture.isNull())
        throw PictureFailure(fileName, error);
    setBitmap(picture);
    // Runs after setBitmap, so a damaged file is still shown in part while the caller gets the
    // exception.
    SayIfDamaged(fileName);
}

void TImage32::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With no bitmap nothing is drawn and the parent shows through.
    if (FBitmap.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FBitmap);
}

void TComboBox::showPopup()
{
    QAbstractItemView *list = view();
    // The popup is at least as wide as its longest entry plus frames, plus a scroll bar when it
    // holds more entries than it shows at once.
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
    QComboBox::showPopup();
}

void TComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The style writes the name in the field one pixel in from either side.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Room for the text: the field less its two one-pixel margins, and less the icon and a 4 px
    // gap when there is one.
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, room);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

TOwnerDrawList::TOwnerDrawList(QWidget *parent) : QListWidget(parent)
{
    // The delegate paints every line and sets its height through ItemHeight.
    setItemDelegate(new TOwnerDrawDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ColorFromBgr(ListGround));
    setPalette(colours);
    setFont(VerdanaFont(11));
}

void TOwnerDrawList::mousePressEvent(QMouseEvent *event)
{
    // Only recorded: the base class is skipped, so nothing is selected on the press; the line is
    // chosen on release.
    if (event->button() == Qt::LeftButton) {
        FLeftPressed = true;
        FSecondPress = false;
    }
    event->accept();
}

void TOwnerDrawList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click. Its first click has chosen the
    // line and run; a second click there would run it again, which on the
    // main window's lists plays the chord a second time.
    mousePressEvent(event);
    // Set after mousePressEvent, which clears it.
    FSecondPress = event->button() == Qt::LeftButton;
}

void TOwnerDrawList::mouseMoveEvent(QMouseEvent *event)
{
    // A held button would drag the selection along; only the hot line follows.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void TOwnerDrawList::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a release whose left press this list saw chooses a line.
    if (event->button() != Qt::LeftButton || !FLeftPressed)
        return;
    FLeftPressed = false;
    const QModelIndex line = indexAt(event->position().toPoint());
    // std::exchange clears the flag on every release. After a double click on row 3, the first
    // release selected it and emitted OnClick; the second lands on row 3 again and is dropped.
    // Landing on another row still chooses that row.
    if (!line.isValid() || (std::exchange(FSecondPress, false) && line.row() == ItemIndex()))
        return;
    setCurrentRow(line.row());
    emit OnClick();
}

void TOwnerDrawList::keyPressEvent(QKeyEvent *event)
{
    static constexpr std::pair<int, CursorAction> Moves[] = {
        {Qt::Key_Up, MoveUp},         {Qt::Key_Down, MoveDown},
        {Qt::Key_PageUp, MovePageUp}, {Qt::Key_PageDown, MovePageDown},
        {Qt::Key_Home, MoveHome},     {Qt::Key_End, MoveEnd},
    };
    const auto move =
        std::find_if(std::begin(Moves), std::end(Moves), [event](const auto &m) { return m.first == event->key(); });
    // Unlisted keys and Alt or Meta chords go on to the parent, where shortcuts can take them.
    if (move == std::end(Moves) || (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        event->ignore();
        return;
    }
    event->accept();
    // The line moves and is selected at once, with or without Shift or
    // Ctrl: a current line that is not the selected one would be chosen by
    // no click.
    const QModelIndex target = moveCursor(move->second, Qt::NoModifier);
    // Moving onto the line already selected, as Up on the first line, emits nothing.
    if (!target.isValid() || target.row() == ItemIndex())
        return;
    setCurrentRow(target.row());
    emit OnClick();
}

void TOwnerDrawList::setItemHeight(int height)
{
    FItemHeight = height;
    // The delegate's size changed: have the view measure its lines again.
    doItemsLayout();
}

int TOwnerDrawList::ItemIndex() const
{
    const QListWidgetItem *item = currentItem();
    // -1 both when there is no current line and when the current line is not selected.
    return item && item->isSelected() ? row(item) : -1;
}

void TOwnerDrawList::setItemIndex(int index)
{
    // Any index out of range, -1 included, leaves no current and no selected line.
    if (index >= 0 && index < count()) {
        setCurrentRow(index);
        return;
    }
    clearSelection();
    setCurrentItem(nullptr);
}

TImageList::TImageList(const QImage &strip, int width, QObject *parent) : QObject(parent)
{
    // The strip is cut left to right into pictures of the given width; a narrower remainder is
    // dropped. A 50-wide strip with width 16 gives 3 pictures and leaves 2 columns; a width of 0
    // or less gives none.
    for (int left = 0; width > 0 && left + width <= strip.width(); left += width)
        FPictures << strip.copy(left, 0, width, strip.height());
}

QImage TImageList::Picture(int index) const
{
    // An index out of range gives a null image, and Icon then an empty icon.
    return FPictures.value(index);
}

QIcon TImageList::Icon(int index) const
{
    const QImage picture = Picture(index);
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

bool IsFirstKeyReceiver(const QWidget *window, const QObject *receiver)
{
    if (!receiver->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(receiver);
    if (widget->window() != window)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    // If focus is in this window, only the focused widget counts; otherwise the window itself is
    // the first to receive keys.
    return focus && focus->window() == window ? widget == focus : widget == window;
}

QIcon TPanelStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    // Only the toolbar's overflow buttons get their own icon.
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // A double chevron pointing where the hidden entries are.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
    if (standardIcon == SP_ToolBarVerticalExtensionButton) {
        // Turned a quarter turn about the top-left, then moved back into the 16-px square, so the
        // chevrons point down.
        painter.translate(16, 0);
        painter.rotate(90);
    }
    // Two chevrons, 5 px apart, each 3.5 px deep and 8 px high.
    for (const qreal x : {4.0, 9.0}) {
        const QPointF chevron[] = {{x, 4}, {x + 3.5, 8}, {x, 12}};
        painter.drawPolyline(chevron, 3);
    }
    return QIcon(pixmap);
}

int TPanelStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    // 0 asks for a plain drop-down list under the box rather than a popup laid over it.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return TDesktopStyle::styleHint(hint, option, widget, returnData);
}
