// The chord pattern editor as the user works it: entering, clearing, copying
// and pasting chords, markers, measures, its menu and texts, and its files.
#include "Contrast.h"
#include "EventWait.h"
#include "FileSizeLimit.h"
#include "MessageBoxWatch.h"
#include "PatternFixture.h"
#include "PlainUser.h"

#include "model/ChordTable.h"
#include "platform/RegularFile.h"
#include "ui/ImgButton.h"
#include "ui/ImgSwitch.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLCDNumber>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Pattern = PatternTest;
using hntest::WaitFor;

// A fresh editor's whole starting state: its named children, a grid of one measure-number column
// and four beat columns over 20 rows, a tempo of 120 in the three places that hold it, and no
// marker on any cell the grid shows.
TEST_F(Pattern, StartsAsAnEmptyTwentyMeasureGridWithTheMarkerOutsideIt)
{
    Open();
    // The main window clears the markers before the editor exists.
    EXPECT_EQ(EndMarkerCol, -1);
    EXPECT_EQ(LoopMarkerRow, -1);
    EXPECT_FALSE(model::PatternFormCreated);
    // NewEditor builds the form only after the markers are read, and FrmPattern and
    // PatternFormCreated then refer to it, while the form itself stays hidden.
    NewEditor();

    EXPECT_EQ(FrmPattern, p);
    EXPECT_TRUE(model::PatternFormCreated);
    EXPECT_EQ(p->objectName(), "FrmPattern");
    EXPECT_EQ(p->windowTitle(), "Chords pattern");
    EXPECT_TRUE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(p->isVisible());
    for (const char *name : {"Grille", "Chord", "Label1", "StatusBar1", "BtnOpen", "BtnSave", "BtnSaveMidi", "BtnClear",
                             "Tempo", "UpDown1", "BtnPlay", "Metronome", "PopupMenu1"})
        EXPECT_NE(p->findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;

    // Column 0 holds the measure numbers, so row 19 reads "20"; columns 1 to 4 are the beats.
    EXPECT_EQ(p->ColCount(), 5);
    EXPECT_EQ(p->RowCount(), 20);
    const int widths[] = {35, 95, 95, 95, 95};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(p->Grille->columnWidth(col), widths[col]);
    EXPECT_EQ(p->Grille->rowHeight(7), 24);
    EXPECT_EQ(p->Grille->item(19, 0)->text(), "20");
    // The end marker starts at column 5, row 20: one past the last beat column (4) and the last
    // row (19), so it marks no visible cell.
    EXPECT_EQ(EndMarkerCol, 5);
    EXPECT_EQ(EndMarkerRow, 20);
    EXPECT_EQ(LoopMarkerCol, -1);
    // PatternCells has an entry for each grid column, and each holds one entry more than the 20
    // rows.
    ASSERT_EQ(PatternCells.size(), 5u);
    EXPECT_EQ(PatternCells[4].size(), 21u);
    EXPECT_EQ(p->BeatsPerMinute(), 120);
    EXPECT_EQ(p->Tempo->intValue(), 120);
    EXPECT_EQ(p->UpDown1->Position(), 120);
    // The status text reads "Measure row+1/column": row 0 and column 1 give "Measure 1/1", and a
    // double click on column 2, row 3 gives "Measure 4/2".
    EXPECT_EQ(p->StatusText(), "Measure 1/1");
    EXPECT_EQ(p->PlayCol(), 1);
    EXPECT_EQ(p->PlayRow(), 0);
    EXPECT_EQ(p->Chord->text(), "C");
    EXPECT_FALSE(p->Copy1->isEnabled());
    EXPECT_FALSE(p->Paste1->isEnabled());
    EXPECT_FALSE(p->Metronome->isActive());
    // Each button is 32 pixels square, while its glyph is 128 by 32, four times the button's
    // width.
    for (const TImgBtn *button : {p->BtnOpen, p->BtnSave, p->BtnSaveMidi, p->BtnClear}) {
        EXPECT_EQ(button->Glyph().size(), QSize(128, 32)) << button->objectName().toStdString();
        EXPECT_EQ(button->size(), QSize(32, 32));
    }
    ASSERT_EQ(p->findChild<TImageList *>("ImageList1"), p->ImageList1);
    EXPECT_EQ(p->ImageList1->Count(), 2);
    EXPECT_EQ(p->ImageList1->Picture(0).size(), QSize(16, 16));
    EXPECT_EQ(p->ImageList1->Picture(1).size(), QSize(16, 16));
    EXPECT_NE(p->ImageList1->Picture(0), p->ImageList1->Picture(1));

    // The main window's chords reach the Chord label.
    w->ChordName->setItemIndex(8);
    w->ChordRootClick();
    EXPECT_EQ(p->Chord->text(), QStringLiteral("CΔ"));
}

TEST_F(Pattern, ShowsTheTextsOfTheLanguageAndTheNamingItStartsWith)
{
    // letters is stored as Notation: true names the root C and false names it DO, as the last
    // field of each case shows.
    struct Case {
        int language;
        bool letters;
        const char *caption, *label, *play, *open, *save, *midi, *clear, *chord;
    };
    const Case cases[] = {
        {1, true, "Chords pattern", "Chord selected :", "Play", "Open...", "Save...", "Export MIDI", "Clear pattern",
         "C"},
        {2, false, "Grille d'accords", "Accord selectionné :", "Jouer", "Ouvrir...", "Sauver...", "Export MIDI",
         "Effacer la grille", "DO"},
        // Any other stored language is French.
        {3, true, "Grille d'accords", "Accord selectionné :", "Jouer", "Ouvrir...", "Sauver...", "Export MIDI",
         "Effacer la grille", "C"},
    };
    // Each case stores its settings before OpenEditor, since the editor takes its texts as it
    // opens; the editor is closed and the main window reset so the next case starts from nothing.
    for (const Case &c : cases) {
        Store("Language", c.language);
        Store("Notation", c.letters);
        OpenEditor();
        EXPECT_EQ(p->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(p->Label1->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(p->BtnPlay->Caption(), QString::fromUtf8(c.play));
        EXPECT_EQ(HintOf(p->BtnOpen), QString::fromUtf8(c.open));
        EXPECT_EQ(HintOf(p->BtnSave), QString::fromUtf8(c.save));
        EXPECT_EQ(HintOf(p->BtnSaveMidi), QString::fromUtf8(c.midi));
        EXPECT_EQ(HintOf(p->BtnClear), QString::fromUtf8(c.clear));
        EXPECT_EQ(p->Chord->text(), QString::fromUtf8(c.chord));
        // The grid's hint is English whatever the stored language.
        EXPECT_EQ(HintOf(p->Grille), "Double-click inserts the chord selected");
        // The menu stays English.
        EXPECT_EQ(p->Enterchord1->text(), "Enter chord");
        CloseEditor();
        w.reset();
    }

    // A change of language re-labels the open editor; an unknown one leaves it.
    Store("Language", 1);
    OpenEditor();
    // The editor was opened in English, so a French title here can only come from the
    // ApplyLanguage call.
    model::Language = 2;
    p->ApplyLanguage();
    EXPECT_EQ(p->windowTitle(), "Grille d'accords");
    model::Language = 3;
    p->ApplyLanguage();
    EXPECT_EQ(p->windowTitle(), "Grille d'accords");
}

TEST_F(Pattern, ThePopupMenuListsTheCommandsInOrderWithTheirShortcutsAndMarkerPictures)
{
    OpenEditor();
    // Each action becomes "text shortcut [picture]", or "-" for a separator; an entry with neither
    // shortcut nor icon keeps both spaces, as in "Enter chord  ".
    QStringList entries;
    for (const QAction *action : p->PopupMenu1->actions())
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : action->text() + " " + action->shortcut().toString() + " " +
                                                (action->icon().isNull() ? "" : "[picture]"));
    // Only the End and Loop entries carry icons, and the three measure commands sit below the one
    // separator.
    EXPECT_EQ(entries, QStringList({"Enter chord  ", "Clear  ", "Copy Ctrl+C ", "Paste Ctrl+V ",
                                    "End of pattern Ctrl+E [picture]", "Loop from beginning Ctrl+L [picture]", "-",
                                    "Insert measure before  ", "Insert measure after  ", "Delete measure Ctrl+D "}));
}

// EnterChord takes column, row, root and chord number; TPatternCell holds that root and chord with
// a third field that is 0 here and -1 once RenversementDown is on.
TEST_F(Pattern, ADoubleClickEntersTheChordOnShowWithItsRootChordAndInversion)
{
    OpenEditor();
    // Before any pick: the main window's start-up chord.
    DoubleClickCell(2, 3);
    EXPECT_EQ(p->CellText(2, 3), "C");
    EXPECT_EQ(Data(2, 3), (ui::TPatternCell{1, 1, 0}));
    EXPECT_EQ(p->StatusText(), "Measure 4/2");
    // Copy is enabled as soon as the current cell holds text.
    EXPECT_TRUE(p->Copy1->isEnabled());

    // G minor seventh, its top note down.
    w->RenversementDown->setStateOn(true);
    EnterChord(4, 0, 8, 20);
    EXPECT_EQ(p->CellText(4, 0), "Gm7");
    EXPECT_EQ(Data(4, 0), (ui::TPatternCell{8, 20, -1}));

    // The menu entry does the same on the selected cell.
    ClickCell(1, 5);
    // RenversementDown is still on, so the menu entry stores the same -1 as the double click did.
    p->Enterchord1->trigger();
    EXPECT_EQ(p->CellText(1, 5), "Gm7");
    EXPECT_EQ(Data(1, 5), (ui::TPatternCell{8, 20, -1}));

    // A double click on a measure number enters nothing there.
    DoubleClickCell(0, 9);
    EXPECT_EQ(p->Grille->item(9, 0)->text(), "10");
    // The current column stays 1, where ClickCell left it before the double click on column 0.
    EXPECT_EQ(p->Grille->currentColumn(), 1);
}

TEST_F(Pattern, ARightClickOpensTheMenuOnTheCellsAlreadySelected)
{
    OpenEditor();
    DoubleClickCell(1, 0);
    ClickCell(3, 2);
    EXPECT_EQ(p->StatusText(), "Measure 3/3");
    // The right click lands on (1,0), which holds C, yet the current cell stays at column 3, row
    // 2.
    ClickCell(1, 0, Qt::RightButton);
    EXPECT_EQ(p->Grille->currentColumn(), 3);
    EXPECT_EQ(p->Grille->currentRow(), 2);
    // The command of the menu then acts on the selected cell, not the clicked one.
    p->Clear1->trigger();
    EXPECT_EQ(p->CellText(1, 0), "C");
    // A left click on the measure numbers selects nothing there either.
    ClickCell(0, 4);
    EXPECT_EQ(p->Grille->currentColumn(), 3);
    EXPECT_EQ(p->Grille->currentRow(), 2);
}

TEST_F(Pattern, ClearEmptiesOnlyTheSelectedCellAndDeleteTheWholeRange)
{
    OpenEditor();
    // Fills all four beats of rows 0 to 2 with C, the chord a double click enters before any pick.
    for (int row = 0; row < 3; ++row)
        for (int col = 1; col <= 4; ++col)
            DoubleClickCell(col, row);
    // The drag ends on column 3, row 2, which becomes the current cell; Clear then empties that
    // one cell, while Delete empties the whole two-by-three range.
    DragCells(2, 0, 3, 2);
    EXPECT_EQ(p->Grille->Selection(), QRect(QPoint(2, 0), QPoint(3, 2)));

    p->Clear1->trigger();
    // Texts joins columns 1 to 4 of each row with "|": "C|C||C" is row 2 with column 3 emptied.
    EXPECT_EQ(Texts(0, 2), QStringList({"C|C|C|C", "C|C|C|C", "C|C||C"}));
    EXPECT_EQ(Data(3, 2), ui::TPatternCell{});

    QTest::keyClick(p->Grille, Qt::Key_Delete);
    EXPECT_EQ(Texts(0, 2), QStringList({"C|||C", "C|||C", "C|||C"}));
    for (int row = 0; row < 3; ++row)
        for (int col = 2; col <= 3; ++col)
            EXPECT_EQ(Data(col, row), ui::TPatternCell{}) << col << "," << row;
    // Column 4 lies outside the range, so its cells keep their chord.
    EXPECT_EQ(Data(4, 1), (ui::TPatternCell{1, 1, 0}));
    EXPECT_EQ(p->StatusText(), "Measure 3/3");

    // Any key released updates the status panel.
    QTest::keyClick(p->Grille, Qt::Key_Down);
    // Down moves from row 2 to row 3, shown as measure 4.
    EXPECT_EQ(p->StatusText(), "Measure 4/3");
    QTest::keyClick(p->Grille, Qt::Key_Left);
    QTest::keyClick(p->Grille, Qt::Key_Left);
    QTest::keyClick(p->Grille, Qt::Key_Left);
    // The presses of Left go from column 3 to 2 to 1, and the third finds no column to move to, so
    // the beat stays 1.
    EXPECT_EQ(p->StatusText(), "Measure 4/1") << "the measure numbers cannot be selected";
}

TEST_F(Pattern, PasteCopiesTheRangeCellByCellDroppingWhatFallsOutsideTheGrid)
{
    OpenEditor();
    EnterChord(1, 0, 1, 1);  // C
    EnterChord(2, 0, 3, 14); // Dm
    EnterChord(1, 1, 6, 7);  // F7
    EnterChord(2, 1, 8, 1);  // G
    // The copied range is columns 1 and 2 of rows 0 and 1: C and Dm over F7 and G.
    DragCells(1, 0, 2, 1);
    p->Copy1->trigger();
    EXPECT_EQ(p->CopyRect(), QRect(QPoint(1, 0), QPoint(2, 1)));
    EXPECT_TRUE(p->Paste1->isEnabled());

    struct Case {
        int col, row;
        QStringList rows; // rows 0 to 3 after the paste
    };
    // Onto its own range one column to the right: the cells written first
    // are read again further on.
    ClickCell(2, 0);
    p->Paste1->trigger();
    // Worked through: C from (1,0) lands on (2,0) over Dm; the next cell read is (2,0), now C,
    // which lands on (3,0); row 1 does the same with F7, so neither Dm nor G is pasted.
    EXPECT_EQ(Texts(0, 1), QStringList({"C|C|C|", "F7|F7|F7|"}));
    EXPECT_EQ(Data(3, 1), (ui::TPatternCell{6, 7, 0}));

    // Near the right and bottom edges only what fits is pasted; the grid keeps its size.
    ClickCell(4, 19);
    // From (4,19) only the range's top-left cell fits: column 5 and row 20 do not exist, so three
    // of the four cells are dropped and no row is added.
    p->Paste1->trigger();
    EXPECT_EQ(p->RowCount(), 20);
    EXPECT_EQ(Texts(19, 19), QStringList({"|||C"}));
    EXPECT_EQ(Data(4, 19), (ui::TPatternCell{1, 1, 0}));

    // Paste stays available; Copy follows the text of the cell last selected.
    ClickCell(3, 10);
    EXPECT_FALSE(p->Copy1->isEnabled());
    EXPECT_TRUE(p->Paste1->isEnabled());
}

// Markers are tied to a column and row, not to the chord under them: inserting and deleting
// measures shifts the chords while the loop marker stays at (3,1).
TEST_F(Pattern, MarkersStayOnTheirCellsThroughInsertDeleteAndClear)
{
    OpenEditor();
    EnterChord(1, 0, 1, 1);
    EnterChord(1, 1, 3, 14);
    ClickCell(4, 2);
    // MnuEnd and MnuRepeat put their marker on the current cell.
    p->MnuEnd->trigger();
    EXPECT_EQ(std::pair(EndMarkerCol, EndMarkerRow), std::pair(4, 2));
    ClickCell(3, 1);
    p->MnuRepeat->trigger();
    EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(3, 1));
    EXPECT_EQ(std::pair(EndMarkerCol, EndMarkerRow), std::pair(-1, -1)) << "one marker at a time";

    ClickCell(2, 0);
    // Inserting before row 0 pushes C and Dm down to rows 1 and 2, adds measure 21 and keeps the
    // current row at 0.
    p->Insertmeasurebefore->trigger();
    EXPECT_EQ(p->RowCount(), 21);
    EXPECT_EQ(Texts(0, 2), QStringList({"|||", "C|||", "Dm|||"}));
    EXPECT_EQ(Data(1, 2), (ui::TPatternCell{3, 14, 0}));
    EXPECT_EQ(Data(1, 0), ui::TPatternCell{});
    EXPECT_EQ(p->Grille->item(20, 0)->text(), "21");
    EXPECT_EQ(p->Grille->currentRow(), 0);
    // The loop marker stays at (3,1), though the chords beside it moved down a row.
    EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(3, 1));

    ClickCell(1, 1);
    p->Insertmeasureafter->trigger();
    // Inserting after row 1 opens an empty row 2 under C and keeps the current row at 1.
    EXPECT_EQ(Texts(0, 3), QStringList({"|||", "C|||", "|||", "Dm|||"}));
    EXPECT_EQ(p->Grille->currentRow(), 1);

    ClickCell(1, 0);
    // The first delete at row 0 removes the empty row, the second removes C, which had moved up
    // into it, bringing 22 rows back to 20.
    p->Deletemeasure1->trigger();
    p->Deletemeasure1->trigger();
    EXPECT_EQ(p->RowCount(), 20);
    EXPECT_EQ(Texts(0, 1), QStringList({"|||", "Dm|||"}));
    EXPECT_EQ(Data(1, 1), (ui::TPatternCell{3, 14, 0}));
    EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(3, 1));

    // Clearing the pattern keeps the rows, the marker, the tempo.
    confirm = false;
    p->BtnClearClick();
    EXPECT_EQ(confirmations, QStringList{"Confirmation: You are going to clear the pattern. Proceed ?"});
    EXPECT_EQ(p->CellText(1, 1), "Dm");
    confirm = true;
    ClickCell(4, 7);
    // Answered yes, the clear empties the Dm and moves the current cell back to column 1, row 0,
    // although ClickCell had put it at (4,7).
    p->BtnClearClick();
    EXPECT_EQ(Texts(1, 1), QStringList{"|||"});
    EXPECT_EQ(Data(1, 1), ui::TPatternCell{});
    EXPECT_EQ(p->RowCount(), 20);
    EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(3, 1));
    EXPECT_EQ(p->Grille->currentColumn(), 1);
    EXPECT_EQ(p->Grille->currentRow(), 0);

    // The marker is still drawn on its empty cell, in its green.
    const QRect cell = CellRect(3, 1);
    const QImage shot = p->Grille->viewport()->grab().toImage();
    const QRgb marker = shot.pixel(cell.right() + 1 - 16 + 3, cell.top() + 3 + 8);
    // Green must beat red by more than 40, which no white or grey pixel can.
    EXPECT_GT(qGreen(marker), qRed(marker) + 40);
    // The same point in the cell to its left, which has no marker, is plain white.
    const QRgb plain = shot.pixel(CellRect(2, 1).right() + 1 - 16 + 3, cell.top() + 3 + 8);
    EXPECT_EQ(plain, qRgb(255, 255, 255));
}

// Each delete at row 0 removes the first row, so the chord at (2,0) goes with the first of the 19
// and the row left over is one that was empty.
TEST_F(Pattern, DeletingTheOnlyMeasureLeavesOneEmptyRow)
{
    OpenEditor();
    EnterChord(2, 0, 5, 1);
    ClickCell(2, 0);
    for (int i = 0; i < 19; ++i)
        p->Deletemeasure1->trigger();
    EXPECT_EQ(p->RowCount(), 1);
    EXPECT_EQ(p->CellText(2, 0), "");
    EXPECT_EQ(Data(2, 0), ui::TPatternCell{});
    // One more delete keeps that single row rather than emptying the grid.
    p->Deletemeasure1->trigger();
    EXPECT_EQ(p->RowCount(), 1);
    EXPECT_EQ(p->Grille->currentRow(), 0);
}

TEST_F(Pattern, AGridOf999MeasuresTakesNoMore)
{
    OpenEditor();
    ClickCell(1, 0);
    // From 20 rows, 979 inserts after the current row reach 999 with no message.
    for (int i = p->RowCount(); i < 999; ++i)
        p->Insertmeasureafter->trigger();
    ASSERT_EQ(p->RowCount(), 999);
    EXPECT_TRUE(messages.isEmpty());
    p->Insertmeasurebefore->trigger();
    // Both insert commands are refused at the limit, each with its own warning, so two identical
    // messages arrive.
    p->Insertmeasureafter->trigger();
    EXPECT_EQ(p->RowCount(), 999);
    EXPECT_EQ(messages, QStringList(2, "Avertissement: The pattern already has 999 measures, the most a pattern file "
                                       "can hold."));
}

TEST_F(Pattern, TheShortcutsWorkWhileTheMenuIsClosed)
{
    OpenEditor();
    // The window is made active and the grid given focus so the key presses reach the shortcuts
    // while the menu is closed.
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p));
    p->Grille->setFocus();
    DoubleClickCell(1, 0);
    QTest::keyClick(p->Grille, Qt::Key_C, Qt::ControlModifier);
    ClickCell(2, 3);
    QTest::keyClick(p->Grille, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p->CellText(2, 3), "C");
    QTest::keyClick(p->Grille, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(std::pair(EndMarkerCol, EndMarkerRow), std::pair(2, 3));
    QTest::keyClick(p->Grille, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(2, 3));
    // Ctrl+D deletes row 3, where the C was pasted; the empty row below moves up into its place
    // and the grid is down to 19 rows.
    QTest::keyClick(p->Grille, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(p->RowCount(), 19);
    EXPECT_EQ(p->CellText(2, 3), "");
}

TEST_F(Pattern, MidiExportAnswersSoon)
{
    for (const auto &[language, text] :
         {std::pair{1, "Information: Soon..."}, std::pair{2, "Information: Bientôt..."}}) {
        Store("Language", language);
        OpenEditor();
        messages.clear();
        // The button is clicked at (16,16), the centre of its 32-pixel square.
        QTest::mouseClick(p->BtnSaveMidi, Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(text)});
        CloseEditor();
        w.reset();
    }
}

// ---------------------------------------------------------------------------
// Column sizing

// Where the line between a column and the next is drawn, in the viewport.
int EdgeOf(const QTableWidget *grid, int col)
{
    // For column 0 at position 0 with width 35, the edge is pixel 34, the column's last.
    return grid->columnViewportPosition(col) + grid->columnWidth(col) - 1;
}

// The left button pressed, the mouse moved in steps with it held, let go.
void Drag(QWidget *viewport, QPoint from, QPoint to)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The press is followed by moves at each quarter of the way, so a drag of 60 pixels passes 15,
    // 30, 45 and 60 before the release.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// The widths of all columns from 0 on, compared before and after a gesture.
QList<int> Widths(const QTableWidget *grid)
{
    QList<int> widths;
    for (int col = 0; col < grid->columnCount(); ++col)
        widths << grid->columnWidth(col);
    return widths;
}

// Each case sizes one column by its drag: 95 + 60 = 155 for a beat, 35 + 25 = 60 for the measure
// column, 95 - 40 = 55, and -300 comes to rest at MinColumnWidth instead of going below it.
TEST_F(Pattern, AColumnIsSizedByDraggingItsEdgeAnywhereDownTheGrid)
{
    const int least = TPatternGrid::MinColumnWidth;
    const struct {
        const char *what;
        int col, row;
        int grab;  // from the line, where the hand takes it
        int moveX; // how far it is dragged
        QList<int> widths;
    } cases[] = {
        {"a beat's edge among the cells", 1, 3, 0, 60, {35, 155, 95, 95, 95}},
        {"the measure column's edge", 0, 0, 1, 25, {60, 95, 95, 95, 95}},
        {"the last beat's edge, taken a little to its left", 4, 12, -2, 80, {35, 95, 95, 95, 175}},
        {"a beat made narrower", 3, 7, 2, -40, {35, 95, 95, 55, 95}},
        {"narrowed past nothing", 2, 5, 0, -300, {35, 95, least, 95, 95}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OpenEditor();
        ASSERT_EQ(Widths(p->Grille), QList<int>({35, 95, 95, 95, 95})) << "the widths a grid starts with";
        // A chord and a current cell are set up first, so the checks after the drag can show it
        // changed neither.
        EnterChord(2, 1, 10, ChordNumber("m7"));
        ClickCell(3, 2);
        const QStringList texts = Texts(0, 19);
        const QRect selected = p->Grille->Selection();

        QWidget *viewport = p->Grille->viewport();
        const int y = CellRect(c.col, c.row).center().y(); // scrolls the row into sight
        // The press lands grab pixels from the edge; 1 to its right, 2 to its left and 2 to its
        // right each still take it.
        const QPoint from(EdgeOf(p->Grille, c.col) + c.grab, y);
        // A hand drifts a little up or down as it drags.
        Drag(viewport, from, from + QPoint(c.moveX, 7));

        // The vertical drift of 7 pixels changes nothing but the width of the dragged column.
        EXPECT_EQ(Widths(p->Grille), c.widths);
        EXPECT_EQ(p->Grille->Selection(), selected) << "the drag selected no cells";
        EXPECT_EQ(p->Grille->currentColumn(), 3);
        EXPECT_EQ(p->Grille->currentRow(), 2);
        EXPECT_EQ(Texts(0, 19), texts) << "the drag entered or moved no chord";
        EXPECT_EQ(p->StatusText(), "Measure 3/3");
        EXPECT_EQ(p->Grille->rowHeight(c.row), 24) << "rows keep their height";
        CloseEditor();
        w.reset();
    }
}

TEST_F(Pattern, ALongChordCutShortCanBeReadOnceItsColumnIsWidened)
{
    OpenEditor();
    EnterChord(2, 0, 7, ChordNumber("6sus4 add9"));
    const QString text = p->CellText(2, 0);
    ASSERT_TRUE(text.startsWith("Gb6sus4")) << text.toStdString();
    // The cell keeps a few pixels either side of its text.
    const int needed = QFontMetrics(p->Grille->font()).horizontalAdvance(text) + 10;
    ASSERT_GT(needed, p->Grille->columnWidth(2)) << "the chord is cut short at first";

    QWidget *viewport = p->Grille->viewport();
    const int y = CellRect(2, 6).center().y();
    const QPoint from(EdgeOf(p->Grille, 2), y);
    // The edge is moved by exactly the shortfall, needed minus the width, so the width ends at
    // needed.
    Drag(viewport, from, from + QPoint(needed - p->Grille->columnWidth(2), 0));
    EXPECT_EQ(p->Grille->columnWidth(2), needed);
    // The grid is wider than its window now: the bar brings the rest into sight.
    ASSERT_TRUE(WaitFor([&] { return p->Grille->horizontalScrollBar()->isVisible(); }));
    // At the bar's maximum, column 4's rectangle lies wholly inside the viewport.
    p->Grille->horizontalScrollBar()->setValue(p->Grille->horizontalScrollBar()->maximum());
    EXPECT_TRUE(viewport->rect().contains(p->Grille->visualRect(p->Grille->model()->index(0, 4))))
        << "the last beat is in sight";

    // Scrolled along, an edge is where it is seen, and is dragged there.
    const QList<int> before = Widths(p->Grille);
    const int lastY = CellRect(3, 1).center().y();
    // EdgeOf uses columnViewportPosition, which already counts the scroll, so the press lands
    // where the edge is drawn.
    const QPoint last(EdgeOf(p->Grille, 3), lastY);
    Drag(viewport, last, last + QPoint(30, 0));
    // Only column 3 grows, by the 30 pixels dragged; column 2 keeps the width the first drag gave
    // it.
    EXPECT_EQ(p->Grille->columnWidth(3), before[3] + 30);
    EXPECT_EQ(p->Grille->columnWidth(2), before[2]);
}

// A beat widened past the window brings the horizontal bar; scrolled along
// with it, the beats pass under the measure column, which stays where it is
// and is read, clicked and sized there.
TEST_F(Pattern, TheMeasureColumnStaysInPlaceWhenTheBeatsAreScrolledAlong)
{
    OpenEditor();
    EnterChord(1, 1, 1, ChordNumber("m7"));
    ClickCell(2, 4);
    QWidget *viewport = p->Grille->viewport();
    const int y = CellRect(1, 2).center().y();
    const QPoint edge(EdgeOf(p->Grille, 1), y);
    // Widening column 1 by 200 pixels makes the grid wider than its window.
    Drag(viewport, edge, edge + QPoint(200, 0));
    QScrollBar *bar = p->Grille->horizontalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && bar->maximum() > 0; }));
    // The bar's right arrow, clicked until it goes no further.
    for (int click = 0; click < 20 && bar->value() < bar->maximum(); ++click)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    ASSERT_EQ(bar->value(), bar->maximum());
    // A negative viewport position means column 1 now starts left of the viewport's edge.
    ASSERT_LT(p->Grille->columnViewportPosition(1), 0) << "the first beat went partly out of sight";

    const int fixed = p->Grille->columnWidth(0);
    const QImage shown = viewport->grab().toImage();
    const QColor moneyGreen(0xC0, 0xDC, 0xC0);
    // Each row that fits wholly in the viewport is checked: its top plus the 24-pixel row height
    // must not pass the bottom.
    for (int row = 0; p->Grille->rowViewportPosition(row) + 24 <= viewport->height(); ++row) {
        const int top = p->Grille->rowViewportPosition(row);
        // Four pixels in from the left and from the row's top lies the measure column, which shows
        // C0DCC0 there although the beats have scrolled.
        EXPECT_EQ(shown.pixelColor(4, top + 4), moneyGreen) << "measure " << row + 1;
        // blue counts the pixels inside the measure column, 2 pixels in from its sides, with much
        // blue and little red; more than 10 of them means a number is drawn.
        int blue = 0;
        for (int x = 2; x < fixed - 2; ++x)
            for (int yy = top + 2; yy < top + 22; ++yy)
                blue += shown.pixelColor(x, yy).blue() > 150 && shown.pixelColor(x, yy).red() < 100;
        EXPECT_GT(blue, 10) << "measure " << row + 1 << "'s number is drawn";
    }

    // A click there is on the measure column: it selects nothing.
    EXPECT_EQ(p->Grille->indexAt(QPoint(4, y)).column(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(fixed / 2, y));
    // The current cell is still column 2, row 4, as ClickCell left it.
    EXPECT_EQ(p->Grille->currentColumn(), 2);
    EXPECT_EQ(p->Grille->currentRow(), 4);

    // Its edge is where it is seen, and is dragged there.
    const QPoint fixedEdge(fixed - 1, p->Grille->rowViewportPosition(3) + 12);
    // A move with no button held asks the viewport for its cursor at fixed - 1, the measure
    // column's last pixel.
    QMouseEvent move(QEvent::MouseMove, fixedEdge, viewport->mapToGlobal(fixedEdge), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(viewport->cursor().shape(), Qt::SplitHCursor);
    Drag(viewport, fixedEdge, fixedEdge + QPoint(20, 0));
    EXPECT_EQ(p->Grille->columnWidth(0), fixed + 20);

    // The keys bring a beat into sight beside the measure column, not under it.
    QTest::keyClick(p->Grille, Qt::Key_Left);
    ASSERT_EQ(p->Grille->currentColumn(), 1);
    // Column 1 must start no further left than the measure column's right side.
    EXPECT_GE(p->Grille->columnViewportPosition(1), p->Grille->columnWidth(0));
}

TEST_F(Pattern, AnEdgeShowsTheSizingCursorAndTakesNoOtherGesture)
{
    OpenEditor();
    QWidget *viewport = p->Grille->viewport();
    // hover sends a move with no button held and returns the cursor it leaves on the viewport.
    const auto hover = [viewport](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        return viewport->cursor().shape();
    };
    const int y = CellRect(1, 4).center().y();
    // The edges of all five columns, the measure column's included, take the sizing cursor.
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(hover(QPoint(EdgeOf(p->Grille, col), y)), Qt::SplitHCursor) << "edge of column " << col;
    EXPECT_EQ(hover(CellRect(2, 4).center()), Qt::ArrowCursor);
    EXPECT_EQ(hover(QPoint(2, y)), Qt::ArrowCursor) << "the grid's left side is no column's edge";

    ClickCell(2, 2);
    const QList<int> widths = Widths(p->Grille);
    const QPoint edge(EdgeOf(p->Grille, 1), y);
    // A double click on an edge, as a hand makes it: press, release, and
    // the second press that comes as a double click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, edge);
    // The second press is sent by hand as a MouseButtonDblClick on the same point, between the
    // first click and the last release.
    QMouseEvent second(QEvent::MouseButtonDblClick, edge, viewport->mapToGlobal(edge), Qt::LeftButton, Qt::LeftButton,
                       {});
    QCoreApplication::sendEvent(viewport, &second);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, edge);
    // Joining every row and dropping the separators leaves an empty string only if no beat cell
    // holds text.
    EXPECT_EQ(Texts(0, 19).join(u'|').remove(u'|'), "") << "no chord was entered";
    EXPECT_EQ(p->Grille->currentColumn(), 2);
    EXPECT_EQ(p->Grille->currentRow(), 2);
    EXPECT_EQ(Widths(p->Grille), widths);

    // The right button drags no edge; a plain move afterwards sizes nothing.
    QTest::mousePress(viewport, Qt::RightButton, {}, edge);
    QTest::mouseMove(viewport, edge + QPoint(40, 0));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, edge + QPoint(40, 0));
    // The move after the right-button release must not finish a drag the press never started.
    hover(edge + QPoint(60, 0));
    EXPECT_EQ(Widths(p->Grille), widths);

    // A drag begun inside a cell still selects a range.
    DragCells(1, 5, 2, 6);
    EXPECT_EQ(p->Grille->Selection(), QRect(QPoint(1, 5), QPoint(2, 6)));
    EXPECT_EQ(Widths(p->Grille), widths);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(Pattern, SavingAsksForACommentThenAFileAndNamesTheWindowAfterIt)
{
    // SetClockForTest fixes the time the default comment is made from, so the expected prompt can
    // be built.
    TFrmPattern::SetClockForTest([] { return QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9)); });
    for (const int language : {1, 2}) {
        Store("Language", language);
        OpenEditor();
        // inputs records each input box as its title, prompt and default joined by "|".
        inputs.clear();
        // The comment box cancelled keeps its default; the file dialog cancelled writes nothing.
        inputAnswer.reset();
        chosenFiles = {QString()};
        p->BtnSaveClick();
        ASSERT_EQ(inputs.size(), 1);
        // The date is formatted in the system locale's short format, as the default comment writes
        // it.
        const QString date = QLocale::system().toString(QDate(2026, 12, 10), QLocale::ShortFormat);
        if (language == 1)
            EXPECT_TRUE(inputs[0].startsWith("Save pattern|Comment : (250 char max) |Pattern created on " + date + " "))
                << inputs[0].toStdString();
        else
            EXPECT_TRUE(
                inputs[0].startsWith("Sauver la grille|Commentaire : (250 car. maxi) |Grille crée le " + date + " "))
                << inputs[0].toStdString();
        // The hour may be written with or without a leading zero, depending on the locale.
        EXPECT_TRUE(inputs[0].contains("05:09") || inputs[0].contains("5:09")) << inputs[0].toStdString();
        EXPECT_TRUE(p->Comment().startsWith(language == 1 ? "Pattern created on " : "Grille crée le "));
        EXPECT_FALSE(QFile::exists(File("song.hnv")));

        inputAnswer = QStringLiteral("Autumn");
        chosenFiles = {File("song.hnv")};
        p->BtnSaveClick();
        EXPECT_EQ(p->Comment(), "Autumn");
        EXPECT_EQ(p->windowTitle(), "song.hnv");
        // The file begins with the comment as a length byte and its text: 6, then "Autumn".
        EXPECT_EQ(Read(File("song.hnv")).mid(0, 7), QByteArray("\x06"
                                                               "Autumn"));
        CloseEditor();
        w.reset();
        // The file is removed so the next pass starts without song.hnv, which its first check
        // needs.
        QFile::remove(File("song.hnv"));
    }
}

TEST_F(Pattern, AnEmptyGridSavesTwoRecordsAndTheLoopMarkerItsCellAndTheTempo)
{
    OpenEditor();
    inputAnswer = QString();
    chosenFiles = {File("empty.hnv")};
    p->BtnSaveClick();
    const QByteArray empty = Read(File("empty.hnv"));
    // An empty grid is two 268-byte records, 536 bytes: the first holds the comment, the second
    // the marker and the tempo.
    ASSERT_EQ(empty.size(), 536);
    // The second record's text is the marker's column, "5", and its short text, at byte 251 of the
    // record, is the row, "20": the default end marker outside the grid.
    EXPECT_EQ(empty.mid(268, 2), QByteArray("\x01"
                                            "5"));
    EXPECT_EQ(empty.mid(268 + 251, 3), QByteArray("\x02"
                                                  "20"));

    ClickCell(4, 2);
    p->MnuRepeat->trigger();
    // Step(1) takes the tempo from 120 to 121.
    p->UpDown1->Step(1);
    ASSERT_TRUE(p->SaveToFile(File("loop.hnv")));
    const QByteArray loop = Read(File("loop.hnv"));
    ASSERT_EQ(loop.size(), 536);
    EXPECT_EQ(loop.mid(268, 2), QByteArray("\x01"
                                           "4"));
    // The loop marker at column 4, row 2 is stored as "4" and "2", the row as it stands rather
    // than as measure 3.
    EXPECT_EQ(loop.mid(268 + 251, 2), QByteArray("\x01"
                                                 "2"));
    // The int at byte 256 of the record is 1 for this loop marker, and the one at 260 is the
    // tempo.
    EXPECT_EQ(qFromLittleEndian<int32_t>(loop.constData() + 268 + 256), 1);
    EXPECT_EQ(qFromLittleEndian<int32_t>(loop.constData() + 268 + 260), 121);
}

TEST_F(Pattern, OpeningShowsTheCommentAndRebuildsEveryTextFromTheNoteNames)
{
    OpenEditor();
    EnterChord(1, 0, 2, 9); // DbM7 shows as DbΔ
    ClickCell(1, 19);
    // Five rows inserted after row 19 give 25 rows, so column 3, row 24 is measure 25.
    for (int i = 0; i < 5; ++i)
        p->Insertmeasureafter->trigger();
    EnterChord(3, 24, 1, 1); // measure 25
    ClickCell(2, 5);
    p->MnuEnd->trigger();
    // The tempo steps down from 120 to 119.
    p->UpDown1->Step(-1);
    inputAnswer = QStringLiteral("Été");
    chosenFiles = {File("a.hnv")};
    p->BtnSaveClick();
    EXPECT_EQ(p->CellText(1, 0), QStringLiteral("DbΔ"));

    // Reopened in solfège with sharps, over a grid that holds other cells,
    // which the user lets go.
    CloseEditor();
    w.reset();
    // With Notation 0 and AlterationsEnDiese 1 the roots come out as "Do" and "Do#".
    Store("Notation", 0);
    Store("AlterationsEnDiese", 1);
    OpenEditor();
    // This chord is unsaved, so opening raises one save question before the file is read.
    EnterChord(4, 10, 5, 1);
    messages.clear();
    chosenFiles = {File("a.hnv")};
    p->BtnOpenClick();
    EXPECT_EQ(saveQuestions.size(), 1);
    // The file's comment is shown as an Information message.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Information: Été")});
    EXPECT_EQ(p->windowTitle(), "a.hnv");
    EXPECT_EQ(p->RowCount(), 25) << "the last measure of the file";
    // The root 2 and chord 9 stored in the file come back as Do#M7 in this notation, where the
    // letter notation showed DbΔ.
    EXPECT_EQ(p->CellText(1, 0), "Do#M7");
    EXPECT_EQ(Data(1, 0), (ui::TPatternCell{2, 9, 0}));
    EXPECT_EQ(p->CellText(3, 24), "Do");
    EXPECT_EQ(std::pair(EndMarkerCol, EndMarkerRow), std::pair(2, 5));
    EXPECT_EQ(p->BeatsPerMinute(), 119);
    EXPECT_EQ(p->Tempo->intValue(), 119);
    EXPECT_EQ(p->UpDown1->Position(), 119);
    // The metronome's interval follows the tempo: 60000 / 119 = 504 milliseconds between beats.
    EXPECT_EQ(p->Metronome->interval(), 60000 / 119);
    EXPECT_EQ(p->CellText(4, 10), "") << "a cell the file does not name";
    EXPECT_EQ(Data(4, 10), ui::TPatternCell{});
    // HeaderValue comes from the file's first record, which this editor wrote as 0.
    EXPECT_EQ(p->HeaderValue(), 0);
    EXPECT_EQ(p->StatusText(), "Measure 1/1");
    EXPECT_EQ(p->Grille->currentColumn(), 1);
    EXPECT_EQ(p->Grille->currentRow(), 0);

    // Saved again, the file is the same byte for byte.
    inputAnswer = QStringLiteral("Été");
    chosenFiles = {File("b.hnv")};
    p->BtnSaveClick();
    // Reading and writing back add nothing and lose nothing.
    EXPECT_EQ(Read(File("b.hnv")), Read(File("a.hnv")));
}

TEST_F(Pattern, AShortFileOpensAsTwentyRowsHoldingOnlyItsOwnCells)
{
    OpenEditor();
    // Ten inserts make 30 rows, so the old pattern reaches past row 20.
    for (int i = 0; i < 10; ++i)
        p->Insertmeasureafter->trigger();
    EnterChord(2, 15, 6, 14); // Fm, measure 16
    EnterChord(1, 28, 6, 14); // measure 29, beyond 20
    EnterChord(4, 11, 6, 14); // measure 12, named by the file
    // The contents are comment, header value, whether the marker is the loop marker, its column
    // and row, the tempo, and cells as column, measure and cell; measures count from 1, so measure
    // 12 lands on row 11 and measure 3 on row 2.
    QByteArray file = ui::WritePatternFile({QString(), 77, true, 1, 0, 60, {{4, 12, {1, 1, 0}}, {1, 3, {1, 0, 0}}}});
    Write(File("short.hnv"), file);
    chosenFiles = {File("short.hnv")};
    p->BtnOpenClick();
    EXPECT_TRUE(messages.isEmpty()) << "no comment, no message";
    // The highest measure is 12, yet the grid has 20 rows, and the 30 rows from before are gone.
    EXPECT_EQ(p->RowCount(), 20);
    EXPECT_EQ(p->CellText(2, 15), "") << "the old pattern's cell is gone";
    EXPECT_EQ(Data(2, 15), ui::TPatternCell{});
    EXPECT_EQ(p->CellText(4, 11), "C");
    EXPECT_EQ(p->CellText(1, 2), "C") << "a chord of 0 shows the root alone";
    EXPECT_EQ(p->HeaderValue(), 77);
    EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(1, 0));
    // A loop marker in the file leaves no end marker.
    EXPECT_EQ(EndMarkerCol, -1);
    EXPECT_EQ(p->BeatsPerMinute(), 60);

    // The header value goes back into the next file.
    ASSERT_TRUE(p->SaveToFile(File("again.hnv")));
    // Byte 256 of the first record holds the header value, 77 here.
    EXPECT_EQ(qFromLittleEndian<int32_t>(Read(File("again.hnv")).constData() + 256), 77);
}

// A comment of the longest kind with no blank in it, such as a list of
// measures: its box shows it whole, wrapped inside the box.
TEST_F(Pattern, ACommentWithoutBlanksIsShownWholeWrappedInsideItsBox)
{
    OpenEditor();
    QString comment;
    for (int i = 1; i <= 50; ++i)
        comment += QStringLiteral("%1-").arg(i, 4, 10, QChar('0'));
    ASSERT_EQ(comment.size(), ui::PatternCommentMax);
    Write(File("comment.hnv"), ui::WritePatternFile({comment, 0, false, 5, 20, 120, {}}));
    chosenFiles = {File("comment.hnv")};
    // With the presenter set empty, the message goes to a message box, which the watcher records.
    TFormMain::SetMessagePresenter({});
    TMessageBoxWatch watcher;
    QTest::mouseClick(p->BtnOpen, Qt::LeftButton, {}, QPoint(16, 16));
    ASSERT_EQ(watcher.Seen.size(), 1);
    const TMessageBoxWatch::TSeen &seen = watcher.Seen[0];
    EXPECT_EQ(seen.Caption, "Information");
    EXPECT_EQ(seen.Text, comment);
    // The sizes of the text and of its room are printed if Readable is false.
    EXPECT_TRUE(seen.Readable) << "text " << seen.TextSize.width() << "x" << seen.TextSize.height() << " in "
                               << seen.TextRoom.width() << "x" << seen.TextRoom.height();
}

TEST_F(Pattern, ATempoOutsideTheControlsRangeIsClampedAsTheControlDoes)
{
    OpenEditor();
    // The pairs show the range 30 to 200: 500 comes down to 200, 0 and -7 go up to 30, and 75
    // inside it is kept.
    for (const auto &[stored, shown] : {std::pair{500, 200}, std::pair{0, 30}, std::pair{-7, 30}, std::pair{75, 75}}) {
        Write(File("t.hnv"), ui::WritePatternFile({QString(), 0, false, 5, 20, stored, {}}));
        ASSERT_TRUE(p->OpenFile(File("t.hnv")));
        EXPECT_EQ(p->BeatsPerMinute(), shown) << stored;
        EXPECT_EQ(p->Tempo->intValue(), shown) << stored;
    }
}

TEST_F(Pattern, ABadFileLeavesTheEditorExactlyAsItWas)
{
    // record lays out one record: the text length at byte 0 and the text from 1, the short length
    // at 251 and the short text from 252, then two little-endian ints at 256 and 260.
    const auto record = [](const QByteArray &longText, const QByteArray &shortText, int32_t v1, int32_t v2 = 0) {
        QByteArray bytes(ui::PatternRecordSize, '\0');
        bytes[0] = char(longText.size());
        bytes.replace(1, longText.size(), longText);
        bytes[251] = char(shortText.size());
        bytes.replace(252, shortText.size(), shortText);
        qToLittleEndian<int32_t>(v1, bytes.data() + 256);
        qToLittleEndian<int32_t>(v2, bytes.data() + 260);
        return bytes;
    };
    // WithByte overwrites one byte, here the text length with 251, although the text itself is one
    // character.
    const auto WithByte = [](QByteArray bytes, int at, int value) {
        bytes[at] = char(value);
        return bytes;
    };
    // Each file is good up to a last record or size that is not.
    const QByteArray good = record("Bad news", "", 5) + record("2", "30", 1, 60) + record("1", "40", 3, 1);
    struct Case {
        const char *what;
        QByteArray file;
        const char *reason;
    };
    // Each case fails one check: the record count, a size of 807 = 804 + 3, a text length, or the
    // fourth record's column (1 to 4), measure (1 to 999), root (0 to 12) or chord (0 to 60).
    const Case cases[] = {
        {"one record", record("comment", "", 0), "it holds 1 record, where a pattern file has at least 2"},
        {"left over", good + "xyz",
         "its size, 807 bytes, is not a whole number of 268-byte records: 3 bytes are left over"},
        {"long text", good + WithByte(record("1", "1", 1), 0, 251),
         "record 4 (byte 804): the text length 251 is over 250"},
        {"short text", good + record("1", "1234", 1), "record 4 (byte 804): the short text length 4 is over 3"},
        {"number", good + record("1", "1a", 1), "record 4 (byte 804): the measure \"1a\" is not a whole number"},
        {"column", good + record("9", "1", 1), "record 4 (byte 804): the column 9 is not 1 to 4"},
        {"measure", good + record("1", "0", 1), "record 4 (byte 804): the measure 0 is not 1 to 999"},
        {"root", good + record("1", "1", 13, 1), "record 4 (byte 804): the root 13 is not 0 to 12"},
        {"chord", good + record("1", "1", 1, 99), "record 4 (byte 804): the chord 99 is not 0 to 60"},
    };
    OpenEditor();
    EnterChord(2, 1, 10, 20);
    ClickCell(3, 4);
    p->MnuEnd->trigger();
    ASSERT_TRUE(p->SaveToFile(File("mine.hnv")));
    // before is the editor's contents written as a file, so any change a failed open made would
    // show byte for byte.
    const QByteArray before = ui::WritePatternFile(p->Contents());
    const QString title = p->windowTitle();

    for (const Case &c : cases) {
        const QString reason = QString::fromUtf8(c.reason);
        Write(File("bad.hnv"), c.file);
        messages.clear();
        chosenFiles = {File("bad.hnv")};
        p->BtnOpenClick();
        // The message names the file in native separators, then gives the reason.
        EXPECT_EQ(messages,
                  QStringList{"Erreur: Cannot open \"" + QDir::toNativeSeparators(File("bad.hnv")) + "\": " + reason})
            << c.what;
        EXPECT_EQ(ui::WritePatternFile(p->Contents()), before) << c.what;
        EXPECT_EQ(p->RowCount(), 20) << c.what;
        EXPECT_EQ(p->CellText(2, 1), "Am7") << c.what;
        EXPECT_EQ(p->windowTitle(), title) << c.what;
        EXPECT_EQ(p->BeatsPerMinute(), 120) << c.what;
        EXPECT_EQ(std::pair(EndMarkerCol, EndMarkerRow), std::pair(3, 4)) << c.what;
    }

    // A file that is not there, or a folder, the same.
    for (const QString &missing : {File("none.hnv"), folder.path()}) {
        messages.clear();
        // Only the start of the message is checked, since the reason comes from the system.
        EXPECT_FALSE(p->OpenFile(missing));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Erreur: Cannot open \"" + QDir::toNativeSeparators(missing) + "\": "));
        EXPECT_EQ(ui::WritePatternFile(p->Contents()), before);
    }
}

// An arrow button's arrow against its face, inside the button's edge.
double ArrowContrast(const QImage &image, const QRect &square)
{
    // The square is shrunk 2 pixels on each side to leave out the button's edge.
    return StrongestContrast(image, square.adjusted(2, 2, -2, -2));
}

TEST_F(Pattern, TheGridsScrollBarsShowArrowsThatCanBeRead)
{
    OpenEditor();
    // A column widened by the user brings the horizontal bar.
    p->Grille->setColumnWidth(4, 300);
    ASSERT_TRUE(WaitFor([&] { return p->Grille->horizontalScrollBar()->isVisible(); }));
    for (QScrollBar *bar : {p->Grille->verticalScrollBar(), p->Grille->horizontalScrollBar()}) {
        const bool vertical = bar->orientation() == Qt::Vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ASSERT_TRUE(bar->isVisible());
        const QImage image = bar->grab().toImage();
        // side is the bar's thickness; each arrow is taken as a square of that side at one end of
        // the bar.
        const int side = vertical ? image.width() : image.height();
        const QRect first(0, 0, side, side);
        const QRect last =
            vertical ? first.translated(0, image.height() - side) : first.translated(image.width() - side, 0);
        // A contrast below 3.0 fails.
        EXPECT_GE(ArrowContrast(image, first), 3.0);
        EXPECT_GE(ArrowContrast(image, last), 3.0);
    }
}

TEST_F(Pattern, OnlyAnOrdinaryFileNoLargerThanTheLargestPatternIsRead)
{
    OpenEditor();
    EnterChord(2, 1, 10, 20);
    const QByteArray before = ui::WritePatternFile(p->Contents());
    // A pattern is sent into the pipe as soon as a reader opens it.
    const QString pipe = File("pipe.hnv");
    // mkfifo makes the named pipe readable and writable by its owner alone.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::thread writer([&] {
        // The program opens the pipe without waiting and lets it go at once:
        // the writer may find its reader gone, which must not end the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // SIGPIPE is blocked in this thread only, so a write to a pipe with no reader returns an
        // error here instead of ending the process.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Opening for writing waits until a reader opens the pipe: the program's open, or the one
        // after the cases.
        const int fd = open(QFile::encodeName(pipe).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // The bytes the writer offers: one pattern file holding a single cell.
        const QByteArray pattern = ui::WritePatternFile({{}, 0, false, 5, 20, 90, {{1, 1, {1, 1, 0}}}});
        [[maybe_unused]] const ssize_t written = write(fd, pattern.constData(), std::size_t(pattern.size()));
        close(fd);
    });
    const QString huge = File("huge.hnv");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // huge is one record larger than PatternMaxFileSize: 1071464 + 268 = 1071732 bytes.
        ASSERT_TRUE(file.resize(ui::PatternMaxFileSize + ui::PatternRecordSize));
    }
    const QString notAFile = "it is not a file but a folder, a pipe or a device";
    // 1071464 bytes is 2 + 999 × 4 = 3998 records of 268 bytes; the pipe, the folder and /dev/zero
    // share one reason.
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {pipe, notAFile},
        {folder.path(), notAFile},
        {huge, "it is 1071732 bytes long, larger than the largest pattern (1071464 bytes, 999 measures)"},
        {QStringLiteral("/dev/zero"), notAFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        messages.clear();
        EXPECT_FALSE(p->OpenFile(c.file));
        EXPECT_EQ(messages,
                  QStringList{"Erreur: Cannot open \"" + QDir::toNativeSeparators(c.file) + "\": " + c.reason});
        EXPECT_EQ(ui::WritePatternFile(p->Contents()), before);
    }
    // A writer still waiting for a reader is let go.
    const int reader = open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    close(reader);

    // In French.
    model::Language = 2;
    messages.clear();
    EXPECT_FALSE(p->OpenFile(huge));
    EXPECT_EQ(messages, QStringList{"Erreur: Impossible d'ouvrir « " + QDir::toNativeSeparators(huge) +
                                    " » : il fait 1071732 octets, plus que la plus grande grille (1071464 octets, "
                                    "999 mesures)"});

    // The largest pattern still opens: every beat of 999 measures.
    ui::TPatternFileContents largest{{}, 0, false, 5, 20, 120, {}};
    // Every beat of every measure is filled, each root equal to its column, so the file reaches
    // PatternMaxFileSize exactly.
    for (int measure = 1; measure <= ui::PatternMaxMeasures; ++measure)
        for (int col = 1; col <= 4; ++col)
            largest.Cells.push_back({col, measure, {col, 1, 0}});
    Write(File("largest.hnv"), ui::WritePatternFile(largest));
    ASSERT_EQ(QFileInfo(File("largest.hnv")).size(), ui::PatternMaxFileSize);
    messages.clear();
    EXPECT_TRUE(p->OpenFile(File("largest.hnv")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(p->RowCount(), 999);
    // Column 4 of the last measure holds root 4, shown as Eb.
    EXPECT_EQ(p->CellText(4, 998), "Eb");
}

TEST_F(Pattern, AFailedSaveLeavesTheOldFileWholeAndSaysWhy)
{
    OpenEditor();
    EnterChord(1, 0, 1, 1);
    ASSERT_TRUE(p->SaveToFile(File("keep.hnv")));
    const QByteArray old = Read(File("keep.hnv"));
    // One cell makes three records: the comment's, the marker and tempo's, and the cell's.
    ASSERT_EQ(old.size(), 3 * 268);

    // The disk takes no file larger than the old one: the new one fails
    // part way, whoever the user is.
    EnterChord(2, 0, 1, 1);
    p->UpDown1->Step(1);
    // TFileSizeLimit caps files at the old size, 804 bytes, while the new grid needs four records,
    // 1072 bytes.
    TFileSizeLimit limit(old.size());
    messages.clear();
    EXPECT_FALSE(p->SaveToFile(File("keep.hnv")));
    // The limit is lifted before the checks read the files.
    limit.Lift();
    EXPECT_EQ(messages,
              QStringList{"Erreur: Cannot save \"" + QDir::toNativeSeparators(File("keep.hnv")) + "\": File too large"})
        << "what failed";
    EXPECT_EQ(Read(File("keep.hnv")), old);
    // Hidden files are listed too, so a leftover file of any name in the folder would show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.hnv"})
        << "no file left behind";
    EXPECT_EQ(p->windowTitle(), "keep.hnv") << "still the file last saved";
}

// The user's own pattern, write-protected, in a folder of the user's: saving
// over it, once the file dialog's question to replace it is answered yes,
// is refused as the file itself refuses it, and the file stays as it was.
TEST_F(Pattern, SavingOverAWriteProtectedPatternIsRefusedAndLeavesItAsItWas)
{
    // Skips wherever PermissionsBind is false, since the refusal could not be shown there.
    if (!hntest::TAsPlainUser::PermissionsBind())
        GTEST_SKIP() << "root's permissions cannot be given up here";
    OpenEditor();
    // The folder and then the file are handed to the plain user, and the file is made read-only
    // for everyone.
    ASSERT_TRUE(hntest::GiveToPlainUser(folder.path()));
    EnterChord(1, 0, 1, 1);
    ASSERT_TRUE(p->SaveToFile(File("kept.hnv")));
    const QByteArray old = Read(File("kept.hnv"));
    ASSERT_TRUE(QFile::setPermissions(File("kept.hnv"),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(hntest::GiveToPlainUser(File("kept.hnv")));
    // before records the inode and mode, so the checks after can tell the file was neither
    // replaced nor altered.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(File("kept.hnv")).constData(), &before), 0);

    EnterChord(2, 0, 1, 1);
    messages.clear();
    inputAnswer = QStringLiteral("Second take");
    chosenFiles = {File("kept.hnv")};
    {
        // TAsPlainUser runs the save as the plain user only for the life of this block.
        const hntest::TAsPlainUser plain;
        p->BtnSaveClick();
    }
    EXPECT_EQ(messages, QStringList{"Erreur: Cannot save \"" + QDir::toNativeSeparators(File("kept.hnv")) +
                                    "\": " + qt_error_string(EACCES)});
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(File("kept.hnv")).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Read(File("kept.hnv")), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.hnv"});
    EXPECT_EQ(p->windowTitle(), "kept.hnv") << "still the file last saved";
}

// Some disks report a lost write only when the file is flushed or closed.
int FailingFlush(int)
{
    // Takes the place of the Sync call: it reports EIO without flushing.
    errno = EIO;
    return -1;
}

int FailingClose(int fd)
{
    // The descriptor is closed for real before the failure is reported with EDQUOT.
    platform::SystemSaveCalls().Close(fd);
    errno = EDQUOT;
    return -1;
}

TEST_F(Pattern, AWriteLostAtTheFlushOrTheCloseLeavesTheOldFileWholeAndSaysWhy)
{
    OpenEditor();
    EnterChord(1, 0, 1, 1);
    ASSERT_TRUE(p->SaveToFile(File("keep.hnv")));
    const QByteArray old = Read(File("keep.hnv"));
    EnterChord(2, 0, 1, 1);
    // system keeps the real calls, to be put back after each case.
    const platform::TSaveCalls system = platform::SystemSaveCalls();
    // Each case swaps one call, Sync for FailingFlush or Close for FailingClose; the reason is the
    // system's text for EIO or EDQUOT.
    const struct {
        platform::TSaveCalls calls;
        const char *reason;
    } cases[] = {{{system.Write, FailingFlush, system.Close, system.Rename}, "Input/output error"},
                 {{system.Write, system.Sync, FailingClose, system.Rename}, "Disk quota exceeded"}};
    for (const auto &c : cases) {
        messages.clear();
        platform::SaveCalls() = c.calls;
        const bool saved = p->SaveToFile(File("keep.hnv"));
        // The real calls are put back before any check, so a failed check cannot leave a later
        // save on the failing call.
        platform::SaveCalls() = system;
        EXPECT_FALSE(saved);
        EXPECT_EQ(messages, QStringList{"Erreur: Cannot save \"" + QDir::toNativeSeparators(File("keep.hnv")) +
                                        "\": " + c.reason});
        EXPECT_EQ(Read(File("keep.hnv")), old);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.hnv"});
    }
    // The same grid saved whole, byte for byte as the file format lays it out.
    EXPECT_TRUE(p->SaveToFile(File("keep.hnv")));
    EXPECT_EQ(Read(File("keep.hnv")), ui::WritePatternFile(p->Contents()));
}

} // namespace
