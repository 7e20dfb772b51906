/*
 * Turns Qt events into window-message records and runs them through a skinner that sits as an
 * event filter on its widget. TranslateMessage gives each event a message code, and eventFilter
 * hands the record to SkinWndProc. While the skin is active, SkinWndProc lets BeforeMessage take
 * the message, has CallPrevious run the widget's own event handling, then lets AfterMessage paint
 * or repaint. The Attach methods record the skin data, canvas and window skinner and subclass the
 * widget; GiveBack and RestoreColour undo the palette and properties the skinner changed. Drawing
 * helpers paint frames and captions from skin elements, and TSkinProxyStyle lets hooks replace a
 * style's sub-control geometry, hit tests and complex-control painting.
 */
#include "skin/SkinControl.h"

#include "skin/BitmapHelpers.h"
#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinDraw.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComplex>

#include <algorithm>

namespace skin {

// Builds the message a skinner sees for an event and keeps the event itself, so CallPrevious can
// still deliver it; events with no case keep the Msg that TMessage starts with.
TMessage TranslateMessage(QObject *target, QEvent *event)
{
    TMessage m;
    m.Target = target;
    m.Event = event;
    const int type = int(event->type());
    switch (event->type()) {
    case QEvent::Paint:
        m.Msg = WM_PAINT;
        break;
    case QEvent::FocusIn:
        m.Msg = WM_SETFOCUS;
        break;
    case QEvent::FocusOut:
        m.Msg = WM_KILLFOCUS;
        break;
    case QEvent::EnabledChange:
        m.Msg = CM_ENABLEDCHANGED;
        break;
    case QEvent::Enter:
        m.Msg = CM_MOUSEENTER;
        break;
    case QEvent::Leave:
        m.Msg = CM_MOUSELEAVE;
        break;
    case QEvent::MouseMove:
        m.Msg = WM_MOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Only the left button counts as a click; the others are left to the
        // control as messages the skinners ignore.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m.Msg = event->type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                    : event->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                  : WM_LBUTTONDBLCLK;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        m.Msg = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        m.WParam = key->key() == Qt::Key_Space ? 32 : key->key();
        // The release of an auto-repeat gets no message, so a held key gives a run of WM_KEYDOWN
        // and one WM_KEYUP when it is really let go.
        if (key->isAutoRepeat() && event->type() == QEvent::KeyRelease)
            m.Msg = WM_NULL;
        break;
    }
    case QEvent::Destroy:
        m.Msg = WM_NCDESTROY;
        break;
    case QEvent::Resize:
        m.Msg = WM_SIZE;
        break;
    case QEvent::Hide:
        m.Msg = WM_SHOWWINDOW;
        break;
    case QEvent::UngrabMouse:
        m.Msg = WM_CAPTURECHANGED;
        break;
    default:
        // Custom events of these type numbers carry their parameters with them; the cast requires
        // every event of these types to be a TSkinMessage.
        if (type == CM_MOUSEENTER || type == CM_MOUSELEAVE || type == SkinMsgControl) {
            auto *skinMessage = static_cast<TSkinMessage *>(event);
            m.Msg = type;
            m.WParam = intptr_t(skinMessage->WParam);
            m.LParam = skinMessage->LParam;
        }
        break;
    }
    return m;
}

// The LParam of such a message is always 0; the result is whatever SendSkinMessage returns.
intptr_t SendControlMessage(QObject *control, int msg, intptr_t wParam)
{
    return SendSkinMessage(control, msg, uintptr_t(wParam), 0);
}

TSkinControl::TSkinControl(QObject *owner) : QObject(owner) {}

TSkinControl::~TSkinControl()
{
    // The filters come off and the window skinner drops this skinner, so neither goes on reaching
    // it once it is gone.
    Unsubclass();
    if (WindowSkinner)
        WindowSkinner->RemoveSkinner(this);
}

// From here on, every event of the window passes through eventFilter before the window sees it.
void TSkinControl::Subclass(QWidget *window)
{
    if (window)
        window->installEventFilter(this);
}

void TSkinControl::Unsubclass()
{
    if (Handle)
        Handle->removeEventFilter(this);
    if (GraphicControl)
        GraphicControl->removeEventFilter(this);
    UnwatchParts();
}

void TSkinControl::WatchPart(QWidget *part)
{
    // A part already listed is skipped, so FWatched holds each part once.
    if (!part || FWatched.contains(part))
        return;
    FWatched.append(part);
    part->installEventFilter(this);
}

void TSkinControl::UnwatchParts()
{
    // Parts destroyed since they were watched are null here and have no filter to remove.
    for (const QPointer<QWidget> &part : std::as_const(FWatched))
        if (part)
            part->removeEventFilter(this);
    FWatched.clear();
}

void TSkinControl::AttachControl(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas, bool setColour)
{
    // Once an attach has succeeded, a second call returns at once.
    if (Attached)
        return;
    SetColour = setColour;
    SkinData = skinData;
    WindowSkinner = windowSkinner;
    Canvas = canvas;
    Control = qobject_cast<QWidget *>(parent());
    Handle = Control;
    // When the parent is no widget, the skinner stays unattached and filters nothing.
    if (!Handle)
        return;
    Subclass(Handle);
    if (WindowSkinner)
        WindowSkinner->AddSkinner(this);
    Focused = Handle->hasFocus();
    Enabled = Handle->isEnabled();
    Text = StringProperty(Handle, "text");
    // The palette, the fill flag and whether the palette was the control's own are saved before
    // GiveFaceColour changes them; saved later, they would hold the skin's colours and
    // RestoreColour could not undo them.
    if (SetColour && SkinData) {
        SavedColour = Control->palette();
        SavedAutoFill = Control->autoFillBackground();
        FHadOwnPalette = Control->testAttribute(Qt::WA_SetPalette);
        GiveFaceColour();
        Control->setAutoFillBackground(true);
    }
    Control->update();
    Attached = true;
    Stage = StageAttached;
}

// Attaches to the given window rather than the parent, takes it as enabled, leaves its colours
// alone and skips the Attached check.
void TSkinControl::AttachWindow(QWidget *handle, TSkinData *skinData, TRuzOzodOvez *windowSkinner, QImage *canvas)
{
    SkinData = skinData;
    Canvas = canvas;
    WindowSkinner = windowSkinner;
    Handle = handle;
    Enabled = true;
    if (WindowSkinner)
        WindowSkinner->AddSkinner(this);
    Text = StringProperty(handle, "text");
    Subclass(handle);
    Attached = true;
    Stage = StageAttached;
}

// A graphic control is attached without Handle or Attached being set; Window then falls back to
// GraphicControl for painting and geometry.
void TSkinControl::AttachGraphic(TRuzOzodOvez *windowSkinner, TSkinData *skinData, QImage *canvas)
{
    SkinData = skinData;
    Canvas = canvas;
    GraphicControl = qobject_cast<QWidget *>(parent());
    WindowSkinner = windowSkinner;
    Subclass(GraphicControl);
    if (WindowSkinner)
        WindowSkinner->AddSkinner(this);
    Stage = StageAttached;
}

// Builds a palette with the skin's face and text colours. With a desktop palette given, the Window
// role and the background role always take the skin colour, but any other role takes it only where
// the given palette still holds the desktop colour: a WindowText the program set to red stays red,
// while one left at the desktop's black becomes the skin's text colour.
QPalette FacePalette(QPalette palette, const TSkin &skin, QPalette::ColorRole background, const QPalette *desktop)
{
    // The comparison reads this untouched copy, since palette changes role by role as set runs.
    const QPalette given = palette;
    const auto set = [&](QPalette::ColorRole role, const QColor &colour) {
        if (!desktop || role == QPalette::Window || role == background ||
            given.color(QPalette::Active, role) == desktop->color(QPalette::Active, role))
            palette.setColor(role, colour);
    };
    const QColor face = ResolveColor(skin.ButtonFaceColor);
    set(QPalette::Window, face);
    set(QPalette::WindowText, ResolveColor(skin.WindowTextColor));
    set(QPalette::Button, face);
    set(QPalette::ButtonText, ResolveColor(skin.ButtonTextColor));
    // A Base or AlternateBase background also takes the skin's text colour for Text, so text stays
    // readable on the face; with NoRole only the four roles above change.
    if (background == QPalette::Base || background == QPalette::AlternateBase) {
        set(background, face);
        set(QPalette::Text, ResolveColor(skin.WindowTextColor));
    } else if (background != QPalette::NoRole) {
        set(background, face);
    }
    return palette;
}

void TSkinControl::GiveFaceColour()
{
    // A control's colour is its window colour and that of the role it fills
    // its background with (a tool bar's is the button colour), with the
    // skin's text on them where the control had none of its own before it
    // was skinned: a tool bar of a main window lies outside the client that
    // carries the form's colours. A text colour the program gave a panel
    // stays; one a skin gave goes with that skin.
    if (!SkinData)
        return;
    // The desktop palette for this kind of widget tells which colours the program left alone.
    // Starting from SavedColour rather than the current palette means that a later skin compares
    // against the colours from before any skin.
    const QPalette desktop = QApplication::palette(Control);
    Control->setPalette(FacePalette(SavedColour, SkinData->Skin, Control->backgroundRole(), &desktop));
}

void TSkinControl::RestoreColour()
{
    if (!SetColour || !Control)
        return;
    // A control that had no palette of its own goes back to inheriting one.
    Control->setPalette(FHadOwnPalette ? SavedColour : QPalette());
    Control->setAutoFillBackground(SavedAutoFill);
}

void TSkinControl::SetControlProperty(QObject *control, const char *name, const QVariant &value)
{
    // Only a property the control has is set; the name alone adds nothing.
    if (!control || control->metaObject()->indexOfProperty(name) < 0)
        return;
    // Only the first value a control's property had is kept, so setting it again later still gives
    // back the value from before the skin.
    const bool kept = std::any_of(FKeptProperties.cbegin(), FKeptProperties.cend(),
                                  [&](const TKeptProperty &p) { return p.Control == control && p.Name == name; });
    if (!kept)
        FKeptProperties.append({control, name, control->property(name)});
    control->setProperty(name, value);
}

void TSkinControl::GiveBack()
{
    RestoreColour();
    // Kept values go back newest first, so properties are undone in the reverse of the order they
    // were set.
    for (qsizetype i = FKeptProperties.size() - 1; i >= 0; --i) {
        const TKeptProperty &p = FKeptProperties[i];
        if (p.Control)
            p.Control->setProperty(p.Name.constData(), p.Value);
    }
    FKeptProperties.clear();
}

bool TSkinControl::BeforeMessage(TMessage &message)
{
    // On destruction the widget's own handling runs first, then the colours go back; returning
    // false keeps SkinWndProc from passing the message on a second time.
    if (message.Msg == WM_NCDESTROY) {
        CallPrevious(message);
        Stage = StageDestroyed;
        RestoreColour();
        return false;
    }
    return true;
}

void TSkinControl::AfterMessage(TMessage &message)
{
    switch (message.Msg) {
    case WM_PAINT:
        // Watched parts also bring their messages here, so only the skinner's own window gets its
        // frame. The frame is painted after the widget's own painting, so it lies on top.
        if (message.Target == Window())
            PaintFrame(nullptr);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case CM_ENABLEDCHANGED:
        if (message.Target == Window())
            Repaint();
        break;
    case SkinMsgControl:
        // A positive WParam turns the skin on, and zero or a negative value turns it off; while
        // the skin is off, SkinWndProc handles this message itself.
        SkinActive = message.WParam > 0;
        break;
    default:
        break;
    }
}

void TSkinControl::PaintFrame(QPainter *dc)
{
    QWidget *window = Window();
    if (!window)
        return;
    // WindowRect is kept in screen coordinates for the drawing that follows.
    WindowRect = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect rect = OriginRect();
    if (dc) {
        Draw(*dc, rect);
    } else if (window->testAttribute(Qt::WA_WState_InPaintEvent)) {
        QPainter painter(window);
        Draw(painter, rect);
    } else {
        // Outside its paint event a widget is painted by asking for one.
        Repaint();
    }
}

// The base skinner draws nothing, so PaintFrame and PaintClient leave the widget as it painted
// itself.
void TSkinControl::Draw(QPainter &, const QRect &) {}

// Takes the current skin's face colours again when this skinner sets colours, and has the window
// repainted, as after the skin changes.
void TSkinControl::Refresh()
{
    if (SetColour && Control)
        GiveFaceColour();
    if (Handle)
        Handle->update();
    else if (GraphicControl)
        GraphicControl->update();
}

// Returns true in every case, so the filter stops Qt's own delivery; the widget gets the event
// only through CallPrevious, which lets BeforeMessage and AfterMessage run around it.
bool TSkinControl::SkinWndProc(TMessage &message)
{
    // The widget's handling may delete this skinner; the guard keeps AfterMessage from running on
    // a deleted object.
    const QPointer<TSkinControl> self(this);
    if (SkinActive) {
        if (BeforeMessage(message)) {
            CallPrevious(message);
            if (self)
                AfterMessage(message);
        } else if (message.Event) {
            message.Event->accept();
        }
    } else if (message.Msg == SkinMsgControl) {
        SkinActive = message.WParam > 0;
        if (SkinActive)
            Repaint();
        if (message.Event)
            message.Event->accept();
    } else {
        // With the skin off, every other message goes to the widget unchanged.
        CallPrevious(message);
    }
    return true;
}

void TSkinControl::CallPrevious(TMessage &message)
{
    // A message is not delivered again while its own delivery is under way, and one without a
    // target or event has nothing to deliver.
    if (!message.Target || !message.Event || FInPrevious == message.Event)
        return;
    // The outer event is saved and put back, so a different event handled inside this one does not
    // clear the guard of the first.
    QEvent *outer = FInPrevious;
    FInPrevious = message.Event;
    const QPointer<TSkinControl> self(this);
    const bool handled = message.Target->event(message.Event);
    // For this message and any custom event, the result is read back from the event, which the
    // cast requires to be a TSkinMessage; an event the widget did not handle gives 0.
    if (message.Msg == SkinMsgControl || int(message.Event->type()) >= QEvent::User)
        message.Result = handled ? static_cast<TSkinMessage *>(message.Event)->Result : 0;
    // If this skinner was deleted during the handling, no member may be written.
    if (self)
        FInPrevious = outer;
}

bool TSkinControl::eventFilter(QObject *watched, QEvent *event)
{
    // The control's own handling, run from CallPrevious, may send the same
    // event on; it passes untouched.
    if (event == FInPrevious)
        return false;
    // Events of objects the skinner does not track pass to them untouched.
    if (watched != Handle && watched != GraphicControl && !FWatched.contains(static_cast<QWidget *>(watched)))
        return false;
    TMessage message = TranslateMessage(watched, event);
    return SkinWndProc(message);
}

QWidget *TSkinControl::Window() const
{
    // Handle wins over GraphicControl; with neither, the result is null.
    return Handle ? Handle.data() : GraphicControl.data();
}

QRect TSkinControl::OriginRect() const
{
    const QWidget *window = Window();
    return window ? QRect(QPoint(0, 0), window->size()) : QRect();
}

void TSkinControl::Repaint()
{
    QWidget *window = Window();
    // A missing or hidden window is not painted.
    if (!window || !window->isVisible())
        return;
    // Calling repaint inside a paint event would paint again from within it, so there update only
    // queues a paint; elsewhere repaint paints before returning.
    if (window->testAttribute(Qt::WA_WState_InPaintEvent))
        window->update();
    else
        window->repaint();
}

// Tells another skinner, through its window, that the mouse has left it.
void TSkinControl::LeaveHot(TSkinControl *skinner)
{
    if (skinner && skinner->Window())
        SendControlMessage(skinner->Window(), CM_MOUSELEAVE);
}

// Paints whatever widget the message targets, which may be a watched part rather than Window, over
// its whole area.
void TSkinControl::PaintClient(TMessage &message)
{
    auto *widget = qobject_cast<QWidget *>(message.Target);
    if (!widget)
        return;
    WindowRect = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    QPainter painter(widget);
    Draw(painter, QRect(QPoint(0, 0), widget->size()));
}

QColor TSkinControl::SkinColor(TColor color) const
{
    return ResolveColor(color);
}

QColor TSkinControl::FaceColor() const
{
    // Without skin data, the system button face colour is used.
    return SkinData ? SkinColor(SkinData->Skin.ButtonFaceColor) : ResolveColor(SystemColor(COLOR_BTNFACE));
}

TSkinControl *TSkinControl::HotControl() const
{
    // The hot control is kept by the window skinner, so skinners sharing one window skinner share
    // one hot control.
    return WindowSkinner ? WindowSkinner->HotControl.data() : nullptr;
}

void TSkinControl::SetHotControl(TSkinControl *skinner)
{
    if (WindowSkinner)
        WindowSkinner->HotControl = skinner;
}

void TSkinControl::FillFace(QPainter &dc, const QRect &rect) const
{
    dc.fillRect(rect, FaceColor());
}

void TSkinControl::DrawSkinFrame(QPainter &dc, const QRect &rect, int frameCount, int frameIndex,
                                 const TDataSkinObject &element)
{
    // An inverted rectangle or an element with no picture draws nothing.
    if (IsInverted(rect) || element.Image.isNull())
        return;
    const QMargins margins(element.LeftWidth, element.TopHeight, element.RightWidth, element.BottomHeight);
    // The picture is built at the rectangle's size from the element's four margins, its Tile
    // setting and the chosen frame.
    const QImage framed = MakeFramedBitmap(QRect(QPoint(0, 0), rect.size()), element.Image, margins, 0, element.Tile,
                                           frameCount, frameIndex);
    if (framed.isNull())
        return;
    // A Trans of 1 draws through DrawTransparent with KeyColour; any other value draws the frame
    // as it is.
    if (element.Trans == 1)
        DrawTransparent(dc, QRect(rect.topLeft(), framed.size()), framed, KeyColour);
    else
        dc.drawImage(rect.topLeft(), framed);
}

void TSkinControl::DrawStretchedFrame(QPainter &dc, const QRect &rect, int frameCount, int frameIndex,
                                      const QImage &image)
{
    if (IsInverted(rect) || image.isNull())
        return;
    DrawImageFrame(dc, rect, image, 1, frameCount, frameIndex);
}

QRect TSkinControl::DrawCaption(QPainter &canvas, const QRect &rect, int alignment, bool enabled,
                                const QString &text) const
{
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setBrush(Qt::NoBrush);
    QFont font = canvas.font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    canvas.setFont(font);
    // Measuring with DT_CALCRECT from a zero-size rectangle gives the text's own size. The text is
    // then centred vertically, one pixel high: in a rectangle 20 high, a text 14 high moves down
    // (20 - 14) / 2 - 1 = 2.
    QRect measured(rect.topLeft(), QSize(0, 0));
    SkinDrawText(canvas, text, measured, DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | unsigned(alignment));
    measured.translate(0, (rect.height() - measured.height()) / 2 - 1);
    const int textWidth = measured.width();
    // Alignment 1 centres the measured box, so a text 40 wide in a rectangle 100 wide moves 30 to
    // the right; other alignments draw across the full width and leave the alignment flag to place
    // the text.
    if (alignment == 1)
        measured.translate((rect.width() - measured.width()) / 2, 0);
    else
        measured = QRect(rect.left(), measured.top(), rect.width(), measured.height());
    // A disabled caption takes the system shadow colour, and the painter keeps this pen
    // afterwards.
    if (!enabled)
        canvas.setPen(ResolveColor(SystemColor(COLOR_BTNSHADOW)));
    // After drawing, right alignment returns a box ending at the rectangle's right edge: from 0 to
    // 99 with a text 40 wide, the box starts at 60.
    SkinDrawText(canvas, text, measured, DT_EXPANDTABS | unsigned(alignment));
    // Where the text lies: at the left of a full-width rectangle, at its
    // right, or centred in it.
    if (alignment == 2)
        return QRect(rect.right() + 1 - textWidth, measured.top(), textWidth, measured.height());
    return QRect(measured.left(), measured.top(), textWidth, measured.height());
}

void TSkinControl::DrawImageCaption(QPainter &canvas, const QRect &rect, int alignment, const QString &text,
                                    const QImage &image) const
{
    const unsigned format = DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS;
    QRect measured(rect.topLeft(), QSize(0, 0));
    SkinDrawText(canvas, text, measured, format | DT_CALCRECT);
    // The picture is drawn only when it is narrower than the rectangle, with one pixel between it
    // and the text.
    const bool withImage = !image.isNull() && image.width() < rect.width();
    const int imageWidth = withImage ? image.width() + 1 : 0;
    const int block = imageWidth + measured.width();
    // The block of picture and text sits 2 pixels in from the chosen edge. In a rectangle 100
    // wide, a 16-pixel picture and a 50-pixel text make a 67-pixel block, which starts at 16 when
    // centred and at 31 when right-aligned.
    int x = rect.left() + 2;
    if (alignment == 1)
        x = rect.left() + (rect.width() - block) / 2;
    else if (alignment == 2)
        x = rect.right() + 1 - 2 - block;
    // A block too wide for the rectangle starts 2 pixels in from the left, and the text is cut to
    // the rectangle and ends in an ellipsis.
    x = std::max(x, rect.left() + 2);
    if (withImage) {
        canvas.drawImage(QPoint(x, rect.top() + (rect.height() - image.height()) / 2), image);
        x += imageWidth;
    }
    // The caption greys by the skinner's own Enabled state, and the pen stays set on the painter.
    if (!Enabled)
        canvas.setPen(ResolveColor(SystemColor(COLOR_BTNSHADOW)));
    QRect textRect(x, rect.top() + (rect.height() - measured.height()) / 2, measured.width(), measured.height());
    textRect = textRect.intersected(rect);
    SkinDrawText(canvas, text, textRect, format);
}

void TSkinControl::DrawCentredCaption(QPainter &canvas, const QRect &rect, const QString &text, int alignment,
                                      bool enabled)
{
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setBrush(Qt::NoBrush);
    QFont font = canvas.font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    canvas.setFont(font);
    // Here 0 is left, 1 is right and 2 is centre, unlike DrawCaption, where 1 centres; any other
    // value gives left.
    static constexpr unsigned Alignments[3] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const unsigned align = alignment >= 0 && alignment < 3 ? Alignments[alignment] : DT_LEFT;
    QRect measured(rect.topLeft(), QSize(0, 0));
    SkinDrawText(canvas, text, measured, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT | DT_NOCLIP | align);
    // The measured box is centred in the rectangle whatever the alignment: a text 40 by 14 in a
    // rectangle 100 by 20 lands at (30, 3) from the rectangle's corner.
    measured.moveTo(rect.left() + (rect.width() - measured.width()) / 2,
                    rect.top() + (rect.height() - measured.height()) / 2);
    if (!enabled)
        canvas.setPen(ResolveColor(SystemColor(COLOR_BTNSHADOW)));
    SkinDrawText(canvas, text, measured, DT_SINGLELINE | DT_EXPANDTABS | align);
}

// These property helpers give 0, an empty string or false for a null control or for a property the
// object lacks.
int TSkinControl::IntProperty(const QObject *control, const char *name)
{
    if (!control)
        return 0;
    const QVariant value = control->property(name);
    return value.isValid() ? value.toInt() : 0;
}

QString TSkinControl::StringProperty(const QObject *control, const char *name)
{
    if (!control)
        return {};
    const QVariant value = control->property(name);
    return value.isValid() ? value.toString() : QString();
}

bool TSkinControl::BoolProperty(const QObject *control, const char *name)
{
    if (!control)
        return false;
    const QVariant value = control->property(name);
    return value.isValid() && value.toBool();
}

TSkinProxyStyle::TSkinProxyStyle(QStyle *base) : QProxyStyle(base) {}

QRect TSkinProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                      const QWidget *widget) const
{
    // A hook that returns true with rect filled replaces the base style's geometry for that part.
    QRect rect;
    if (OnSubControlRect && OnSubControlRect(control, option, subControl, rect))
        return rect;
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QStyle::SubControl TSkinProxyStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                          const QPoint &pos, const QWidget *widget) const
{
    // Parts are tried in list order, so the scroll bar thumb wins wherever it overlaps a page
    // area.
    if (OnSubControlRect) {
        // The skin's own parts, tested in the order a click finds them.
        static constexpr SubControl ScrollParts[] = {SC_ScrollBarSlider, SC_ScrollBarSubLine, SC_ScrollBarAddLine,
                                                     SC_ScrollBarSubPage, SC_ScrollBarAddPage};
        static constexpr SubControl ComboParts[] = {SC_ComboBoxArrow, SC_ComboBoxEditField};
        static constexpr SubControl SpinParts[] = {SC_SpinBoxUp, SC_SpinBoxDown, SC_SpinBoxEditField};
        const auto test = [&](const auto &parts) -> SubControl {
            for (SubControl part : parts) {
                QRect rect;
                if (OnSubControlRect(control, option, part, rect) && rect.contains(pos))
                    return part;
            }
            return SC_None;
        };
        SubControl found = SC_None;
        bool known = true;
        if (control == CC_ScrollBar)
            found = test(ScrollParts);
        else if (control == CC_ComboBox)
            found = test(ComboParts);
        else if (control == CC_SpinBox)
            found = test(SpinParts);
        else
            known = false;
        if (known && found != SC_None)
            return found;
        // A scroll bar that the hook handles reports nothing where the skin places no part, rather
        // than a part from the base style's own layout; combo and spin boxes fall back to the base
        // style.
        if (known && control == CC_ScrollBar)
            return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

void TSkinProxyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                         const QWidget *widget) const
{
    // A hook that returns true has painted the control itself; the hook is not given the widget.
    if (OnDrawComplex && OnDrawComplex(control, option, painter))
        return;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace skin
