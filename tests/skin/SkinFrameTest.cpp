// The skinned frame of a window: frameless, its borders in the window's
// contents margins, its caption and caption buttons drawn by the skinner,
// its outline cut from the borders' magenta, and the mouse over it acting
// as on a window's frame.
#include "FrameSkin.h"
#include "skin/BitmapHelpers.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinMessages.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace skin;
using namespace skintest;

namespace {

// Skins a 200 x 120 client with the fixture's `Skin` and checks the window from the outside: its
// flags, place, margins, sizes and the colours of its borders.
TEST_F(SkinFrame, TheWindowLosesItsSystemFrameAndCarriesTheBordersAroundAClientOfItsOldSize)
{
    Skin({200, 120}, true);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->isVisible()) << "a change of flags hides the window; it is shown again";
    // In the same place: where its frame or its client was (a system frame
    // may lie around it on this platform).
    EXPECT_LE((form->pos() - QPoint(40, 30)).manhattanLength(), 4) << form->pos().x() << "," << form->pos().y();
    // The borders live in the contents margins, so the client's contents rect keeps the size the
    // window had before it was skinned.
    EXPECT_EQ(form->contentsMargins(), QMargins(FrameSide, FrameTop, FrameSide, FrameBottom));
    EXPECT_EQ(form->contentsRect().size(), QSize(200, 120));
    // With the 212 x 148 window of the hit-test case below, this is 200 + 2 * 6 wide and 120 + 24
    // + 4 high.
    EXPECT_EQ(form->size(), QSize(200 + 2 * FrameSide, 120 + FrameTop + FrameBottom));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a fixed window stays fixed";
    // A child placed at (10, 10) in the client moves by the left and top margins, so it ends up at
    // (16, 34) when the side is 6 and the top 24.
    EXPECT_EQ(placed->pos(), QPoint(10 + FrameSide, 10 + FrameTop)) << "controls move with the client";

    // The borders in their active frames, the client untouched.
    const QImage shot = Shot();
    // Each probe lies inside one border: x = 2 within the left side, width - 3 within the right,
    // height - 2 within the bottom, and y = 2 within the top. The upper-case letters come from the
    // borders' active frames.
    EXPECT_EQ(LetterOf(shot.pixel(2, 60)), 'L');
    EXPECT_EQ(LetterOf(shot.pixel(form->width() - 3, 60)), 'R');
    EXPECT_EQ(LetterOf(shot.pixel(100, form->height() - 2)), 'B');
    EXPECT_EQ(LetterOf(shot.pixel(100, 2)), 'T');
}

TEST_F(SkinFrame, ItsBordersAndCaptionTurnToTheirInactiveFramesWithTheWindow)
{
    Skin({200, 120}, true);
    TTestForm other;
    ASSERT_TRUE(ShowActive(&other));
    // Activation moves to the other window asynchronously, so the test waits for the skinner's
    // `Active` flag before it takes a shot.
    ASSERT_TRUE(WaitFor([&] { return skinner->Active == 0; }));
    const QImage shot = Shot();
    // The same probes as for the active window now report lower-case letters, which come from the
    // inactive frames.
    EXPECT_EQ(LetterOf(shot.pixel(2, 60)), 'l');
    EXPECT_EQ(LetterOf(shot.pixel(100, 2)), 't');
}

TEST_F(SkinFrame, UnskinningGivesTheWindowBackItsFrameFlagsSizeAndOutline)
{
    Skin({200, 120}, true);
    // The window must have an outline while skinned, or the later check that its mask is empty
    // would prove nothing.
    ASSERT_FALSE(form->mask().isEmpty());
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    // The flags must be restored exactly, not merely with `FramelessWindowHint` cleared.
    EXPECT_EQ(form->windowFlags(), FullFrame);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->contentsMargins(), QMargins());
    EXPECT_EQ(form->size(), QSize(200, 120));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->mask().isEmpty());
    // While skinned, the frame reacts to moves with no button held, as the hot caption buttons
    // below show. Once unskinned, tracking must be off again.
    EXPECT_FALSE(form->hasMouseTracking());
    EXPECT_EQ(placed->pos(), QPoint(10, 10));
}

TEST_F(SkinFrame, RoundedCornersAreCutOutOfTheOutlineAndASkinWithoutTransparencyKeepsTheRectangle)
{
    // Skins a round skin and then a square one. Each pass ends by dropping the form and the
    // manager, so the next pass starts from a fresh window.
    for (const bool round : {true, false}) {
        SCOPED_TRACE(round ? "round" : "square");
        Skin({200, 120}, false, round);
        const QRegion mask = form->mask();
        const int w = form->width(), h = form->height();
        if (!round) {
            EXPECT_EQ(mask, QRegion(form->rect()));
            continue;
        }
        // These points show that a small diagonal is cut at each corner. In row 0, pixels 0 to 2
        // are outside the mask and pixel 3 is inside; in row 1, pixel 1 is outside and pixel 2
        // inside.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(1, 1), QPoint(2, 0)})
            EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
        // The middles of the top, the right side and the client, and a point four from the
        // bottom-right corner on the bottom row, must all stay inside the outline.
        for (const QPoint kept : {QPoint(3, 0), QPoint(0, 3), QPoint(2, 1), QPoint(w / 2, 0), QPoint(w / 2, h / 2),
                                  QPoint(w - 1, h / 2), QPoint(w - 4, h - 1)})
            EXPECT_TRUE(mask.contains(kept)) << kept.x() << "," << kept.y();
        // A new size, a new outline.
        form->resize(300, 200);
        // The outline is recomputed after the resize, not during it. The test waits until the
        // mask's bounding box matches the new 300 x 200 rectangle.
        ASSERT_TRUE(WaitFor([&] { return form->mask().boundingRect() == form->rect(); }));
        EXPECT_FALSE(form->mask().contains(QPoint(form->width() - 1, form->height() - 1)));
        // Dropping the form and the manager here lets the square pass skin its own window from
        // scratch.
        form.reset();
        FreeSkinManager();
    }
}

TEST_F(SkinFrame, ACaptionTooLongForItsRoomEndsInAnEllipsis)
{
    Skin({200, 120}, false);
    // "Short" has 5 characters and fits. The long title has more than 10 characters and must be
    // cut, which is what the ellipsis check relies on.
    for (const QString &title : {QStringLiteral("Short"), QStringLiteral("A caption far too long for its window")}) {
        SCOPED_TRACE(title.toStdString());
        form->setWindowTitle(title);
        // Grabbing forces a paint, and the paint fills in `CaptionRect` and `TitleBitmap`, which
        // the checks below read.
        form->grab();
        const QRect room = skinner->CaptionRect;
        // The caption ends before the room the skin keeps for the buttons.
        EXPECT_LE(room.right(), form->width() - FrameSide - 80);
        // The caption is drawn with two leading spaces and one trailing space, so the expected
        // text is padded the same way before it is measured.
        const QString full = "  " + title + " ";
        // The expected picture has the title bitmap's size and the title bar's colour. Only the
        // caption room is compared, so the rest of it never matters.
        QImage expected(skinner->TitleBitmap.size(), QImage::Format_RGB32);
        expected.fill(ColourOf('T'));
        // The metrics are taken on the picture's own device, so eliding uses the same resolution
        // as the painter that draws the reference.
        const QString shown = QFontMetrics(skinner->CaptionFont, &expected)
                                  .elidedText(full, Qt::ElideRight, room.width(), Qt::TextSingleLine);
        // The ellipsis (U+2026) must appear exactly when the title is the long one.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), title.size() > 10) << shown.toStdString();
        // The title bar shows just that text on the caption's background.
        {
            // Draws the elided text in white into the caption room with the skin's own text
            // routine, so any difference in layout shows up as differing pixels.
            QPainter p(&expected);
            // The caption font in its own size, not the picture's default.
            QFont font(skinner->CaptionFont.family());
            font.setPointSizeF(skinner->CaptionFont.pointSizeF());
            p.setFont(font);
            p.setPen(Qt::white);
            QRect r = room;
            SkinDrawText(p, shown, r, DT_SINGLELINE);
        }
        // Compares the room only, pixel for pixel, between the skinner's title bitmap and the
        // reference.
        EXPECT_EQ(skinner->TitleBitmap.copy(room), expected.copy(room));
    }
}

// A pop-up (a dialog, a tool window) made narrower than its caption, by its
// own code or by the user's drag on its border, with or without a
// minimise button beside its close button.
struct NarrowCase {
    // Used both as the printed parameter and as the suffix of the test's name.
    const char *name;
    // Adds `Qt::WindowMinimizeButtonHint`, which puts a second button left of the close button.
    bool minimiseBox;
    // When true, the width is changed by a mouse drag on the right border; when false, by
    // `resize`.
    bool byDrag;
};

// Gives GoogleTest a readable name for the parameter instead of a dump of its bytes.
void PrintTo(const NarrowCase &c, std::ostream *os)
{
    *os << c.name;
}

class NarrowedPopup : public SkinFrame, public testing::WithParamInterface<NarrowCase> {};

// Its caption, painted once at the new width, ends in an ellipsis 5 pixels
// before the leftmost of its caption buttons on the right, and nothing of
// it shows beside or past them.
TEST_P(NarrowedPopup, ItsCaptionEndsInAnEllipsisBeforeItsButtonsAtItsFirstPaint)
{
    const NarrowCase &c = GetParam();
    // A dialog with a title, a system menu and a close button, which the skinner must treat as a
    // pop-up.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (c.minimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    const QString title = "Chord analysis of the pattern played just now";
    Skin({300, 120}, false, true, flags, {}, title);
    // The checks below rely on the skinner having classed this window as a pop-up.
    ASSERT_TRUE(skinner->OldStyle & WS_POPUP);
    form->grab();
    // The width after the first paint; both ways of narrowing take exactly 100 pixels off it.
    const int wide = form->width();

    if (c.byDrag) {
        QWindow *window = form->windowHandle();
        // The press is 2 pixels inside the right border. The end point is turned into screen
        // coordinates before the drag, so the release lands on the same screen point however the
        // window has moved.
        const QPoint from(wide - 2, form->height() / 2), to = window->mapToGlobal(from - QPoint(100, 0));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, from - QPoint(100, 0));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(to));
    } else {
        form->resize(wide - 100, form->height());
    }
    // A drag and a `resize` must give the same width, which makes the pixel checks below the same
    // in all cases.
    ASSERT_EQ(form->width(), wide - 100);
    // What the window shows once it has painted at its new width: its first
    // paint there, unless the drag gave it more than one.
    QImage shot;
    // Grabs the window from the screen until the picture has the new width, that is, until the
    // window has painted at least once after the change.
    ASSERT_TRUE(WaitFor([&] {
        shot = form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return shot.width() == form->width();
    }));

    const TWinSysButton *close = Button("BUTTONCLOSE"), *minimise = Button("BUTTONMIN");
    ASSERT_TRUE(close->Visible);
    ASSERT_EQ(minimise->Visible, c.minimiseBox);
    const int buttons = c.minimiseBox ? minimise->Rect.left() : close->Rect.left();
    // The buttons start 56 from the right edge with a minimise button and 20 without one. At 212
    // wide (300 + 2 * 6 - 100) the close button alone starts at x = 192.
    ASSERT_EQ(buttons, form->width() - (c.minimiseBox ? 56 : 20));
    // Nothing of the caption in the 5 pixels before the buttons, between
    // them, or past them: only the title bar's own colour.
    for (int y = 0; y < FrameTop; ++y)
        for (int x = buttons - 5; x < form->width() - FrameSide; ++x) {
            // Pixels on a visible button are skipped. Every other pixel from 5 before the buttons
            // to the right border, in every row of the title bar, must be the title bar's colour.
            const bool onButton = close->Rect.contains(x, y) || (minimise->Visible && minimise->Rect.contains(x, y));
            if (!onButton) {
                ASSERT_EQ(LetterOf(shot.pixel(x, y)), 'T') << "at " << x << "," << y;
            }
        }
    // The room's right edge is the last pixel before the 5-pixel gap: buttons - 6.
    const QRect room = skinner->CaptionRect;
    EXPECT_EQ(room.right(), buttons - 5 - 1);
    // Its end is the ellipsis of the caption cut to its room, right of the
    // skin's help button, which stands within the caption.
    const QString full = "  " + title + " ";
    // The reference is painted the same way as in the caption test above, but at the size of the
    // screen shot, so the two can be cut at the same rectangle.
    QImage expected(shot.size(), QImage::Format_RGB32);
    expected.fill(ColourOf('T'));
    const QString shown = QFontMetrics(skinner->CaptionFont, &expected)
                              .elidedText(full, Qt::ElideRight, room.width(), Qt::TextSingleLine);
    // At this width the padded title can't fit in the room, so it must be cut.
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    {
        QPainter p(&expected);
        QFont font(skinner->CaptionFont.family());
        font.setPointSizeF(skinner->CaptionFont.pointSizeF());
        p.setFont(font);
        p.setPen(Qt::white);
        QRect r = room;
        SkinDrawText(p, shown, r, DT_SINGLELINE);
    }
    // Moves the left edge of the room to just right of the help button, and keeps the room's right
    // edge. Only that end of the caption, free of the button, is compared.
    const QRect end = room.adjusted(Button("BUTTONHELP")->Rect.right() + 1 - room.left(), 0, 0, 0);
    ASSERT_FALSE(end.isEmpty());
    EXPECT_EQ(shot.copy(end), expected.copy(end));
}

// Three ways to narrow the window, each named after its case's `name`.
INSTANTIATE_TEST_SUITE_P(Ways, NarrowedPopup,
                         testing::Values(NarrowCase{"ByItsOwnCode", false, false},
                                         NarrowCase{"ByADragOnItsBorder", false, true},
                                         NarrowCase{"WithAMinimiseButtonByItsOwnCode", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkinFrame, ADialogsCaptionTakesTheRoomOfTheIconItLacksButNeverCoversTheLampBesideIt)
{
    // A `QDialog` with a title and a system menu but no minimise or maximise hints.
    Skin({200, 120}, true, true, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint,
         std::make_unique<QDialog>());
    // The skinner must class this window as a dialog; the caption layout checked below depends on
    // that.
    ASSERT_EQ(skinner->FrameKind, TRuzOzodOvez::fkDialog);
    // Active, the lamp shows: the caption stays right of it.
    form->grab();
    // The lamp is looked up after the grab, because its visibility is set as the caption is
    // painted.
    const TWinSysButton *lamp = Button("BUTTONLAMP");
    ASSERT_TRUE(lamp->Visible);
    EXPECT_FALSE(Button("BUTTONSYSMENU")->Visible) << "a dialog shows no icon";
    EXPECT_GT(skinner->CaptionRect.left(), lamp->Rect.right());
    // The letter at the lamp's centre shows it lit while the window is active.
    EXPECT_EQ(LetterOf(Shot().pixel(lamp->Rect.center())), 'o');
    // Inactive, the lamp is out and the caption moves into the icon's room.
    TTestForm other;
    // Activating another window turns the lamp off; the wait covers the asynchronous change of
    // activation.
    ASSERT_TRUE(ShowActive(&other));
    ASSERT_TRUE(WaitFor([&] { return skinner->Active == 0; }));
    form->grab();
    EXPECT_FALSE(lamp->Visible);
    // The caption's left edge moves to FrameSide + 30 - 16, which is 20 with borders of 6.
    EXPECT_EQ(skinner->CaptionRect.left(), FrameSide + 30 - 16);
}

TEST_F(SkinFrame, AMessageBoxSkinnedWhileItWaitsForItsAnswerStaysOpenUntilItIsAnswered)
{
    Skin({200, 120}, false);
    // The box has the skinned form as its parent and is shown modally with `exec`.
    QMessageBox box(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No, form.get());
    bool skinnedWhileOpen = false;
    // A zero-delay timer runs inside the box's own event loop, after `exec` has shown it.
    QTimer::singleShot(0, &box, [&] {
        // The frame is taken over while the box waits; then it is answered.
        skinnedWhileOpen = WaitFor([&] {
            // The box must be skinned, laid out, frameless and still visible, all at the same
            // time.
            const TRuzOzodOvez *s = Manager().FindSkinner(&box);
            return s && s->FirstLayoutSeen && s->State == TRuzOzodOvez::StateSkinned && box.isVisible() &&
                   box.windowFlags().testFlag(Qt::FramelessWindowHint);
        });
        // Answers No after 100 ms, and only if the box is still open. If skinning had closed the
        // box, `exec` would have returned some other answer first.
        QTimer::singleShot(100, &box, [&] {
            if (box.isVisible())
                QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
        });
    });
    // Only the scripted No ends the loop, so this result shows the box stayed open through being
    // skinned.
    EXPECT_EQ(box.exec(), QMessageBox::No);
    EXPECT_TRUE(skinnedWhileOpen);
}

// Windows known only as windows: a dialog of Qt's and a message box.
class ForeignWindow : public SkinFrame, public testing::WithParamInterface<int> {
protected:
    // Kind 1 is a message box; any other kind is a dialog holding a label.
    static std::unique_ptr<QWidget> Make(int kind)
    {
        if (kind == 1)
            return std::make_unique<QMessageBox>(QMessageBox::Information, "Information", "Text");
        auto dialog = std::make_unique<QDialog>();
        new QLabel("A label", dialog.get());
        return dialog;
    }
};

TEST_P(ForeignWindow, IsSkinnedWholeItsClientOnTheFaceItsTextsInTheSkinsTextColourAndGivenBackUnskinned)
{
    Skin({200, 120}, false, true, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint, Make(GetParam()));
    // These windows aren't the program's forms, so the skinner holds no `Form` for them.
    ASSERT_EQ(skinner->Form, nullptr);
    // `QApplication::palette` for the widget gives the palette of its class, which skinning
    // doesn't change. It is the reference for checking the restore.
    const QPalette before = QApplication::palette(form.get());
    // This point, 20 from the right and 10 from the bottom, is in the client and clear of the
    // label.
    EXPECT_EQ(LetterOf(Shot().pixel(form->width() - 20, form->height() - 10)), FaceLetter) << "the client's face";
    auto *label = form->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->autoFillBackground()) << "a static shows the face through";
    // The label's text takes the colour behind the letter `TextLetter`.
    EXPECT_EQ(LetterOf(label->palette().color(QPalette::WindowText).rgb()), TextLetter);

    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    // After unskinning, the window colour and the text colour are back to the class defaults.
    EXPECT_EQ(form->palette().color(QPalette::Window), before.color(QPalette::Window));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), before.color(QPalette::WindowText));
    // The same point no longer shows the face's colour.
    EXPECT_NE(LetterOf(Shot().pixel(form->width() - 20, form->height() - 10)), FaceLetter);
}

TEST_P(ForeignWindow, IsWidenedUntilItsCaptionShowsWholeEvenWhenItSizesItselfAgain)
{
    const QString title = "Information on this chord";
    constexpr Qt::WindowFlags dialog = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // The window starts at 100 x 60, too narrow for the title, so it has to be widened.
    Skin({100, 60}, true, true, dialog, Make(GetParam()), title);
    // Run once after skinning and again after a message box has resized itself to a new text.
    const auto captionShowsWhole = [&] {
        // As it is seen: laid out as it asked.
        QCoreApplication::sendPostedEvents(form.get(), QEvent::LayoutRequest);
        // The grab repaints the caption at the current width, so `CaptionRect` matches what is
        // shown.
        form->grab();
        // The width of the padded caption as it is drawn: two spaces, the title, one space.
        const int text =
            QFontMetrics(skinner->CaptionFont, &skinner->TitleBitmap).horizontalAdvance("  " + title + " ");
        EXPECT_GE(skinner->CaptionRect.width(), text) << "at " << form->width() << " wide";
        // Clear of the close button on its right.
        EXPECT_LT(skinner->CaptionRect.right(), Button("BUTTONCLOSE")->Rect.left());
        // The window is made wider, but its minimum and maximum sizes stay equal.
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a fixed window stays fixed";
        // Each push button of a message box must lie wholly inside the client, not under a border.
        for (auto *button : form->findChildren<QPushButton *>())
            EXPECT_TRUE(form->contentsRect().contains(QRect(button->mapTo(form.get(), QPoint()), button->size())))
                << button->text().toStdString();
    };
    captionShowsWhole();
    // A message box sizes itself to its contents again with a new text.
    if (auto *box = qobject_cast<QMessageBox *>(form.get())) {
        // A new text makes the box lay itself out again, which could undo the widening if the
        // skinner didn't apply it again.
        box->setText("Later");
        captionShowsWhole();
    }
}

// Parameter 0 makes a dialog and 1 a message box.
INSTANTIATE_TEST_SUITE_P(DialogAndMessageBox, ForeignWindow, testing::Values(0, 1));

TEST_F(SkinFrame, ASecondSkinLoadedIsAppliedWholeFaceMenusAndFocusAlike)
{
    Skin({200, 120}, false);
    auto *edit = new QLineEdit(form.get());
    edit->setGeometry(40, 40, 100, 24);
    edit->show();
    QMenu *popup = new QMenu(form.get());
    popup->addAction("An item of the window's own menu");
    // The popup is the form's: its skinner draws it.
    popup->ensurePolished();
    // Once polished, the form's own popup must use the skinner's menu style; otherwise the width
    // checks after the new skin would prove nothing.
    ASSERT_EQ(popup->style(), skinner->MenuStyle);
    // Widths in the first skin, kept to compare with the widths after the second skin loads.
    const int narrow = popup->sizeHint().width();
    const int system = skinner->SysMenuPopup->sizeHint().width();
    // Focus is set before the switch of skins, and must be in the same place after it.
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));

    // Another face, and menu items whose picture keeps a wide margin.
    QTemporaryDir folder;
    // A second skin written to a temporary file. Its face uses the letter 'G', and its menu items
    // keep a left margin of 60.
    const QString file = folder.filePath("second.skn");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(FramePackage(true, 'G', "[MenuItem]\r\nImage=menuitem.bmp\r\nLeftWidth=60\r\n"));
    }
    data->SetSkinFile(file);
    // The switch takes effect asynchronously, so the test waits until the face shows 'G'.
    ASSERT_TRUE(WaitFor([&] { return LetterOf(Shot().pixel(form->width() - 20, form->height() - 10)) == 'G'; }))
        << "the form's face";
    // The widget whose palette gives the form its colour must carry the new face in its window
    // role.
    EXPECT_EQ(LetterOf(TRuzOzodOvez::ColorWidget(form.get())->palette().color(QPalette::Window).rgb()), 'G');
    // Only the menu item's left width changed, so the width grows by exactly 60.
    EXPECT_EQ(popup->sizeHint().width(), narrow + 60) << "the window's menus measured in the new skin";
    EXPECT_EQ(skinner->SysMenuPopup->sizeHint().width(), system + 60) << "and its system menu";
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(skinner->State, TRuzOzodOvez::StateSkinned);
    EXPECT_EQ(form->contentsRect().size(), QSize(200, 120)) << "the client keeps its size";
}

// Sets the skinner's state fields directly and reads `IsTitleButtonVisible` for every button, with
// no painting involved.
TEST_F(SkinFrame, CaptionButtonsShowByTheirVisibility)
{
    Skin({200, 120}, false);
    struct Case {
        int showState;
        uint8_t active;
        uint8_t icons;
        QStringList shown;
    };
    // Maximise, minimise and system-menu icons together, as a full window has them.
    const uint8_t all = TRuzOzodOvez::fiMaximize | TRuzOzodOvez::fiMinimize | TRuzOzodOvez::fiSysMenu;
    // A show state of 0 is normal and 1 is maximised. Maximised swaps maximise for restore, and
    // inactive drops the lamp.
    const Case cases[] = {
        {0, 1, all, {"BUTTONCLOSE", "BUTTONMAX", "BUTTONMIN", "BUTTONSYSMENU", "BUTTONLAMP", "BUTTONHELP"}},
        {1, 1, all, {"BUTTONCLOSE", "BUTTONRESTORE", "BUTTONMIN", "BUTTONSYSMENU", "BUTTONLAMP", "BUTTONHELP"}},
        {0, 0, all, {"BUTTONCLOSE", "BUTTONMAX", "BUTTONMIN", "BUTTONSYSMENU", "BUTTONHELP"}},
        // No maximise box: neither maximise nor restore; no system menu: no close.
        {1, 1, TRuzOzodOvez::fiMinimize, {"BUTTONMIN", "BUTTONSYSMENU", "BUTTONLAMP", "BUTTONHELP"}},
    };
    for (const Case &c : cases) {
        skinner->ShowState = c.showState;
        skinner->Active = c.active;
        skinner->FrameIcons = c.icons;
        QStringList shown;
        // The names are collected in the order of `SysButtons`, so each expected list is in that
        // order too.
        for (int i = 0; i < int(skinner->SysButtons.size()); ++i)
            if (skinner->IsTitleButtonVisible(i))
                shown << skinner->SysButtons[size_t(i)]->Element->Name;
        EXPECT_EQ(shown, c.shown) << "show state " << c.showState << ", active " << int(c.active);
    }
}

TEST_F(SkinFrame, ACaptionButtonShowsItsFrameForTheMouseNeverOnePastItsLast)
{
    Skin({200, 120}, false);
    // At rest, hot, pressed; the minimise button has two frames only.
    EXPECT_EQ(LetterAt("BUTTONCLOSE"), '1');
    EXPECT_EQ(LetterAt("BUTTONMIN"), 'm');
    // The mouse events come from the fixture's helpers; a plain move makes the button under it
    // hot.
    Mouse(QEvent::MouseMove, Centre("BUTTONCLOSE"));
    EXPECT_EQ(LetterAt("BUTTONCLOSE"), '3');
    Mouse(QEvent::MouseMove, Centre("BUTTONMIN"));
    EXPECT_EQ(LetterAt("BUTTONCLOSE"), '1') << "only one element is hot";
    EXPECT_EQ(LetterAt("BUTTONMIN"), 'n') << "frame 3 of two is the last";
    Mouse(QEvent::MouseButtonPress, Centre("BUTTONMIN"));
    // A press keeps the minimise button on its last frame, since it has no third one.
    EXPECT_EQ(LetterAt("BUTTONMIN"), 'n');
    // Moving off before the release cancels the click.
    Mouse(QEvent::MouseMove, QPoint(100, 60));
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 60));
    // Released elsewhere: no action. The hover timer lets the button go.
    ASSERT_TRUE(WaitFor([&] { return skinner->HotObject == nullptr; }));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(LetterAt("BUTTONMIN"), 'm');
    // Inactive: frame 4, or 1 for a button of fewer frames.
    TTestForm other;
    ASSERT_TRUE(ShowActive(&other));
    ASSERT_TRUE(WaitFor([&] { return skinner->Active == 0; }));
    // Inactive, the close button shows its frame 4 and the two-frame minimise button falls back to
    // its first.
    EXPECT_EQ(LetterAt("BUTTONCLOSE"), '4');
    EXPECT_EQ(LetterAt("BUTTONMIN"), 'm');
}

TEST_F(SkinFrame, TheCaptionButtonsMinimiseRestoreMaximiseCloseAndPostTheirOwnActions)
{
    Skin({200, 120}, false);
    // The `WParam` of each skin message that reaches the form.
    QList<uintptr_t> actions;
    struct Spy : QObject {
        QList<uintptr_t> *actions;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Records events of type 0x3514 as `TSkinMessage`. The filter returns false, so the
            // form still handles them.
            if (int(event->type()) == 0x3514)
                *actions << static_cast<TSkinMessage *>(event)->WParam;
            return false;
        }
    } spy;
    spy.actions = &actions;
    form->installEventFilter(&spy);
    Click(Centre("BUTTONHELP"));
    ASSERT_TRUE(WaitFor([&] { return !actions.isEmpty(); }));
    // The help button posts a single message whose `WParam` is 5.
    EXPECT_EQ(actions, QList<uintptr_t>{5});

    Click(Centre("BUTTONMIN"));
    ASSERT_TRUE(WaitFor([&] { return form->isMinimized(); }));
    // A show state of 2 is minimised.
    EXPECT_EQ(skinner->ShowState, 2);
    // Item 0 of the system menu is restore, which brings the window back from minimised.
    skinner->SysMenuItemClick(0);
    ASSERT_TRUE(WaitFor([&] { return !form->isMinimized(); }));
    EXPECT_EQ(skinner->ShowState, 0);

    Click(Centre("BUTTONMAX"));
    ASSERT_TRUE(WaitFor([&] { return form->isMaximized(); }));
    EXPECT_EQ(skinner->ShowState, 1);
    // The button set is brought up to date asynchronously once the window is maximised.
    ASSERT_TRUE(WaitFor([&] { return Button("BUTTONRESTORE")->Visible; }));
    EXPECT_FALSE(Button("BUTTONMAX")->Visible);
    Click(Centre("BUTTONRESTORE"));
    ASSERT_TRUE(WaitFor([&] { return !form->isMaximized(); }));

    Click(Centre("BUTTONCLOSE"));
    // The close button hides the window.
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
}

TEST_F(SkinFrame, ADragOnTheCaptionMovesTheWindowUnlessItIsMaximised)
{
    Skin({200, 120}, false);
    const QPoint start = form->pos();
    // y = 10 is in the caption, below the 4 rows of the top sizing edge and clear of the buttons.
    Mouse(QEvent::MouseButtonPress, QPoint(100, 10));
    // With no window system here, the skinner carries out the move itself, and `Dragging` shows
    // that it does.
    ASSERT_TRUE(skinner->Dragging()) << "no window system here to carry the move out";
    // The local position stays put while the global position moves by (25, 15). The window must
    // follow the global change.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 10), form->mapToGlobal(QPoint(100, 10)) + QPoint(25, 15),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &move);
    // The window moves by exactly the mouse's offset on the screen.
    EXPECT_EQ(form->pos(), start + QPoint(25, 15));
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 10));
    EXPECT_FALSE(skinner->Dragging());

    // Not in the top three rows, nor on the client.
    Mouse(QEvent::MouseButtonPress, QPoint(100, 2));
    // y = 2 lies on the top sizing edge, so the press doesn't start a move.
    EXPECT_FALSE(skinner->Dragging());
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 2));
    Mouse(QEvent::MouseButtonPress, QPoint(100, 60));
    // A press on the client doesn't start a move either.
    EXPECT_FALSE(skinner->Dragging());
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 60));

    // A maximised window doesn't move when its caption is dragged.
    form->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return skinner->ShowState == 1; }));
    const QPoint maximised = form->pos();
    Mouse(QEvent::MouseButtonPress, QPoint(100, 10));
    EXPECT_FALSE(skinner->Dragging());
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 10));
    EXPECT_EQ(form->pos(), maximised);
}

TEST_F(SkinFrame, TheBordersAndCornersOfASizeableFrameAreItsSizingEdgesAndNoOtherFramesAre)
{
    using R = TRuzOzodOvez;
    struct Case {
        QPoint at;
        // `sizeable` is the expected hit code with a sizeable frame and `fixed` the one with a
        // fixed frame.
        int sizeable, fixed;
    };
    // The window is 212 x 148: borders of 6, a caption of 24, a bottom of 4.
    const Case cases[] = {
        {{0, 60}, R::HTLEFT, R::HTMENU},           {{3, 60}, R::HTLEFT, R::HTMENU},
        {{4, 60}, R::HTMENU, R::HTMENU},           {{211, 60}, R::HTRIGHT, R::HTMENU},
        {{100, 0}, R::HTTOP, R::HTNOWHERE},        {{100, 3}, R::HTTOP, R::HTNOWHERE},
        {{100, 4}, R::HTCAPTION, R::HTCAPTION},    {{100, 147}, R::HTBOTTOM, R::HTMENU},
        {{100, 144}, R::HTBOTTOM, R::HTMENU},      {{1, 1}, R::HTTOPLEFT, R::HTNOWHERE},
        {{15, 0}, R::HTTOPLEFT, R::HTNOWHERE},     {{0, 15}, R::HTTOPLEFT, R::HTCAPTION},
        {{16, 0}, R::HTTOP, R::HTNOWHERE},         {{200, 2}, R::HTTOPRIGHT, R::HTNOWHERE},
        {{211, 10}, R::HTTOPRIGHT, R::HTCAPTION},  {{2, 140}, R::HTBOTTOMLEFT, R::HTMENU},
        {{210, 146}, R::HTBOTTOMRIGHT, R::HTMENU}, {{100, 60}, R::HTCLIENT, R::HTCLIENT},
    };
    // The second argument of `Skin` makes the frame fixed. Each pass skins a fresh window and
    // drops it at the end.
    for (const bool fixed : {false, true}) {
        Skin({200, 120}, fixed);
        // The size the table of points is laid out for.
        ASSERT_EQ(form->size(), QSize(212, 148));
        // The sizing edges are 4 pixels thick: x 0 to 3 is the left edge, x 4 is border only. The
        // corners reach 16 along the top (x 15 counts as a corner, x 16 as the top) and down the
        // sides. A fixed frame reports its sides and bottom as `HTMENU`, its top rows as
        // `HTNOWHERE`, and the corner spots lower down as the caption.
        for (const Case &c : cases)
            EXPECT_EQ(skinner->HitTest(c.at), fixed ? c.fixed : c.sizeable)
                << (fixed ? "fixed " : "sizeable ") << c.at.x() << "," << c.at.y();
        form.reset();
        FreeSkinManager();
    }
    // Maximised, a window has no edges to size.
    Skin({200, 120}, false);
    form->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return skinner->ShowState == 1; }));
    // Maximised, the left side gives `HTMENU` and the top `HTNOWHERE`, just as on a fixed frame.
    EXPECT_EQ(skinner->HitTest({0, 60}), TRuzOzodOvez::HTMENU);
    EXPECT_EQ(skinner->HitTest({100, 0}), TRuzOzodOvez::HTNOWHERE);
}

TEST_F(SkinFrame, TheMouseOverASizingEdgeShowsItsResizeCursorAndTheWindowsOwnElsewhere)
{
    Skin({200, 120}, false);
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } path[] = {
        {{0, 60}, Qt::SizeHorCursor},  {{100, 10}, Qt::ArrowCursor},      {{100, 147}, Qt::SizeVerCursor},
        {{1, 1}, Qt::SizeFDiagCursor}, {{211, 146}, Qt::SizeFDiagCursor}, {{211, 1}, Qt::SizeBDiagCursor},
        {{100, 60}, Qt::ArrowCursor},
    };
    // Each step moves onto a spot and reads the cursor of the `QWindow`, which shows sizing
    // cursors only over the edges.
    for (const auto &step : path) {
        Mouse(QEvent::MouseMove, step.at);
        EXPECT_EQ(form->windowHandle()->cursor().shape(), step.shape) << step.at.x() << "," << step.at.y();
    }
    // The sizing cursors are set on the `QWindow` only; the widget's own cursor isn't touched.
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor) << "the window's own cursor, which its controls inherit";
    // Unskinned, the window's own cursor.
    Mouse(QEvent::MouseMove, {0, 60});
    // The move before this left a sizing cursor on the window. Unskinning must reset it to the
    // arrow.
    data->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return Manager().SkinnedForms.isEmpty(); }));
    EXPECT_EQ(form->windowHandle()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SkinFrame, ADragOnABorderOrCornerResizesTheWindowWithinItsLimits)
{
    Skin({200, 120}, false);
    // A minimum size for the clamping check below.
    form->setMinimumSize(100, 90);
    QWindow *window = form->windowHandle();
    const auto drag = [&](QPoint from, QPoint by) {
        // The mouse stays where it went while the window moves under it.
        const QPoint to = window->mapToGlobal(from + by);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, from + by);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(to));
    };
    const QRect start = form->geometry();
    // From the bottom-right corner by (30, 20): the window grows by that much, and its top-left
    // corner stays.
    drag({211, 147}, {30, 20});
    EXPECT_EQ(form->geometry(), start.adjusted(0, 0, 30, 20)) << "the bottom right corner";
    EXPECT_FALSE(skinner->Resizing());
    // The client grows from 200 x 120 to 230 x 140.
    EXPECT_EQ(form->contentsRect().size(), QSize(230, 140)) << "the client grows with it";

    const QRect wider = form->geometry();
    // A drag of 10 to the right on the left border moves the left edge, so the width shrinks by
    // 10.
    drag({0, 80}, {10, 0});
    EXPECT_EQ(form->geometry(), wider.adjusted(10, 0, 0, 0)) << "the left border, its right edge kept";

    const QRect before = form->geometry();
    // Dragging the top-left corner by 400 in each direction would make the window negative, so it
    // stops at its minimum of 100 x 90.
    drag({1, 1}, {400, 400});
    EXPECT_EQ(form->size(), QSize(100, 90)) << "never below the window's least size";
    // A drag from the top-left keeps the bottom-right corner in place.
    EXPECT_EQ(form->geometry().bottomRight(), before.bottomRight());

    // A press on the caption still moves the window, never sizes it.
    const QSize size = form->size();
    // A drag on the caption moves the window but leaves its size as it is.
    drag({50, 10}, {5, 5});
    EXPECT_EQ(form->size(), size);
}

TEST_F(SkinFrame, ADoubleClickOnTheCaptionMaximisesAndRestores)
{
    Skin({200, 120}, false);
    // Press, release, double-click, release: the order Qt delivers a double click in.
    Mouse(QEvent::MouseButtonPress, QPoint(100, 10));
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 10));
    Mouse(QEvent::MouseButtonDblClick, QPoint(100, 10));
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 10));
    ASSERT_TRUE(WaitFor([&] { return form->isMaximized(); }));
    // A second double click restores the window; only the double-click event and its release are
    // needed here.
    Mouse(QEvent::MouseButtonDblClick, QPoint(100, 10));
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 10));
    ASSERT_TRUE(WaitFor([&] { return !form->isMaximized(); }));
    EXPECT_EQ(skinner->ShowState, 0);
}

TEST_F(SkinFrame, ARightClickOnTheCaptionOpensTheSystemMenuAndASecondRequestSoonAfterClosesOnlyWhileAButtonIsHot)
{
    Skin({200, 120}, false);
    // The skinner's system menu, created with the skin.
    QMenu *menu = skinner->SysMenuPopup;
    ASSERT_NE(menu, nullptr);
    Mouse(QEvent::MouseButtonPress, QPoint(100, 10), Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 10), Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // Restore is the first item, and it is disabled while the window isn't maximised or minimised.
    EXPECT_FALSE(menu->actions().at(0)->isEnabled()) << "restore, on a normal window";
    menu->hide();
    // A second request within the double-click time: no menu, and with no
    // element hot the window stays.
    skinner->ShowSysMenu(form->mapToGlobal(QPoint(100, 10)));
    // A short pause, to show that no menu appears and the window doesn't close.
    QTest::qWait(50);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(form->isVisible());
    // Later, the menu again.
    skinner->LastMenuTick -= uint32_t(skinner->DoubleClickTime) + 1;
    // `LastMenuTick` has been moved back by more than the double-click time, so this request
    // counts as a new one.
    skinner->ShowSysMenu(form->mapToGlobal(QPoint(100, 10)));
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    menu->hide();
}

TEST_F(SkinFrame, ADoubleClickOnTheWindowIconClosesTheWindowAndASlowSecondClickOnlyClosesTheMenu)
{
    Skin({200, 120}, false);
    QMenu *menu = skinner->SysMenuPopup;
    // The icon must have a place on the caption before it can be clicked.
    ASSERT_FALSE(Button("BUTTONSYSMENU")->Rect.isEmpty());
    const QPoint icon = Centre("BUTTONSYSMENU");
    // Slow: the menu opens again at the first click, and the second only
    // closes it.
    SystemClick(icon);
    // The first click on the icon opens the system menu.
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // Moves the last menu time back so the click on the open menu counts as slow.
    skinner->LastMenuTick -= uint32_t(skinner->DoubleClickTime) + 1;
    // A slow second click on the icon, through the open menu, only closes the menu.
    MenuClick(menu, icon);
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());

    // Quick: the window closes.
    skinner->LastMenuTick -= uint32_t(skinner->DoubleClickTime) + 1;
    // The time was moved back again, so this first click isn't taken as the second half of the
    // earlier pair.
    SystemClick(icon);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // Follows at once, within the double-click time, so it closes the window.
    MenuClick(menu, icon);
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(SkinFrame, ARightClickOnTheCaptionOfAWindowWithAContextMenuOpensOnlyTheSystemMenu)
{
    Skin({200, 120}, false);
    QMenu context;
    context.addAction("Context");
    // The form asks for a context menu through its `customContextMenuRequested` signal.
    form->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(form.get(), &QWidget::customContextMenuRequested, &context,
                     [&](QPoint at) { context.popup(form->mapToGlobal(at)); });
    QMenu *menu = skinner->SysMenuPopup;
    // On the client the window's own menu opens.
    SystemClick(QPoint(100, 60), Qt::RightButton);
    // On the client, the right click reaches the form and its own context menu.
    ASSERT_TRUE(WaitFor([&] { return context.isVisible(); }));
    EXPECT_FALSE(menu->isVisible());
    context.hide();
    // On the caption only the system menu.
    SystemClick(QPoint(100, 10), Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // A pause, to show that the form's context menu doesn't follow the system menu.
    QTest::qWait(50);
    EXPECT_FALSE(context.isVisible());
    menu->hide();
}

TEST_F(SkinFrame, AltSpaceOnAWindowWithoutAnIconOpensTheSystemMenuWhereTheIconWouldBe)
{
    // If the application had an icon, the form would inherit it; this test needs a window with
    // none.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    // Makes the fixture skin a window with no icon of its own.
    withIcon = false;
    Skin({200, 120}, false);
    ASSERT_TRUE(form->windowIcon().isNull());
    QMenu *menu = skinner->SysMenuPopup;
    // Alt+Space goes to the `QWindow`, as a key from the window system would.
    QTest::keyClick(form->windowHandle(), Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // The skin's icon button stands 4 from the caption's left and top, and
    // an icon is 16 high: under it, at the caption's left end.
    EXPECT_EQ(menu->pos(), form->mapToGlobal(QPoint(4, 4 + 16))) << "under where the icon would be";
    // Escape closes the menu without choosing an item.
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
}

// Alt+Space on the skinned window, its focus on a button, and then the keys
// a person gives the system menu.
struct SysMenuKeys {
    const char *name;
    // Key codes given one after another to the open system menu.
    QList<int> keys; // given to the open menu
    // The state the window must reach after the keys.
    enum { Normal, Maximised, Minimised, Closed } result;
};

void PrintTo(const SysMenuKeys &c, std::ostream *os)
{
    *os << c.name;
}

class SysMenuByKeys : public SkinFrame, public testing::WithParamInterface<SysMenuKeys> {};

TEST_P(SysMenuByKeys, AltSpaceOpensTheSystemMenuUnderTheIconAndItsKeysWork)
{
    // A form with a push button is built first, so the button exists before `Skin` takes ownership
    // of the window.
    auto window = std::make_unique<TTestForm>();
    auto *button = new QPushButton("Go", window.get());
    button->setGeometry(40, 40, 80, 24);
    // Proves that neither Alt+Space nor the menu keys press the focused button.
    QSignalSpy clicked(button, &QPushButton::clicked);
    Skin({200, 120}, false, true, FullFrame, std::move(window));
    button->setFocus();
    ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); }));
    // The grab lays out the caption buttons, so the icon's rectangle is known.
    form->grab();
    QMenu *menu = skinner->SysMenuPopup;
    const QRect icon = Button("BUTTONSYSMENU")->Rect;
    ASSERT_FALSE(icon.isEmpty());

    QTest::keyClick(form->windowHandle(), Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // The menu opens just under the icon, at its left edge.
    EXPECT_EQ(menu->pos(), form->mapToGlobal(QPoint(icon.left(), icon.bottom() + 1))) << "under the icon";
    ASSERT_NE(menu->activeAction(), nullptr);
    // Each item carries a `Tag` property; 1 is maximise, the first enabled item.
    EXPECT_EQ(menu->activeAction()->property("Tag").toInt(), 1) << "maximise: the first item that can be chosen";
    EXPECT_FALSE(menu->actions().at(0)->isEnabled()) << "restore, on a normal window";

    // Each key is given to the open menu.
    for (int key : GetParam().keys)
        QTest::keyClick(menu, Qt::Key(key));
    switch (GetParam().result) {
    case SysMenuKeys::Normal:
        ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
        // (Without a window system the window gets its activation back from
        // the menu only later: it is activated as a click would.)
        ASSERT_TRUE(ShowActive(form.get()));
        // Soon after, the keys open it again: no double click to close on.
        QTest::keyClick(form->windowHandle(), Qt::Key_Space, Qt::AltModifier);
        // The menu opens again soon after it was closed by a key, because only a click can make a
        // double click that closes the window.
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
        ASSERT_TRUE(ShowActive(form.get()));
        QTest::qWait(50);
        // After the short wait, the window must still be open and in its normal state.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(skinner->ShowState, 0);
        // Closing the menu returns the focus to the button that had it.
        EXPECT_TRUE(WaitFor([&] { return button->hasFocus(); })) << "the focus back where it was";
        break;
    case SysMenuKeys::Maximised:
        ASSERT_TRUE(WaitFor([&] { return form->isMaximized(); }));
        break;
    case SysMenuKeys::Minimised:
        ASSERT_TRUE(WaitFor([&] { return form->isMinimized(); }));
        break;
    case SysMenuKeys::Closed:
        ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
        break;
    }
    EXPECT_EQ(clicked.count(), 0) << "the space never reaches the button";
}

// Escape leaves the window as it was, Return chooses maximise, and Down then Return chooses
// minimise. The letters choose close, maximise and minimise. R names the disabled restore, so
// nothing happens, and Escape then closes the menu.
INSTANTIATE_TEST_SUITE_P(
    Keys, SysMenuByKeys,
    testing::Values(SysMenuKeys{"Escape", {Qt::Key_Escape}, SysMenuKeys::Normal},
                    SysMenuKeys{"Return", {Qt::Key_Return}, SysMenuKeys::Maximised},
                    SysMenuKeys{"DownReturn", {Qt::Key_Down, Qt::Key_Return}, SysMenuKeys::Minimised},
                    SysMenuKeys{"UpUpReturn", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}, SysMenuKeys::Minimised},
                    SysMenuKeys{"LetterC", {Qt::Key_C}, SysMenuKeys::Closed},
                    SysMenuKeys{"LetterM", {Qt::Key_M}, SysMenuKeys::Maximised},
                    SysMenuKeys{"LetterI", {Qt::Key_I}, SysMenuKeys::Minimised},
                    SysMenuKeys{
                        "LetterROfRestoreThatCannotBeChosen", {Qt::Key_R, Qt::Key_Escape}, SysMenuKeys::Normal}));

} // namespace
