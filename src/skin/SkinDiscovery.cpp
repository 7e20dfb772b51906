// Control discovery: which control gets which skinner, in the order the
// rules are tried. The first rule that applies decides.
#include "skin/RadEzarArov.h"
#include "skin/RuzOzodOvez.h"
#include "skin/SkinControls.h"
#include "skin/SkinMenuItem.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <utility>

namespace skin {

namespace {

// The control's properties named take the values given for as long as it
// is skinned, before the skinner attaches.
using TProperties = std::initializer_list<std::pair<const char *, QVariant>>;

// The named properties are set in the order given and before AttachControl runs. The skinner is
// constructed with the control itself.
template <typename T> T *NewAttached(TRuzOzodOvez *self, QWidget *c, bool setColour, TProperties properties = {})
{
    auto *skinner = new T(c);
    for (const auto &[name, value] : properties)
        skinner->SetControlProperty(c, name, value);
    skinner->AttachControl(self, self->SkinData, &self->ControlCanvas, setColour);
    return skinner;
}

// Unlike NewAttached, the skinner's constructor gets a separate owner, and AttachWindow is used.
// Every caller in this file passes the control as its own owner.
template <typename T> T *AttachByHandle(TRuzOzodOvez *self, QWidget *c, QObject *owner)
{
    auto *skinner = new T(owner);
    skinner->AttachWindow(c, self->SkinData, self, &self->ControlCanvas);
    return skinner;
}

// trackClicks is passed unchanged to AttachScrolled.
template <typename T> T *ScrollAttach(TRuzOzodOvez *self, QWidget *c, bool trackClicks)
{
    auto *skinner = new T(c);
    skinner->AttachScrolled(c, self->SkinData, trackClicks, self, &self->ControlCanvas);
    return skinner;
}

// The menus' and the tool bars' drawing, made when first needed.
TSkinMenuStyle *MenuStyleOf(TRuzOzodOvez *self)
{
    // The style is created lazily on first use and stored in MenuStyle. The tool-bar and
    // tool-bar-button rules then share one instance.
    if (!self->MenuStyle)
        self->MenuStyle = new TSkinMenuStyle(self);
    return self->MenuStyle;
}

bool NameIs(const QString &upper, const QObject *c, const char *name)
{
    // This is true when the upper-case name equals name exactly, or when IsControlClass matches.
    // The names passed in here are therefore written in upper case.
    return upper == QLatin1String(name) || IsControlClass(c, name);
}

} // namespace

void TRuzOzodOvez::SkinComponent(QWidget *c, QWidget *parent)
{
    // Nothing happens without a control or without skin data, because each rule below reads
    // SkinData.
    if (!c || !SkinData)
        return;
    const int tag = c->property("Tag").toInt();
    // Only the last two digits of the Tag are compared: with DisableTag 5, Tags 5, 105 and 205 all
    // leave the control unskinned. A control that is already skinned is also skipped, so calling
    // this twice attaches one skinner.
    if (tag % 100 == SkinData->DisableTag || IsSkinned(c))
        return;
    // The class name is upper-cased once here, so the exact-name checks in NameIs and the lookup
    // in MatchSkin3rd can compare against upper-case names.
    const QString name = QString::fromLatin1(c->metaObject()->className()).toUpper();
    const TSkinControls &set = SkinData->SkinControls;

    // The callback can supply its own skinner through made. If made is null or is not a
    // TSkinControl, the built-in rules below still run.
    if (SkinData->OnSkinControl) {
        QObject *made = nullptr;
        SkinData->OnSkinControl(SkinData, SkinData, parent, c, name, made);
        if (auto *skinner = qobject_cast<TSkinControl *>(made)) {
            // The supplied skinner is attached here only when AddSkinner returns false. Its own
            // SetColour flag is used.
            if (!AddSkinner(skinner))
                skinner->AttachControl(this, SkinData, &ControlCanvas, skinner->SetColour);
            if (IsControlClass(c, "TCustomPanel"))
                SkinChildren(c);
            return;
        }
    }
    // Skin3rd entries are tried before any built-in rule. A match, even one that attaches nothing,
    // ends discovery for this control.
    if (MatchSkin3rd(name, c))
        return;
    // These classes are never skinned by the built-in rules. They sit after MatchSkin3rd, so a
    // Skin3rd entry can still claim them.
    for (const char *stop : {"TDBCOMBOBOXEH", "TQRPREVIEW", "TFRDESIGNERPAGE", "TFRPBOX"})
        if (name == QLatin1String(stop))
            return;

    // Every tab rule needs both xcTab in the set and the skin's Tabs switch.
    const bool tabs = set.contains(xcTab) && SkinData->Skin.Tabs;
    if (IsControlClass(c, "TCustomTabControl") && tabs) {
        AttachByHandle<TSkinTab>(this, c, c);
        return;
    }
    // The rule returns even when the button has no menu, so a tool-bar button never gets a skinner
    // of its own.
    if (IsToolBarButton(c) && set.contains(xcMainMenu)) {
        // The bar draws its buttons; a button's menu is drawn as the form's.
        auto *button = static_cast<QToolButton *>(c);
        QMenu *menu = button->menu();
        // When the button has no direct menu, the menu of its default action is used instead.
        if (!menu && button->defaultAction())
            menu = button->defaultAction()->menu();
        if (menu)
            MenuStyleOf(this)->OwnerDrawItems(menu, true);
        return;
    }
    // The bar is given a face-coloured box skinner first. Its button drawing then goes to the
    // shared menu style.
    if (auto *toolBar = qobject_cast<QToolBar *>(c); toolBar && set.contains(xcToolbar)) {
        // A flat bar of the face colour, whose buttons the skin draws.
        NewAttached<TSkinBox>(this, c, true);
        MenuStyleOf(this)->OwnerDrawToolBar(toolBar, true);
        return;
    }
    // NameIs also matches when the upper-case class name is exactly TTABSET, even if
    // IsControlClass does not report it.
    if (NameIs(name, c, "TTABSET") && tabs) {
        NewAttached<TSkinTab31>(this, c, false);
        return;
    }
    if (NameIs(name, c, "TTABBEDNOTEBOOK") && tabs) {
        AttachByHandle<TSkinTab>(this, c, c);
        return;
    }
    // This panel itself is never skinned; only its children are visited, whatever the set holds.
    if (NameIs(name, c, "TMVCPANEL")) {
        SkinChildren(c);
        return;
    }
    if (IsControlClass(c, "TCustomCheckBox") && set.contains(xcCheckBox)) {
        NewAttached<TSkinCheckBox>(this, c, false);
        return;
    }
    if (NameIs(name, c, "TTRACKBAR") && set.contains(xcButton)) {
        NewAttached<TSkinTrackBar>(this, c, false);
        return;
    }
    if (NameIs(name, c, "TUPDOWN") && set.contains(xcButton)) {
        NewAttached<TSkinUpDown>(this, c, false);
        return;
    }
    if (NameIs(name, c, "TDBNAVIGATOR") && set.contains(xcPanel)) {
        // The navigator is made flat before the box skinner attaches.
        NewAttached<TSkinBox>(this, c, true, {{"Flat", true}});
        return;
    }
    if (IsControlClass(c, "TCustomGroupBox") && set.contains(xcPanel)) {
        NewAttached<TSkinGroupBox>(this, c, true);
        SkinChildren(c);
        return;
    }
    if (IsControlClass(c, "TRadioButton") && set.contains(xcRadioButton)) {
        NewAttached<TSkinRadioButton>(this, c, false);
        return;
    }
    if (IsControlClass(c, "TCustomStatusBar") && set.contains(xcStatusBar)) {
        // The size grip is switched off for as long as the bar is skinned.
        NewAttached<TSkinStatusBar>(this, c, false, {{"sizeGripEnabled", false}});
        return;
    }
    if (IsControlClass(c, "TProgressBar") && set.contains(xcProgress)) {
        NewAttached<TSkinProgress>(this, c, false);
        return;
    }
    if (IsControlClass(c, "TScrollBar") && set.contains(xcScrollbar)) {
        NewAttached<TSkinScControl>(this, c, false);
        return;
    }
    if (IsControlClass(c, "TCustomComboBox") && set.contains(xcCombo)) {
        NewAttached<TSkinComBox>(this, c, false);
        return;
    }
    if (NameIs(name, c, "TDATETIMEPICKER") && set.contains(xcEdit)) {
        // Up-down pickers and time pickers are edits; a picker that drops a
        // calendar down looks like a combo box.
        auto *picker = qobject_cast<QDateTimeEdit *>(c);
        // A control that is not a QDateTimeEdit, a QTimeEdit, or a picker without a calendar popup
        // all get the edit skinner. Only a non-time picker with a calendar popup gets the
        // combo-box skinner.
        if (!picker || !picker->calendarPopup() || qobject_cast<QTimeEdit *>(c))
            NewAttached<TSkinEdit>(this, c, false);
        else
            NewAttached<TSkinComBox>(this, c, false);
        return;
    }
    if ((NameIs(name, c, "TRICHEDIT") || NameIs(name, c, "TWWDBRICHEDIT") || NameIs(name, c, "TDXDBMEMO")) &&
        set.contains(xcScrollbar)) {
        // Rich edits and memos pass true for trackClicks, while the tree lists and grid below pass
        // false.
        ScrollAttach<TSkinScrollbar>(this, c, true);
        return;
    }
    if (IsControlClass(c, "TSpeedButton") && set.contains(xcSpeedButton)) {
        auto *skinner = new TSkinSpeedButton(c);
        skinner->AttachGraphic(this, SkinData, &ControlCanvas);
        return;
    }
    // The panel rule comes after the specific rules above, so a control matching both gets the
    // earlier skinner. After the panel is skinned, its children are visited.
    if (IsControlClass(c, "TCustomPanel") && set.contains(xcPanel)) {
        NewAttached<TSkinBox>(this, c, true);
        SkinChildren(c);
        return;
    }
    if ((NameIs(name, c, "TDXTREELIST") || NameIs(name, c, "TDXDBTREELIST") || NameIs(name, c, "TDXDBGRID")) &&
        set.contains(xcScrollbar)) {
        ScrollAttach<TSkinScrollbar>(this, c, false);
        return;
    }
    if (IsControlClass(c, "TCustomListView") && set.contains(xcScrollbar)) {
        ScrollAttach<TSkinListView>(this, c, false);
        return;
    }
    if (IsControlClass(c, "TCustomGrid") && set.contains(xcScrollbar)) {
        // Grids get the same scroll skinner as other scrolled controls, plus SetFixedColour.
        ScrollAttach<TSkinScrollbar>(this, c, true)->SetFixedColour();
        return;
    }
    // This catch-all for any scrolled control sits before the button and edit rules. A scrolled
    // edit with xcScrollbar in the set therefore gets the scrollbar skinner, never TSkinEdit.
    if (HasScrollBars(c) && set.contains(xcScrollbar)) {
        ScrollAttach<TSkinScrollbar>(this, c, true);
        return;
    }
    if (IsControlClass(c, "TButton") && set.contains(xcButton)) {
        NewAttached<TSkinButton>(this, c, false);
        return;
    }
    if (IsControlClass(c, "TCustomEdit") && set.contains(xcEdit)) {
        AttachByHandle<TSkinEdit>(this, c, c);
        return;
    }
    // Forms are skinned even when the set holds no matching entry, as long as no earlier rule took
    // them. Their children are then visited.
    if (IsControlClass(c, "TCustomForm")) {
        NewAttached<TSkinBox>(this, c, true);
        SkinChildren(c);
    }
}

bool TRuzOzodOvez::MatchSkin3rd(const QString &className, QWidget *c)
{
    // The key is the lower-cased class name plus '='. For class TFOO, the entry "TFoo=Panel"
    // matches and kind becomes "panel". At most 50 characters after the first '=' are kept.
    const QString key = className.toLower() + QLatin1Char('=');
    QString kind;
    bool found = false;
    for (const QString &line : SkinData->Skin3rd())
        if (line.toLower().startsWith(key)) {
            kind = line.mid(line.indexOf(QLatin1Char('=')) + 1, 50).toLower();
            found = true;
            break;
        }
    if (!found)
        return false;
    const TSkinControls &set = SkinData->SkinControls;
    // The lambda collects only direct child widgets that are not top-level windows.
    const auto children = [c] {
        QList<QWidget *> list;
        for (QWidget *child : c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                list << child;
        return list;
    };
    // A "nil" kind claims the control but attaches nothing, so it stays unskinned.
    if (kind == QLatin1String("nil"))
        return true;
    if (kind == QLatin1String("combobox") && set.contains(xcCombo))
        NewAttached<TSkinComBox>(this, c, false);
    else if (kind == QLatin1String("edit") && set.contains(xcEdit))
        AttachByHandle<TSkinEdit>(this, c, c);
    else if (kind == QLatin1String("radiobutton") && set.contains(xcRadioButton))
        NewAttached<TSkinRadioButton>(this, c, false);
    else if (kind == QLatin1String("panel") && set.contains(xcPanel)) {
        NewAttached<TSkinBox>(this, c, true, {{"Transparent", true}});
    } else if (kind == QLatin1String("trackbar") && set.contains(xcButton)) {
        NewAttached<TSkinTrackBar>(this, c, false, {{"Transparent", true}});
    } else if (kind == QLatin1String("button") && set.contains(xcButton))
        NewAttached<TSkinButton>(this, c, false);
    else if (kind == QLatin1String("bitbtn") && set.contains(xcButton))
        NewAttached<TSkinBitButton>(this, c, false);
    else if (kind == QLatin1String("speedbutton") && set.contains(xcSpeedButton)) {
        auto *skinner = new TSkinSpeedButton(c);
        skinner->AttachGraphic(this, SkinData, &ControlCanvas);
    } else if (kind == QLatin1String("tab") && set.contains(xcTab) && SkinData->Skin.Tabs)
        AttachByHandle<TSkinTab>(this, c, c);
    else if (kind == QLatin1String("progress") && set.contains(xcProgress))
        NewAttached<TSkinProgress>(this, c, false);
    else if (kind == QLatin1String("scrollbar") && set.contains(xcScrollbar)) {
        ScrollAttach<TSkinScrollbar>(this, c, true);
        SkinChildren(c);
    } else if (kind == QLatin1String("groupbox") && set.contains(xcGroupBox))
        NewAttached<TSkinGroupBox>(this, c, true);
    else if (kind == QLatin1String("radiogroup") && set.contains(xcGroupBox)) {
        // Each child gets a radio-button skinner before the box itself gets its group-box skinner.
        if (set.contains(xcRadioButton))
            for (QWidget *child : children())
                NewAttached<TSkinRadioButton>(this, child, false);
        NewAttached<TSkinGroupBox>(this, c, true);
    } else if (kind == QLatin1String("checkgroup") && set.contains(xcPanel)) {
        // The child check-box skinners depend on xcRadioButton, and the group-box skinner on
        // xcGroupBox. Both depend on the outer xcPanel test.
        if (set.contains(xcRadioButton))
            for (QWidget *child : children())
                NewAttached<TSkinCheckBox>(this, child, false);
        if (set.contains(xcGroupBox))
            NewAttached<TSkinGroupBox>(this, c, true);
    } else if (kind == QLatin1String("checkbox") && set.contains(xcCheckBox))
        NewAttached<TSkinCheckBox>(this, c, false);
    // True is returned for any found entry, even when its kind is unknown or the set lacks the
    // category. SkinComponent then stops, leaving such a control unskinned.
    return true;
}

void TRuzOzodOvez::SkinForeignChildren()
{
    // Without a Handle there are no components to walk.
    if (!Handle)
        return;
    // Only components whose window style includes WS_CHILD are handed on.
    for (QWidget *child : Components(Handle))
        if (WindowStyle(child) & WS_CHILD)
            SkinForeignChild(child);
}

void TRuzOzodOvez::SkinForeignChild(QWidget *window)
{
    // A window that already has a skinner is left alone, so repeated walks do not stack skinners.
    if (!window || FindSkinner(window))
        return;
    uint32_t s = 0;
    // ForeignClassName also fills s with the window's style bits. The class name is cut to 100
    // characters before it is compared.
    const QString cls = ForeignClassName(window, &s).left(100);
    TSkinControl *skinner = nullptr;
    if (cls == QLatin1String("button")) {
        // The button's type is its low four style bits.
        const uint32_t type = s & 0xF;
        // Type 7 gets no skinner. Types 2, 3, 5 and 6 get check boxes, types 4 and 9 get radio
        // buttons, and every other type gets a push button.
        if (type == 7)
            return;
        if (type == 2 || type == 3 || type == 5 || type == 6)
            skinner = new TSkinCheckBox(this);
        else if (type == 4 || type == 9)
            skinner = new TSkinRadioButton(this);
        else
            skinner = new TSkinButton(this);
    } else if (cls == QLatin1String("combobox")) {
        // A combo box whose low two style bits equal 1 is left unskinned.
        if ((s & 3) == 1)
            return;
        skinner = new TSkinComBox(this);
    } else if (cls == QLatin1String("scrollbar")) {
        skinner = new TSkinSizer(this);
    } else if (cls == QLatin1String("systabcontrol32")) {
        // A tab control with style bit 0x2000 set is left unskinned.
        if (s & 0x2000)
            return;
        skinner = new TSkinTab(this);
    } else if (cls == QLatin1String("edit")) {
        skinner = new TSkinEdit(this);
    }
    // Class names outside the five handled here leave skinner null, and nothing is attached.
    // Unlike the rules in SkinComponent, these skinners are constructed with this rather than with
    // the window.
    if (skinner)
        skinner->AttachWindow(window, SkinData, this, &ControlCanvas);
}

} // namespace skin
