/*
 * A chord pattern editor window: a grid whose rows are measures and whose columns are a fixed
 * measure-number column followed by four beats, together with a tempo display, an up-down control,
 * a play switch and file buttons. Each beat cell holds a display text in the table item and a
 * TPatternCell (root, chord index, inversion) in the global PatternCells at [column][row]; SetCell
 * is the one path that writes both, and SetRowCount keeps every PatternCells column as long as the
 * grid. Saving and opening go through ui::WritePatternFile and ui::ReadPatternFile, and a snapshot
 * in FSaved decides whether there are unsaved changes. During playback each Metronome tick plays
 * the current cell, moves on by the end and loop markers, and plans the next beat's chord on the
 * main window for the following tick.
 */
#include "ui/Pattern.h"

#include "midi/ThreadUnit.h"
#include "model/ChordTable.h"
#include "model/Declare.h"
#include "platform/RegularFile.h"
#include "ui/Colors.h"
#include "ui/Controls.h"
#include "ui/HelpContext.h"
#include "ui/ImgButton.h"
#include "ui/ImgSwitch.h"
#include "ui/Main.h"
#include "ui/MessageDlg.h"
#include "ui/PanelResources.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCore/qglobal.h>

#include <mutex>
#include <tuple>

// Indexed [column][row]. Column 0 belongs to the measure numbers and is never filled. Every column
// is resized to the grid's row count by SetRowCount and emptied when the registered form is
// destroyed.
std::vector<std::vector<ui::TPatternCell>> PatternCells;
// A marker position of -1 means that marker is not set. The menu handlers and OpenFile each set
// one marker and clear the other. FormCreate places the end marker at (ColumnCount, rows), just
// past the last cell, so no picture is drawn and playback wraps around to the top.
int EndMarkerCol = -1;
int EndMarkerRow = -1;
int LoopMarkerCol = -1;
int LoopMarkerRow = -1;
// The root, chord index and inversion of the cell played last, written by PlayBeat on each tick.
int PatternRoot = 0;
int PatternChord = 0;
int PatternInversion = 0;
// Set by the constructor. The destructor clears it only when it still points to the instance being
// destroyed.
TFrmPattern *FrmPattern = nullptr;

// At file scope, not in a namespace: the registration macro declares the
// generated function where it is used, and the generated one is global.
static void RegisterPatternResources()
{
    // Registers the embedded ":/pattern/" pictures. Until this runs, those paths do not exist for
    // QFile or QImageReader.
    Q_INIT_RESOURCE(pattern);
}

using ui::TPatternCell;

namespace {

// ---------------------------------------------------------------------------
// The window's definition

constexpr int PatternHelpContext = 52;
// The measure-number column plus four beat columns. A beat column's index is also the beat number
// shown in the status bar.
constexpr int ColumnCount = 5;
// The row count a new grid starts with. OpenFile never shrinks the grid below it.
constexpr int DesignedRows = 20;
constexpr int RowHeight = 24;
// Together 35 + 4 × 95 = 415 pixels. StyleComponents sizes the grid and the window from this sum.
constexpr int ColumnWidths[ColumnCount] = {35, 95, 95, 95, 95};
// Colours are written as 0xBBGGRR and turned into QColor by ColorFromBgr, which is why 0xFF0000 is
// noted as blue and 0x0000FF as red.
constexpr uint32_t MoneyGreen = 0xC0DCC0;
constexpr uint32_t CellTextColor = 0xFF0000; // blue
constexpr uint32_t TempoColor = 0x0000FF;    // red
constexpr uint32_t TempoFace = 0xFFFFFF;
// The marker pictures are square, and ImageList1 cuts its strip into pieces of this width.
constexpr int MarkerSize = 16;

constexpr int Margin = 8;
constexpr int ButtonSize = 32;
constexpr int StatusBarHeight = 19;
constexpr int VisibleRows = 15;
// Panel coordinates in pixels. The four image buttons start at 8 and step by 36, so the last one
// ends at 8 + 3 × 36 + 32 = 148, and the tempo display begins to its right at 168.
constexpr QRect TempoRect(168, 8, 62, ButtonSize);
constexpr QRect UpDownRect(232, 8, 17, ButtonSize);
constexpr QPoint BtnPlayAt(262, 15);
constexpr QRect Label1Rect(Margin, 50, 126, 22);
constexpr int ChordLeft = 136;
constexpr int ChordTop = 46;
constexpr int ChordHeight = 28;
constexpr int GridTop = 84;
// The minimum width given to the comment box's line edit when the real QInputDialog is shown.
constexpr int CommentBoxWidth = 460;

constexpr int MinTempo = ui::PatternMinTempo;
constexpr int MaxTempo = ui::PatternMaxTempo;
// At 120 beats a minute the metronome interval is 60000 / 120 = 500 ms.
constexpr int StartTempo = 120;

const QColor Engraving(0xea, 0xdf, 0xc2);
const QColor ButtonMetal(0x3a, 0x3b, 0x41);
const QColor CaseColor(0x1d, 0x1e, 0x21);
const QColor StatusTextColor(0xe4, 0xe4, 0xe4);

// The image buttons from left to right, with their pictures.
struct TButtonPlace {
    const char *name;
    const char *picture;
};

// CreateComponents places these left to right in this order and gives each its name.
// StyleComponents finds each one again by that name to give it its picture.
constexpr TButtonPlace Buttons[] = {
    {"BtnOpen", ":/pattern/open.png"},
    {"BtnSave", ":/pattern/save.png"},
    {"BtnSaveMidi", ":/pattern/savemidi.png"},
    {"BtnClear", ":/pattern/clear.png"},
};
constexpr char EndMarkerPicture[] = ":/pattern/end.png";
constexpr char LoopMarkerPicture[] = ":/pattern/loop.png";

// The popup menu in its order; a null name is a separator. Its texts stay
// English in both languages.
struct TMenuPlace {
    const char *name;
    const char *caption;
    const char *shortcut;
    // Index 0 is the end picture and index 1 the loop picture, in the order CreatePopupMenu paints
    // them into the strip.
    int image; // into ImageList1, -1 for none
};

// CreatePopupMenu finds each named entry again and assigns it to the member of the same name. An
// entry with a shortcut is also added to the window, so the key works while the menu is closed.
constexpr TMenuPlace MenuPlaces[] = {
    {"Enterchord1", "Enter chord", "", -1},
    {"Clear1", "Clear", "", -1},
    {"Copy1", "Copy", "Ctrl+C", -1},
    {"Paste1", "Paste", "Ctrl+V", -1},
    {"MnuEnd", "End of pattern", "Ctrl+E", 0},
    {"MnuRepeat", "Loop from beginning", "Ctrl+L", 1},
    {nullptr, nullptr, nullptr, -1},
    {"Insertmeasurebefore", "Insert measure before", "", -1},
    {"Insertmeasureafter", "Insert measure after", "", -1},
    {"Deletemeasure1", "Delete measure", "Ctrl+D", -1},
};

struct TLanguageTexts {
    const char *caption;
    const char *label1;
    const char *play;
    const char *open;
    const char *save;
    const char *saveMidi;
    const char *clear;
};

// The window title, the selected-chord label, the play caption and the tooltips of the four image
// buttons, in the order SetTexts applies them.
const TLanguageTexts English = {"Chords pattern", "Chord selected :", "Play",         "Open...",
                                "Save...",        "Export MIDI",      "Clear pattern"};
const TLanguageTexts French = {"Grille d'accords", "Accord selectionné :", "Jouer", "Ouvrir...", "Sauver...",
                               "Export MIDI",      "Effacer la grille"};

// Language 1 picks the English text; every other value picks the French one.
QString Text(const char *english, const char *french)
{
    return QString::fromUtf8(model::Language == 1 ? english : french);
}

// Changes one role in a copy of the widget's palette and sets that copy back, leaving the other
// roles as they were.
void SetColor(QWidget *control, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(role, color);
    control->setPalette(palette);
}

// The filter as the dialogs write it ("description|pattern|..."), in Qt's form.
QString QtFilter(const QString &filter)
{
    // Pairs of parts become "description (patterns)" entries joined by ";;". For example
    // "Text|*.txt;*.asc|All|*.*" becomes "Text (*.txt *.asc);;All (*.*)". A description that
    // already has a parenthesis is kept as it is, and an odd last part is dropped.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        filters << (parts[i].contains(u'(') ? parts[i] : QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters.join(QLatin1String(";;"));
}

// Each of these function-local statics is shared by every instance. While it is empty, the real
// dialog or the current time is used. Its setter replaces it for all later calls.
TPatternFileDialog::TChooser &Chooser()
{
    static TPatternFileDialog::TChooser chooser;
    return chooser;
}

TFrmPattern::TInputPresenter &InputPresenter()
{
    static TFrmPattern::TInputPresenter presenter;
    return presenter;
}

std::function<QDateTime()> &Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The system's short date and its time with seconds, without a time zone.
QString NowText()
{
    // The 't' letters are removed from the long time format so that no zone name is printed, and
    // the date and time are joined by one space.
    const QDateTime now = Clock() ? Clock()() : QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), timeFormat.trimmed());
}

// The measure numbers sit in a fixed column of raised money-green cells; the
// beat cells are white with blue bold chords, and carry the marker pictures.
class TCellDelegate : public QStyledItemDelegate {
public:
    // Paints the grid's cells. It holds the form only to ask it for the marker pictures, so the
    // form must outlive the grid.
    TCellDelegate(const TFrmPattern *form, QObject *parent) : QStyledItemDelegate(parent), FForm(form) {}

    // The measure column is painted entirely by hand. Beat cells first get the standard painting,
    // then whichever marker sits on that cell.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == 0) {
            PaintFixed(painter, option, index);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        FForm->GrilleDrawCell(*painter, index.column(), index.row(), option.rect);
        painter->restore();
    }

private:
    // A raised look: light lines along the top and left edges and dark lines along the bottom and
    // right, on a money-green fill, with the number centred in the cell text colour.
    static void PaintFixed(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, ColorFromBgr(MoneyGreen));
        painter->setPen(QColor(255, 255, 255, 200));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->setPen(QColor(0, 0, 0, 90));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->setFont(option.font);
        painter->setPen(ColorFromBgr(CellTextColor));
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }

    const TFrmPattern *FForm;
};

} // namespace

// ---------------------------------------------------------------------------
// Up-down

TUpDown::TUpDown(QWidget *parent) : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this))
{
    // The widget itself takes focus, so the arrow keys step it. Its buttons never take focus,
    // which keeps that focus on the widget. Auto-repeat makes a held button step again and again.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto [button, arrow, direction] : {std::tuple{FUp, Qt::UpArrow, 1}, std::tuple{FDown, Qt::DownArrow, -1}}) {
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, d = direction] { Step(d); });
    }
    FUp->setObjectName("UpArrow");
    FDown->setObjectName("DownArrow");
    // Light arrows on dark metal, like the panel's other controls.
    QPalette metal = palette();
    metal.setColor(QPalette::Button, ButtonMetal);
    metal.setColor(QPalette::ButtonText, Engraving);
    metal.setColor(QPalette::WindowText, Engraving);
    FUp->setPalette(metal);
    FDown->setPalette(metal);
}

// Keeps the position inside the new range without emitting OnChanging.
void TUpDown::setRange(int min, int max)
{
    FMin = min;
    FMax = max;
    FPosition = std::clamp(FPosition, FMin, FMax);
}

// Clamps to the range and never emits. OpenFile therefore calls UpDown1Changing itself after
// setting the position.
void TUpDown::setPosition(int position)
{
    FPosition = std::clamp(position, FMin, FMax);
}

// Emits only when the clamped position actually moves. A step up while already at FMax leaves the
// position as it is and is silent.
void TUpDown::Step(int direction)
{
    const int position = std::clamp(FPosition + direction, FMin, FMax);
    if (position == FPosition)
        return;
    FPosition = position;
    emit OnChanging(FPosition);
}

void TUpDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        Step(1);
    else if (event->key() == Qt::Key_Down)
        Step(-1);
    else
        QWidget::keyPressEvent(event);
}

// One step per wheel event, whatever the size of the delta. The event is accepted so that it does
// not scroll any parent.
void TUpDown::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() != 0)
        Step(event->angleDelta().y() > 0 ? 1 : -1);
    event->accept();
}

// ---------------------------------------------------------------------------
// Grid

namespace {

// How far from a column's edge a press still grabs it.
constexpr int EdgeReach = 3;

} // namespace

// Gives the grid its hand-made column sizing: the headers are hidden, and the presses near a
// column edge are handled by StartSizing and the mouse handlers below.
TPatternGrid::TPatternGrid(QWidget *parent) : QTableWidget(parent)
{
    // The sizing cursor shows over an edge before any button is pressed.
    viewport()->setMouseTracking(true);
    // The hidden header would keep a column wider than the hand left it.
    horizontalHeader()->setMinimumSectionSize(MinColumnWidth);
}

// Column 0 is drawn pinned to the left side by paintEvent, so its left edge is 0 even while the
// table has scrolled it away.
int TPatternGrid::ColumnLeft(int col) const
{
    return col == 0 ? 0 : columnViewportPosition(col);
}

// Returns the first visible column, in column order, whose right edge lies within EdgeReach of x.
// Example: measure column width 35, no scrolling: x from 32 to 37 finds column 0, and x from 127
// to 132 finds column 1, whose edge is at 35 + 95 = 130. Returns -1 when no edge is near.
int TPatternGrid::ColumnEdgeAt(int x) const
{
    const int fixedEdge = columnCount() > 0 ? columnWidth(0) : 0;
    for (int col = 0; col < columnCount(); ++col) {
        if (isColumnHidden(col))
            continue;
        const int edge = ColumnLeft(col) + columnWidth(col);
        // A beat's edge gone under the measure column cannot be taken.
        if (col > 0 && edge < fixedEdge + EdgeReach)
            continue;
        if (x >= edge - EdgeReach && x < edge + EdgeReach)
            return col;
    }
    return -1;
}

// A point over the pinned measure column gives that column's cell even while scrolled, so clicks
// land on what is drawn there and not on the beat underneath.
QModelIndex TPatternGrid::indexAt(const QPoint &point) const
{
    if (columnCount() > 0 && point.x() >= 0 && point.x() < columnWidth(0)) {
        const int row = rowAt(point.y());
        return row < 0 ? QModelIndex() : model()->index(row, 0);
    }
    return QTableWidget::indexAt(point);
}

// Runs after the table's own scrolling and moves the bar one step at a time, stopping at the bar's
// minimum.
void TPatternGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableWidget::scrollTo(index, hint);
    // A beat brought into sight at the left side would lie under the
    // measure column: the beats move along until it shows beside it.
    if (!index.isValid() || index.column() == 0)
        return;
    QScrollBar *bar = horizontalScrollBar();
    while (columnViewportPosition(index.column()) < columnWidth(0) && bar->value() > bar->minimum())
        bar->setValue(bar->value() - 1);
}

// Draws column 0 again only when it has been scrolled off to the left, which shows as a negative
// viewport position.
void TPatternGrid::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (columnCount() == 0 || columnViewportPosition(0) >= 0)
        return;
    // Scrolled along: the measure column is drawn again at the left side,
    // over the beats that passed under it, cells and grid lines as the
    // table draws them.
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int grid = showGrid() ? 1 : 0;
    const QColor lines =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const int width = columnWidth(0);
    const int bottom = viewport()->height() - 1;
    // rowAt gives -1 below the last row, in which case every remaining row is drawn.
    const int first = std::max(0, rowAt(0));
    const int last = rowAt(bottom) < 0 ? rowCount() - 1 : rowAt(bottom);
    for (int row = first; row <= last; ++row) {
        const QRect cell(0, rowViewportPosition(row), width, rowHeight(row));
        painter.fillRect(cell, palette().base());
        // The cell rectangle leaves out the one-pixel grid line, as the table does for its own
        // cells, and the lines are then drawn separately.
        option.rect = cell.adjusted(0, 0, -grid, -grid);
        option.index = model()->index(row, 0);
        itemDelegate()->paint(&painter, option, option.index);
        if (grid) {
            painter.setPen(lines);
            painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
            painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        }
    }
}

// Horizontal scrolling repaints the whole viewport, because a shifted image would carry the pinned
// column along with the beats.
void TPatternGrid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    // The measure column does not move along with the beats: what was drawn
    // is not shifted but drawn anew.
    if (dx != 0)
        viewport()->update();
}

// FSizingGrip is the distance from the press to the edge, which keeps the edge at the same offset
// from the cursor while dragging. Example: edge at 130, press at 128 gives a grip of -2. A move to
// 150 then sets column 1 to 150 + 2 - 35 = 117 pixels.
bool TPatternGrid::StartSizing(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const int x = event->position().toPoint().x();
    const int col = ColumnEdgeAt(x);
    if (col < 0)
        return false;
    FSizingColumn = col;
    FSizingGrip = x - (ColumnLeft(col) + columnWidth(col));
    ShowSizingCursor(true);
    event->accept();
    return true;
}

// Shows the split cursor when the pointer is over a column edge, otherwise restores the normal
// cursor.
void TPatternGrid::ShowSizingCursor(bool onEdge)
{
    if (onEdge)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

// Returns x as the column and y as the row. With no selection it returns the current cell alone.
// The ranges are joined into one rectangle, starting from a null QRect, with every left edge
// raised to column 1.
QRect TPatternGrid::Selection() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return QRect(QPoint(currentColumn(), currentRow()), QSize(1, 1));
    // The selection is one rectangle; the fixed column is never part of it.
    QRect rect;
    for (const QTableWidgetSelectionRange &range : ranges)
        rect |= QRect(QPoint(std::max(range.leftColumn(), 1), range.topRow()),
                      QPoint(range.rightColumn(), range.bottomRow()));
    return rect;
}

// OnMouseDown is emitted for every press, sizing presses included, after the table has moved the
// current cell. GrilleMouseDown relies on that order to read the new current cell.
void TPatternGrid::mousePressEvent(QMouseEvent *event)
{
    // Only the left button moves the selection; a right click opens the
    // menu on the cells already selected.
    if (!StartSizing(event)) {
        if (event->button() == Qt::LeftButton)
            QTableWidget::mousePressEvent(event);
        else
            event->accept();
    }
    emit OnMouseDown(event->button());
}

// While sizing, the column never gets narrower than MinColumnWidth, and the table never sees the
// move.
void TPatternGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->position().toPoint().x();
    // A release the grid never saw (another window took the mouse) ends
    // the sizing too.
    if (FSizingColumn >= 0 && !(event->buttons() & Qt::LeftButton))
        FSizingColumn = -1;
    if (FSizingColumn >= 0) {
        const int left = ColumnLeft(FSizingColumn);
        setColumnWidth(FSizingColumn, std::max(MinColumnWidth, x - FSizingGrip - left));
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton)
        ShowSizingCursor(ColumnEdgeAt(x) >= 0);
    QTableWidget::mouseMoveEvent(event);
}

// The release that ends a sizing is kept from the table, so it changes no selection. The cursor is
// then set again for wherever the pointer now is.
void TPatternGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (FSizingColumn >= 0) {
        event->accept();
        if (event->button() == Qt::LeftButton) {
            FSizingColumn = -1;
            ShowSizingCursor(ColumnEdgeAt(event->position().toPoint().x()) >= 0);
        }
        return;
    }
    if (event->button() == Qt::LeftButton)
        QTableWidget::mouseReleaseEvent(event);
    else
        event->accept();
}

// Non-left buttons are accepted and have no effect.
void TPatternGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second press on an edge sizes again; it is no double click
    // on a cell.
    if (StartSizing(event))
        return;
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
    emit doubleClicked(currentIndex());
}

// Auto-repeated releases are ignored, so a held key reports a single OnKeyUp.
void TPatternGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableWidget::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit OnKeyUp(event->key());
}

// ---------------------------------------------------------------------------
// File dialogs

bool TPatternFileDialog::Execute(QWidget *parent)
{
    // A set chooser is given only the kind of dialog. An empty answer from either the chooser or
    // the dialog means cancel and leaves FileName unchanged. The real dialog opens in the folder
    // of the last FileName.
    QString chosen;
    if (Chooser()) {
        chosen = Chooser()(Kind);
    } else {
        QFileDialog dialog(parent, QString(), QFileInfo(FileName).path(), QtFilter(Filter));
        dialog.setAcceptMode(Kind == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(Kind == Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(DefaultExt);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

void TPatternFileDialog::SetChooser(TChooser chooser)
{
    Chooser() = std::move(chooser);
}

// ---------------------------------------------------------------------------
// Creation

namespace {

// Sets the title, the label, the play caption and the tooltips of the four image buttons from one
// language's table.
void SetTexts(TFrmPattern &form, const TLanguageTexts &texts)
{
    form.setWindowTitle(QString::fromUtf8(texts.caption));
    form.Label1->setText(QString::fromUtf8(texts.label1));
    form.BtnPlay->setCaption(QString::fromUtf8(texts.play));
    SetHint(form.BtnOpen, QString::fromUtf8(texts.open));
    SetHint(form.BtnSave, QString::fromUtf8(texts.save));
    SetHint(form.BtnSaveMidi, QString::fromUtf8(texts.saveMidi));
    SetHint(form.BtnClear, QString::fromUtf8(texts.clear));
}

} // namespace

// std::call_once makes the registration happen once, however many windows or threads call this.
static void InitPatternResources()
{
    static std::once_flag once;
    std::call_once(once, RegisterPatternResources);
}

// Registers the resources first, because ReadPicturesAhead leaves out any name that is not yet an
// existing file. The list is the four buttons' pictures followed by the end and loop markers.
QStringList PatternPictureNames()
{
    InitPatternResources();
    QStringList names;
    for (const TButtonPlace &place : Buttons)
        names << QString::fromLatin1(place.picture);
    names << QString::fromLatin1(EndMarkerPicture) << QString::fromLatin1(LoopMarkerPicture);
    return names;
}

// The order matters. The popup menu needs its pictures and actions before StyleComponents and
// ConnectEvents use them. The English texts are set first, and FormCreate then replaces them only
// for language 1 or 2.
TFrmPattern::TFrmPattern(TFormMain *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), FFormMain(mainWindow)
{
    InitPatternResources();
    InitPanelResources();
    setObjectName("FrmPattern");
    setWindowTitle("Chords pattern");
    setWindowIcon(ProgramIcon());

    CreateComponents();
    CreatePopupMenu();
    StyleComponents();
    ConnectEvents();
    // The editor's own texts, which a language other than English or French
    // leaves in place.
    SetTexts(*this, English);

    ui::InstallHelpKey(this, PatternHelpContext);

    FrmPattern = this;
    FormCreate();
    // The main window's chords reach the Chord label from now on.
    if (FFormMain)
        FFormMain->OnPatternChord = [this](const QString &chord) { Chord->setText(chord); };
}

// Stops playback and drops the main window's chord callback first, so neither can reach this
// window after it is gone. The shared state is reset only if this is the registered form.
TFrmPattern::~TFrmPattern()
{
    BtnPlayOff();
    if (FFormMain)
        FFormMain->OnPatternChord = nullptr;
    if (FrmPattern == this) {
        FrmPattern = nullptr;
        model::PatternFormCreated = false;
        PatternCells.clear();
    }
}

// Widgets are created with object names. The image buttons are found again by those names to fill
// their members. Everything except the status bar lives on Panel1.
void TFrmPattern::CreateComponents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *panel = new TPanel(this);
    panel->setObjectName("Panel1");
    layout->addWidget(panel, 1);

    int left = Margin;
    for (const TButtonPlace &place : Buttons) {
        auto *button = new TImgBtn(panel);
        button->setObjectName(QString::fromLatin1(place.name));
        button->move(left, Margin);
        left += ButtonSize + 4;
    }
    const auto find = [this]<typename T>(T *&member, const char *name) {
        member = findChild<T *>(QString::fromLatin1(name));
    };
    find(BtnOpen, "BtnOpen");
    find(BtnSave, "BtnSave");
    find(BtnSaveMidi, "BtnSaveMidi");
    find(BtnClear, "BtnClear");

    // Three digits is enough for the whole tempo range.
    Tempo = new QLCDNumber(3, panel);
    Tempo->setObjectName("Tempo");
    Tempo->setGeometry(TempoRect);
    UpDown1 = new TUpDown(panel);
    UpDown1->setObjectName("UpDown1");
    UpDown1->setGeometry(UpDownRect);
    BtnPlay = new TImgSwitch(panel);
    BtnPlay->setObjectName("BtnPlay");
    BtnPlay->move(BtnPlayAt);

    Label1 = new QLabel(panel);
    Label1->setObjectName("Label1");
    Label1->setGeometry(Label1Rect);
    Chord = new TDisplayLabel(panel);
    Chord->setObjectName("Chord");

    Grille = new TPatternGrid(panel);
    Grille->setObjectName("Grille");

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    auto *status = new QLabel(QStringLiteral("Measure :"), StatusBar1);
    status->setObjectName("StatusPanel0");
    StatusBar1->addWidget(status, 1);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(StatusBarHeight);
    layout->addWidget(StatusBar1);

    // Ticks keep to the beat grid: a late tick does not push the next ones.
    Metronome = new platform::TPreciseTimer(this);
    Metronome->setObjectName("Metronome");
}

// The menu's actions are created from MenuPlaces. ImageList1 is made here as well, because the end
// and loop entries take their icons from it.
void TFrmPattern::CreatePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // The two marker pictures side by side, as the list cuts them.
    QImage strip(2 * MarkerSize, MarkerSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        painter.drawImage(0, 0, ReadPicture(QString::fromLatin1(EndMarkerPicture)));
        painter.drawImage(MarkerSize, 0, ReadPicture(QString::fromLatin1(LoopMarkerPicture)));
    }
    // Cut into MarkerSize-wide pieces: piece 0 is the end marker and piece 1 the loop marker. The
    // grid draws its markers from these same pieces.
    ImageList1 = new TImageList(strip, MarkerSize, this);
    ImageList1->setObjectName("ImageList1");
    for (const TMenuPlace &place : MenuPlaces) {
        if (!place.name) {
            PopupMenu1->addSeparator()->setObjectName("N1");
            continue;
        }
        QAction *action = PopupMenu1->addAction(QString::fromLatin1(place.caption));
        action->setObjectName(QString::fromLatin1(place.name));
        if (*place.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(place.shortcut)));
            action->setShortcutContext(Qt::WindowShortcut);
            action->setShortcutVisibleInContextMenu(true);
            // The shortcuts work while the menu is closed.
            addAction(action);
        }
        if (place.image >= 0)
            action->setIcon(ImageList1->Icon(place.image));
    }
    // Looks first among the menu's children and then through its actions list. If neither has the
    // name, the member is left null.
    const auto find = [this](QAction *&member, const char *name) {
        member = PopupMenu1->findChild<QAction *>(QString::fromLatin1(name));
        if (!member)
            for (QAction *action : PopupMenu1->actions())
                if (action->objectName() == QLatin1String(name))
                    member = action;
    };
    find(Enterchord1, "Enterchord1");
    find(Clear1, "Clear1");
    find(Copy1, "Copy1");
    find(Paste1, "Paste1");
    find(MnuEnd, "MnuEnd");
    find(MnuRepeat, "MnuRepeat");
    find(Insertmeasurebefore, "Insertmeasurebefore");
    find(Insertmeasureafter, "Insertmeasureafter");
    find(Deletemeasure1, "Deletemeasure1");
    // Copy is enabled only while the current cell has text (see GrilleClick). Paste is enabled
    // once something has been copied.
    Copy1->setEnabled(false);
    Paste1->setEnabled(false);
}

// Gives the widgets their pictures, fonts and colours, configures the grid, and then fixes the
// window's size from the grid's size.
void TFrmPattern::StyleComponents()
{
    for (const TButtonPlace &place : Buttons)
        findChild<TImgBtn *>(QString::fromLatin1(place.name))
            ->setGlyph(ReadPicture(QString::fromLatin1(place.picture)));
    BtnPlay->setGlyphOn(ReadPicture(QString::fromLatin1(PanelSwitchOnPicture)));
    BtnPlay->setGlyphOff(ReadPicture(QString::fromLatin1(PanelSwitchOffPicture)));
    BtnPlay->setFont(VerdanaFont(12, true));
    BtnPlay->setCursor(Qt::PointingHandCursor);

    QWidget *panel = findChild<QWidget *>("Panel1");
    SetColor(panel, QPalette::WindowText, Engraving);
    Label1->setFont(VerdanaFont(11, true));
    Chord->setFont(VerdanaFont(15, true));
    Chord->setTextFormat(Qt::PlainText);
    SetColor(Chord, QPalette::WindowText, ColorFromBgr(CellTextColor));

    // Red segments on a white face, set in a money-green bezel.
    Tempo->setSegmentStyle(QLCDNumber::Flat);
    Tempo->setStyleSheet(
        QStringLiteral("QLCDNumber { background: %1; color: %2; border: 3px solid %3; }")
            .arg(ColorFromBgr(TempoFace).name(), ColorFromBgr(TempoColor).name(), ColorFromBgr(MoneyGreen).name()));
    UpDown1->setRange(MinTempo, MaxTempo);
    UpDown1->setPosition(StartTempo);
    Tempo->display(StartTempo);

    Grille->setColumnCount(ColumnCount);
    Grille->horizontalHeader()->hide();
    Grille->verticalHeader()->hide();
    Grille->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grille->verticalHeader()->setMinimumSectionSize(RowHeight);
    Grille->verticalHeader()->setDefaultSectionSize(RowHeight);
    // Cells are never edited in place. Chords come from the menu, a double click, Paste or a file.
    Grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grille->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grille->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grille->setTabKeyNavigation(false);
    Grille->setWordWrap(false);
    Grille->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grille->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grille->setContextMenuPolicy(Qt::CustomContextMenu);
    // The delegate is owned by the grid and reads marker pictures from this form.
    Grille->setItemDelegate(new TCellDelegate(this, Grille));
    Grille->setFont(VerdanaFont(13, true));
    QPalette cells = Grille->palette();
    cells.setColor(QPalette::Text, ColorFromBgr(CellTextColor));
    cells.setColor(QPalette::Base, Qt::white);
    Grille->setPalette(cells);
    // Scroll-bar arrows take the window text colour, which the panel makes
    // light for its engravings: on the bars' light faces they take the
    // case's dark colour instead.
    for (QScrollBar *bar : {Grille->verticalScrollBar(), Grille->horizontalScrollBar()})
        SetColor(bar, QPalette::WindowText, CaseColor);
    SetHint(Grille, QStringLiteral("Double-click inserts the chord selected"));
    for (int col = 0; col < ColumnCount; ++col)
        Grille->setColumnWidth(col, ColumnWidths[col]);
    // Creates the 20 starting rows along with their measure numbers, and grows PatternCells to
    // match.
    SetRowCount(DesignedRows);

    // The grid shows its five columns whole, with room for its scroll bar.
    int gridWidth = 2 * Grille->frameWidth() + Grille->verticalScrollBar()->sizeHint().width();
    for (const int width : ColumnWidths)
        gridWidth += width;
    // 15 × 24 = 360 pixels of rows plus the frames; more rows scroll.
    const int gridHeight = VisibleRows * RowHeight + 2 * Grille->frameWidth();
    Grille->setGeometry(Margin, GridTop, gridWidth, gridHeight);
    const int clientWidth = gridWidth + 2 * Margin;
    Chord->setGeometry(ChordLeft, ChordTop, clientWidth - ChordLeft - Margin, ChordHeight);
    // Fixed height: the grid's top, the grid, a margin, and the status bar.
    setFixedSize(clientWidth, GridTop + gridHeight + Margin + StatusBarHeight);

    SetColor(StatusBar1, QPalette::Window, CaseColor);
    StatusBar1->setAutoFillBackground(true);
    StatusBar1->setFont(VerdanaFont(11));
    for (QLabel *panelLabel : StatusBar1->findChildren<QLabel *>()) {
        panelLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panelLabel->setIndent(4);
        SetColor(panelLabel, QPalette::WindowText, StatusTextColor);
    }
}

// Every change of the current cell, by mouse or by key, runs GrilleClick, which updates Copy and
// the status bar.
void TFrmPattern::ConnectEvents()
{
    connect(Grille, &QTableWidget::doubleClicked, this, &TFrmPattern::GrilleDblClick);
    connect(Grille, &QTableWidget::currentCellChanged, this, &TFrmPattern::GrilleClick);
    connect(Grille, &TPatternGrid::OnKeyUp, this, &TFrmPattern::GrilleKeyUp);
    connect(Grille, &TPatternGrid::OnMouseDown, this, &TFrmPattern::GrilleMouseDown);
    connect(Grille, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(Grille->viewport()->mapToGlobal(at)); });

    connect(Enterchord1, &QAction::triggered, this, &TFrmPattern::Enterchord1Click);
    connect(Clear1, &QAction::triggered, this, &TFrmPattern::Clear1Click);
    connect(Copy1, &QAction::triggered, this, &TFrmPattern::Copy1Click);
    connect(Paste1, &QAction::triggered, this, &TFrmPattern::Paste1Click);
    connect(MnuEnd, &QAction::triggered, this, &TFrmPattern::MnuEndClick);
    connect(MnuRepeat, &QAction::triggered, this, &TFrmPattern::MnuRepeatClick);
    connect(Insertmeasurebefore, &QAction::triggered, this, &TFrmPattern::InsertmeasurebeforeClick);
    connect(Insertmeasureafter, &QAction::triggered, this, &TFrmPattern::InsertmeasureafterClick);
    connect(Deletemeasure1, &QAction::triggered, this, &TFrmPattern::Deletemeasure1Click);

    connect(BtnOpen, &TImgBtn::OnClick, this, &TFrmPattern::BtnOpenClick);
    connect(BtnSave, &TImgBtn::OnClick, this, &TFrmPattern::BtnSaveClick);
    connect(BtnSaveMidi, &TImgBtn::OnClick, this, &TFrmPattern::BtnSaveMidiClick);
    connect(BtnClear, &TImgBtn::OnClick, this, &TFrmPattern::BtnClearClick);

    connect(UpDown1, &TUpDown::OnChanging, this, &TFrmPattern::UpDown1Changing);
    connect(BtnPlay, &TImgSwitch::OnOn, this, &TFrmPattern::BtnPlayOn);
    connect(BtnPlay, &TImgSwitch::OnOff, this, &TFrmPattern::BtnPlayOff);
    connect(Metronome, &platform::TPreciseTimer::timeout, this, &TFrmPattern::MetronomeTimer);
}

// Sets the starting state. The end marker is placed just past the last cell, PatternCells gets one
// entry more than the rows per column, and the 500 ms interval comes from 120 beats.
// KeepAsSaved(false) makes this empty grid the state Modified compares against, and marks the
// pattern as not from a file, so the next save offers a dated comment.
void TFrmPattern::FormCreate()
{
    model::PatternFormCreated = true;
    ApplyLanguage();
    // A non-zero notation shows the letter name and zero the syllable name, for the starting
    // chord.
    Chord->setText(model::Notation ? QStringLiteral("C") : QStringLiteral("DO"));
    EndMarkerCol = ColumnCount;
    EndMarkerRow = RowCount();
    for (int col = 0; col < ColumnCount; ++col)
        Grille->setColumnWidth(col, ColumnWidths[col]);
    PatternCells.assign(ColumnCount, std::vector<TPatternCell>(std::size_t(RowCount() + 1)));
    FBeatsPerMinute = UpDown1->Position();
    Metronome->setInterval(60000 / FBeatsPerMinute);
    // The first beat cell is selected, as a grid starts.
    Grille->setCurrentCell(0, 1);
    StatusBar1->findChild<QLabel *>("StatusPanel0")->setText(QStringLiteral("Measure 1/1"));
    FPlayCol = 1;
    FPlayRow = 0;
    KeepAsSaved(false);
}

// Any language other than 1 or 2 keeps the English texts set by the constructor.
void TFrmPattern::ApplyLanguage()
{
    if (model::Language != 1 && model::Language != 2)
        return;
    SetTexts(*this, model::Language == 1 ? English : French);
}

// Only the first showing centres the window. Later showings keep wherever the user moved it.
void TFrmPattern::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    CenterOnMainWindow();
}

void TFrmPattern::CenterOnMainWindow()
{
    if (!FFormMain)
        return;
    const QRect frame = FFormMain->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
}

// Leaving the window turns the play switch off.
bool TFrmPattern::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------
// Grid state

int TFrmPattern::RowCount() const
{
    return Grille->rowCount();
}

int TFrmPattern::ColCount() const
{
    return Grille->columnCount();
}

// A cell never written has no item and reads as empty text.
QString TFrmPattern::CellText(int col, int row) const
{
    const QTableWidgetItem *item = Grille->item(row, col);
    return item ? item->text() : QString();
}

QString TFrmPattern::StatusText() const
{
    return StatusBar1->findChild<QLabel *>("StatusPanel0")->text();
}

// Creates the item on first use, selectable but not editable. The column and row must already be
// inside PatternCells, which SetRowCount ensures.
void TFrmPattern::SetCell(int col, int row, const QString &text, const TPatternCell &cell)
{
    QTableWidgetItem *item = Grille->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Grille->setItem(row, col, item);
    }
    item->setText(text);
    PatternCells[std::size_t(col)][std::size_t(row)] = cell;
}

// Copies text and data from one row to another in the same column. The source keeps its contents
// until it is overwritten.
void TFrmPattern::MoveCell(int col, int fromRow, int toRow)
{
    SetCell(col, toRow, CellText(col, fromRow), PatternCells[std::size_t(col)][std::size_t(fromRow)]);
}

// New rows get their measure numbers, and rows that are removed take their PatternCells entries
// with them. If the current row no longer exists, the current cell moves to the last row in the
// same beat column.
void TFrmPattern::SetRowCount(int rows)
{
    const int old = Grille->rowCount();
    // Selecting the cell again keeps it in the grid when rows go.
    const int col = Grille->currentColumn();
    const int row = Grille->currentRow();
    Grille->setRowCount(rows);
    for (int r = old; r < rows; ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        // The measure numbers can be neither selected nor entered.
        number->setFlags(Qt::NoItemFlags);
        Grille->setItem(r, 0, number);
    }
    for (auto &column : PatternCells)
        column.resize(std::size_t(rows));
    if (row >= rows && col >= 1)
        Grille->setCurrentCell(rows - 1, col);
}

void TFrmPattern::SelectCell(int col, int row)
{
    Grille->setCurrentCell(row, col, QItemSelectionModel::ClearAndSelect);
}

// Touches only cells that have an item or non-empty data, leaving empty cells without items. The
// row count, markers and tempo stay as they are.
void TFrmPattern::EmptyAllCells()
{
    for (int row = 0; row < RowCount(); ++row)
        for (int col = 1; col < ColCount(); ++col)
            if (Grille->item(row, col) || PatternCells[std::size_t(col)][std::size_t(row)] != TPatternCell{})
                SetCell(col, row, QString(), {});
}

// Shows "Measure row/beat" with a one-based row. Example: current row 2, column 3 shows "Measure
// 3/3".
void TFrmPattern::ShowMeasure()
{
    StatusBar1->findChild<QLabel *>("StatusPanel0")
        ->setText(QStringLiteral("Measure %1/%2").arg(Grille->currentRow() + 1).arg(Grille->currentColumn()));
}

void TFrmPattern::ShowMessage(const QString &text)
{
    ui::MessageDlg(this, ui::TMsgDlgType::Information, text);
}

void TFrmPattern::ShowError(const QString &text)
{
    ui::MessageDlg(this, ui::TMsgDlgType::Error, text);
}

// ---------------------------------------------------------------------------
// Editing

void TFrmPattern::GrilleDblClick()
{
    Enterchord1Click();
}

// The text is whatever the Chord label shows. The data is the main model's current root, chord and
// inversion, so both describe the chord last selected in the main window.
void TFrmPattern::Enterchord1Click()
{
    const int col = Grille->currentColumn();
    const int row = Grille->currentRow();
    if (col < 1 || row < 0)
        return;
    SetCell(col, row, Chord->text(), {model::CurrentRoot, model::CurrentChord, model::CurrentInversion});
    GrilleClick();
}

void TFrmPattern::Clear1Click()
{
    const int col = Grille->currentColumn();
    const int row = Grille->currentRow();
    if (col < 1 || row < 0)
        return;
    SetCell(col, row, QString(), {});
    GrilleClick();
}

// Empties every cell in the selection rectangle. GrilleKeyUp calls this when Delete is released.
void TFrmPattern::ClearSelection()
{
    const QRect selection = Grille->Selection();
    for (int col = std::max(selection.left(), 1); col <= selection.right(); ++col)
        for (int row = selection.top(); row <= selection.bottom(); ++row)
            SetCell(col, row, QString(), {});
    GrilleClick();
}

// Keeps only the rectangle. A paste reads the source cells as they are at paste time, so changes
// made after the copy are pasted too.
void TFrmPattern::Copy1Click()
{
    FCopyRect = Grille->Selection();
    Paste1->setEnabled(true);
}

// Cells that would fall outside the grid are skipped, and so are source rows deleted since the
// copy. Example: copied columns 2 to 3 and rows 0 to 1, pasted at column 4 and row 5: column 2
// goes to column 4, column 3 would go to column 5 and is skipped.
void TFrmPattern::Paste1Click()
{
    const int col = Grille->currentColumn();
    const int row = Grille->currentRow();
    if (col < 1 || row < 0 || FCopyRect.isNull())
        return;
    // The source cells are read as they stand at each step: a paste over its
    // own source repeats what it already wrote.
    for (int c = FCopyRect.left(); c <= FCopyRect.right(); ++c) {
        for (int r = FCopyRect.top(); r <= FCopyRect.bottom(); ++r) {
            const int toCol = col + c - FCopyRect.left();
            const int toRow = row + r - FCopyRect.top();
            if (toRow > RowCount() - 1 || toCol > ColCount() - 1 || r > RowCount() - 1)
                continue;
            SetCell(toCol, toRow, CellText(c, r), PatternCells[std::size_t(c)][std::size_t(r)]);
        }
    }
    GrilleClick();
}

// Setting the end marker clears the loop marker, so at most one marker is set at a time, as
// Contents and the file expect.
void TFrmPattern::MnuEndClick()
{
    EndMarkerCol = Grille->currentColumn();
    EndMarkerRow = Grille->currentRow();
    LoopMarkerCol = LoopMarkerRow = -1;
    Grille->viewport()->update();
}

void TFrmPattern::MnuRepeatClick()
{
    LoopMarkerCol = Grille->currentColumn();
    LoopMarkerRow = Grille->currentRow();
    EndMarkerCol = EndMarkerRow = -1;
    Grille->viewport()->update();
}

void TFrmPattern::InsertmeasurebeforeClick()
{
    InsertMeasure(0);
}

void TFrmPattern::InsertmeasureafterClick()
{
    InsertMeasure(1);
}

// An empty measure at the current row (offset 0) or just below it (offset
// 1); the selection keeps its row and column.
void TFrmPattern::InsertMeasure(int offset)
{
    const int row = Grille->currentRow();
    if (row < 0)
        return;
    // Refused before anything changes, with a warning, once the grid has PatternMaxMeasures rows.
    if (RowCount() >= ui::PatternMaxMeasures) {
        ui::MessageDlg(this, ui::TMsgDlgType::Warning,
                       Text("The pattern already has 999 measures, the most a pattern file can hold.",
                            "La grille a déjà 999 mesures, le plus qu'un fichier de grille puisse contenir."));
        return;
    }
    const int col = Grille->currentColumn();
    const int at = row + offset;
    const int oldLast = RowCount() - 1;
    // Rows are moved from the bottom up, so that no row is overwritten before it has moved.
    // Example: 20 rows, current row 5, inserting after: at is 6, rows 19 down to 6 move to 20 down
    // to 7, and row 6 is emptied.
    SetRowCount(RowCount() + 1);
    for (int r = oldLast; r >= at; --r)
        for (int c = 1; c < ColCount(); ++c)
            MoveCell(c, r, r + 1);
    for (int c = 1; c < ColCount(); ++c)
        SetCell(c, at, QString(), {});
    SelectCell(col, row);
    GrilleClick();
}

// Rows below move up one by one. The last row, now a copy of the row above it, is then removed by
// SetRowCount. The markers keep their positions.
void TFrmPattern::Deletemeasure1Click()
{
    const int row = Grille->currentRow();
    if (row < 0)
        return;
    // The row's data goes with its texts, also when it is the only row left.
    for (int c = 1; c < ColCount(); ++c)
        SetCell(c, row, QString(), {});
    for (int r = row; r < RowCount() - 1; ++r)
        for (int c = 1; c < ColCount(); ++c)
            MoveCell(c, r + 1, r);
    if (RowCount() > 1)
        SetRowCount(RowCount() - 1);
    GrilleClick();
}

// Delete acts on release, and the measure is shown again after any key, since keys move the
// current cell.
void TFrmPattern::GrilleKeyUp(int key)
{
    if (key == Qt::Key_Delete)
        ClearSelection();
    ShowMeasure();
}

// Copy is available only when the current cell has text.
void TFrmPattern::GrilleClick()
{
    Copy1->setEnabled(!CellText(Grille->currentColumn(), Grille->currentRow()).isEmpty());
    ShowMeasure();
}

// Asks for confirmation, then empties every beat cell and selects the first beat. The measures,
// markers and tempo are kept.
void TFrmPattern::BtnClearClick()
{
    if (!ui::ConfirmDlg(this, QStringLiteral("You are going to clear the pattern. Proceed ?")))
        return;
    EmptyAllCells();
    SelectCell(1, 0);
    GrilleClick();
}

void TFrmPattern::BtnSaveMidiClick()
{
    // Only a notice is shown; nothing is exported.
    ShowMessage(model::Language == 1 ? QStringLiteral("Soon...") : QStringLiteral("Bientôt..."));
}

// Both markers are drawn at the same spot: MarkerSize from the cell's right edge and 3 pixels
// below its top.
void TFrmPattern::GrilleDrawCell(QPainter &painter, int col, int row, const QRect &rect) const
{
    const QPoint at(rect.right() + 1 - MarkerSize, rect.top() + 3);
    if (col == EndMarkerCol && row == EndMarkerRow)
        painter.drawImage(at, ImageList1->Picture(0));
    if (col == LoopMarkerCol && row == LoopMarkerRow)
        painter.drawImage(at, ImageList1->Picture(1));
}

// ---------------------------------------------------------------------------
// The pattern file

void TFrmPattern::SetInputPresenter(TInputPresenter presenter)
{
    InputPresenter() = std::move(presenter);
}

void TFrmPattern::SetClockForTest(std::function<QDateTime()> clock)
{
    Clock() = std::move(clock);
}

// Offers the file's comment for a pattern opened or saved before, and a dated "created on" text
// for a new one. A set presenter replaces the dialog, and an empty answer from it means cancel.
QString TFrmPattern::InputComment()
{
    const bool french = model::Language == 2;
    const QString caption = french ? QStringLiteral("Sauver la grille") : QStringLiteral("Save pattern");
    const QString prompt =
        french ? QStringLiteral("Commentaire : (250 car. maxi) ") : QStringLiteral("Comment : (250 char max) ");
    // A pattern from a file keeps that file's comment unless the user
    // writes another; only a new one is dated.
    const QString text =
        FFromFile ? FSaved.Comment
                  : (french ? QStringLiteral("Grille crée le ") : QStringLiteral("Pattern created on ")) + NowText();
    std::optional<QString> answer;
    if (InputPresenter()) {
        answer = InputPresenter()(caption, prompt, text);
    } else {
        // Wide enough to read a comment of some length while typing it.
        QInputDialog box(this);
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(text);
        if (auto *edit = box.findChild<QLineEdit *>())
            edit->setMinimumWidth(CommentBoxWidth);
        if (box.exec() == QDialog::Accepted)
            answer = box.textValue();
    }
    // A cancelled box keeps the default text.
    return answer.value_or(text);
}

// Lists only cells with text. Columns run 1 to 4 and measures are one-based (row + 1). The end
// marker is written when it is set; otherwise the loop marker is written, which may be -1, -1. The
// comment and header value come from the last file or save.
ui::TPatternFileContents TFrmPattern::Contents() const
{
    ui::TPatternFileContents contents;
    contents.Comment = FComment;
    contents.HeaderValue = FHeaderValue;
    if (EndMarkerCol >= 0) {
        contents.LoopMarker = false;
        contents.MarkerCol = EndMarkerCol;
        contents.MarkerRow = EndMarkerRow;
    } else {
        contents.LoopMarker = true;
        contents.MarkerCol = LoopMarkerCol;
        contents.MarkerRow = LoopMarkerRow;
    }
    contents.Tempo = FBeatsPerMinute;
    for (int row = 0; row < RowCount(); ++row)
        for (int col = 1; col < ColCount(); ++col)
            if (!CellText(col, row).isEmpty())
                contents.Cells.push_back({col, row + 1, PatternCells[std::size_t(col)][std::size_t(row)]});
    return contents;
}

void TFrmPattern::BtnSaveClick()
{
    SavePattern();
}

// The comment is asked for before the file dialog, so a cancelled file dialog still leaves the new
// comment in FComment. The return value is false if either step is abandoned or the write fails.
bool TFrmPattern::SavePattern()
{
    FComment = InputComment();
    if (!SaveDialog1.Execute(this))
        return false;
    return SaveToFile(SaveDialog1.FileName);
}

// The baseline that Modified compares against. fromFile decides which default InputComment offers
// at the next save.
void TFrmPattern::KeepAsSaved(bool fromFile)
{
    FSaved = Contents();
    FFromFile = fromFile;
}

bool TFrmPattern::Modified() const
{
    // The comment is asked for at every save, and the header value comes
    // only from a file: neither is the user's change to the pattern.
    const ui::TPatternFileContents now = Contents();
    // Cells are compared as whole lists in row order, so the same chords in different cells count
    // as a change.
    return std::tie(now.LoopMarker, now.MarkerCol, now.MarkerRow, now.Tempo, now.Cells) !=
           std::tie(FSaved.LoopMarker, FSaved.MarkerCol, FSaved.MarkerRow, FSaved.Tempo, FSaved.Cells);
}

// Returns true when the caller may go on, after nothing needed saving, after a successful save, or
// after the user chose to discard. Cancel, or a failed or abandoned save, returns false.
bool TFrmPattern::QuerySaveChanges()
{
    if (!Modified())
        return true;
    const ui::TSaveQuestion question{
        Text("The chord pattern has changes that are not saved. Do you want to save them?",
             "La grille d'accords a des modifications non enregistrées. Voulez-vous les enregistrer ?"),
        Text("&Save", "&Enregistrer"), Text("&Don't save", "&Ne pas enregistrer"), Text("Cancel", "Annuler")};
    switch (ui::SaveChangesDlg(this, question)) {
    case ui::TSaveChoice::Save:
        return SavePattern();
    case ui::TSaveChoice::Discard:
        return true;
    case ui::TSaveChoice::Cancel:
        break;
    }
    return false;
}

// On failure the error names the file and its reason, and the title and baseline are left
// unchanged. On success the window title becomes the file's name, and this content becomes the
// saved state.
bool TFrmPattern::SaveToFile(const QString &fileName)
{
    // Put in the old file's place only when whole.
    const platform::TFileSave saved = platform::SaveRegularFile(fileName, ui::WritePatternFile(Contents()));
    if (!saved.Saved) {
        ShowError(Text("Cannot save \"%1\": %2", "Impossible d'enregistrer « %1 » : %2")
                      .arg(QDir::toNativeSeparators(fileName), saved.Error));
        return false;
    }
    setWindowTitle(QFileInfo(fileName).fileName());
    KeepAsSaved(true);
    return true;
}

// Cancelling the file dialog only repaints the grid.
void TFrmPattern::BtnOpenClick()
{
    // What the grid holds unsaved is saved first, let go, or kept, and then
    // nothing is opened.
    if (!QuerySaveChanges())
        return;
    if (!OpenDialog1.Execute(this)) {
        Grille->viewport()->update();
        return;
    }
    OpenFile(OpenDialog1.FileName);
}

// Reading the bytes and reading the contents can each fail with a reason. In either case the grid,
// tempo and markers stay untouched. A non-empty comment is shown before anything is applied.
bool TFrmPattern::OpenFile(const QString &fileName)
{
    const auto refuse = [&](const QString &reason) {
        ShowError(Text("Cannot open \"%1\": %2", "Impossible d'ouvrir « %1 » : %2")
                      .arg(QDir::toNativeSeparators(fileName), reason));
        return false;
    };
    QString error;
    const std::optional<QByteArray> bytes = ui::ReadPatternBytes(fileName, model::Language, &error);
    if (!bytes)
        return refuse(error);
    const std::optional<ui::TPatternFileContents> contents = ui::ReadPatternFile(*bytes, model::Language, &error);
    if (!contents)
        return refuse(error);

    if (!contents->Comment.isEmpty())
        ShowMessage(contents->Comment);
    FHeaderValue = contents->HeaderValue;
    FComment = contents->Comment;
    if (!contents->LoopMarker) {
        EndMarkerCol = contents->MarkerCol;
        EndMarkerRow = contents->MarkerRow;
        LoopMarkerCol = LoopMarkerRow = -1;
    } else {
        LoopMarkerCol = contents->MarkerCol;
        LoopMarkerRow = contents->MarkerRow;
        EndMarkerCol = EndMarkerRow = -1;
    }
    // setPosition clamps the file's tempo to the allowed range and emits nothing. UpDown1Changing
    // then shows that value and sets the interval.
    UpDown1->setPosition(contents->Tempo);
    UpDown1Changing(UpDown1->Position());

    // The file's pattern and nothing else: a cell it does not name is empty,
    // else a save would write the old pattern's cells into this file.
    int lastMeasure = 0;
    for (const ui::TPatternCellRecord &record : contents->Cells)
        lastMeasure = std::max(lastMeasure, record.Measure);
    // Grows the grid to the file's last measure, and never below the 20 starting rows.
    SetRowCount(std::max(lastMeasure, DesignedRows));
    EmptyAllCells();
    for (const ui::TPatternCellRecord &record : contents->Cells)
        SetCell(record.Column, record.Measure - 1,
                ui::PatternCellText(record.Cell, model::NoteNames, model::ChordTable), record.Cell);

    setWindowTitle(QFileInfo(fileName).fileName());
    SelectCell(1, 0);
    StatusBar1->findChild<QLabel *>("StatusPanel0")->setText(QStringLiteral("Measure 1/1"));
    Grille->viewport()->update();
    KeepAsSaved(true);
    return true;
}

// ---------------------------------------------------------------------------
// Playback

void TFrmPattern::ShowTempo(int position)
{
    Tempo->display(position);
}

// Interval = 60000 / bpm ms; for example, 90 beats give 666 ms. The position is at least MinTempo,
// which keeps the divisor above zero.
void TFrmPattern::UpDown1Changing(int position)
{
    ShowTempo(position);
    FBeatsPerMinute = position;
    // A running metronome plays its next beat one new interval after the
    // last one: a tempo held on its arrow changes it many times a beat.
    Metronome->setInterval(60000 / FBeatsPerMinute);
}

// The interval is read from the LCD value, with a floor of 1 so it never divides by zero. The
// first beat is planned at once. The two dispatcher connections are made only when none exist, so
// turning the switch on twice does not connect twice.
void TFrmPattern::BtnPlayOn()
{
    Metronome->setInterval(60000 / std::max(Tempo->intValue(), 1));
    Metronome->start();
    PlanNextBeat();
    // Whatever an event changed is planned anew once it has been handled: as
    // the event loop goes to sleep, or wakes for the next pass.
    if (!FReplanning.front()) {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        FReplanning = {connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TFrmPattern::PlanNextBeat),
                       connect(dispatcher, &QAbstractEventDispatcher::awake, this, &TFrmPattern::PlanNextBeat)};
    }
}

void TFrmPattern::BtnPlayOff()
{
    // Stops the ticks, drops both replanning connections while resetting them to empty, which lets
    // BtnPlayOn connect again, and cancels the beat planned ahead.
    Metronome->stop();
    for (QMetaObject::Connection &connection : FReplanning)
        disconnect(std::exchange(connection, {}));
    CancelPlannedPlayback(FNextBeat);
}

// The play switch is turned off whenever the window loses activation.
void TFrmPattern::FormDeactivate()
{
    BtnPlay->setStateOn(false);
}

void TFrmPattern::GrilleMouseDown()
{
    // The next tick plays from the cell just pressed.
    FPlayCol = Grille->currentColumn();
    FPlayRow = Grille->currentRow();
}

std::pair<int, int> TFrmPattern::NextBeatCell() const
{
    // A position outside the grid's beat cells, which can happen after measures are deleted, falls
    // back to the first beat of the first measure.
    if (FPlayRow < 0 || FPlayRow >= RowCount() || FPlayCol < 1 || FPlayCol >= ColCount())
        return {1, 0};
    return {FPlayCol, FPlayRow};
}

// Runs after each tick and, while playing, each time the event loop goes to sleep or wakes up.
// Each call rechecks the next cell against the current state. A cell with no root or no chord, a
// stopped metronome, no main window, or no playback mode from CurrentManner while ListenType is
// not -1 cancels any plan. Otherwise the cell's notes are planned for the metronome's next tick.
void TFrmPattern::PlanNextBeat()
{
    // A plan whose beat has begun belongs to that beat's step.
    if (PlannedPlaybackStarted(FNextBeat))
        return;
    const auto [col, row] = NextBeatCell();
    const TPatternCell cell = PatternCells[std::size_t(col)][std::size_t(row)];
    // As the step plays: without a playback mode a block chord all the same.
    bool atOnce = true;
    QString direction;
    const bool heard = Metronome->isActive() && FFormMain && cell.Root != 0 && cell.ChordIndex != 0 &&
                       (model::ListenType == -1 || TFormMain::CurrentManner(atOnce, direction));
    if (!heard) {
        CancelPlannedPlayback(FNextBeat);
        return;
    }
    try {
        FFormMain->PlanPlayback(FNextBeat, FFormMain->ChordNotesOf(cell.Root, cell.ChordIndex, cell.Inversion), atOnce,
                                direction, Metronome->nextTick());
    } catch (const std::exception &) {
        // A cell the main window's lists cannot show: its step tells.
        CancelPlannedPlayback(FNextBeat);
    }
}

void TFrmPattern::PlayBeat(const std::shared_ptr<TPlayback> &planned)
{
    // The guard holds on to the plan made a beat earlier while this beat is played.
    const TPlannedPlaybackExpected expected(planned);
    const TPatternCell cell = PatternCells[std::size_t(FPlayCol)][std::size_t(FPlayRow)];
    PatternRoot = cell.Root;
    PatternChord = cell.ChordIndex;
    PatternInversion = cell.Inversion;
    // The main window's lists are zero-based and the cell's values one-based, so root 3 selects
    // item 2.
    if (FFormMain && PatternRoot != 0) {
        FFormMain->ChordRoot->setItemIndex(PatternRoot - 1);
        FFormMain->ChordName->setItemIndex(PatternChord - 1);
    }
    if (FFormMain && PatternRoot != 0 && PatternChord != 0) {
        // Without a playback mode the cell still sounds, as a block chord:
        // the playback runs once this tick is over, on the notes shown below.
        if (model::ListenType == -1)
            FFormMain->StartPlayback(true, QString());
        // Inversion -1 turns on the lower inversion switch, 1 the upper one, and 0 turns both off.
        // Any other value leaves them as they are.
        switch (PatternInversion) {
        case -1:
            FFormMain->RenversementDown->setStateOn(true);
            break;
        case 0:
            FFormMain->RenversementDown->setStateOn(false);
            FFormMain->RenversementUp->setStateOn(false);
            break;
        case 1:
            FFormMain->RenversementUp->setStateOn(true);
            break;
        default:
            break;
        }
        FFormMain->ShowChord(PatternRoot, PatternChord, PatternInversion);
    }
}

// Order per tick: show the measure, settle the position, select the cell, play the plan taken from
// FNextBeat and cancel it, move on, then plan the next beat. The markers are checked on the cell
// just played, so a marked cell still sounds.
void TFrmPattern::MetronomeTimer()
{
    ShowMeasure();
    // A position left behind by deleted measures starts again at the top.
    std::tie(FPlayCol, FPlayRow) = NextBeatCell();
    SelectCell(FPlayCol, FPlayRow);
    // This beat's playback, planned a beat ago, may have gone out on the
    // beat already: the step's playback goes on from it.
    std::shared_ptr<TPlayback> beat = std::exchange(FNextBeat, nullptr);
    PlayBeat(beat);
    CancelPlannedPlayback(beat);

    if (FPlayCol == EndMarkerCol && FPlayRow == EndMarkerRow) {
        BtnPlay->setStateOn(false);
    } else if (FPlayCol == LoopMarkerCol && FPlayRow == LoopMarkerRow) {
        FPlayCol = 1;
        FPlayRow = 0;
    } else if (FPlayCol < ColCount() - 1) {
        ++FPlayCol;
    } else {
        FPlayCol = 1;
        FPlayRow = FPlayRow >= RowCount() - 1 ? 0 : FPlayRow + 1;
    }
    PlanNextBeat();
}
