/*
 * Makes the skinned window's Qt menus and tool bar buttons look like the skin through one
 * QProxyStyle, TSkinMenuStyle, which is set as the style of each chosen menu or button and records
 * each menu in FMenus with a kind: MainMenu, PopupMenu or Handle. Menus join through
 * OwnerDrawItems, OwnerDrawMainMenus and OwnerDrawPopupMenus, or through the application-wide
 * filter that WatchNewMenus installs, which adopts menus of the skinned window as they are
 * polished; Forget drops them as they are destroyed. For registered menus, sizeFromContents and
 * drawControl turn each item into a TSkinMenuItem. They measure it by its kind and paint it in an
 * off-screen bitmap: the skin's face first, then DrawMenuItemContent and DrawMenuText draw the
 * glyph, caption, shortcut and arrow. Tool bar buttons get the skin's button face in the frame
 * that ToolButtonFrame picks.
 */
#include "skin/SkinMenuItem.h"

#include "skin/BitmapHelpers.h"
#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinActionUpdate.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManage.h"
#include "skin/SkinMenuBar.h"
#include "skin/SkinPopMenu.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>

namespace skin {

namespace {

// The skin's menu item picture holds this many frames side by side; NormalFrame, SeparatorFrame
// and SelectedFrame below count from 1. For a picture 100 pixels wide each frame is 20 wide, so
// the separator frame is columns 20 to 40.
constexpr int MenuItemFrames = 5;
constexpr int NormalFrame = 1;
constexpr int SeparatorFrame = 2;
constexpr int SelectedFrame = 4;
// The glyph box's side for an item without an image, and the least side for a checked item.
constexpr int SmallestGlyph = 16;
constexpr int GlyphGap = 3;
// Pixels kept free between the shortcut's right-aligned text and the item's far side.
constexpr int ShortcutGap = 10;
// Rows from the item's top down to the etched separator line.
constexpr int EtchDepth = 4;
constexpr int CheckMarkRoom = 15;
// A separator's height in every kind of menu, and the height MeasureHandleMenuItem gives an empty
// caption.
constexpr int SeparatorHeight = 8;
// A submenu's arrow: a solid triangle this many columns deep, its point this
// far in from the item's far side.
constexpr int ArrowDepth = 4;
constexpr int ArrowInset = 4;

// A tool button has no default state of its own; one that says it is the
// default, as a push button does, is drawn as one.
bool IsDefaultButton(const QWidget *widget)
{
    // A widget without the property gives an invalid value, which reads as false.
    return widget->property("default").toBool();
}

QMargins MarginsOf(const TDataSkinObject &e)
{
    // The element's edge widths in the order QMargins takes them: left, top, right, bottom.
    return QMargins(e.LeftWidth, e.TopHeight, e.RightWidth, e.BottomHeight);
}

// A menu shows images when any of its items has one.
bool MenuHasImages(const QMenu *menu)
{
    // A null menu has no images; FromAction and ItemFromOption may pass one.
    if (!menu)
        return false;
    const QList<QAction *> actions = menu->actions();
    return std::any_of(actions.cbegin(), actions.cend(), [](const QAction *a) { return !a->icon().isNull(); });
}

// An etched line along the top of rect: shadow over highlight.
void EtchedTop(QPainter &canvas, const QRect &rect)
{
    // Saves and restores the pen, so the caller's painter is left as it was.
    canvas.save();
    canvas.setPen(ResolveColor(SystemColor(COLOR_BTNSHADOW)));
    canvas.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    canvas.setPen(ResolveColor(SystemColor(COLOR_BTNHIGHLIGHT)));
    canvas.drawLine(rect.left(), rect.top() + 1, rect.right(), rect.top() + 1);
    canvas.restore();
}

// A sunken edge around rect: shadow on the top and left, highlight on the
// bottom and right.
void SunkenEdge(QPainter &canvas, const QRect &rect)
{
    canvas.save();
    canvas.setPen(ResolveColor(SystemColor(COLOR_BTNSHADOW)));
    canvas.drawLine(rect.topLeft(), rect.topRight());
    canvas.drawLine(rect.topLeft(), rect.bottomLeft());
    canvas.setPen(ResolveColor(SystemColor(COLOR_BTNHIGHLIGHT)));
    canvas.drawLine(rect.bottomLeft(), rect.bottomRight());
    canvas.drawLine(rect.topRight(), rect.bottomRight());
    canvas.restore();
}

// The checked look of an item with an image: a checkerboard of the button
// face and highlight.
QBrush CheckerBrush()
{
    // A 2 x 2 picture that the brush repeats, so face and highlight alternate pixel by pixel in
    // both directions.
    QImage pattern(2, 2, QImage::Format_RGB32);
    const QRgb face = ResolveColor(SystemColor(COLOR_BTNFACE)).rgb();
    const QRgb light = ResolveColor(SystemColor(COLOR_BTNHIGHLIGHT)).rgb();
    pattern.setPixel(0, 0, face);
    pattern.setPixel(1, 1, face);
    pattern.setPixel(1, 0, light);
    pattern.setPixel(0, 1, light);
    return QBrush(pattern);
}

// An item of a menu the form does not know, from what the menu's style
// option tells: an empty caption is a separator.
TSkinMenuItem ItemFromOption(const QStyleOptionMenuItem &option, QMenu *menu)
{
    TSkinMenuItem item;
    QString text = option.text;
    // The option's text holds caption and shortcut apart by a tab: "Open\tCtrl+O" gives the
    // caption "Open" and the shortcut "Ctrl+O".
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0) {
        item.ShortCut = text.mid(tab + 1);
        text.truncate(tab);
    }
    // "-" is the caption that DrawMenuText draws as an etched line instead of text.
    item.Caption =
        option.menuItemType == QStyleOptionMenuItem::Separator || text.isEmpty() ? QStringLiteral("-") : text;
    item.Enabled = option.state & QStyle::State_Enabled;
    item.Checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    item.Default = option.menuItemType == QStyleOptionMenuItem::DefaultItem;
    item.HasSubMenu = option.menuItemType == QStyleOptionMenuItem::SubMenu;
    item.Icon = option.icon;
    // Both must hold: Qt reserved a column for icons, and an action of the menu really has one.
    item.HasImageList = option.maxIconWidth > 0 && MenuHasImages(menu);
    item.ParentMenu = menu;
    return item;
}

} // namespace

TSkinMenuItem TSkinMenuItem::FromAction(QAction *action, QMenu *menu)
{
    // The caption, the shortcut and the state are taken straight from the action. A separator
    // action gets the "-" caption whatever its text.
    TSkinMenuItem item;
    item.Action = action;
    item.ParentMenu = menu;
    if (action->isSeparator()) {
        item.Caption = QStringLiteral("-");
    } else {
        QString text = action->text();
        const qsizetype tab = text.indexOf(u'\t');
        if (tab >= 0) {
            item.ShortCut = text.mid(tab + 1);
            text.truncate(tab);
        }
        item.Caption = text;
    }
    // A shortcut written after a tab in the text comes first; the action's own shortcut is used
    // only when there was none, in the platform's native form.
    if (item.ShortCut.isEmpty() && !action->shortcut().isEmpty())
        item.ShortCut = action->shortcut().toString(QKeySequence::NativeText);
    item.Checked = action->isCheckable() && action->isChecked();
    item.Enabled = action->isEnabled();
    // An item is bold (Default) only when its menu names it as its default action; with no menu it
    // never is.
    item.Default = menu && menu->defaultAction() == action;
    item.HasSubMenu = action->menu() != nullptr;
    item.Icon = action->icon();
    item.HasImageList = MenuHasImages(menu);
    return item;
}

QImage CheckMarkImage()
{
    // A tick in a 13 x 13 box, two pixels thick, as menus have always shown.
    static const char *const rows[] = {
        ".............", ".............", ".............", "..........X..", ".........XX..",
        "..X.....XXX..", "..XX...XXX...", "..XXX.XXX....", "...XXXXX.....", "....XXX......",
        ".....X.......", ".............", ".............",
    };
    // A new image is made on every call: the 'X' cells are opaque black, all others transparent,
    // so DrawMenuItemContent can tint it to the text's colour.
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            if (rows[y][x] == 'X')
                image.setPixel(x, y, 0xFF000000u);
    return image;
}

bool IsToolBarButton(const QWidget *widget)
{
    // Only a tool button whose direct parent is a tool bar counts; one nested deeper inside the
    // bar does not.
    return qobject_cast<const QToolButton *>(widget) && qobject_cast<const QToolBar *>(widget->parentWidget());
}

// With no base style given, QProxyStyle works over the application's style.
TSkinMenuStyle::TSkinMenuStyle(TRuzOzodOvez *skinner) : QProxyStyle(), FSkinner(skinner) {}

TSkinMenuStyle::~TSkinMenuStyle()
{
    // Stops adopting new menus first, then gives the application style back only to widgets that
    // still use this one; a widget given another style since keeps it.
    WatchNewMenus(false);
    for (const QPointer<QMenu> &menu : std::as_const(FStyled))
        if (menu && menu->style() == this)
            menu->setStyle(nullptr);
    for (const QPointer<QWidget> &button : std::as_const(FStyledWidgets))
        if (button && button->style() == this)
            button->setStyle(nullptr);
    for (const QPointer<QToolBar> &toolBar : std::as_const(FToolBars))
        if (toolBar)
            toolBar->removeEventFilter(this);
}

QFont TSkinMenuStyle::MenuFont()
{
    // The font the application sets for the QMenu class; measuring and drawing both use it, so
    // sizes match what is painted.
    return QApplication::font("QMenu");
}

TSkinData *TSkinMenuStyle::SkinData() const
{
    // Null while no skinner or no skin is set; most of the measuring and drawing below then leaves
    // Qt's result alone or returns.
    return FSkinner ? FSkinner->SkinData.data() : nullptr;
}

bool TSkinMenuStyle::IsOwnerDrawn(const QMenu *menu) const
{
    return FMenus.contains(menu);
}

TMenuItemKind TSkinMenuStyle::KindOf(const QMenu *menu) const
{
    // An unregistered menu also answers Handle, so IsOwnerDrawn is needed to tell the two apart.
    return FMenus.value(menu, TMenuItemKind::Handle);
}

void TSkinMenuStyle::Forget(QObject *menu)
{
    // Called as the menu is destroyed: it is only a QObject by now.
    FMenus.remove(menu);
    // FMenus is keyed by the pointer alone, so a menu that is being destroyed can still be
    // removed; FStyled then drops every entry whose menu is gone.
    FStyled.removeIf([](const QPointer<QMenu> &m) { return m.isNull(); });
}

// Registers the menu with the kind, or unregisters it, then does the same through each submenu. A
// menu registered before keeps its first kind, but its submenus are still visited. Only a menu
// that is its own direct submenu is skipped, so a deeper cycle is not guarded.
void TSkinMenuStyle::OwnerDrawItems(QMenu *menu, bool on, TMenuItemKind kind)
{
    if (!menu)
        return;
    if (on) {
        if (!FMenus.contains(menu)) {
            FMenus.insert(menu, kind);
            FStyled.append(menu);
            // UniqueConnection keeps a menu registered again from getting Forget twice.
            connect(menu, &QObject::destroyed, this, &TSkinMenuStyle::Forget, Qt::UniqueConnection);
            menu->setStyle(this);
        }
    } else if (FMenus.contains(menu)) {
        // Disconnects first, so the destroyed signal does not call Forget again for a menu that is
        // no longer registered.
        disconnect(menu, &QObject::destroyed, this, &TSkinMenuStyle::Forget);
        Forget(menu);
        if (menu->style() == this)
            menu->setStyle(nullptr);
    }
    for (QAction *action : menu->actions())
        if (QMenu *sub = action->menu(); sub && sub != menu)
            OwnerDrawItems(sub, on, kind);
}

void TSkinMenuStyle::OwnerDrawMainMenus(QWidget *form, bool on)
{
    if (!form)
        return;
    // findChildren searches the whole tree, so every menu bar inside the form counts, and each top
    // action's menu and its submenus become MainMenu.
    for (QMenuBar *bar : form->findChildren<QMenuBar *>())
        for (QAction *action : bar->actions())
            if (action->menu())
                OwnerDrawItems(action->menu(), on, TMenuItemKind::MainMenu);
}

void TSkinMenuStyle::OwnerDrawPopupMenus(QWidget *form, bool on)
{
    TSkinData *skinData = SkinData();
    // Popup menus are skinned only when the skin lists the popup menu control.
    if (!form || !skinData || !skinData->SkinControls.contains(xcPopupMenu))
        return;
    for (QMenu *menu : form->findChildren<QMenu *>()) {
        // The menu bar's menus are drawn as the bar's.
        bool ofBar = false;
        for (QWidget *w = menu->parentWidget(); w && !ofBar; w = w->parentWidget())
            ofBar = qobject_cast<QMenuBar *>(w) != nullptr;
        // A menu is skipped when any ancestor is a menu bar, and while turning on, when it is
        // already registered under any kind.
        if (ofBar || (on && FMenus.contains(menu)))
            continue;
        // Only the last two digits of the Tag count: with Tag 205 and DisableTag 5 the menu is
        // left alone.
        if (menu->property("Tag").toInt() % 100 == skinData->DisableTag)
            continue;
        if (on) {
            FMenus.insert(menu, TMenuItemKind::PopupMenu);
            FStyled.append(menu);
            connect(menu, &QObject::destroyed, this, &TSkinMenuStyle::Forget, Qt::UniqueConnection);
            menu->setStyle(this);
        } else if (FMenus.value(menu) == TMenuItemKind::PopupMenu) {
            OwnerDrawItems(menu, false);
        }
    }
}

void TSkinMenuStyle::OwnerDrawToolBar(QToolBar *toolBar, bool on)
{
    if (!toolBar)
        return;
    // Turning on styles every button found at any depth; turning off gives back the default style
    // only to buttons that still use this one.
    for (QToolButton *button : toolBar->findChildren<QToolButton *>()) {
        if (on)
            OwnerDrawToolButton(button);
        else if (button->style() == this)
            button->setStyle(nullptr);
    }
    // A button the bar makes later, for an action added while the window is
    // skinned, is drawn as the others, not by Qt on the skin's face.
    if (on && !FToolBars.contains(toolBar)) {
        FToolBars.append(toolBar);
        toolBar->installEventFilter(this);
    } else if (!on) {
        FToolBars.removeAll(toolBar);
        toolBar->removeEventFilter(this);
    }
}

void TSkinMenuStyle::OwnerDrawToolButton(QToolButton *button)
{
    // A button drawn by a style of its own keeps it.
    if (button->style() != this && !button->testAttribute(Qt::WA_SetStyle)) {
        FStyledWidgets.append(button);
        button->setStyle(this);
    }
}

void TSkinMenuStyle::WatchNewMenus(bool on)
{
    // Repeated calls with the same value do nothing, and nothing happens without an application
    // object. The filter sees every object's events in the application.
    if (on == FWatching || !qApp)
        return;
    FWatching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TSkinMenuStyle::eventFilter(QObject *watched, QEvent *event)
{
    // A tool bar's new button is readied (polished) before it first shows.
    if (event->type() == QEvent::ChildPolished &&
        std::any_of(FToolBars.cbegin(), FToolBars.cend(),
                    [watched](const QPointer<QToolBar> &bar) { return bar.data() == watched; }))
        if (auto *button = qobject_cast<QToolButton *>(static_cast<QChildEvent *>(event)->child()))
            OwnerDrawToolButton(button);
    // A menu is readied (polished) before Qt measures it for its first
    // showing: the moment to give it our measure and draw handlers.
    if (event->type() == QEvent::Polish && watched->isWidgetType() && FSkinner && FSkinner->Handle) {
        auto *menu = qobject_cast<QMenu *>(watched);
        // A menu that has a style of its own, or is already registered under any kind, is left
        // alone.
        if (menu && !FMenus.contains(menu) && !menu->testAttribute(Qt::WA_SetStyle)) {
            const QWidget *owner = menu->parentWidget();
            // Only menus whose parent widget sits in the skinned window are adopted; a menu
            // without a parent widget never is.
            if (owner && owner->window() == FSkinner->Handle) {
                FMenus.insert(menu, TMenuItemKind::Handle);
                FStyled.append(menu);
                connect(menu, &QObject::destroyed, this, &TSkinMenuStyle::Forget, Qt::UniqueConnection);
                menu->setStyle(this);
            }
        }
    }
    // The event is always passed on, so nothing is swallowed here.
    return QProxyStyle::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Measuring

void TSkinMenuStyle::MeasureMainMenuItem(const TSkinMenuItem &item, int &width, int &height) const
{
    // Adds to the width that Qt measured; the height is left as Qt gave it.
    Q_UNUSED(height);
    const TSkinData *skinData = SkinData();
    if (skinData && skinData->Skin.MenuItem)
        width += skinData->Skin.MenuItem->LeftWidth;
    width += item.HasImageList ? 10 : 35;
}

void TSkinMenuStyle::MeasureSysMenuItem(const TSkinMenuItem &item, int &width, int &height) const
{
    Q_UNUSED(height);
    const TSkinData *skinData = SkinData();
    // Without skin data the width stays as Qt measured it.
    if (!skinData)
        return;
    if (skinData->Skin.MenuItem)
        width += skinData->Skin.MenuItem->LeftWidth;
    width += item.HasImageList ? 12 : 35;
}

void TSkinMenuStyle::MeasureHandleMenuItem(const TSkinMenuItem &item, int &width, int &height) const
{
    const QFontMetrics metrics(MenuFont());
    const QString text = item.IsSeparator() ? QString() : item.Caption;
    // The desktop adds the room of a check mark to every owner-drawn item;
    // Qt adds only the shortcut's column, so the room is added here.
    width = metrics.horizontalAdvance(QString(text).remove(u'&')) + 26 + CheckMarkRoom;
    const TSkinData *skinData = SkinData();
    if (skinData && skinData->Skin.MenuItem)
        width += skinData->Skin.MenuItem->LeftWidth;
    // A separator's caption is cleared above, so separators and empty captions both get
    // SeparatorHeight; other items get the font's height plus 4.
    height = text.isEmpty() ? SeparatorHeight : metrics.height() + 4;
}

QSize TSkinMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                       const QWidget *widget) const
{
    QSize measured = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *menu = qobject_cast<const QMenu *>(widget);
    const auto *menuOption = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Every other element, widget or menu, and every case without skin data, keeps Qt's size.
    if (type != CT_MenuItem || !menu || !menuOption || !FMenus.contains(menu) || !SkinData())
        return measured;
    auto *mutableMenu = const_cast<QMenu *>(menu);
    int width = measured.width(), height = measured.height();
    // Qt's styles give a separator two pixels, too thin for the skin's
    // separator picture; the desktop's menus give it eight.
    if (menuOption->menuItemType == QStyleOptionMenuItem::Separator)
        height = std::max(height, SeparatorHeight);
    switch (FMenus.value(menu)) {
    case TMenuItemKind::MainMenu:
        MeasureMainMenuItem(ItemFromOption(*menuOption, mutableMenu), width, height);
        break;
    case TMenuItemKind::PopupMenu:
        MeasureSysMenuItem(ItemFromOption(*menuOption, mutableMenu), width, height);
        break;
    case TMenuItemKind::Handle:
        MeasureHandleMenuItem(ItemFromOption(*menuOption, mutableMenu), width, height);
        break;
    }
    return QSize(width, height);
}

int TSkinMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // The popup skinner draws a frame this wide around the items.
    if (metric == PM_MenuPanelWidth && qobject_cast<const QMenu *>(widget) && SkinData() &&
        SkinData()->Skin.MenuBackground && !SkinData()->Skin.MenuBackground->Image.isNull())
        return PopupFrameWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// ---------------------------------------------------------------------------
// Drawing

void TSkinMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    // The popup skinner has painted the panel and paints the frame.
    if ((element == PE_PanelMenu || element == PE_FrameMenu) && TWinSkinPopMenu::PaintsPanel(widget))
        return;
    // A tool bar's button: the skin's face, then the button's own picture
    // and text over it. The bar is flat: a button the skin gives no face
    // shows the bar under it.
    if (element == PE_PanelButtonTool && widget && option && ToolButtonFace() && IsToolBarButton(widget)) {
        const QStyle::State state = option->state;
        PaintToolButton(static_cast<const QToolBar *>(widget->parentWidget()), *painter, option->rect,
                        state & (State_Sunken | State_On), state & (State_MouseOver | State_HasFocus),
                        state & State_Enabled, IsDefaultButton(widget));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TSkinMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == CE_MenuEmptyArea && TWinSkinPopMenu::PaintsPanel(widget))
        return;
    const auto *menu = qobject_cast<const QMenu *>(widget);
    const auto *menuOption = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Qt draws other elements, menus that are not registered, menus drawn without skin data, and
    // the scroller, tear-off and empty-area items.
    if (element != CE_MenuItem || !menu || !menuOption || !FMenus.contains(menu) || !SkinData() ||
        menuOption->menuItemType == QStyleOptionMenuItem::Scroller ||
        menuOption->menuItemType == QStyleOptionMenuItem::TearOff ||
        menuOption->menuItemType == QStyleOptionMenuItem::EmptyArea) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    auto *mutableMenu = const_cast<QMenu *>(menu);
    const bool selected = menuOption->state & State_Selected;
    const QRect rect = menuOption->rect;
    const bool skinned = SkinData()->Skin.MenuItem != nullptr;
    // The item shows its action as its owner has it now.
    QPointer<QAction> action = mutableMenu->actionAt(rect.center());
    if (action) {
        TActionUpdate::Run(action);
        // The update may delete the action or unregister the menu; the item is then not drawn at
        // all.
        if (!action || !FMenus.contains(menu))
            return;
    }
    if (FMenus.value(menu) == TMenuItemKind::Handle) {
        // The popup being painted now is the one this item's menu shows.
        if (TWinSkinPopMenu *current = TWinSkinPopMenu::Current()) {
            // Only the first item painted claims the current popup, because the current popup is
            // cleared right after.
            current->MenuKey = menu;
            TWinSkinPopMenu::SetCurrent(nullptr);
        }
        TSkinMenuItem item = ItemFromOption(*menuOption, mutableMenu);
        // The option's check and enabled states can lag behind the update just run, so the
        // action's own states are used.
        if (action && !action->isSeparator()) {
            item.Checked = action->isCheckable() && action->isChecked();
            item.Enabled = action->isEnabled();
        }
        if (skinned)
            DrawHandleMenuItem(menu, item, *painter, rect, selected);
        else
            DrawPlainMenuItem(item, *painter, rect, selected);
        return;
    }
    const TSkinMenuItem item =
        action ? TSkinMenuItem::FromAction(action, mutableMenu) : ItemFromOption(*menuOption, mutableMenu);
    DrawSkinnedMenuItem(item, *painter, rect, selected);
}

void TSkinMenuStyle::DrawSkinnedMenuItem(const TSkinMenuItem &item, QPainter &canvas, const QRect &rect,
                                         bool selected) const
{
    const TSkinData *skinData = SkinData();
    if (!skinData)
        return;
    if (SkinManager)
        SkinManager->MarkPopupMenus();
    const TDataSkinObject *element = skinData->Skin.MenuItem.get();
    if (!element) {
        DrawPlainMenuItem(item, canvas, rect, selected);
        return;
    }
    if (TWinSkinPopMenu *current = TWinSkinPopMenu::Current(); current && item.ParentMenu) {
        current->MenuKey = item.ParentMenu;
        TWinSkinPopMenu::SetCurrent(nullptr);
    }
    // An empty rectangle would make an empty image that cannot be painted on.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The item is drawn in an off-screen bitmap and copied onto the menu in one step.
    QImage bitmap(rect.size(), QImage::Format_RGB32);
    const QImage *background = SkinManager ? SkinManager->FindPopupBitmap(item.ParentMenu) : nullptr;
    {
        QPainter p(&bitmap);
        // The item's place in the menu window is its place in the popup's
        // picture: Qt gives item rectangles in the window's coordinates.
        if (background && !background->isNull()) {
            bitmap.fill(ResolveColor(skinData->Skin.MenuColor));
            // The source rectangle is the item's own rectangle, so the item shows its share of the
            // popup's background picture; the fill before it covers what the picture does not.
            p.drawImage(QPoint(0, 0), *background, rect);
        } else {
            bitmap.fill(ResolveColor(skinData->Skin.MenuColor));
        }
        // A separator gets no face here; DrawMenuSeparator draws it straight on the menu after the
        // copy.
        if (!item.IsSeparator()) {
            DrawSkinImage(p, QRect(QPoint(0, 0), rect.size()), element->Image, 0, element->Tile, element->Trans,
                          MenuItemFrames, selected ? SelectedFrame : NormalFrame, MarginsOf(*element));
            p.setFont(MenuFont());
            DrawMenuItemContent(item, p, selected, QRect(QPoint(0, 0), rect.size()));
        }
    }
    canvas.drawImage(rect.topLeft(), bitmap);
    if (item.IsSeparator())
        DrawMenuSeparator(canvas, rect);
}

void TSkinMenuStyle::DrawHandleMenuItem(const QMenu *menu, const TSkinMenuItem &item, QPainter &canvas,
                                        const QRect &rect, bool selected) const
{
    const TSkinData *skinData = SkinData();
    if (!skinData)
        return;
    const TDataSkinObject *element = skinData->Skin.MenuItem.get();
    if (!element) {
        DrawPlainMenuItem(item, canvas, rect, selected);
        return;
    }
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QImage bitmap(rect.size(), QImage::Format_RGB32);
    bitmap.fill(ResolveColor(skinData->Skin.MenuColor));
    const QImage *background = SkinManager ? SkinManager->FindPopupBitmap(menu) : nullptr;
    {
        QPainter p(&bitmap);
        // Unlike DrawSkinnedMenuItem, a separator here also gets the face and DrawMenuItemContent,
        // whose "-" caption becomes the etched line.
        if (background && !background->isNull())
            p.drawImage(QPoint(0, 0), *background, rect);
        // A separator gets the item's face too, and its etched line over it.
        DrawSkinImage(p, QRect(QPoint(0, 0), rect.size()), element->Image, 0, element->Tile, element->Trans,
                      MenuItemFrames, selected ? SelectedFrame : NormalFrame, MarginsOf(*element));
        p.setFont(MenuFont());
        DrawMenuItemContent(item, p, selected, QRect(QPoint(0, 0), rect.size()));
    }
    canvas.drawImage(rect.topLeft(), bitmap);
}

void TSkinMenuStyle::DrawPlainMenuItem(const TSkinMenuItem &item, QPainter &canvas, const QRect &rect,
                                       bool selected) const
{
    const TSkinData *skinData = SkinData();
    if (!skinData || rect.width() <= 0 || rect.height() <= 0)
        return;
    QImage bitmap(rect.size(), QImage::Format_RGB32);
    // With no skin picture, a selected item is shown only by the highlight fill.
    bitmap.fill(ResolveColor(selected ? skinData->Skin.HilightColor : skinData->Skin.MenuColor));
    {
        QPainter p(&bitmap);
        p.setFont(MenuFont());
        DrawMenuItemContent(item, p, selected, QRect(QPoint(0, 0), rect.size()));
    }
    canvas.drawImage(rect.topLeft(), bitmap);
}

void TSkinMenuStyle::DrawMenuSeparator(QPainter &canvas, const QRect &rect) const
{
    const TSkinData *skinData = SkinData();
    if (!skinData || !skinData->Skin.MenuItem)
        return;
    const TDataSkinObject &element = *skinData->Skin.MenuItem;
    const QImage &image = element.Image;
    const int w = rect.width(), h = rect.height();
    // The width of one of the picture's five frames. A picture narrower than five pixels gives 0
    // and nothing is drawn.
    const int fw = image.width() / MenuItemFrames;
    if (w <= 0 || h <= 0 || fw <= 0)
        return;
    const int ih = image.height();
    // The bottom h rows of the frame, or the whole frame stretched to h.
    const int top = ih > h ? ih - h : 0;
    const int rows = ih > h ? h : ih;
    const int l = element.LeftWidth, r = element.RightWidth;
    // With frames 20 pixels wide, the separator frame runs from column 20 to 40.
    const int x0 = (SeparatorFrame - 1) * fw, x1 = SeparatorFrame * fw;
    QImage bitmap(w, h, QImage::Format_RGB32);
    bitmap.fill(KeyColour);
    {
        QPainter p(&bitmap);
        const auto piece = [&](const QRect &dest, int from, int to) {
            if (dest.width() > 0 && to > from)
                p.drawImage(dest, image, QRect(from, top, to - from, rows));
        };
        // The left and right edges, l and r pixels wide, are copied as they are, and the middle is
        // stretched between them. With l = r = 3 and fw = 20, the middle takes source columns 23
        // to 37.
        piece(WinRect(0, 0, l, h), x0, x0 + l);
        piece(WinRect(w - r, 0, w, h), x1 - r, x1);
        piece(WinRect(l, 0, w - r, h), x0 + l, x1 - r);
    }
    // Pixels left in the key colour are not drawn, so the menu beneath shows through them.
    DrawTransparent(canvas, rect, bitmap, KeyColour);
}

void TSkinMenuStyle::DrawMenuItemContent(const TSkinMenuItem &item, QPainter &canvas, bool selected,
                                         const QRect &rect) const
{
    const TSkinData *skinData = SkinData();
    if (!skinData)
        return;
    const TDataSkinObject *element = skinData->Skin.MenuItem.get();
    const QString text = item.Caption;
    const QWidget *menu = item.ParentMenu;
    // An item without a menu takes its direction from the skinned menu bar's QMenuBar.
    if (!menu && FSkinner && FSkinner->MenuBar)
        menu = FSkinner->MenuBar->Menu;
    const bool hasImage = !item.Icon.isNull();
    const bool separator = item.IsSeparator();
    // Icons are drawn at the style's small icon size; checked items get at least 16 pixels so the
    // 13-pixel tick fits.
    int s = hasImage ? pixelMetric(PM_SmallIconSize, nullptr, nullptr) : SmallestGlyph;
    if (item.Checked)
        s = std::max(s, SmallestGlyph);
    const bool mirrored = menu && menu->isRightToLeft();

    // The glyph box.
    QRect g;
    if (!mirrored) {
        const int left = rect.left() + 1 + (element ? element->LeftWidth : 0);
        // A separator's glyph box has no width, so its line can start at the near edge.
        g = separator ? WinRect(0, rect.top() + 1, 0, rect.top() + 1 + s)
                      : WinRect(left, rect.top() + 1, left + s, rect.top() + 1 + s);
    } else {
        // In a right-to-left menu the glyph box lies against the far side, as far in as LeftWidth
        // and one pixel.
        const int right = rect.right() + 1 - 1 - (element ? element->LeftWidth : 0);
        g = separator ? WinRect(rect.right() + 1, rect.top() + 1, rect.right() + 1, rect.top() + 1 + s)
                      : WinRect(right - s, rect.top() + 1, right, rect.top() + 1 + s);
    }
    if (!separator) {
        if (hasImage && item.HasImageList) {
            if (item.Checked) {
                // A checked item with an image shows the checkerboard and a sunken edge behind the
                // icon instead of a tick.
                canvas.fillRect(g, CheckerBrush());
                SunkenEdge(canvas, g);
            }
            const QPixmap pixmap = item.Icon.pixmap(QSize(s, s), item.Enabled ? QIcon::Normal : QIcon::Disabled);
            canvas.drawPixmap(g.topLeft(), pixmap);
        } else if (item.Checked) {
            // The mark in the colour of the item's text, which reads on the
            // skin's menu; the desktop's button text may be lost on it.
            const QImage mark = CheckMarkImage();
            QImage tinted = mark;
            {
                QPainter tint(&tinted);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                // SourceIn keeps the tick's shape and takes the fill's colour only where the tick
                // is opaque.
                tint.fillRect(tinted.rect(), MenuTextColour(item, selected));
            }
            // Centred in the box and shifted one pixel: with a 16-pixel box and the 13-pixel tick,
            // x = g.left() + 1 + 1 = g.left() + 2.
            const int x = g.left() + (g.width() - mark.width()) / 2 + 1;
            const int y = g.top() + (g.height() - mark.height()) / 2 + 1;
            canvas.drawImage(QPoint(x, y), tinted);
        }
    }

    // The caption, centred on the item's height, and the shortcut.
    const int bottom = rect.top() + rect.height();
    if (!mirrored) {
        QRect t = WinRect(g.left() + g.width() + GlyphGap, rect.top(), rect.left() + rect.width() - 1, bottom);
        const QRect s0 = t;
        // The first call only measures: DT_CALCRECT shrinks t to the text's size. The shift then
        // centres it: a 24-pixel item with 16-pixel text moves it down 4.
        DrawMenuText(item, canvas, text, t, selected, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP);
        t.translate(0, (s0.height() - t.height()) / 2);
        DrawMenuText(item, canvas, text, t, selected, DT_EXPANDTABS | DT_SINGLELINE);
        if (!item.ShortCut.isEmpty() && !separator) {
            // The shortcut fills the room from the caption's end to ShortcutGap short of the far
            // side, aligned right.
            QRect k =
                WinRect(t.left() + t.width(), t.top(), s0.left() + s0.width() - ShortcutGap, t.top() + t.height());
            DrawMenuText(item, canvas, item.ShortCut, k, selected, DT_RIGHT);
        }
    } else {
        QRect t = WinRect(rect.left() + 1, rect.top(), g.left() - GlyphGap, bottom);
        const QRect s0 = t;
        DrawMenuText(item, canvas, text, t, selected,
                     DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP | DT_RIGHT);
        t.translate(0, (s0.height() - t.height()) / 2);
        // The text was measured from the right; its rectangle is widened back to the full column,
        // keeping the centred top, so right-aligned drawing ends at the column's right edge.
        t = WinRect(s0.left(), t.top(), s0.left() + s0.width(), t.top() + t.height());
        DrawMenuText(item, canvas, text, t, selected, DT_EXPANDTABS | DT_SINGLELINE | DT_RIGHT);
        if (!item.ShortCut.isEmpty() && !separator) {
            QRect k = WinRect(s0.left() + ShortcutGap, t.top(), t.left() + t.width(), t.top() + t.height());
            // Mirrored, the shortcut sits at the near side, starting ShortcutGap in from the
            // item's left.
            DrawMenuText(item, canvas, item.ShortCut, k, selected, 0);
        }
    }
    if (item.HasSubMenu && !separator)
        DrawSubMenuArrow(item, canvas, rect, selected, mirrored);
}

void TSkinMenuStyle::DrawSubMenuArrow(const TSkinMenuItem &item, QPainter &canvas, const QRect &rect, bool selected,
                                      bool mirrored) const
{
    const QColor colour = MenuTextColour(item, selected);
    // Without skin data the colour is invalid and no arrow is drawn.
    if (!colour.isValid())
        return;
    canvas.save();
    canvas.setPen(colour);
    const int middle = rect.top() + rect.height() / 2;
    const int point = mirrored ? rect.left() + ArrowInset : rect.left() + rect.width() - 1 - ArrowInset;
    // Column by column from the point back: one pixel, then two more each.
    for (int i = 0; i < ArrowDepth; ++i) {
        const int x = mirrored ? point + i : point - i;
        canvas.drawLine(x, middle - i, x, middle + i);
    }
    canvas.restore();
}

QColor TSkinMenuStyle::MenuTextColour(const TSkinMenuItem &item, bool selected) const
{
    const TSkinData *skinData = SkinData();
    return skinData ? skin::MenuTextColour(skinData->Skin, item.Enabled, selected) : QColor();
}

QColor MenuTextColour(const TSkin &skin, bool enabled, bool selected)
{
    if (!enabled)
        return DisabledTextColour(skin, skin.MenuTextColor, skin.MenuColor);
    // Enabled items use the highlight text colour when selected, the menu text colour otherwise.
    return ResolveColor(selected ? skin.HilightTextColor : skin.MenuTextColor);
}

QColor DisabledTextColour(const TSkin &skin, TColor text, TColor background)
{
    // Less apart in brightness than this, a text is lost on its background.
    constexpr int LeastContrast = 48;
    // The skin's button shadow colour is used, or the system's shadow when the skin's equals the
    // text colour.
    const QColor shadow =
        ResolveColor(skin.ButtonShadowColor == text ? SystemColor(COLOR_BTNSHADOW) : skin.ButtonShadowColor);
    const QColor under = ResolveColor(background);
    const QColor enabled = ResolveColor(text);
    // The shadow is used when it is far enough from the background, or when a colour cannot be
    // resolved. Otherwise text and background are averaged: black text on (240, 240, 240) gives
    // (120, 120, 120).
    if (!under.isValid() || !enabled.isValid() || std::abs(qGray(shadow.rgb()) - qGray(under.rgb())) >= LeastContrast)
        return shadow;
    return QColor((enabled.red() + under.red()) / 2, (enabled.green() + under.green()) / 2,
                  (enabled.blue() + under.blue()) / 2);
}

void TSkinMenuStyle::DrawMenuText(const TSkinMenuItem &item, QPainter &canvas, const QString &text, QRect &rect,
                                  bool selected, unsigned flags) const
{
    const TSkinData *skinData = SkinData();
    if (!skinData)
        return;
    QString shown = text;
    // While measuring, an empty caption or a lone '&' gets a space, so there is a character to
    // measure.
    if ((flags & DT_CALCRECT) && (shown.isEmpty() || shown == QLatin1String("&")))
        shown += u' ';
    // The separator caption draws its etched line EtchDepth rows below the top; while measuring it
    // draws nothing and leaves rect as it was.
    if (shown == QLatin1String("-")) {
        if (!(flags & DT_CALCRECT))
            EtchedTop(canvas, QRect(rect.left(), rect.top() + EtchDepth, rect.width(), 2));
        return;
    }
    canvas.setBrush(Qt::NoBrush);
    QFont font = canvas.font();
    // The font stays on the painter; each call sets bold again, so only the default item's text is
    // bold.
    font.setBold(item.Default);
    canvas.setFont(font);
    canvas.setPen(MenuTextColour(item, selected));
    SkinDrawText(canvas, shown, rect, flags);
}

const TDataSkinButton *TSkinMenuStyle::ToolButtonFace() const
{
    const TSkinData *skinData = SkinData();
    // Tool buttons get the skin's face only while the skinner is in its skinned state and the face
    // has a picture.
    if (!skinData || !FSkinner || FSkinner->State != TRuzOzodOvez::StateSkinned)
        return nullptr;
    const TDataSkinButton *face = skinData->Skin.ButtonData.get();
    return face && !face->Image.isNull() ? face : nullptr;
}

// The frame of the button picture to draw; the first state that holds wins: pressed or checked 2,
// hot 4, disabled 0, default 1, otherwise 0. A hot disabled button gets 4. With 0, PaintToolButton
// draws nothing and the bar shows through.
int TSkinMenuStyle::ToolButtonFrame(bool down, bool hot, bool enabled, bool isDefault)
{
    if (down)
        return 2;
    if (hot)
        return 4;
    if (!enabled)
        return 0;
    return isDefault ? 1 : 0;
}

bool TSkinMenuStyle::PaintToolButton(const QToolBar *toolBar, QPainter &canvas, const QRect &bounds, bool down,
                                     bool hot, bool enabled, bool isDefault) const
{
    const TDataSkinButton *face = ToolButtonFace();
    const int frame = ToolButtonFrame(down, hot, enabled, isDefault);
    if (!toolBar || !face || frame == 0)
        return false;
    // The face is drawn one pixel inside the button's rectangle on every side.
    DrawSkinImage(canvas, bounds.adjusted(1, 1, -1, -1), face->Image, 0, 0, face->Trans, MenuItemFrames, frame,
                  MarginsOf(*face));
    return true;
}

void TSkinMenuStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    const TDataSkinButton *face = ToolButtonFace();
    // A face is only returned with skin data present, so SkinData() below is never null.
    if (control != CC_ToolButton || !tool || !face || !IsToolBarButton(widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionToolButton button(*tool);
    const bool isDefault = IsDefaultButton(widget);
    // A flat button is drawn without a face at rest; a default one has its
    // face then too.
    if (isDefault && button.state & State_Enabled) {
        // Qt draws an auto-raised button's panel only when the mouse is over it; an enabled
        // default button is marked raised, so drawPrimitive gets to paint its frame 1 at rest.
        button.state &= ~State_AutoRaise;
        button.state |= State_Raised;
    }
    // The text in the skin's colour for the face under it: the button's
    // face, or the bar's.
    const int frame =
        ToolButtonFrame(button.state & (State_Sunken | State_On), button.state & (State_MouseOver | State_HasFocus),
                        button.state & State_Enabled, isDefault);
    TColor text = SkinData()->Skin.ButtonTextColor;
    // Each frame's second colour from the skin, when it has one, replaces the button text colour;
    // frame 0 always keeps the button text colour.
    if (frame == 1 && face->HasNormalColour2)
        text = face->NormalColour2;
    else if (frame == 4 && face->HasMouseOverColour2)
        text = face->MouseOverColour2;
    else if (frame == 2 && face->HasPressedColour2)
        text = face->PressedColour2;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        button.palette.setColor(group, QPalette::ButtonText, ResolveColor(text));
    // A disabled button's text always uses the system's button shadow colour.
    button.palette.setColor(QPalette::Disabled, QPalette::ButtonText, ResolveColor(SystemColor(COLOR_BTNSHADOW)));
    QProxyStyle::drawComplexControl(control, &button, painter, widget);
}

} // namespace skin
