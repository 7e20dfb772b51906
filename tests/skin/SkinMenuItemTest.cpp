// Owner-drawn menu items and skinned popup menus: what an item measures,
// the pixels of its face, glyph, caption and shortcut, both separators, and
// popups opened in a skinned window.
#include "skin/SkinMenuItem.h"

#include "Contrast.h"
#include "MenuScript.h"
#include "SkinMenus.h"
#include "skin/SkinManage.h"
#include "skin/SkinPackage.h"
#include "skin/SkinPopMenu.h"

#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace skin;
using namespace skintest;

namespace {

// Resolves the desktop colour at this index, so expectations follow the palette of the machine the
// tests run on rather than fixed values.
QRgb SystemRgb(int index)
{
    return ResolveColor(SystemColor(index)).rgb();
}

// A skinner with a component of the menu skin, and its menu style.
class MenuItems : public FreshManager {
protected:
    // Builds the skin from a menu package with the given options, then wires it and the form into
    // the skinner, and only then makes the style. Each field left out of the options keeps the
    // package's default. Unlike SkinnedPopups::SkinForm, the form is never shown here.
    void Use(const MenuSkinOptions &options = {})
    {
        data = StoredComponent(&form, TSkinData::sfMainform, false, MenuSkinPackage(options));
        ASSERT_TRUE(data->SkinReady());
        skinner.SkinData = data;
        skinner.Handle = &form;
        // The style is made last, so it is handed a skinner whose SkinData and Handle are already
        // set.
        style = std::make_unique<TSkinMenuStyle>(&skinner);
    }

    // Only the fields these tests vary are set. Every other field of TSkinMenuItem keeps its
    // default.
    static TSkinMenuItem Item(const QString &caption, bool enabled = true, bool checked = false,
                              const QString &shortcut = QString())
    {
        TSkinMenuItem item;
        item.Caption = caption;
        item.Enabled = enabled;
        item.Checked = checked;
        item.ShortCut = shortcut;
        return item;
    }

    // Paints one item over the whole of a white RGB32 canvas and returns it. With byHandle it goes
    // through DrawHandleMenuItem with a null handle, as an item known only by its menu. Otherwise
    // it goes through DrawSkinnedMenuItem.
    QImage Drawn(const TSkinMenuItem &item, QSize size, bool selected = false, bool byHandle = false)
    {
        QImage canvas(size, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        if (byHandle)
            style->DrawHandleMenuItem(nullptr, item, painter, canvas.rect(), selected);
        else
            style->DrawSkinnedMenuItem(item, painter, canvas.rect(), selected);
        return canvas;
    }

    CrispMenuFonts fonts;
    TTestForm form;
    TSkinData *data = nullptr;
    TRuzOzodOvez skinner;
    // Members are destroyed in reverse order, so the style goes before the skinner it was given,
    // and the form goes before the fonts.
    std::unique_ptr<TSkinMenuStyle> style;
};

// One row of the measure table: added is how many pixels the measure must add to an item 100 wide.
struct MeasureCase {
    TMenuItemKind kind;
    bool images;
    bool menuItem; // the skin has a MenuItem element
    int leftWidth;
    int added;
};

class MenuItemMeasure : public MenuItems, public testing::WithParamInterface<MeasureCase> {};

TEST_P(MenuItemMeasure, WidensTheItemForItsGlyphAndTheSkinsMargin)
{
    const MeasureCase &c = GetParam();
    // Only the MenuItem element and its left margin change between rows; the rest of the package
    // keeps its defaults.
    Use({.menuItem = c.menuItem, .leftWidth = c.leftWidth});
    TSkinMenuItem item = Item("Open");
    item.HasImageList = c.images;
    // The item starts at 100 x 18, so the width it ends with, minus 100, is exactly what the style
    // added.
    int width = 100, height = 18;
    if (c.kind == TMenuItemKind::MainMenu)
        style->MeasureMainMenuItem(item, width, height);
    else
        style->MeasureSysMenuItem(item, width, height);
    EXPECT_EQ(width, 100 + c.added);
    // No row expects the height to change.
    EXPECT_EQ(height, 18);
}

// Traced: with images, a main-menu item gains 10 and a popup item gains 12; without images, both
// gain 35. A MenuItem element with a 20-pixel left margin adds those 20 on top, so 35 + 20 = 55
// for the bare main-menu item and 12 + 20 = 32 for the popup with images.
INSTANTIATE_TEST_SUITE_P(Cases, MenuItemMeasure,
                         testing::Values(MeasureCase{TMenuItemKind::MainMenu, true, false, 0, 10},
                                         MeasureCase{TMenuItemKind::PopupMenu, true, false, 0, 12},
                                         MeasureCase{TMenuItemKind::MainMenu, false, false, 0, 35},
                                         MeasureCase{TMenuItemKind::PopupMenu, false, false, 0, 35},
                                         MeasureCase{TMenuItemKind::MainMenu, false, true, 20, 55},
                                         MeasureCase{TMenuItemKind::PopupMenu, true, true, 20, 32}));

TEST_F(MenuItems, WithoutASkinComponentAPopupItemKeepsItsMeasure)
{
    Use();
    // SkinData is cleared after the style was made, so the test shows that the measure looks at
    // the skinner when it is called.
    skinner.SkinData = nullptr;
    int width = 100, height = 18;
    style->MeasureSysMenuItem(Item("Open"), width, height);
    EXPECT_EQ(width, 100);
}

TEST_F(MenuItems, AnOwnerDrawnMenuIsWiderByItsMeasureAndShowsItsItemsSkinned)
{
    // Without a popup background the menu keeps its frame, so only the
    // items' measure changes its width.
    Use({.menuBackground = false, .leftWidth = 20});
    // Both menus get the same two actions, so the only difference between their size hints is what
    // owner drawing adds.
    QMenu plain, skinned;
    for (QMenu *menu : {&plain, &skinned}) {
        menu->addAction("Chord analysis...");
        menu->addAction("Setup...");
    }
    // Passing true hands the items to the style. The false call below hands them back.
    style->OwnerDrawItems(&skinned, true);
    // The items have no images, so each gains 35 plus the skin's 20-pixel left margin, as in the
    // measure table.
    EXPECT_EQ(skinned.sizeHint().width() - plain.sizeHint().width(), 35 + 20);

    const QImage picture = skinned.grab().toImage();
    const QRect first = skinned.actionGeometry(skinned.actions().first());
    // A pixel three in from the item's right edge and one below its top lies in the face, away
    // from the caption.
    EXPECT_EQ(picture.pixel(first.right() - 3, first.top() + 1) & 0xFFFFFF, ItemNormal & 0xFFFFFF);

    // Given back, it measures as before.
    style->OwnerDrawItems(&skinned, false);
    // Handing the items back must undo the measure exactly.
    EXPECT_EQ(skinned.sizeHint().width(), plain.sizeHint().width());
}

TEST_F(MenuItems, TheFaceIsFrameOneOrWhenSelectedFrameFour)
{
    Use();
    // (150, 2) lies right of the short caption and above its glyphs, so only the face colour is
    // sampled.
    EXPECT_EQ(Drawn(Item("Open"), {160, 22}).pixel(150, 2) & 0xFFFFFF, ItemNormal & 0xFFFFFF);
    EXPECT_EQ(Drawn(Item("Open"), {160, 22}, true).pixel(150, 2) & 0xFFFFFF, ItemSelected & 0xFFFFFF);
    // The caption's colour follows the selection.
    EXPECT_TRUE(HasColour(Drawn(Item("Open"), {160, 22}), MenuTextRgb));
    // Caption colours are checked anywhere in the picture, not at a fixed pixel, since the shape
    // of the glyphs depends on the font.
    EXPECT_TRUE(HasColour(Drawn(Item("Open"), {160, 22}, true), HilightTextRgb));
}

TEST_F(MenuItems, WithoutAMenuItemPictureAnItemIsFilledWithTheMenuOrHighlightColour)
{
    // Only the MenuItem picture is taken away, so the face must be filled with colours, not
    // frames.
    Use({.menuItem = false});
    EXPECT_EQ(Drawn(Item("Open"), {160, 22}).pixel(150, 2) & 0xFFFFFF, MenuColourRgb & 0xFFFFFF);
    EXPECT_EQ(Drawn(Item("Open"), {160, 22}, true).pixel(150, 2) & 0xFFFFFF, qRgb(0, 0, 128) & 0xFFFFFF);
}

class CheckMark : public MenuItems, public testing::WithParamInterface<int> {};

TEST_P(CheckMark, SitsCentredInTheGlyphBoxOnePixelRightAndDownAfterTheSkinsMarginInTheTextsColour)
{
    const int leftWidth = GetParam();
    Use({.leftWidth = leftWidth});
    // The unchecked baseline is used at the end to show that the glyph box is empty without the
    // mark.
    const QImage unchecked = Drawn(Item("X", true, false), {160, 22});
    // The box is 16 x 16 one pixel in from the corner (after the margin);
    // the 13-pixel mark is centred in it, then moved one pixel right and down,
    // in the colour of the item's caption, plain or selected.
    const int markLeft = 1 + leftWidth + (16 - 13) / 2 + 1, markTop = 1 + (16 - 13) / 2 + 1;
    // Worked: with no margin the mark starts at x = 1 + 0 + 1 + 1 = 3, y = 3; with a 20-pixel
    // margin it starts at x = 23, y = 3. The pixels of CheckMarkImage that are not transparent
    // define the mark.
    const QImage mark = CheckMarkImage();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "plain");
        const QImage checked = Drawn(Item("X", true, true), {160, 22}, selected);
        const QRgb ink = selected ? HilightTextRgb : MenuTextRgb;
        const QRgb face = selected ? ItemSelected : ItemNormal;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                // Every pixel of the 13 x 13 box is compared: set pixels must be the caption's ink
                // and clear ones the untouched face, so a shift of even one pixel fails.
                const bool set = qAlpha(mark.pixel(x, y)) != 0;
                const QRgb got = checked.pixel(markLeft + x, markTop + y) & 0xFFFFFF;
                // ASSERT stops the test at the first wrong pixel and reports its coordinates,
                // instead of flooding the log with up to 169 failures.
                ASSERT_EQ(got, (set ? ink : face) & 0xFFFFFF) << x << "," << y;
            }
    }
    // The region ends at the mark's right edge, so without the mark it must hold no caption ink at
    // all.
    EXPECT_FALSE(HasColour(unchecked, MenuTextRgb, QRect(0, 0, markLeft + 13, 22)));
}

INSTANTIATE_TEST_SUITE_P(Margins, CheckMark, testing::Values(0, 20));

// The two colour strings are written into the skin. expected is a function, so SystemRgb is read
// when the test runs, not when the parameter table is built.
struct DisabledCase {
    const char *name;
    QByteArray buttonShadow;
    QByteArray menuText;
    std::function<QRgb()> expected;
};

// Prints the case by its name in gtest's messages instead of dumping its bytes.
void PrintTo(const DisabledCase &c, std::ostream *os)
{
    *os << c.name;
}

class DisabledItem : public MenuItems, public testing::WithParamInterface<DisabledCase> {};

TEST_P(DisabledItem, IsDrawnInTheShadowColourThatStandsOutFromTheTextAndTheMenu)
{
    const DisabledCase &c = GetParam();
    Use({.buttonShadow = c.buttonShadow, .menuText = c.menuText});
    const QImage picture = Drawn(Item("Disabled", false), {160, 22});
    const QRgb expected = c.expected();
    // This guard stops the run if a case's expected colour equals the caption's, because the two
    // checks below would then contradict each other.
    ASSERT_NE(expected & 0xFFFFFF, MenuTextRgb & 0xFFFFFF);
    EXPECT_TRUE(HasColour(picture, expected));
    // The disabled caption must not fall back to the normal text colour anywhere.
    EXPECT_FALSE(HasColour(picture, MenuTextRgb));
}

// Three paths. A shadow that differs from the text is used as it is. A shadow equal to the text
// gives way to the desktop's button shadow. A shadow close to the menu's colour gives way to the
// text mixed halfway with the menu, channel by channel: (230 + 10) / 2 = 120, (230 + 60) / 2 =
// 145, (230 + 110) / 2 = 170. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Skins, DisabledItem,
                         testing::Values(DisabledCase{"TheSkinsShadow", "128 128 128", "230 230 230",
                                                      [] { return ShadowRgb; }},
                                         DisabledCase{"TheDesktopsShadowWhenTheSkinsIsTheText", "230 230 230",
                                                      "230 230 230", [] { return SystemRgb(COLOR_BTNSHADOW); }},
                                         // The menu's colour is 10 60 110: the text dimmed halfway to it.
                                         DisabledCase{"TheTextDimmedWhenTheShadowIsLostOnTheMenu", "14 62 108",
                                                      "230 230 230", [] { return qRgb(120, 145, 170); }}),
                         [](const auto &info) { return std::string(info.param.name); });

// The right-most column holding a pixel of the colour, or -1.
int RightmostOf(const QImage &image, QRgb colour)
{
    // Scans columns from the right and returns at the first hit. Alpha is masked off on both
    // sides, so only RGB is compared.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return x;
    return -1;
}

// Counts the matching pixels; the tests compare these counts to tell which of two drawings has
// more ink.
int CountOf(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST_F(MenuItems, TheShortcutEndsElevenPixelsBeforeTheRightEdgeAndTheAcceleratorIsUnderlined)
{
    Use();
    const int width = 220;
    const QImage withShortcut = Drawn(Item("&Open", true, false, "Ctrl+O"), {width, 22});
    const int right = RightmostOf(withShortcut, MenuTextRgb);
    // With width 220, the last pixel of shortcut ink must fall in columns 205 to 208.
    EXPECT_LE(right, width - 11 - 1);
    EXPECT_GE(right, width - 11 - 4);
    // The shortcut is right of the caption, not over it.
    const QImage captionOnly = Drawn(Item("&Open"), {width, 22});
    // Without a shortcut all the ink stays in the left half, so the ink near the right edge above
    // belongs to the shortcut.
    EXPECT_LT(RightmostOf(captionOnly, MenuTextRgb), width / 2);

    const QImage plain = Drawn(Item("Open"), {width, 22});
    // "&Open" and "Open" differ only in the ampersand, so the extra ink is the accelerator's
    // underline.
    EXPECT_GT(CountOf(captionOnly, MenuTextRgb), CountOf(plain, MenuTextRgb));
    // Centred on the item's height: as much room above the text as below.
    int top = -1, bottom = -1;
    // The scan is limited to the left half, so only the caption's rows are measured.
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < width / 2; ++x)
            if ((plain.pixel(x, y) & 0xFFFFFF) == (MenuTextRgb & 0xFFFFFF)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // The gap above is top and the gap below is 21 - bottom; they may differ by up to 4 pixels.
    EXPECT_LE(std::abs(top - (21 - bottom)), 4);
}

TEST_F(MenuItems, ADefaultItemIsBold)
{
    Use();
    TSkinMenuItem normal = Item("Open"), bold = Item("Open");
    bold.Default = true;
    // Same caption, same size: more ink means the default item is drawn in a heavier font.
    EXPECT_GT(CountOf(Drawn(bold, {160, 22}), MenuTextRgb), CountOf(Drawn(normal, {160, 22}), MenuTextRgb));
}

TEST_F(MenuItems, AFormsSeparatorIsFrameTwoOverTheBackground)
{
    Use();
    // The caption "-" makes the item a separator. Its 8 rows are the height that the comment below
    // relies on.
    const QImage picture = Drawn(Item("-"), {100, 8});
    // The bottom 8 rows of frame 2: 4 magenta rows show the menu's colour,
    // then the separator's line.
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(picture.pixel(50, y) & 0xFFFFFF, (y < 4 ? MenuColourRgb : ItemSeparator) & 0xFFFFFF) << y;
}

TEST_F(MenuItems, ASeparatorKnownOnlyByItsMenuIsTheItemFaceWithAnEtchedLineFourPixelsDown)
{
    Use();
    // The last argument draws through DrawHandleMenuItem, as for an item known only by its menu.
    const QImage picture = Drawn(Item("-"), {100, 10}, false, true);
    // Row 2 above the line and row 7 below it show the plain face. Row 4 holds the desktop's
    // shadow and row 5 its highlight, which together make the etched line.
    EXPECT_EQ(picture.pixel(50, 2) & 0xFFFFFF, ItemNormal & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(50, 4) & 0xFFFFFF, SystemRgb(COLOR_BTNSHADOW) & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(50, 5) & 0xFFFFFF, SystemRgb(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(50, 7) & 0xFFFFFF, ItemNormal & 0xFFFFFF);
}

TEST_F(MenuItems, ARightToLeftMenuPutsTheGlyphOnTheRight)
{
    Use();
    QMenu menu;
    menu.setLayoutDirection(Qt::RightToLeft);
    TSkinMenuItem item = Item("X", true, true);
    item.ParentMenu = &menu;
    const QImage picture = Drawn(item, {160, 22});
    // The right-most 18 columns (142 to 159) must hold the tick, and the left 20, where a
    // left-to-right glyph box would sit, no text colour at all.
    EXPECT_TRUE(HasColour(picture, MenuTextRgb, QRect(160 - 18, 0, 18, 22)));
    EXPECT_FALSE(HasColour(picture, MenuTextRgb, QRect(0, 0, 20, 22)));
}

// colour is the ink the arrow must use: the caption colour, the highlighted caption colour, or the
// shadow when disabled.
struct ArrowCase {
    const char *name;
    bool selected;
    bool rtl;
    bool enabled;
    QRgb colour;
};

void PrintTo(const ArrowCase &c, std::ostream *os)
{
    *os << c.name;
}

class SubMenuArrow : public MenuItems, public testing::WithParamInterface<ArrowCase> {};

TEST_P(SubMenuArrow, PointsOutOfTheItemAtItsFarSideInTheCaptionsColour)
{
    const ArrowCase &c = GetParam();
    Use();
    QMenu menu;
    menu.setLayoutDirection(c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TSkinMenuItem item = Item("More", c.enabled);
    item.ParentMenu = &menu;
    const int w = 160, h = 22;
    // farSide is the 10-pixel strip at the end the arrow points to: the right end for
    // left-to-right, the left end for right-to-left.
    const QRect farSide = c.rtl ? QRect(0, 0, 10, h) : QRect(w - 10, 0, 10, h);
    // Before HasSubMenu is set, the strip must hold none of the arrow's colour, so the count below
    // measures the arrow alone.
    EXPECT_FALSE(HasColour(Drawn(item, {w, h}, c.selected), c.colour, farSide));

    item.HasSubMenu = true;
    const QImage picture = Drawn(item, {w, h}, c.selected);
    // A solid triangle of 1 + 3 + 5 + 7 pixels, its point on the middle row,
    // four pixels in from the side.
    EXPECT_EQ(CountOf(picture.copy(farSide), c.colour), 16);
    // Worked for left-to-right with w = 160 and h = 22: the point is at x = 155, row 11, and row
    // 10 of that column is clear, so the tip is a single pixel. The base column is 152, with its
    // ends at rows 8 and 14. For right-to-left the point is at x = 4 and the base at x = 7.
    const int point = c.rtl ? 4 : w - 1 - 4;
    EXPECT_EQ(picture.pixel(point, h / 2) & 0xFFFFFF, c.colour & 0xFFFFFF);
    EXPECT_NE(picture.pixel(point, h / 2 - 1) & 0xFFFFFF, c.colour & 0xFFFFFF);
    const int base = c.rtl ? point + 3 : point - 3;
    EXPECT_EQ(picture.pixel(base, h / 2 - 3) & 0xFFFFFF, c.colour & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(base, h / 2 + 3) & 0xFFFFFF, c.colour & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubMenuArrow,
                         testing::Values(ArrowCase{"Plain", false, false, true, MenuTextRgb},
                                         ArrowCase{"Selected", true, false, true, HilightTextRgb},
                                         ArrowCase{"RightToLeft", false, true, true, MenuTextRgb},
                                         ArrowCase{"Disabled", false, false, false, ShadowRgb}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MenuItems, AToolButtonGetsAFaceOnlyWhenPressedHotOrDefault)
{
    Use({.buttons = true});
    // In this test the style paints only while the skinner is in StateSkinned; the last check
    // switches it to StateNew.
    skinner.State = TRuzOzodOvez::StateSkinned;
    QToolBar toolBar;
    struct Case {
        bool down, hot, enabled, isDefault;
        QRgb face; // 0: none
    };
    // Pressed gives KeyMagenta, hot gives the selected face, and an enabled default gives the
    // normal face. A disabled default and an idle button paint nothing, and the call returns
    // false.
    for (const Case &c : {Case{true, false, true, false, KeyMagenta}, Case{false, true, true, false, ItemSelected},
                          Case{false, false, false, true, 0}, Case{false, false, true, true, ItemNormal},
                          Case{false, false, true, false, 0}}) {
        QImage canvas(30, 30, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        EXPECT_EQ(style->PaintToolButton(&toolBar, painter, canvas.rect(), c.down, c.hot, c.enabled, c.isDefault),
                  c.face != 0);
        // Painting is ended before the canvas is read, and the canvas is replaced in the next
        // pass.
        painter.end();
        // (15, 3) lies inside the face; where no face is painted, the white fill shows through.
        EXPECT_EQ(canvas.pixel(15, 3) & 0xFFFFFF, (c.face ? c.face : qRgb(255, 255, 255)) & 0xFFFFFF);
        // The face leaves one pixel all round.
        EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    }
    // Not while the window is still being laid out.
    skinner.State = TRuzOzodOvez::StateNew;
    // This canvas is never filled, because only the return value is checked.
    QImage canvas(30, 30, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_FALSE(style->PaintToolButton(&toolBar, painter, canvas.rect(), true, false, true, false));
}

TEST_F(MenuItems, OurSkinShowsAPlainItemOnTheMenusBackgroundAndTheSelectedOneAsGlass)
{
    // Reads the embedded skin directly, with no package. The expectations below are therefore
    // taken from that skin's own MenuItem picture and menu colour.
    data = new TSkinData(&form);
    data->ReadSkinStream(EmbeddedSkinStream());
    ASSERT_TRUE(data->SkinReady());
    skinner.SkinData = data;
    style = std::make_unique<TSkinMenuStyle>(&skinner);
    const TDataSkinObject &element = *data->Skin.MenuItem;
    const QImage &faces = element.Image;
    // The picture holds five frames side by side, each fw wide and 20 high; frame n, counting from
    // 1, starts at (n - 1) * fw.
    const int fw = faces.width() / 5;
    ASSERT_EQ(faces.height(), 20);
    const QRgb menu = ResolveColor(data->Skin.MenuColor).rgb() & 0xFFFFFF;

    // A plain item is see-through: without a popup picture, the menu's colour.
    EXPECT_EQ(Drawn(Item(""), {160, 20}).pixel(150, 10) & 0xFFFFFF, menu);
    // The selected item is frame 4, its middle stretched along the item.
    const QImage selected = Drawn(Item(""), {160, 20}, true);
    // The middle column of frame 4 is sampled on the same rows, since that middle is stretched
    // along the item's width.
    for (int y : {5, 10, 14})
        EXPECT_EQ(selected.pixel(150, y) & 0xFFFFFF, faces.pixel(3 * fw + fw / 2, y) & 0xFFFFFF) << y;
    EXPECT_NE(selected.pixel(150, 10) & 0xFFFFFF, menu);
    // A separator of eight rows: the bottom rows of frame 2, its groove.
    const QImage separator = Drawn(Item("-"), {160, 8});
    EXPECT_EQ(separator.pixel(80, 1) & 0xFFFFFF, menu);
    int groove = 0;
    for (int y = 0; y < 8; ++y) {
        // Rows 12 to 19 are the bottom eight rows of frame 2, matching the separator's eight rows.
        const QRgb face = faces.pixel(fw + fw / 2, 12 + y) & 0xFFFFFF;
        // Magenta pixels are see-through and skipped. At least two groove rows must be left for
        // the comparison to mean anything.
        if (face == 0xFF00FFu)
            continue;
        ++groove;
        EXPECT_EQ(separator.pixel(80, y) & 0xFFFFFF, face) << y;
    }
    EXPECT_GE(groove, 2);
}

// Our own skin's menu, opened by a click on the skinned bar: a checked item
// without an image shows its tick in a colour that reads on the menu, and
// on the selected item's face when the arrow keys reach it.
class OurSkinsMenu : public FreshManager {};

TEST_F(OurSkinsMenu, ACheckedItemsTickReadsOnTheMenuAndOnTheSelectedItem)
{
    TMenuForm form;
    QAction *staff = form.Tools->addAction("&Staff");
    staff->setCheckable(true);
    staff->setChecked(true);
    QAction *names = form.Tools->addAction("&Names");
    names->setCheckable(true);
    TSkinData *data = StoredComponent(&form, TSkinData::sfMainform, true, EmbeddedSkinStream().mid(4));
    ASSERT_TRUE(ShowActive(&form));
    TRuzOzodOvez *skinner = Manager().FindSkinner(&form);
    ASSERT_NE(skinner, nullptr);
    // Clicking before the first layout is seen and the menu bar exists would find no button to
    // press.
    ASSERT_TRUE(WaitFor([&] { return skinner->FirstLayoutSeen == 1 && skinner->MenuBar; }));
    ASSERT_TRUE(skinner->MenuBar->Buttons.size() > 0);
    // The same glyph-box offset as in the drawing tests; a skin without a MenuItem element adds no
    // margin.
    const int leftWidth = data->Skin.MenuItem ? data->Skin.MenuItem->LeftWidth : 0;
    // The glyph box of an item: 16 pixels square, one in from the item's
    // corner after the skin's margin. Only a mark stands out in it.
    const auto tick = [&](QMenu *menu, QAction *item) {
        const QRect r = menu->actionGeometry(item);
        return StrongestContrast(menu->grab().toImage(), QRect(r.left() + 1 + leftWidth, r.top() + 1, 16, 16));
    };
    struct Seen {
        double plain = 0, plainUnchecked = 0, selected = 0, selectedUnchecked = 0;
    } seen;
    // The script runs when the menu named ToolsPopup opens. Key clicks are sent to the open menu,
    // so the selection moves without the mouse.
    MenuScript script({{"ToolsPopup", [&](QMenu *menu) {
                            seen.plain = tick(menu, staff);
                            seen.plainUnchecked = tick(menu, names);
                            // Up from the first item wraps round to the last.
                            QTest::keyClick(menu, Qt::Key_Up);
                            // The active action is checked before each grab. If the wrap order
                            // differs, the value stays 0 and the threshold check fails, rather
                            // than measuring the wrong item.
                            if (menu->activeAction() == names)
                                seen.selectedUnchecked = tick(menu, names);
                            QTest::keyClick(menu, Qt::Key_Up);
                            if (menu->activeAction() == staff)
                                seen.selected = tick(menu, staff);
                            QTest::keyClick(menu, Qt::Key_Escape);
                        }}});
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, skinner->MenuBar->Buttons.first()->Rect.center());
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    // The click must have opened exactly the Tools popup, and no other menu.
    ASSERT_EQ(script.seen, QStringList({"ToolsPopup"}));
    // The box of an unchecked item holds nothing that stands out: what is
    // measured is the tick.
    EXPECT_LT(seen.plainUnchecked, 2);
    // An empty box must stay under 2 and a tick must reach at least 4.5, so it is the tick's
    // contrast that is tested.
    EXPECT_LT(seen.selectedUnchecked, 2);
    EXPECT_GE(seen.plain, 4.5) << "on the menu";
    EXPECT_GE(seen.selected, 4.5) << "on the selected item";
}

// ---------------------------------------------------------------------------
// Popup menus of a skinned window

class SkinnedPopups : public FreshManager {
protected:
    // Unlike MenuItems::Use, the component is stored with true and the form is shown active, so
    // these menus pass through the live skinner, which is looked up afterwards.
    void SkinForm(const MenuSkinOptions &options = {})
    {
        StoredComponent(&form, TSkinData::sfMainform, true, MenuSkinPackage(options));
        ASSERT_TRUE(ShowActive(&form));
        skinner = Manager().FindSkinner(&form);
        ASSERT_NE(skinner, nullptr);
    }

    // Opens the menu and gives its picture once it is skinned.
    QImage Opened(QMenu &menu)
    {
        // Pops the menu up at a point inside the form. If the wait times out, the failure is
        // recorded and the grab is still taken.
        menu.popup(form.mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(WaitFor([&] { return menu.isVisible(); }));
        return menu.grab().toImage();
    }

    CrispMenuFonts fonts;
    TTestForm form;
    TRuzOzodOvez *skinner = nullptr;
};

TEST_F(SkinnedPopups, AFormsPopupMenuShowsTheBackgroundFrameAndItemFaces)
{
    QMenu menu(&form);
    menu.addAction("Insert a chord");
    menu.addSeparator();
    menu.addAction("Clear");
    SkinForm();
    ASSERT_TRUE(skinner->MenuStyle);
    // This menu exists before SkinForm, and it is expected to be known as the form's popup.
    EXPECT_EQ(skinner->MenuStyle->KindOf(&menu), TMenuItemKind::PopupMenu);
    const QImage picture = Opened(menu);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
    // Both the corner and a pixel on the right edge must show the popup frame.
    EXPECT_EQ(picture.pixel(picture.width() - 2, picture.height() / 2) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
    const QRect first = menu.actionGeometry(menu.actions().first());
    // Items start inside the frame, at least FrameWidth from the left.
    EXPECT_GE(first.left(), TWinSkinPopMenu::FrameWidth);
    EXPECT_EQ(picture.pixel(first.right() - 3, first.center().y()) & 0xFFFFFF, ItemNormal & 0xFFFFFF);
    // The separator shows its line over the popup's own background.
    const QRect separator = menu.actionGeometry(menu.actions().at(1));
    // Either the popup's middle or the separator's line may show here, but never an item face.
    EXPECT_TRUE(HasColour(picture, PopupMiddle, separator) || HasColour(picture, ItemSeparator, separator));
    EXPECT_FALSE(HasColour(picture, ItemNormal, separator));
}

TEST_F(SkinnedPopups, AnItemThatOpensAMenuShowsItsArrowInTheFormsMenusAndInMenusMadeLater)
{
    const auto withSubmenu = [](QMenu *menu) {
        menu->addAction("Insert a chord");
        menu->addMenu("Markers")->addAction("End of pattern");
        return menu->actions().last();
    };
    QMenu own(&form);
    QAction *ownMarkers = withSubmenu(&own);
    SkinForm();
    // Made after SkinForm, this menu is expected to be of kind Handle rather than PopupMenu, yet
    // still shows the arrow.
    std::unique_ptr<QMenu> later(new QMenu(&form));
    QAction *laterMarkers = withSubmenu(later.get());
    for (auto [menu, markers, kind] : {std::tuple{&own, ownMarkers, TMenuItemKind::PopupMenu},
                                       std::tuple{later.get(), laterMarkers, TMenuItemKind::Handle}}) {
        const QImage picture = Opened(*menu);
        EXPECT_EQ(skinner->MenuStyle->KindOf(menu), kind);
        const QRect item = menu->actionGeometry(markers);
        const QRect first = menu->actionGeometry(menu->actions().first());
        // The strip is the item's rightmost 10 pixels. The first item has no submenu, so its strip
        // must hold no text colour.
        const auto farSide = [](const QRect &r) { return QRect(r.right() - 9, r.top(), 10, r.height()); };
        EXPECT_TRUE(HasColour(picture, MenuTextRgb, farSide(item)));
        EXPECT_FALSE(HasColour(picture, MenuTextRgb, farSide(first)));
        menu->close();
    }
}

class OwnerlessPopup : public SkinnedPopups, public testing::WithParamInterface<bool> {};

TEST_P(OwnerlessPopup, DrawsItsItemsInTheSkinsMenuColoursWhereTheSkinPaintsItsPanel)
{
    const bool panel = GetParam();
    SkinForm({.menuBackground = panel});
    // Made by nobody the skin knows, while the window is skinned.
    QMenu menu;
    menu.addAction("Insert a chord");
    menu.addAction("Clear")->setEnabled(false);
    menu.addAction("Paste");
    const QImage picture = Opened(menu);
    // Opening puts the menu in the manager's popup list even though nobody the skin knows made it.
    ASSERT_EQ(Manager().PopupMenus.size(), 1);
    // It stays not owner-drawn. The colours below are expected exactly when the skin paints its
    // panel.
    EXPECT_FALSE(skinner->MenuStyle->IsOwnerDrawn(&menu));
    const QRect first = menu.actionGeometry(menu.actions().at(0));
    const QRect disabled = menu.actionGeometry(menu.actions().at(1));
    // Each check equals panel: the skin's colours must all appear with a panel and all be absent
    // without one.
    EXPECT_EQ(HasColour(picture, PopupEdge, QRect(0, 0, 2, 2)), panel);
    EXPECT_EQ(HasColour(picture, MenuTextRgb, first), panel);
    EXPECT_EQ(HasColour(picture, ShadowRgb, disabled), panel);
    // The selected item: the skin's highlight behind the highlighted text.
    menu.setActiveAction(menu.actions().at(2));
    const QImage selected = menu.grab().toImage();
    const QRect third = menu.actionGeometry(menu.actions().at(2));
    EXPECT_EQ(HasColour(selected, HilightTextRgb, third), panel);
    EXPECT_EQ(HasColour(selected, qRgb(0, 0, 128), third), panel);
    menu.close();
}

// testing::Bool() runs the test once with a menu background and once without.
INSTANTIATE_TEST_SUITE_P(SkinPanel, OwnerlessPopup, testing::Bool());

TEST_F(SkinnedPopups, AMenuTaggedWithTheDisableTagIsLeftToTheStyle)
{
    QMenu menu(&form);
    // The Tag property is set to 199 before skinning; the test expects such a menu not to be
    // owner-drawn.
    menu.setProperty("Tag", 199);
    menu.addAction("Insert a chord");
    SkinForm();
    EXPECT_FALSE(skinner->MenuStyle->IsOwnerDrawn(&menu));
}

TEST_F(SkinnedPopups, AContextMenuQtMakesIsDrawnAsAMenuKnownOnlyByItself)
{
    auto *edit = new QLineEdit(&form);
    edit->setText("C major");
    SkinForm();
    QMenu *menu = edit->createStandardContextMenu();
    const QImage picture = Opened(*menu);
    // Qt makes this menu after skinning, so it is of kind Handle, yet it still gets the frame and
    // item faces.
    EXPECT_EQ(skinner->MenuStyle->KindOf(menu), TMenuItemKind::Handle);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
    QAction *first = nullptr;
    // Separators are skipped, since only an action's face is sampled.
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) {
            first = a;
            break;
        }
    ASSERT_NE(first, nullptr);
    const QRect r = menu->actionGeometry(first);
    EXPECT_EQ(picture.pixel(r.right() - 3, r.center().y()) & 0xFFFFFF, ItemNormal & 0xFFFFFF);
    // The caller owns a menu from createStandardContextMenu, so the test deletes it.
    delete menu;
}

TEST_F(SkinnedPopups, WithoutAMenuBackgroundThePopupDrawsItsOwnPanel)
{
    QMenu menu(&form);
    menu.addAction("Insert a chord");
    SkinForm({.menuBackground = false});
    const QImage picture = Opened(menu);
    ASSERT_EQ(Manager().PopupMenus.size(), 1);
    // Neither the corner nor a pixel on the lower-left edge may show the skin's frame colour.
    EXPECT_NE(picture.pixel(0, 0) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
    EXPECT_NE(picture.pixel(1, picture.height() - 2) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
}

TEST_F(SkinnedPopups, SwitchedOffWhileOpenTheMenuDrawsItselfAgain)
{
    QMenu menu(&form);
    menu.addAction("Insert a chord");
    SkinForm();
    EXPECT_EQ(Opened(menu).pixel(0, 0) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
    // The switch is seen by the next grab, without closing and reopening the menu.
    Manager().SkinningOn = false;
    EXPECT_NE(menu.grab().toImage().pixel(0, 0) & 0xFFFFFF, PopupEdge & 0xFFFFFF);
}

TEST_F(SkinnedPopups, UnskinningGivesEveryMenuTheApplicationsStyleBack)
{
    QMenu menu(&form);
    menu.addAction("Insert a chord");
    SkinForm();
    EXPECT_EQ(menu.style(), skinner->MenuStyle);
    // QPointer goes null once the skinner is deleted, so the wait below can tell when unskinning
    // has finished.
    QPointer<TRuzOzodOvez> gone = skinner;
    // The skin is deactivated through the form's own TSkinData child; the wait allows the skinner
    // to go later in the event loop.
    form.findChild<TSkinData *>()->SetActive(false);
    ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }));
    EXPECT_EQ(menu.style(), QApplication::style());
    // A clear WA_SetStyle shows that the menu's style was reset, not set explicitly to the
    // application's style.
    EXPECT_FALSE(menu.testAttribute(Qt::WA_SetStyle));
}

} // namespace
