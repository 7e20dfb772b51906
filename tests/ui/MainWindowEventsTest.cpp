// What the main window does when the musician clicks, presses keys and
// moves the mouse over it.
#include "EventWait.h"
#include "MainWindowFixture.h"

#include "model/ScaleTable.h"
#include "platform/HelpViewer.h"
#include "ui/Staff.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTextBrowser>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

using MainWindowEvents = MainWindowTest;

// Where the note heads are on the staff, left to right; heads in one column
// in the order they were drawn.
QList<QPoint> Heads(const TFormMain &window)
{
    QList<QPoint> heads;
    for (const TStaffMark &mark : window.Staff().Marks())
        if (mark.kind == TStaffMark::Kind::Head)
            heads << mark.at;
    std::stable_sort(heads.begin(), heads.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    return heads;
}

} // namespace

TEST_F(MainWindowEvents, LetterKeysChooseTheRootSpaceReplaysAndOtherKeysAreIgnored)
{
    Open();
    QTest::keyClick(w.get(), Qt::Key_E);
    EXPECT_EQ(w->LabelChord->text(), "E, EMajor, EM");
    EXPECT_EQ(PressedKeys(), QList<int>({17, 21, 24}));
    EXPECT_EQ(w->ChordRoot->ItemIndex(), 4);
    EXPECT_EQ(w->PlayCurrentCalls, 1) << "the chord spelling plays when a playback mode is on";

    // Space replays the chord on show without choosing anything, so only the play count grows.
    QTest::keyClick(w.get(), Qt::Key_Space);
    EXPECT_EQ(w->PlayCurrentCalls, 2);

    // Neither H nor a digit names a note. The label keeps E major and the play count stays at 2.
    QTest::keyClick(w.get(), Qt::Key_H);
    QTest::keyClick(w.get(), Qt::Key_1);
    EXPECT_EQ(w->LabelChord->text(), "E, EMajor, EM");
    EXPECT_EQ(w->PlayCurrentCalls, 2);

    // With Shift held, each letter still chooses its root. The label is checked for every letter
    // in turn, each time built from the same root three times.
    const std::pair<Qt::Key, const char *> letters[] = {{Qt::Key_C, "C"}, {Qt::Key_D, "D"}, {Qt::Key_F, "F"},
                                                        {Qt::Key_G, "G"}, {Qt::Key_A, "A"}, {Qt::Key_B, "B"}};
    for (const auto &[letter, root] : letters) {
        QTest::keyClick(w.get(), letter, Qt::ShiftModifier);
        EXPECT_EQ(w->LabelChord->text(), QString("%1, %1Major, %1M").arg(root)) << "with Shift";
    }
}

TEST_F(MainWindowEvents, AKeyOnAControlReachesTheWindowOnce)
{
    // The expected count is exactly one, so a key that is handled both by the control and again by
    // the window would fail here.
    Open();
    // A key the control ignores travels up through its parents.
    QTest::keyClick(Key(40), Qt::Key_Space);
    EXPECT_EQ(w->PlayCurrentCalls, 1);
}

TEST_F(MainWindowEvents, AFocusedComboBoxLeavesSpaceAndTheLettersToTheWindow)
{
    // The layout setting is stored before Open so that the window is built compact from the start.
    Store("WindowCompact", 1);
    Open();
    w->show();
    // The window is made active so that setFocus really gives the combo box the focus, which the
    // ASSERT below checks.
    QApplication::setActiveWindow(w.get());
    // ChordNumber counts from 1 while combo box rows count from 0, hence the -1. setCurrentIndex
    // alone does not emit activated, so the signal is emitted by hand, as a user's choice would
    // be.
    const int minor = ChordNumber("m") - 1;
    w->ComboChord->setCurrentIndex(minor);
    emit w->ComboChord->activated(minor);
    w->ComboChord->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->ComboChord);
    // The play count is taken after the minor chord is chosen, so the checks below count only the
    // keys typed on the combo box.
    const int plays = w->PlayCurrentCalls;

    // "A" chooses the root; the combo box does not jump to "aug" by its letter.
    QTest::keyClick(w->ComboChord, Qt::Key_A);
    EXPECT_EQ(w->LabelChord->text().left(3), "Am,");
    EXPECT_EQ(w->ComboChord->currentIndex(), minor);
    EXPECT_EQ(w->ChordName->ItemIndex(), minor);
    // Space replays the chord and opens no list.
    QTest::keyClick(w->ComboChord, Qt::Key_Space);
    // Two plays: one for the new chord A minor that the letter chose, and one for the Space
    // replay.
    EXPECT_EQ(w->PlayCurrentCalls, plays + 2);
    // Space would normally open a QComboBox's list. Here the window takes it instead.
    EXPECT_FALSE(w->ComboChord->view()->isVisible());
    // "h" is no root and no chord either.
    QTest::keyClick(w->ComboChord, Qt::Key_H);
    EXPECT_EQ(w->ComboChord->currentIndex(), minor);
    EXPECT_EQ(w->PlayCurrentCalls, plays + 2);
    // The arrows still move through the chord types.
    QTest::keyClick(w->ComboChord, Qt::Key_Down);
    // Down moves the combo box and the full layout's chord list together. The root stays A, index
    // 9, which is 10 counting from 1.
    EXPECT_EQ(w->ComboChord->currentIndex(), minor + 1);
    EXPECT_EQ(w->ChordName->ItemIndex(), minor + 1);
    EXPECT_EQ(model::CurrentRoot, 10);
}

TEST_F(MainWindowEvents, AComboBoxDropsDownSixteenLinesOnTheScreen)
{
    Store("WindowCompact", 1);
    Open();
    // The style lives on the stack and QWidget::setStyle does not take ownership. That is why it
    // is reset to nullptr before the test returns, so the widget never keeps a pointer to a
    // destroyed style.
    TPanelStyle style; // the program's
    w->ComboChord->setStyle(&style);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->ComboChord->showPopup();
    QAbstractItemView *view = w->ComboChord->view();
    ASSERT_TRUE(view->isVisible());
    // Integer division of the viewport height by the first row's height gives the number of whole
    // rows the dropped list shows.
    const int lines = view->viewport()->height() / view->sizeHintForRow(0);
    EXPECT_EQ(lines, 16);
    // The dropped list's frame must lie wholly inside the screen's available area.
    EXPECT_TRUE(w->screen()->availableGeometry().contains(view->window()->frameGeometry()));
    w->ComboChord->hidePopup();
    w->ComboChord->setStyle(nullptr);
}

namespace {

bool Ink(const QImage &image, int x, int y)
{
    // qGray gives a 0–255 weighted brightness. Anything below the midpoint counts as the dark ink
    // of text.
    return qGray(image.pixel(x, y)) < 128;
}

// The rows and the rightmost column of the dark text written in the closed
// box's field, and the rows of ink in the last glyph (the few columns of ink
// up to that column).
struct TFieldText {
    // INT_MAX and -1 are starting values that any ink found replaces. If the field has no ink they
    // stay, so bottom minus top comes out negative.
    int top = INT_MAX, bottom = -1, right = -1;
    int lastTop = INT_MAX, lastBottom = -1;
};

TFieldText FieldText(QComboBox *combo)
{
    // The option is filled as a closed, non-editable box with every subcontrol, so subControlRect
    // returns the rectangle where the box writes its current text.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The whole box is grabbed once and both scans below read that one image.
    const QImage shown = combo->grab().toImage();
    TFieldText text;
    // The first pass finds the highest and lowest rows, and the rightmost column, holding any dark
    // pixel inside the field.
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            if (Ink(shown, x, y)) {
                text.top = std::min(text.top, y);
                text.bottom = std::max(text.bottom, y);
                text.right = std::max(text.right, x);
            }
    // The second pass looks only at the six columns ending at the rightmost ink, which cover the
    // last glyph. Three ellipsis dots span a row or two, while a letter spans most of the line.
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = text.right - 5; x <= text.right; ++x)
            if (x > 0 && Ink(shown, x, y)) {
                text.lastTop = std::min(text.lastTop, y);
                text.lastBottom = std::max(text.lastBottom, y);
            }
    // Text cut off at the field's edge would have ink in its last columns. Text that ends cleanly
    // stops at least two pixels short.
    EXPECT_LT(text.right, field.right() - 1) << "the text stops short of the field's end";
    return text;
}

// Every line of the dropped list holds its name whole, however wide the box.
void ExpectEveryNameWhole(QComboBox *combo)
{
    // The list is opened for real and grabbed once. Each row is then checked twice: its size hint
    // fits the viewport, and the pixel one column in from the right edge matches the pixel one
    // column in from the left.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // The dropped list may be wider than the box but never narrower.
    EXPECT_GE(list->window()->width(), combo->width());
    const QImage shown = list->viewport()->grab().toImage();
    const int edge = shown.width() - 2;
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        // SCOPED_TRACE adds the row's name to any failure raised inside this loop.
        SCOPED_TRACE(index.data().toString().toStdString());
        EXPECT_LE(list->sizeHintForIndex(index).width(), list->viewport()->width());
        // Nothing written runs into the list's right edge: there it is
        // bare, as at its left edge.
        list->scrollTo(index);
        // The row's rectangle is clipped to the grabbed image, so the y loop never reads outside
        // it. An empty intersection checks nothing.
        const QRect line = list->visualRect(index).intersected(shown.rect());
        for (int y = line.top(); y <= line.bottom(); ++y)
            ASSERT_EQ(shown.pixel(edge, y), shown.pixel(1, y)) << "row " << y;
    }
    combo->hidePopup();
}

} // namespace

// French scale names run longer than the compact layout's box: closed, it
// ends them with an ellipsis rather than cutting a letter through; open, its
// list shows each whole.
TEST_F(MainWindowEvents, TheCompactBoxesEndALongNameWithAnEllipsisAndTheirListsShowEveryNameWhole)
{
    // Both settings are stored before Open so that the window starts in that language and in the
    // compact layout.
    Store("Language", 2);
    Store("WindowCompact", 1);
    Open();
    TPanelStyle style; // the program's
    // The program's style is put on both boxes, because the ellipsis and list width under test
    // come from it. Both are reset before the local style goes away.
    for (QComboBox *combo : {w->ComboChord, w->ComboScales})
        combo->setStyle(&style);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ExpectEveryNameWhole(w->ComboChord);
    // The scale box is shown only in scale mode, so the mode switch is clicked first.
    Click(w->SwMode);
    ASSERT_TRUE(w->ComboScales->isVisible());
    // Switching mode must not move or resize the scale box: it keeps its exact rectangle.
    EXPECT_EQ(w->ComboScales->geometry(), QRect(8, 168, 140, 22)) << "the box keeps its place and width";
    ExpectEveryNameWhole(w->ComboScales);

    const struct {
        QString scale;
        bool cut;
    } cases[] = {{"Pentatonique mineure", true}, {"Blues", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale.toStdString());
        // Chosen in the list the box drops, with the arrows and Return.
        Click(w->ComboScales);
        QAbstractItemView *list = w->ComboScales->view();
        ASSERT_TRUE(list->isVisible());
        const int target = w->ComboScales->findText(c.scale);
        // Arrow keys walk the highlight toward the target row, one step per key. The count bound
        // stops the loop even if the target is never reached, for instance when findText returns
        // -1. For example, current row 0 and target 5 take five Down presses.
        for (int step = 0; step < w->ComboScales->count() && list->currentIndex().row() != target; ++step)
            QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        // Return commits the highlighted row and closes the list. Both the box and the full
        // layout's scale list must then name the chosen scale.
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_FALSE(list->isVisible());
        ASSERT_EQ(w->ComboScales->currentText(), c.scale);
        ASSERT_EQ(w->Scales->currentItem()->text(), c.scale);

        const TFieldText text = FieldText(w->ComboScales);
        // Requiring more than six rows of ink proves the scan found a line of text; the starting
        // values would give a negative height.
        ASSERT_GT(text.bottom - text.top, 6) << "a line of text";
        if (c.cut) {
            // Three dots on the line the letters stand on.
            EXPECT_LE(text.lastBottom - text.lastTop, 2);
            EXPECT_GE(text.lastTop, text.top + (text.bottom - text.top) / 2);
        } else {
            // A name shown whole ends in a letter, whose ink spans more than five rows.
            EXPECT_GT(text.lastBottom - text.lastTop, 4) << "the name's last letter";
        }
    }

    // A wider font, as a desktop may have, widens the list past the box.
    w->ComboScales->setFont(VerdanaFont(15));
    ExpectEveryNameWhole(w->ComboScales);
    for (QComboBox *combo : {w->ComboChord, w->ComboScales})
        combo->setStyle(nullptr);
}

TEST_F(MainWindowEvents, OnlyTheMiddleOctaveChoosesARootWithTheMouse)
{
    Open();
    const struct {
        int key;
        const char *label; // nullptr: nothing changes
    } cases[] = {
        {13, "C, CMajor, CM"}, {14, "Db, DbMajor, DbM"},
        {18, "F, FMajor, FM"}, {24, "B, BMajor, BM"},
        {1, nullptr},          {12, nullptr},
        {25, nullptr},         {30, nullptr},
        {48, nullptr},
    };
    for (const auto &c : cases) {
        // Typing D before each click starts every case from D major, so a key that chooses nothing
        // leaves exactly that on show.
        QTest::keyClick(w.get(), Qt::Key_D);
        // The key's colour is taken before the click, so a key outside the middle octave can be
        // shown to stay the same colour.
        const uint32_t before = Key(c.key)->brushColor();
        Click(Key(c.key));
        if (c.label) {
            EXPECT_EQ(w->LabelChord->text(), c.label) << "key " << c.key;
            EXPECT_EQ(w->ChordRoot->ItemIndex(), c.key - 13);
            EXPECT_EQ(model::CurrentRoot, c.key - 12);
        } else {
            EXPECT_EQ(w->LabelChord->text(), "D, DMajor, DM") << "key " << c.key;
            EXPECT_EQ(Key(c.key)->brushColor(), before) << "key " << c.key;
            EXPECT_EQ(model::CurrentRoot, 3);
        }
    }
    // A right click on key 16 does not choose E; D major stays on show.
    Click(Key(16), Qt::RightButton);
    EXPECT_EQ(w->LabelChord->text(), "D, DMajor, DM") << "only the left button chooses";
}

TEST_F(MainWindowEvents, HoveringTheMiddleOctaveNamesTheNoteInTheStatusBar)
{
    Open();
    // Keys outside the middle octave write nothing in the first status panel.
    for (int n : {1, 12, 25, 36, 48}) {
        Enter(Key(n));
        EXPECT_EQ(w->StatusPanelText(0), "") << "key " << n;
    }
    // Keys in the middle octave name their note in the first panel and take the hover colour.
    // Names follow the flat spelling that is the default.
    const std::pair<int, const char *> named[] = {{13, "C"}, {14, "Db"}, {23, "Bb"}, {24, "B"}};
    for (const auto &[n, name] : named) {
        Enter(Key(n));
        EXPECT_EQ(w->StatusPanelText(0), name) << "key " << n;
        EXPECT_EQ(Key(n)->brushColor(), 0xA6CAF0u) << "key " << n;
    }
}

TEST_F(MainWindowEvents, AKeyLeftAfterTheChordChangedShowsWhetherItIsInTheNewChord)
{
    Open();
    // The mouse rests on a key of C major while "d" shows D major, then moves away.
    const struct {
        int key;
        bool inDMajor;
    } cases[] = {{17, false}, {19, true}, {15, true}, {13, false}};
    for (const auto &c : cases) {
        // Each case starts from C major and enters the key, then types D while the mouse rests
        // there, then leaves the key.
        QTest::keyClick(w.get(), Qt::Key_C);
        Enter(Key(c.key));
        QTest::keyClick(w.get(), Qt::Key_D);
        Leave(Key(c.key));
        EXPECT_EQ(PressedKeys(), QList<int>({15, 19, 22}));
        // On leaving, the key's colour is worked out from the chord on show now, D major at 15, 19
        // and 22, not from the chord on show when the mouse entered. So 15 and 19 take the
        // selected colour and 13 and 17 the unselected one.
        EXPECT_EQ(Key(c.key)->brushColor(),
                  c.inDMajor ? Key(c.key)->OnClickSelectColor() : Key(c.key)->OnClickUnselectColor())
            << "key " << c.key;
    }
}

TEST_F(MainWindowEvents, InversionSwitchesAreExclusiveAndRedisplayTheChord)
{
    Open();
    const struct {
        // A pointer to member picks which switch each step clicks, so one loop drives both
        // switches.
        TImgSwitch *TFormMain::*sw;
        int inversion;
        bool downOn, upOn;
        QList<int> keys;
    } steps[] = {
        {&TFormMain::RenversementDown, -1, true, false, {8, 13, 17}},
        {&TFormMain::RenversementUp, 1, false, true, {17, 20, 25}},
        {&TFormMain::RenversementUp, 0, false, false, {13, 17, 20}},
        {&TFormMain::RenversementUp, 1, false, true, {17, 20, 25}},
        {&TFormMain::RenversementDown, -1, true, false, {8, 13, 17}},
        {&TFormMain::RenversementDown, 0, false, false, {13, 17, 20}},
    };
    int step = 0;
    for (const auto &s : steps) {
        Click(w.get()->*s.sw);
        EXPECT_EQ(model::CurrentInversion, s.inversion) << "step " << step;
        EXPECT_EQ(w->RenversementDown->StateOn(), s.downOn) << "step " << step;
        EXPECT_EQ(w->RenversementUp->StateOn(), s.upOn) << "step " << step;
        EXPECT_EQ(PressedKeys(), s.keys) << "step " << step;
        ++step;
    }
    // The inversion stays for the next chord chosen.
    Click(w->RenversementUp);
    // The up inversion is still set when G is chosen. G major is 20, 24, 27, and moving 20 up an
    // octave gives 24, 27, 32.
    QTest::keyClick(w.get(), Qt::Key_G);
    EXPECT_EQ(PressedKeys(), QList<int>({24, 27, 32}));
}

TEST_F(MainWindowEvents, PlaybackSwitchesAreExclusiveAndSetThePlaybackMode)
{
    Open();
    // The default playback mode is the chord at once.
    ASSERT_TRUE(w->BtnAccord->StateOn()) << "the default mode plays the chord at once";
    const struct {
        TImgSwitch *TFormMain::*sw;
        QList<bool> on; // BtnAccord, BtnAccordUp, BtnAccordDown
        int listenType;
        bool autoListen;
        QStringList played;
        // ListenType is 0 for at once, 1 for up, 2 for down and -1 for none. At once draws every
        // head in column 55. Up spreads the heads from the lowest note into columns 55, 100 and
        // 145. Down spreads them from the highest.
        QList<QPoint> heads; // the staff's columns follow the mode (C major: E4 at 172, G4 at 156, C5 at 140)
    } steps[] = {
        {&TFormMain::BtnAccordUp, {false, true, false}, 1, true, {"up"}, {{55, 172}, {100, 156}, {145, 140}}},
        {&TFormMain::BtnAccord, {true, false, false}, 0, true, {"at once"}, {{55, 172}, {55, 156}, {55, 140}}},
        {&TFormMain::BtnAccord, {false, false, false}, -1, false, {}, {{55, 172}, {55, 156}, {55, 140}}},
        {&TFormMain::BtnAccordDown, {false, false, true}, 2, true, {"down"}, {{55, 140}, {100, 156}, {145, 172}}},
        {&TFormMain::BtnAccordUp, {false, true, false}, 1, true, {"up"}, {{55, 172}, {100, 156}, {145, 140}}},
        {&TFormMain::BtnAccordUp, {false, false, false}, -1, false, {}, {{55, 172}, {100, 156}, {145, 140}}},
    };
    int step = 0;
    for (const auto &s : steps) {
        // Playbacks is cleared before each click, so each step sees only what its own click
        // played.
        w->Playbacks.clear();
        Click(w.get()->*s.sw);
        EXPECT_EQ(QList<bool>({w->BtnAccord->StateOn(), w->BtnAccordUp->StateOn(), w->BtnAccordDown->StateOn()}), s.on)
            << "step " << step;
        EXPECT_EQ(model::ListenType, s.listenType) << "step " << step;
        EXPECT_EQ(model::AutoListen, s.autoListen) << "step " << step;
        EXPECT_EQ(w->Playbacks, s.played) << "step " << step;
        EXPECT_EQ(Heads(*w), s.heads) << "step " << step;
        ++step;
    }
    // With no playback mode a new chord is not played; the play button still asks.
    const int calls = w->PlayCurrentCalls;
    // With every playback switch off, choosing a new chord does not call PlayCurrent, while the
    // play button still does.
    QTest::keyClick(w.get(), Qt::Key_D);
    EXPECT_EQ(w->PlayCurrentCalls, calls);
    Click(w->BtnListen);
    EXPECT_EQ(w->PlayCurrentCalls, calls + 1);
}

TEST_F(MainWindowEvents, ASwitchPressedAndDraggedOffChangesNothing)
{
    Open();
    // The press lands on the switch's centre, and the drag and the release land 40 pixels beyond
    // its right edge. sendEvent delivers each event at once, with both local and global positions
    // filled in.
    const auto pressAndDragOff = [](TImgSwitch *sw) {
        const QPointF on = sw->rect().center();
        const QPointF off(sw->width() + 40, on.y());
        const auto send = [sw](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, sw->mapToGlobal(at), button, held, {});
            QCoreApplication::sendEvent(sw, &event);
        };
        send(QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, off, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, off, Qt::LeftButton, Qt::NoButton);
    };
    ASSERT_TRUE(w->BtnAccord->StateOn());
    // The at-once switch stays on and the up switch never comes on, so the playback mode is still
    // 0 and nothing was played.
    pressAndDragOff(w->BtnAccordUp);
    EXPECT_TRUE(w->BtnAccord->StateOn());
    EXPECT_FALSE(w->BtnAccordUp->StateOn());
    EXPECT_EQ(model::ListenType, 0);
    EXPECT_TRUE(w->Playbacks.isEmpty());

    // The inversion stays 0 and C major keeps its root position keys.
    pressAndDragOff(w->RenversementUp);
    EXPECT_FALSE(w->RenversementUp->StateOn());
    EXPECT_EQ(model::CurrentInversion, 0);
    EXPECT_EQ(PressedKeys(), QList<int>({13, 17, 20}));
    // PlayCurrent was never called, which shows that none of the three drags redisplayed or played
    // anything.
    EXPECT_EQ(w->PlayCurrentCalls, 0) << "nothing was redisplayed or played";

    // The mode switch also changes nothing: chord mode stays, with the inversion group still
    // shown.
    pressAndDragOff(w->SwMode);
    EXPECT_EQ(w->Mode, 0);
    EXPECT_TRUE(w->GroupRenversement->isVisibleTo(w.get()));
}

TEST_F(MainWindowEvents, ScaleModeHidesTheInversionsAndShowsScalesOnTheRootChosen)
{
    Open();
    // Scale mode swaps the chord list for the scale list and hides the inversions. It keeps the
    // label until a root is chosen.
    Click(w->SwMode);
    EXPECT_EQ(w->Mode, 1);
    EXPECT_FALSE(w->GroupRenversement->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Scales->isVisibleTo(w.get()));
    EXPECT_FALSE(w->ChordName->isVisibleTo(w.get()));
    EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM") << "the mode alone shows nothing new";

    // Key 15, D, chooses the root in scale mode and shows the major scale from D to its octave.
    // That is eight keys, 15 to 27, played once.
    Click(Key(15));
    EXPECT_EQ(w->LabelChord->text(), "D Major");
    EXPECT_EQ(PressedKeys(), QList<int>({15, 17, 19, 20, 22, 24, 26, 27}));
    EXPECT_EQ(w->PlayCurrentCalls, 1);

    w->Scales->setItemIndex(5);
    w->ScalesClick();
    EXPECT_EQ(w->LabelChord->text(), "D Pentatonic  minor");
    EXPECT_EQ(PressedKeys(), QList<int>({15, 18, 20, 22, 25, 27}));

    QTest::keyClick(w.get(), Qt::Key_B);
    w->Scales->setItemIndex(0);
    w->ScalesClick();
    EXPECT_EQ(PressedKeys().last(), 36) << "root B reaches the highest key a scale uses";

    // A second click returns to chord mode and restores the chord list and the inversion group.
    Click(w->SwMode);
    EXPECT_EQ(w->Mode, 0);
    EXPECT_TRUE(w->GroupRenversement->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Scales->isVisibleTo(w.get()));
    EXPECT_TRUE(w->ChordName->isVisibleTo(w.get()));
}

TEST_F(MainWindowEvents, WithNoScaleSelectedTheKeysAreReleasedAndNothingElseHappens)
{
    Open();
    // Scale mode is set on the member directly and the scale list is left with no line, index -1,
    // before ScalesClick runs.
    w->Mode = 1;
    w->Scales->setItemIndex(-1);
    // The staff's heads are taken beforehand to prove that ScalesClick with no line does not
    // redraw the staff.
    const QList<QPoint> headsBefore = Heads(*w);
    w->ScalesClick();
    EXPECT_TRUE(PressedKeys().isEmpty());
    EXPECT_TRUE(ChordNoteKeys().isEmpty());
    EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM");
    EXPECT_EQ(w->PlayCurrentCalls, 0);
    EXPECT_EQ(Heads(*w), headsBefore) << "the staff is not redrawn";
}

TEST_F(MainWindowEvents, TheCompactLayoutChoosesChordsAndScalesWithItsComboBoxes)
{
    Store("WindowCompact", 1);
    Open();
    // The compact layout's client area is 236 pixels high.
    EXPECT_EQ(w->ClientArea->height(), 236);
    const int minor = ChordNumber("m") - 1;
    // The row index is one less than ChordNumber. activated is emitted by hand because
    // setCurrentIndex does not emit it, and the hidden chord list follows the combo box.
    w->ComboChord->setCurrentIndex(minor);
    emit w->ComboChord->activated(minor);
    EXPECT_EQ(w->ChordName->ItemIndex(), minor);
    EXPECT_EQ(w->LabelChord->text(), "Cm, Cmin, Cminor, C-");

    // In scale mode the compact layout shows only the scale combo box, hiding both the chord box
    // and the full scale list.
    Click(w->SwMode);
    EXPECT_TRUE(w->ComboScales->isVisibleTo(w.get()));
    EXPECT_FALSE(w->ComboChord->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Scales->isVisibleTo(w.get()));
    w->ComboScales->setCurrentIndex(1);
    emit w->ComboScales->activated(1);
    EXPECT_EQ(w->LabelChord->text(), "C Minor");
}

TEST_F(MainWindowEvents, ClickingTheListsChoosesRootAndChord)
{
    Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // A click at the centre of a line's rectangle, in viewport coordinates, stands for the user's
    // click on that line.
    const auto clickLine = [](TOwnerDrawList *list, int line) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
    };
    clickLine(w->ChordRoot, 9);
    EXPECT_EQ(w->LabelChord->text(), "A, AMajor, AM");
    clickLine(w->ChordName, ChordNumber("M7") - 1);
    EXPECT_EQ(w->LabelChord->text(), QStringLiteral("A\u0394, AMaj7, AM7"));
    EXPECT_EQ(model::CurrentChord, ChordNumber("M7"));
    EXPECT_EQ(PressedKeys(), QList<int>({22, 26, 29, 33}));
}

// What a hand does on a list: each gesture with the line the highlight must
// end on and the number of clicks that must run.
enum class TGesture { LeftClick, RightClick, MiddleClick, DragToLine, DragOutOfTheList, DoubleClick, TwoQuickClicks };

struct ListGesture {
    const char *name;
    TGesture gesture;
    // moves picks the expected final line: the target line if true, the starting line if false.
    bool moves; // the highlight ends on the target line, else it stays
    int clicks; // how many times the list's click runs
};

// googletest calls PrintTo to print the parameter, so failures name the gesture instead of dumping
// its bytes.
void PrintTo(const ListGesture &value, std::ostream *os)
{
    *os << value.name;
}

class ListGestures : public MainWindowTest, public testing::WithParamInterface<ListGesture> {
protected:
    // One hand-built event is sent straight to the viewport. This lets a MouseButtonDblClick be
    // delivered at any chosen point, as the window system would deliver it.
    static void Mouse(QWidget *viewport, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, {});
        QCoreApplication::sendEvent(viewport, &event);
    }

    // Performs the gesture from line `from` toward line `to`.
    static void Perform(TOwnerDrawList *list, TGesture gesture, int from, int to)
    {
        QWidget *viewport = list->viewport();
        // Both points are line centres in viewport coordinates. A drag starts at the first and a
        // click lands on the second.
        const QPoint start = list->visualItemRect(list->item(from)).center();
        const QPoint target = list->visualItemRect(list->item(to)).center();
        switch (gesture) {
        case TGesture::LeftClick:
            QTest::mouseClick(viewport, Qt::LeftButton, {}, target);
            break;
        case TGesture::RightClick:
            QTest::mouseClick(viewport, Qt::RightButton, {}, target);
            break;
        case TGesture::MiddleClick:
            QTest::mouseClick(viewport, Qt::MiddleButton, {}, target);
            break;
        case TGesture::DoubleClick:
        case TGesture::TwoQuickClicks: {
            // As the window system delivers it: the second press comes as a
            // double click, wherever it lands.
            const QPoint first = gesture == TGesture::DoubleClick ? target : start;
            for (const auto &[press, at] :
                 {std::pair{QEvent::MouseButtonPress, first}, std::pair{QEvent::MouseButtonDblClick, target}}) {
                Mouse(viewport, press, Qt::LeftButton, Qt::LeftButton, at);
                Mouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
            }
            break;
        }
        case TGesture::DragToLine:
        case TGesture::DragOutOfTheList: {
            // Dragging out of the list ends 30 pixels past the viewport's right edge, level with
            // the target line.
            const QPoint end = gesture == TGesture::DragToLine ? target : QPoint(viewport->width() + 30, target.y());
            Mouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start);
            // Four moves in even steps; the QPoint arithmetic rounds each step to whole pixels.
            // From (50, 10) to (50, 70) the moves land at y 25, 40, 55 and 70.
            for (int step = 1; step <= 4; ++step)
                Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, start + (end - start) * step / 4);
            Mouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, end);
            break;
        }
        }
    }
};

TEST_P(ListGestures, TheHighlightedLineIsAlwaysTheOneWhoseClickRan)
{
    const ListGesture &g = GetParam();
    // The at-once playback mode is set before Open, so every click that runs also plays.
    model::ListenType = 0;
    Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    struct Case {
        const char *list;
        int from, to;
    };
    for (const Case c : {Case{"ChordRoot", 2, 4}, Case{"ChordName", 0, 3}, Case{"Scales", 1, 5}}) {
        SCOPED_TRACE(c.list);
        auto *list = Get<TOwnerDrawList>(c.list);
        const bool scales = list == w->Scales;
        // The scale list is shown only in scale mode, and the mode switch's state tells which mode
        // is on, so one click brings the wanted list into view.
        if (scales != w->SwMode->StateOn())
            Click(w->SwMode);
        ASSERT_TRUE(list->isVisible());
        list->setItemIndex(c.from);
        const QString shownBefore = w->LabelChord->text();
        const int playedBefore = w->PlayCurrentCalls;
        // The spy counts every OnClick the list emits during the gesture.
        QSignalSpy clicks(list, &TOwnerDrawList::OnClick);

        Perform(list, g.gesture, c.from, c.to);

        const int line = g.moves ? c.to : c.from;
        EXPECT_EQ(list->ItemIndex(), line);
        EXPECT_EQ(clicks.count(), g.clicks);
        // A gesture that runs no click must leave the label and the play count as they were.
        if (g.clicks == 0) {
            EXPECT_EQ(w->LabelChord->text(), shownBefore);
            EXPECT_EQ(w->PlayCurrentCalls, playedBefore);
        } else if (scales) {
            // ScaleTable counts from 1 while the lines count from 0, so the label must end with
            // the name of entry line + 1.
            EXPECT_TRUE(w->LabelChord->text().endsWith(model::ScaleTable[line + 1].Name))
                << w->LabelChord->text().toStdString();
            EXPECT_EQ(w->PlayCurrentCalls, playedBefore + g.clicks);
        } else {
            // What the window shows and plays follows the highlighted lines.
            EXPECT_EQ(model::CurrentRoot, w->ChordRoot->ItemIndex() + 1);
            EXPECT_EQ(model::CurrentChord, w->ChordName->ItemIndex() + 1);
            // With no inversion, the first pressed key is the root's key, 13 plus the root line.
            EXPECT_EQ(PressedKeys().value(0), 13 + w->ChordRoot->ItemIndex());
            EXPECT_EQ(w->PlayCurrentCalls, playedBefore + g.clicks);
        }
    }
}

// The test name suffix comes from each gesture's name, so every case is named after its gesture.
INSTANTIATE_TEST_SUITE_P(MainWindowEvents, ListGestures,
                         testing::Values(ListGesture{"LeftClick", TGesture::LeftClick, true, 1},
                                         ListGesture{"RightClick", TGesture::RightClick, false, 0},
                                         ListGesture{"MiddleClick", TGesture::MiddleClick, false, 0},
                                         ListGesture{"DragToLine", TGesture::DragToLine, true, 1},
                                         ListGesture{"DragOutOfTheList", TGesture::DragOutOfTheList, false, 0},
                                         ListGesture{"DoubleClick", TGesture::DoubleClick, true, 1},
                                         ListGesture{"TwoQuickClicks", TGesture::TwoQuickClicks, true, 2}),
                         [](const testing::TestParamInfo<ListGesture> &info) { return std::string(info.param.name); });

TEST_F(MainWindowEvents, AStaleLineNeverFeedsTheNextClick)
{
    // A right click on E, then a click on a chord type: the chord is built on
    // the root on show, C, not on E.
    Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const auto lineAt = [](TOwnerDrawList *list, int line) { return list->visualItemRect(list->item(line)).center(); };
    QTest::mouseClick(w->ChordRoot->viewport(), Qt::RightButton, {}, lineAt(w->ChordRoot, 4));
    QTest::mouseClick(w->ChordName->viewport(), Qt::LeftButton, {}, lineAt(w->ChordName, ChordNumber("m") - 1));
    EXPECT_EQ(w->LabelChord->text().left(2), "Cm");
    // CurrentRoot 1 is C, counting from 1.
    EXPECT_EQ(model::CurrentRoot, 1);
}

TEST_F(MainWindowEvents, TheAccidentalsSwitchRenamesTheRootsAndRespellsTheChord)
{
    Open();
    // Key 14 chooses the black key spelled with a flat by default.
    Click(Key(14));
    EXPECT_EQ(w->LabelChord->text(), "Db, DbMajor, DbM");
    Click(w->Alteration);
    EXPECT_TRUE(model::AlterationsEnDiese);
    EXPECT_EQ(model::NoteNames[1], "C#");
    EXPECT_EQ(w->ChordRoot->item(1)->text(), "C#");
    EXPECT_EQ(w->ChordRoot->ItemIndex(), 1);
    EXPECT_EQ(w->LabelChord->text(), "C#, C#Major, C#M");
    // A second click returns to flats and respells the label back.
    Click(w->Alteration);
    EXPECT_FALSE(model::AlterationsEnDiese);
    EXPECT_EQ(w->LabelChord->text(), "Db, DbMajor, DbM");

    Click(w->SwMode);
    // In scale mode the same switch shows the scale again, spelled with sharps, in the scale
    // label's root-then-name form.
    Click(w->Alteration);
    EXPECT_EQ(w->LabelChord->text(), "C# Major") << "in scale mode the scale is shown again";
}

TEST_F(MainWindowEvents, ClickingTheStaffTogglesTheClef)
{
    Open();
    // The position of the first clef mark on the staff is returned, or (-1, -1) when the staff has
    // none.
    const auto clefAt = [this] {
        for (const TStaffMark &mark : w->Staff().Marks())
            if (mark.kind == TStaffMark::Kind::Clef)
                return mark.at;
        return QPoint(-1, -1);
    };
    // Each click on the staff toggles Clef, and the clef mark is redrawn at a different height.
    Click(w->ImgPartition);
    EXPECT_EQ(Clef, 0);
    EXPECT_EQ(clefAt(), QPoint(5, 95));
    Click(w->ImgPartition);
    EXPECT_EQ(Clef, 1);
    EXPECT_EQ(clefAt(), QPoint(5, 85));
}

TEST_F(MainWindowEvents, MovingOverASwitchShowsItsHintAndTheBarePanelClearsTheBar)
{
    Open();
    const std::pair<TImgSwitch * TFormMain::*, const char *> switches[] = {
        {&TFormMain::Alteration, "Click to change"},
        {&TFormMain::RenversementDown, "Press to display inverted chord,\r\ndepress for normal state."},
        {&TFormMain::RenversementUp, "Press to display inverted chord,\r\ndepress for normal state."},
        {&TFormMain::BtnAccord, "Play the chord"},
        {&TFormMain::BtnAccordUp, "Play the notes ascending"},
        {&TFormMain::BtnAccordDown, "Play the notes descending"},
        {&TFormMain::SwMode, "Toggle between Scale and Chord modes"},
    };
    for (const auto &[sw, hint] : switches) {
        // The bare panel is moved over before each switch, which clears the bar, so a hint left
        // over from the last switch cannot pass the check.
        w->Panel2MouseMove();
        MoveOver(w.get()->*sw);
        EXPECT_EQ(w->StatusPanelText(1), hint);
    }
    w->Panel2MouseMove();
    // Entering the play button shows its hint in the second panel and in the label named
    // StatusPanel1.
    Enter(w->BtnListen);
    EXPECT_EQ(w->StatusPanelText(1), "Play the chord");
    EXPECT_EQ(w->findChild<QLabel *>("StatusPanel1")->text(), "Play the chord");

    // Entering key 20 puts a note name in the first panel, so moving over the bare panel
    // afterwards has both panels to clear.
    Enter(Key(20));
    MoveOver(w->RenversementUp);
    // The stored hint keeps its CR LF break, while the bar's label shows it with a space in its
    // place.
    EXPECT_EQ(w->findChild<QLabel *>("StatusPanel1")->text(),
              "Press to display inverted chord, depress for normal state.")
        << "the bar shows a hint on one line";
    // Moving over the bare panel empties both status panels.
    MoveOver(w->Panel2);
    EXPECT_EQ(w->StatusPanelText(0), "");
    EXPECT_EQ(w->StatusPanelText(1), "");
}

// ---------------------------------------------------------------------------
// The lists and the keyboard

class ListKeys : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The at-once playback mode is set before Open, so each click or key move that changes the
        // chord also plays.
        model::ListenType = 0;
        Open();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // Keys typed at the window handle reach the focused widget only in the active window, so
        // SetUp waits until it is active.
        w->activateWindow();
        ASSERT_TRUE(hntest::WaitFor([this] { return w->isActiveWindow(); }));
    }

    void TearDown() override
    {
        // A help viewer opened by F1 during the test is deleted before the base TearDown runs.
        if (QTextBrowser *viewer = platform::HelpWindow())
            delete viewer;
        MainWindowTest::TearDown();
    }

    // A key typed on the keyboard, as the window system hands it over.
    void Type(Qt::Key key) const { QTest::keyClick(w->windowHandle(), key); }

    TOwnerDrawList *Show(const char *name)
    {
        auto *list = Get<TOwnerDrawList>(name);
        // The scale list is visible only in scale mode, so the mode switch is clicked whenever its
        // state does not match the wanted list.
        if ((list == w->Scales) != w->SwMode->StateOn())
            Click(w->SwMode);
        EXPECT_TRUE(list->isVisible());
        return list;
    }

    static void ClickLine(TOwnerDrawList *list, int line)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
    }

    // The window shows, and has played, the line the list is on.
    void ExpectShown(const TOwnerDrawList *list) const
    {
        // Scale lines are checked by the label's ending. Chord lines are checked by the model's
        // root and chord, counted from 1, and by the first pressed key, 13 plus the root line.
        const int line = list->ItemIndex();
        if (list == w->Scales) {
            EXPECT_TRUE(w->LabelChord->text().endsWith(model::ScaleTable[line + 1].Name))
                << w->LabelChord->text().toStdString();
            return;
        }
        EXPECT_EQ(model::CurrentRoot, w->ChordRoot->ItemIndex() + 1);
        EXPECT_EQ(model::CurrentChord, w->ChordName->ItemIndex() + 1);
        EXPECT_EQ(PressedKeys().value(0), 13 + w->ChordRoot->ItemIndex()) << "line " << line;
    }
};

TEST_F(ListKeys, AClickedListTakesTheArrowsAndThePagingKeysButIsNoTabStop)
{
    for (const char *name : {"ChordRoot", "ChordName", "Scales"}) {
        SCOPED_TRACE(name);
        TOwnerDrawList *list = Show(name);
        // ClickFocus lets a click give the list the focus but keeps Tab from landing on it.
        EXPECT_EQ(list->focusPolicy(), Qt::ClickFocus);
        // The focus goes to the window first, so the ASSERT proves it was the click that moved it
        // to the list.
        w->setFocus(Qt::OtherFocusReason);
        ClickLine(list, 2);
        ASSERT_EQ(QApplication::focusWidget(), list) << "a click gives the list the focus";
        const int last = list->count() - 1;
        const struct {
            Qt::Key key;
            const char *what;
        } steps[] = {
            {Qt::Key_Down, "one line down"},   {Qt::Key_Down, "one line down"},  {Qt::Key_Up, "one line up"},
            {Qt::Key_PageDown, "a page down"}, {Qt::Key_End, "the last line"},   {Qt::Key_Down, "nothing below"},
            {Qt::Key_PageUp, "a page up"},     {Qt::Key_Home, "the first line"}, {Qt::Key_Up, "nothing above"},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.what);
            const int before = list->ItemIndex();
            const int plays = w->PlayCurrentCalls;
            QSignalSpy clicks(list, &TOwnerDrawList::OnClick);
            Type(step.key);
            const int line = list->ItemIndex();
            switch (step.key) {
            case Qt::Key_Down:
                EXPECT_EQ(line, std::min(before + 1, last));
                break;
            case Qt::Key_Up:
                EXPECT_EQ(line, std::max(before - 1, 0));
                break;
            case Qt::Key_PageDown:
                EXPECT_GT(line, before + 1);
                break;
            case Qt::Key_PageUp:
                EXPECT_LT(line, before - 1);
                break;
            case Qt::Key_Home:
                EXPECT_EQ(line, 0);
                break;
            // Only End reaches the default branch here.
            default:
                EXPECT_EQ(line, last);
            }
            // A move is a click on the new line; no move, no click.
            const int moved = line != before ? 1 : 0;
            EXPECT_EQ(clicks.count(), moved);
            EXPECT_EQ(w->PlayCurrentCalls, plays + moved);
            ExpectShown(list);
            const QRect shown = list->visualItemRect(list->item(line));
            // After each move the line must lie wholly inside the viewport, scrolled into sight.
            EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < list->viewport()->height())
                << "the line moved to is in sight, not at " << shown.top();
            EXPECT_EQ(QApplication::focusWidget(), list);
        }
    }
    // Tab never lands on a list.
    w->setFocus(Qt::OtherFocusReason);
    // Four Tabs, and at none of them is the focused widget a list.
    for (int i = 0; i < 4; ++i) {
        Type(Qt::Key_Tab);
        EXPECT_FALSE(qobject_cast<TOwnerDrawList *>(QApplication::focusWidget()));
    }
}

TEST_F(ListKeys, TheWindowsOwnKeysStayTheWindowsWhileAListHasTheFocus)
{
    model::HelpFile = QDir::cleanPath(QStringLiteral(HN_FIXTURES_DIR "/../../src/ui/help/ZADIVIZIRAZ.ARI"));
    const int minor = ChordNumber("m") - 1;
    for (const char *name : {"ChordRoot", "ChordName", "Scales"}) {
        SCOPED_TRACE(name);
        TOwnerDrawList *list = Show(name);
        ClickLine(w->ChordRoot->isVisible() ? w->ChordRoot : list, 0);
        ClickLine(list, list == w->ChordName ? minor : 3);
        ASSERT_EQ(QApplication::focusWidget(), list);
        const int line = list->ItemIndex();

        // The letters choose the root, and no list jumps to a line by its
        // first letter ("aug", "dim", "Dorian"...).
        const std::pair<Qt::Key, int> letters[] = {{Qt::Key_A, 9}, {Qt::Key_D, 2}, {Qt::Key_E, 4}};
        for (const auto &[letter, root] : letters) {
            Type(letter);
            EXPECT_EQ(w->ChordRoot->ItemIndex(), root);
            EXPECT_EQ(model::CurrentRoot, root + 1);
            if (list != w->ChordRoot) {
                EXPECT_EQ(list->ItemIndex(), line);
            }
            ExpectShown(list);
        }
        // Space plays the chord on show again and selects nothing.
        const QString label = w->LabelChord->text();
        const int plays = w->PlayCurrentCalls;
        Type(Qt::Key_Space);
        EXPECT_EQ(w->PlayCurrentCalls, plays + 1);
        EXPECT_EQ(w->LabelChord->text(), label);
        // E, the last letter typed, is still the root after Space.
        EXPECT_EQ(w->ChordRoot->ItemIndex(), 4);
        // Neither "h" nor Return does anything.
        Type(Qt::Key_H);
        Type(Qt::Key_Return);
        EXPECT_EQ(w->PlayCurrentCalls, plays + 1);
        EXPECT_EQ(w->LabelChord->text(), label);
        // F1 opens the main window's help.
        Type(Qt::Key_F1);
        QTextBrowser *viewer = platform::HelpWindow();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isVisible());
        // The viewer is hidden and the window reactivated, waiting until it is active, before the
        // focus is checked.
        viewer->hide();
        w->activateWindow();
        ASSERT_TRUE(hntest::WaitFor([this] { return w->isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), list) << "the list keeps the focus";
    }
    // The fixture's collected errors must be empty after every list has had F1.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ListKeys, TheCompactLayoutsComboBoxesShowWhatIsOnShow)
{
    // D minor chosen in the full layout, then the compact one.
    const int minor = ChordNumber("m") - 1;
    // D minor is chosen with clicks in the full layout before the layout is switched.
    ClickLine(w->ChordRoot, 2);
    ClickLine(w->ChordName, minor);
    ASSERT_EQ(w->LabelChord->text().left(3), "Dm,");
    // Setting the model flag and calling ApplyLayout switches to the compact layout while the
    // window is open.
    model::WindowCompact = true;
    w->ApplyLayout();
    EXPECT_EQ(w->ComboChord->currentIndex(), minor);
    EXPECT_EQ(w->ComboChord->currentText(), "m");
    // The combo box steps on from what it shows.
    w->ComboChord->setFocus(Qt::MouseFocusReason);
    Type(Qt::Key_Down);
    // Down steps the combo box from the minor row to the next one. The hidden list follows to
    // minor + 1, and CurrentChord, counted from 1, becomes minor + 2, while the root stays D, 3.
    EXPECT_EQ(model::CurrentChord, minor + 2);
    EXPECT_EQ(model::CurrentRoot, 3);
    EXPECT_EQ(w->ChordName->ItemIndex(), minor + 1);

    // A chord chosen where the combo box cannot see it (the letters, the
    // keyboard, the pattern editor's selection) shows there too.
    w->ChordName->setItemIndex(minor);
    w->ShowChord(5, minor + 1, 0);
    EXPECT_EQ(w->ComboChord->currentIndex(), minor);

    // The same for the scales, and back.
    model::WindowCompact = false;
    w->ApplyLayout();
    Click(w->SwMode);
    ClickLine(w->Scales, 5);
    model::WindowCompact = true;
    w->ApplyLayout();
    EXPECT_TRUE(w->ComboScales->isVisible());
    EXPECT_EQ(w->ComboScales->currentIndex(), 5);
    EXPECT_EQ(w->ComboScales->currentText(), model::ScaleTable[6].Name);
    // Back in chord mode, the chord box still shows the minor row chosen before.
    Click(w->SwMode);
    EXPECT_EQ(w->ComboChord->currentIndex(), minor);
}
