/*
 * Builds and runs the program's main window. The table Placements becomes a tree of controls under
 * ClientArea, MenuEntries becomes the menu bar, and Octaves becomes 48 piano keys on Panel2;
 * FormCreate then loads the settings, fills the lists and shows the first chord. Every way of
 * choosing (a list line, a combo box, a chord-octave key, a letter key) ends in ChordRootClick,
 * which copies the lists' lines into model::CurrentRoot and model::CurrentChord and goes on to
 * ShowChord or ScalesClick by Mode. Those light keys through the shared KeyTable, write
 * model::ChordNotes, redraw the staff and may start playback on a thread. The constructor's steps
 * must keep their order, because each finds by name controls that an earlier step created.
 */
#include "ui/Main.h"

#include "midi/MidiOut.h"
#include "midi/ThreadUnit.h"
#include "model/ChordTable.h"
#include "model/Declare.h"
#include "model/Helpers.h"
#include "model/NoteNames.h"
#include "model/ScaleTable.h"
#include "model/Settings.h"
#include "model/Spelling.h"
#include "platform/ErrorHandler.h"
#include "platform/Exception.h"
#include "platform/StartMarks.h"
#include "skin/RadEzarArov.h"
#include "skin/SkinPackage.h"
#include "ui/About.h"
#include "ui/BalloonHint.h"
#include "ui/Colors.h"
#include "ui/Controls.h"
#include "ui/HelpContext.h"
#include "ui/ImgButton.h"
#include "ui/ImgSwitch.h"
#include "ui/Keys.h"
#include "ui/MessageDlg.h"
#include "ui/Midi_Setup.h"
#include "ui/MsgBoxMidi.h"
#include "ui/PanelResources.h"
#include "ui/Pattern.h"
#include "ui/ShapePiano.h"
#include "ui/Staff.h"
#include "ui/analyse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <array>
#include <utility>

// Flipped between 1 and 0 by each click on the staff and handed to the staff drawer at every draw;
// the creation steps set it back to 1.
uint8_t Clef = 1;

namespace {

// ---------------------------------------------------------------------------
// The window's definition: its controls, menu, keyboard and texts.

constexpr int ClientWidth = 638;
// Worked from the table: ImgFond ends at 224 + 257 = 481, and the status bar's 19 pixels below it
// give 500, the full layout's height that ApplyLayout computes again.
constexpr int DesignedClientHeight = 500;
constexpr int StatusBarHeight = 19;
// The help topic number handed to ui::InstallHelpKey for this window.
constexpr int MainHelpContext = 2;

// Picks the class CreateControl builds; Picture and HiddenPicture both make a TImage, and the
// hidden kind, which only holds a staff glyph, is hidden by CreateComponents as soon as it is
// made.
enum class TKind {
    Panel,
    Label,
    Display,
    Picture,
    HiddenPicture,
    Bitmap,
    Combo,
    Group,
    Switch,
    ImageButton,
    List,
    StatusBar
};

// A control's place in the window. Its parent is named, so the parent must come earlier in
// Placements than its children: CreateComponents looks it up by name at the moment the child is
// made.
struct TPlacement {
    const char *name;
    const char *parent; // "" for the client area
    TKind kind;
    int x, y, width, height; // a width of 0 leaves the control its own size
    const char *text;        // designed caption, if any
};

// Everything below the keyboard (the four switch groups, the play button,
// the compact layout's combo boxes) sits on Panel2 between y 140 and 212.
const TPlacement Placements[] = {
    {"Panel2", "", TKind::Panel, 0, 0, 633, 217, nullptr},
    {"LabelChord", "Panel2", TKind::Display, 8, 9, 617, 20, nullptr},
    {"ImgClavier", "Panel2", TKind::Picture, 9, 32, 616, 105, nullptr},
    {"TntLabel1", "Panel2", TKind::Label, 8, 141, 140, 24, "Harmonova"},
    {"ComboChord", "Panel2", TKind::Combo, 8, 168, 140, 22, nullptr},
    {"ComboScales", "Panel2", TKind::Combo, 8, 168, 140, 22, nullptr},

    {"GroupPlayBack", "Panel2", TKind::Group, 154, 140, 172, 72, "Playback"},
    {"LabelAccord", "GroupPlayBack", TKind::Label, 12, 20, 30, 16, "\u25A0"},
    {"LabelAccordUp", "GroupPlayBack", TKind::Label, 52, 20, 30, 16, "\u25B2"},
    {"LabelAccordDown", "GroupPlayBack", TKind::Label, 92, 20, 30, 16, "\u25BC"},
    {"BtnAccord", "GroupPlayBack", TKind::Switch, 12, 40, 0, 0, nullptr},
    {"BtnAccordUp", "GroupPlayBack", TKind::Switch, 52, 40, 0, 0, nullptr},
    {"BtnAccordDown", "GroupPlayBack", TKind::Switch, 92, 40, 0, 0, nullptr},
    {"BtnListen", "GroupPlayBack", TKind::ImageButton, 130, 25, 0, 0, nullptr},

    {"GroupRenversement", "Panel2", TKind::Group, 332, 140, 108, 72, "Inversions"},
    {"LabelRenversementDown", "GroupRenversement", TKind::Label, 18, 20, 30, 16, "<"},
    {"LabelRenversementUp", "GroupRenversement", TKind::Label, 60, 20, 30, 16, ">"},
    {"RenversementDown", "GroupRenversement", TKind::Switch, 18, 40, 0, 0, nullptr},
    {"RenversementUp", "GroupRenversement", TKind::Switch, 60, 40, 0, 0, nullptr},

    {"GroupAlteration", "Panel2", TKind::Group, 446, 140, 118, 72, "Accidentals"},
    {"Alteration", "GroupAlteration", TKind::Switch, 9, 40, 0, 0, nullptr},

    {"GroupMode", "Panel2", TKind::Group, 570, 140, 56, 72, "Mode"},
    {"SwMode", "GroupMode", TKind::Switch, 13, 40, 0, 0, nullptr},

    {"ImgFond", "", TKind::Bitmap, 224, 224, 409, 257, nullptr},
    {"ImgPartition", "ImgFond", TKind::Picture, 8, 8, 393, 241, nullptr},
    {"ClefDeSol", "ImgFond", TKind::HiddenPicture, 0, 0, 0, 0, nullptr},
    {"clefdefa", "ImgFond", TKind::HiddenPicture, 0, 0, 0, 0, nullptr},
    {"Diese", "ImgFond", TKind::HiddenPicture, 0, 0, 0, 0, nullptr},
    {"Bemol", "ImgFond", TKind::HiddenPicture, 0, 0, 0, 0, nullptr},
    {"Noire", "ImgFond", TKind::HiddenPicture, 0, 0, 0, 0, nullptr},

    {"ChordRoot", "", TKind::List, 2, 224, 55, 257, nullptr},
    {"ChordName", "", TKind::List, 64, 224, 153, 257, nullptr},
    {"Scales", "", TKind::List, 64, 224, 153, 257, nullptr},
    {"StatusBar", "", TKind::StatusBar, 0, 481, ClientWidth, StatusBarHeight, nullptr},
};

// Shown only by the layouts and the mode switch.
const char *const HiddenAtDesign[] = {"ComboChord", "ComboScales", "Scales"};

// A hint set at creation; ApplyLanguage later replaces the ones LanguageTexts also names when the
// language is 1 or 2.
struct TDesignedHint {
    const char *component;
    const char *hint;
};

const TDesignedHint DesignedHints[] = {
    {"BtnAccord", "Press to play the chord at once, depress to disable playback."},
    {"BtnAccordUp", "Press to play the chord as ascending arpeggio, depress to disable playback."},
    {"BtnAccordDown", "Press to play the chord as descending arpeggio, depress to disable playback."},
    {"BtnListen", "Play the chord"},
    {"SwMode", "Toggles chords and scales mode"},
    {"RenversementDown", "Press to display inverted chord, depress for normal state."},
    {"RenversementUp", "Press to display inverted chord, depress for normal state."},
    {"ImgPartition", "Click to change the clef"},
};

// One menu line. An entry with no menu opens a menu on the bar whose popup is named after it with
// "Popup" added; the entries that follow find that popup by this name, so a menu must come before
// its lines.
struct TMenuEntry {
    const char *name; // nullptr for a separator
    const char *menu; // nullptr for an entry of the menu bar
    const char *caption;
    // Called on this window through a lambda when the entry is triggered; nullptr only for bar
    // titles and separators, which never connect one.
    void (TFormMain::*click)();
    // An index outside ImageList1, such as -1, gives a null icon, so the entry shows no picture.
    int picture; // in ImageList1, -1 for none
};

const TMenuEntry MenuEntries[] = {
    {"mnuTools", nullptr, "Tools...", nullptr, -1},
    {"mnuChordanalysis", "mnuTools", "Chord analysis...", &TFormMain::mnuChordanalysisClick, 0},
    {"mnuChordpattern", "mnuTools", "Chord pattern...", &TFormMain::mnuChordpatternClick, 1},
    {"mnuProgressions", "mnuTools", "Progressions...", &TFormMain::mnuProgressionsClick, 2},
    {"mnuPractice", "mnuTools", "Practice...", &TFormMain::mnuPracticeClick, 3},
    {nullptr, "mnuTools", nullptr, nullptr, -1},
    {"Setupmnu", "mnuTools", "Setup...", &TFormMain::SetupmnuClick, 4},
    {"mnuWhat", nullptr, "?", nullptr, -1},
    {"mnuHelp", "mnuWhat", "Help", &TFormMain::mnuHelpClick, 5},
    {nullptr, "mnuWhat", nullptr, nullptr, -1},
    {"mnuAbout", "mnuWhat", "About", &TFormMain::mnuAboutClick, 6},
};

// The width of each picture cut from the menu strip, and so of every menu icon.
constexpr int MenuPictureSize = 16;

enum class TTextKind { Caption, Hint };

// english is applied when model::Language is 1, french when it is 2; any other value leaves the
// designed texts, since ApplyLanguage returns early.
struct TLanguageText {
    const char *component;
    TTextKind kind;
    const char *english;
    const char *french;
};

// Looked up by object name across the whole window, menu actions included; Alteration appears
// twice, once for its caption and once for its hint.
const TLanguageText LanguageTexts[] = {
    {"mnuTools", TTextKind::Caption, "Tools...", "Outils..."},
    {"mnuAbout", TTextKind::Caption, "About...", "Au sujet de..."},
    {"mnuChordanalysis", TTextKind::Caption, "Chord Analysis...", "Analyse d'accord..."},
    {"mnuChordpattern", TTextKind::Caption, "Chords pattern", "Grille d'accords"},
    {"mnuPractice", TTextKind::Caption, "Practice...", "Entrainement..."},
    {"Setupmnu", TTextKind::Caption, "Setup...", "Configuration..."},
    {"BtnAccord", TTextKind::Hint, "Play the chord", "Jouer l'accord"},
    {"BtnAccordUp", TTextKind::Hint, "Play the notes ascending", "Jouer les notes ascendantes"},
    {"BtnAccordDown", TTextKind::Hint, "Play the notes descending", "Jouer les notes descendantes"},
    {"BtnListen", TTextKind::Hint, "Play the chord", "Jouer l'accord"},
    {"SwMode", TTextKind::Hint, "Toggle between Scale and Chord modes",
     "Cliquez pour basculer entre\r\nle mode Accords et le mode Gammes"},
    {"GroupRenversement", TTextKind::Caption, "Inversions", "Renversements"},
    {"GroupAlteration", TTextKind::Caption, "Accidentals", "Altération"},
    {"GroupPlayBack", TTextKind::Caption, "Playback", "Ecoute"},
    {"RenversementDown", TTextKind::Hint, "Press to display inverted chord,\r\ndepress for normal state.",
     "Appuyez pour montrer en mode renversé,\r\nrelachez pour le mode normal."},
    {"RenversementUp", TTextKind::Hint, "Press to display inverted chord,\r\ndepress for normal state.",
     "Appuyez pour montrer en mode renversé,\r\nrelachez pour le mode normal."},
    {"Alteration", TTextKind::Caption, "Accidentals", "Altérations"},
    {"Alteration", TTextKind::Hint, "Click to change", "Cliquez pour changer"},
    {"ImgPartition", TTextKind::Hint, "Click to change the clef", "Cliquer pour changer de clef"},
};

// The keyboard, octave by octave: left edge and width of the white keys C D
// E F G A B and of the black keys C# D# F# G# A#.
struct TOctaveLayout {
    // X positions on Panel2, in pixels.
    std::array<int, 7> whiteLeft;
    std::array<int, 7> whiteWidth;
    std::array<int, 5> blackLeft;
    std::array<int, 5> blackWidth;
};

// Example: the second octave's D is drawn from x 186, 21 pixels wide, and its first black key
// spans 179 to 189, over the edge between C (164 to 185) and D.
constexpr std::array<TOctaveLayout, 4> Octaves = {{
    {{11, 33, 55, 77, 99, 120, 142}, {20, 20, 20, 20, 20, 20, 20}, {24, 50, 89, 114, 139}, {10, 10, 10, 10, 10}},
    {{164, 186, 208, 230, 252, 274, 296},
     {21, 21, 21, 21, 21, 21, 21},
     {179, 205, 244, 269, 294},
     {10, 10, 10, 10, 10}},
    {{318, 340, 364, 384, 406, 429, 450},
     {20, 20, 19, 20, 20, 20, 20},
     {334, 358, 398, 423, 448},
     {11, 11, 10, 10, 10}},
    {{472, 494, 518, 538, 561, 583, 604},
     {20, 20, 19, 20, 20, 20, 20},
     {487, 511, 552, 578, 599},
     {10, 10, 10, 10, 10}},
}};

// Semitone of each white key above C. A key's number is octave × 12 + semitone + 1, so the second
// octave's E is 12 + 4 + 1 = 17, and the keys run from 1 to 48.
constexpr std::array<int, 7> WhiteSemitones = {0, 2, 4, 5, 7, 9, 11};
// Shape for each white key C D E F G A B; F reuses the C shape and G the D shape.
constexpr std::array<TShapePianoType, 7> WhiteShapes = {Piano_C, Piano_D, Piano_E, Piano_C, Piano_D, Piano_A, Piano_B};
constexpr std::array<int, 5> BlackSemitones = {1, 3, 6, 8, 10};

// White keys span y 34 to 136 on Panel2, inside ImgClavier's 32 to 137; black keys are shorter, 36
// to 94, and are drawn over them.
constexpr int WhiteTop = 34;
constexpr int WhiteHeight = 102;
constexpr int BlackTop = 36;
constexpr int BlackHeight = 58;
constexpr uint32_t WhiteKeyColor = 0xEFFBFD;
constexpr uint32_t BlackKeyColor = 0x000000;
constexpr uint32_t KeyHoverColor = 0xA6CAF0;
constexpr uint32_t KeySelectColor = 0xC0DCC0; // money green
// Keys 13 to 24, the second octave from C, are the only ones that hover, select on click, show a
// hand cursor and are connected in ConnectEvents.
constexpr int FirstChordKey = 13;             // the octave where chords are built
constexpr int LastChordKey = 24;
// Keys 1 to 12, the first octave, are made switches; the rest are not.
constexpr int LastSwitchKey = 12;

// Plain white, the same in either byte order, for a background with no picture.
constexpr uint32_t White = 0xFFFFFF;

// The letter keys that choose a root, with its root list index.
constexpr std::array<std::pair<int, int>, 7> LetterRoots = {{
    {Qt::Key_C, 0},
    {Qt::Key_D, 2},
    {Qt::Key_E, 4},
    {Qt::Key_F, 5},
    {Qt::Key_G, 7},
    {Qt::Key_A, 9},
    {Qt::Key_B, 11},
}};

// Space and the letters belong to the window whatever has the focus: the
// window has acted on them before its combo boxes see them, and a combo box
// must not also open its list or jump to a chord by its first letter. Other
// keys (the arrows, Return) still reach it.
class TWindowKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Filters installed on the application run before an object's own filters, so by the time this
    // one swallows a key the window has already acted on it. Returning true stops the key here;
    // everything else passes on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Key releases and all other events reach the combo box unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt's letter key codes form one unbroken range, and key() reports the key, not the
        // character, so every letter is caught whatever the Shift state.
        return key == Qt::Key_Space || (key >= Qt::Key_A && key <= Qt::Key_Z);
    }
};

// The panel's colours: light engraving on dark metal, gold lettering for the
// name, pale blue fields for the combo boxes.
const QColor Engraving(0xea, 0xdf, 0xc2);
const QColor Gold(0xd7, 0xb4, 0x5e);
const QColor CaseColor(0x1d, 0x1e, 0x21);
const QColor StatusText(0xe4, 0xe4, 0xe4);
// Kept in $00BBGGRR order, the order TImage32::Clear takes colours in, and turned into a QColor by
// ColorFromBgr wherever a palette needs one.
constexpr uint32_t FieldColor = 0xFFFBF0;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Navy = 0x800000;

// Copies the control's palette, changes the one role and sets it back; children that do not set
// that role themselves take it over, which is how Panel2's engraving colour reaches its labels.
void SetColor(QWidget *control, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(role, color);
    control->setPalette(palette);
}

// One class per kind; every TKind has a case.
QWidget *CreateControl(TKind kind, QWidget *parent)
{
    switch (kind) {
    case TKind::Panel:
        return new TPanel(parent);
    case TKind::Label:
        return new QLabel(parent);
    case TKind::Display:
        return new TDisplayLabel(parent);
    case TKind::Picture:
    case TKind::HiddenPicture:
        return new TImage(parent);
    case TKind::Bitmap:
        return new TImage32(parent);
    case TKind::Combo:
        return new TComboBox(parent);
    case TKind::Group:
        return new TPanelGroup(parent);
    case TKind::Switch:
        return new TImgSwitch(parent);
    case TKind::ImageButton:
        return new TImgBtn(parent);
    case TKind::List:
        return new TOwnerDrawList(parent);
    case TKind::StatusBar:
        return new QStatusBar(parent);
    }
    return nullptr;
}

// Group boxes take the designed text as their title and labels as their text; any other kind
// ignores it.
void SetDesignedText(QWidget *control, const QString &text)
{
    if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
}

// Hints go only to widgets, so a hint for a menu action is dropped. A caption goes to the first
// type that matches: menu entries and bar titles are QActions, then group boxes, switches and
// labels. A component of none of these, or a name findChild did not find (nullptr), is left alone.
void SetText(QObject *component, TTextKind kind, const QString &text)
{
    if (kind == TTextKind::Hint) {
        if (auto *control = qobject_cast<QWidget *>(component))
            SetHint(control, text);
        return;
    }
    if (auto *action = qobject_cast<QAction *>(component))
        action->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(component))
        group->setTitle(text);
    else if (auto *sw = qobject_cast<TImgSwitch *>(component))
        sw->setCaption(text);
    else if (auto *label = qobject_cast<QLabel *>(component))
        label->setText(text);
}

// The list's line as the class library hands it out: a line that is not
// there is an error, raised before anything is changed.
QString ListItemText(const TOwnerDrawList *list, int index)
{
    // An index of -1, no line selected, throws as well, so a chord with no root or no chord line
    // fails before it is spelled.
    if (index < 0 || index >= list->count())
        throw platform::Exception(QStringLiteral("Index de liste hors limites (%1)").arg(index));
    return list->item(index)->text();
}

// No maximize button and, on Windows, a frame that cannot be resized; SetClientHeight also fixes
// the size.
constexpr Qt::WindowFlags MainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

} // namespace

// ---------------------------------------------------------------------------
// Creation

TFormMain::TFormMain(QWidget *parent, std::function<void()> settingsLoaded)
    : QMainWindow(parent, MainWindowFlags), FSettingsLoaded(std::move(settingsLoaded))
{
    setObjectName("FormMain");
    setWindowTitle("Harmonova !");
    // Runs before any panel picture is read, ProgramIcon's included.
    InitPanelResources();
    setWindowIcon(ProgramIcon());

    // Each later step finds by name controls that an earlier one made: the keyboard needs Panel2,
    // the styling needs every control, and the connections need the keys. Each MarkStart is given
    // the name of the step just done.
    CreateMenu();
    platform::MarkStart("main window: menu");
    CreateComponents();
    platform::MarkStart("main window: controls");
    CreateKeyboard();
    platform::MarkStart("main window: keyboard");
    StyleComponents();
    platform::MarkStart("main window: looks and pictures");
    ConnectEvents();
    // Runs after the menu exists, so its height is counted in the window's fixed size.
    SetClientHeight(DesignedClientHeight);
    ui::InstallHelpKey(this, MainHelpContext);
    platform::MarkStart("main window: events");
    // The skin engine reads its skin and watches the windows; with the
    // component switched off it skins nothing.
    SkinData1 = skin::CreateMainSkinData(this, skin::EmbeddedSkinStream(), skin::MenuGlyphStrip());
    platform::MarkStart("main window: skin component");
    // Created once the controls and their hints exist.
    JvBalloonHint1 = new TBalloonHint(this);
    JvBalloonHint1->setObjectName("JvBalloonHint1");

    // Loads the settings and fills the window. Centring comes after, once SetClientHeight and
    // ApplyLayout have fixed the size that it centres.
    FormCreate();
    CenterOnDesktop();
    // The window sees the keys before whichever of its controls has the focus.
    qApp->installEventFilter(this);
}

namespace {

// The designed size from Placements, not the control's present one. A name missing from the table
// gives QSize() (-1 by -1); a control placed with width 0 gives 0 by 0.
QSize DesignedSize(const char *component)
{
    for (const TPlacement &place : Placements)
        if (QLatin1String(place.name) == QLatin1String(component))
            return QSize(place.width, place.height);
    return {};
}

} // namespace

// 633 by 217, as Panel2 is designed, whatever its present size.
QSize TFormMain::DesignedPanelSize()
{
    return DesignedSize("Panel2");
}

QSize TFormMain::DesignedBackgroundSize()
{
    return DesignedSize("ImgFond");
}

// Only entries whose key belongs to this window are cleared; keys of any other window stay bound.
TFormMain::~TFormMain()
{
    // The keys go with the window; the table must not keep pointing at them.
    for (TKeyEntry &entry : KeyTable)
        if (entry.Key && entry.Key->window() == this)
            entry = TKeyEntry{};
}

// Builds the menus from MenuEntries in one pass, then looks up pointers to the actions by name.
// QMenuBar::addMenu parents each popup to the bar, so findChild on the bar finds it, and also
// finds the actions inside the popups.
void TFormMain::CreateMenu()
{
    ImageList1 = new TImageList(ReadPicture(QString::fromLatin1(PanelMenuPictures)), MenuPictureSize, this);
    ImageList1->setObjectName("ImageList1");
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu");
    for (const TMenuEntry &entry : MenuEntries) {
        if (!entry.menu) {
            QMenu *menu = bar->addMenu(QString::fromUtf8(entry.caption));
            menu->setObjectName(QString::fromLatin1(entry.name) + "Popup");
            menu->menuAction()->setObjectName(QString::fromLatin1(entry.name));
            continue;
        }
        // The popup that the bar entry above created; the popup and its bar action have different
        // names, so these lookups never mix them up.
        QMenu *menu = bar->findChild<QMenu *>(QString::fromLatin1(entry.menu) + "Popup");
        if (!entry.name) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setIcon(ImageList1->Icon(entry.picture));
        const auto click = entry.click;
        // The member pointer is copied into the lambda; the connection ends with this window.
        connect(action, &QAction::triggered, this, [this, click] { (this->*click)(); });
    }
    // mnuTools and mnuWhat find the bar titles' own actions, named in the loop above.
    const auto action = [bar](const char *name) { return bar->findChild<QAction *>(QString::fromLatin1(name)); };
    mnuTools = action("mnuTools");
    mnuChordanalysis = action("mnuChordanalysis");
    mnuChordpattern = action("mnuChordpattern");
    mnuProgressions = action("mnuProgressions");
    mnuPractice = action("mnuPractice");
    Setupmnu = action("Setupmnu");
    mnuWhat = action("mnuWhat");
    mnuHelp = action("mnuHelp");
    mnuAbout = action("mnuAbout");
}

// Makes every control from Placements under ClientArea, hides those not shown at start, sets the
// designed hints, fetches the member pointers by name and sets up the two status bar panels.
void TFormMain::CreateComponents()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    setCentralWidget(ClientArea);

    // Placements order is creation order: a parent must come before its children, and later
    // siblings are drawn over earlier ones.
    for (const TPlacement &place : Placements) {
        QWidget *parent =
            *place.parent ? ClientArea->findChild<QWidget *>(QString::fromLatin1(place.parent)) : ClientArea;
        QWidget *control = CreateControl(place.kind, parent);
        control->setObjectName(QString::fromLatin1(place.name));
        // A width of 0 keeps the size the control gives itself; the switches and the play button
        // are placed this way.
        if (place.width > 0)
            control->setGeometry(place.x, place.y, place.width, place.height);
        else
            control->move(place.x, place.y);
        if (place.text)
            SetDesignedText(control, QString::fromUtf8(place.text));
        if (place.kind == TKind::HiddenPicture)
            control->hide();
    }
    // Hidden only after every control exists, since a name can be found only once its control was
    // made.
    for (const char *name : HiddenAtDesign)
        ClientArea->findChild<QWidget *>(QString::fromLatin1(name))->hide();
    for (const TDesignedHint &designed : DesignedHints)
        SetHint(ClientArea->findChild<QWidget *>(QString::fromLatin1(designed.component)),
                QString::fromUtf8(designed.hint));

    // A template lambda: T comes from the member's type, so each lookup asks for the right class,
    // and a name that belongs to a control of another class yields nullptr.
    const auto find = [this]<typename T>(T *&member, const char *name) {
        member = ClientArea->findChild<T *>(QString::fromLatin1(name));
    };
    find(Panel2, "Panel2");
    find(LabelChord, "LabelChord");
    find(TntLabel1, "TntLabel1");
    find(ImgClavier, "ImgClavier");
    find(ComboChord, "ComboChord");
    find(ComboScales, "ComboScales");
    find(GroupPlayBack, "GroupPlayBack");
    find(BtnAccord, "BtnAccord");
    find(BtnAccordUp, "BtnAccordUp");
    find(BtnAccordDown, "BtnAccordDown");
    find(BtnListen, "BtnListen");
    find(GroupAlteration, "GroupAlteration");
    find(Alteration, "Alteration");
    find(GroupRenversement, "GroupRenversement");
    find(RenversementDown, "RenversementDown");
    find(RenversementUp, "RenversementUp");
    find(GroupMode, "GroupMode");
    find(SwMode, "SwMode");
    find(StatusBar, "StatusBar");
    find(ImgFond, "ImgFond");
    find(ImgPartition, "ImgPartition");
    find(ClefDeSol, "ClefDeSol");
    find(clefdefa, "clefdefa");
    find(Diese, "Diese");
    find(Bemol, "Bemol");
    find(Noire, "Noire");
    find(ChordRoot, "ChordRoot");
    find(ChordName, "ChordName");
    find(Scales, "Scales");

    // Two status panels: panel 0, 40 pixels wide, shows the note under the mouse, and panel 1
    // shows hints. Both use plain text, so a hint is never read as rich text.
    for (int panel = 0; panel < 2; ++panel) {
        FStatusPanels[panel] = new QLabel(StatusBar);
        FStatusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        FStatusPanels[panel]->setTextFormat(Qt::PlainText);
    }
    // Panel 1 takes the rest of the bar, so a whole hint can be read.
    FStatusPanels[0]->setFixedWidth(40);
    FStatusPanels[0]->setAlignment(Qt::AlignCenter);
    StatusBar->addWidget(FStatusPanels[0]);
    StatusBar->addWidget(FStatusPanels[1], 1);
    StatusBar->setSizeGripEnabled(false);
}

void TFormMain::CreateKeyboard()
{
    struct TKeyPlace {
        int key;
        int semitone;
        int left, top, width, height;
        TShapePianoType shape;
        uint32_t color;
    };
    std::vector<TKeyPlace> places;
    // White keys first: the black keys, created later, lie in front of them.
    for (int octave = 0; octave < 4; ++octave)
        for (int i = 0; i < 7; ++i)
            places.push_back({octave * 12 + WhiteSemitones[i] + 1, WhiteSemitones[i], Octaves[octave].whiteLeft[i],
                              WhiteTop, Octaves[octave].whiteWidth[i], WhiteHeight, WhiteShapes[i], WhiteKeyColor});
    for (int octave = 0; octave < 4; ++octave)
        for (int i = 0; i < 5; ++i)
            places.push_back({octave * 12 + BlackSemitones[i] + 1, BlackSemitones[i], Octaves[octave].blackLeft[i],
                              BlackTop, Octaves[octave].blackWidth[i], BlackHeight, jstRoundRect, BlackKeyColor});

    // Made in the order above, so the black keys, as later siblings, sit over the white ones.
    for (const TKeyPlace &place : places) {
        auto *key = new TShapePiano(Panel2);
        key->setObjectName(QStringLiteral("ShapePiano%1").arg(place.key));
        key->setGeometry(place.left, place.top, place.width, place.height);
        key->setShape(place.shape);
        key->setTag(place.semitone + 1);
        key->setPenStyle(Qt::NoPen);
        key->setBrushColor(place.color);
        key->setOnClickUnselectColor(place.color);
        key->setOnClickSelectColor(KeySelectColor);
        key->setOnHoverColor(KeyHoverColor);
        // Only the octave the chords are built on answers the mouse.
        const bool chordKey = place.key >= FirstChordKey && place.key <= LastChordKey;
        // The other octaves change colour only when the code presses them.
        key->setHover(chordKey);
        key->setClickSelect(chordKey);
        key->setSwitch(place.key <= LastSwitchKey);
        if (chordKey)
            key->setCursor(Qt::PointingHandCursor);
    }
}

namespace {

// The staff is drawn for the device pixels of the screen it is shown on. A
// window moved to a screen of another pixel ratio has its staff drawn again
// for that one before it shows there, rather than shown enlarged or reduced.
class TStaffRatioWatch : public QObject {
public:
    // Owned by the window, so it is destroyed with it.
    explicit TStaffRatioWatch(TFormMain *form) : QObject(form), FForm(form) {}

protected:
    // Only a paint looks at the window: the staff sees other events while
    // the window is being destroyed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // Installed on ImgPartition only, so watched is always that TImage.
        const auto *staff = static_cast<const TImage *>(watched);
        // A picture drawn for ratio 1 on a screen of ratio 2 is drawn again at 2; once drawn, the
        // two ratios agree and later paints pass straight through.
        if (staff->Picture().devicePixelRatio() != staff->devicePixelRatioF())
            FForm->DrawStaff();
        // The paint itself always goes ahead.
        return false;
    }

private:
    TFormMain *FForm;
};

} // namespace

// Sets colours, fonts, pictures and list heights; the staff drawer FStaff is also made here, from
// the hidden glyph pictures.
void TFormMain::StyleComponents()
{
    // The dark case colour behind everything; autofill makes the area paint it.
    SetColor(ClientArea, QPalette::Window, CaseColor);
    ClientArea->setAutoFillBackground(true);
    // The panel's texts and everything on it inherit the engraving colour.
    SetColor(Panel2, QPalette::WindowText, Engraving);
    SetColor(TntLabel1, QPalette::WindowText, Gold);
    // Blue, like the other $00BBGGRR constants, needs ColorFromBgr to become a QColor.
    SetColor(LabelChord, QPalette::WindowText, ColorFromBgr(Blue));

    SetColor(StatusBar, QPalette::Window, CaseColor);
    StatusBar->setAutoFillBackground(true);
    StatusBar->setFont(VerdanaFont(11));
    for (QLabel *panel : FStatusPanels) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(4);
        SetColor(panel, QPalette::WindowText, StatusText);
    }

    LabelChord->setFont(VerdanaFont(15));
    LabelChord->setTextFormat(Qt::PlainText);
    QFont brand(QStringLiteral("DejaVu Serif"));
    brand.setPixelSize(19);
    brand.setBold(true);
    brand.setItalic(true);
    TntLabel1->setFont(brand);
    TntLabel1->setAlignment(Qt::AlignCenter);
    // At most 16 lines drop down before the list scrolls. The field colours are set in the combo
    // box's own palette, text colours included, so the panel's engraving colour does not reach it.
    for (QComboBox *combo : {ComboChord, ComboScales}) {
        combo->setFont(VerdanaFont(11));
        combo->setMaxVisibleItems(16);
        QPalette field = combo->palette();
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base})
            field.setColor(role, ColorFromBgr(FieldColor));
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
            field.setColor(role, Qt::black);
        field.setColor(QPalette::Highlight, ColorFromBgr(Navy));
        combo->setPalette(field);
    }
    for (QGroupBox *group : {GroupPlayBack, GroupAlteration, GroupRenversement, GroupMode})
        group->setFont(VerdanaFont(10, true));
    // The symbol labels above the playback and inversion switches.
    for (QGroupBox *group : {GroupPlayBack, GroupRenversement}) {
        for (QLabel *label : group->findChildren<QLabel *>()) {
            label->setAlignment(Qt::AlignCenter);
            label->setFont(VerdanaFont(12, true));
        }
    }
    Alteration->setFont(VerdanaFont(11));

    ImgClavier->setPicture(ReadPicture(QString::fromLatin1(PanelKeyboardPicture)));
    BtnListen->setGlyph(ReadPicture(QString::fromLatin1(PanelPlayPicture)));
    ImgPartition->setCursor(Qt::PointingHandCursor);

    // The glyphs are kept in the hidden pictures, and FStaff is given the same pictures read back
    // from them.
    const TStaffPictures pictures = LoadStaffPictures();
    ClefDeSol->setPicture(pictures.ClefDeSol);
    clefdefa->setPicture(pictures.clefdefa);
    Diese->setPicture(pictures.Diese);
    Bemol->setPicture(pictures.Bemol);
    Noire->setPicture(pictures.Noire);
    FStaff = std::make_unique<TStaff>(TStaffPictures{ClefDeSol->Picture(), clefdefa->Picture(), Diese->Picture(),
                                                     Bemol->Picture(), Noire->Picture()});
    // Redraws the staff when the window reaches a screen of another pixel ratio.
    ImgPartition->installEventFilter(new TStaffRatioWatch(this));

    // Rows are 21 pixels for the root names in 13-pixel bold and 16 for the chord and scale names.
    ChordRoot->setItemHeight(21);
    ChordRoot->setFont(VerdanaFont(13, true));
    ChordName->setItemHeight(16);
    Scales->setItemHeight(16);
    // No tab stop, but a list clicked takes the arrows and paging keys.
    for (TOwnerDrawList *list : {ChordRoot, ChordName, Scales})
        list->setFocusPolicy(Qt::ClickFocus);
}

// ChordName's click also goes to ChordRootClick, which reads both lists. The combo boxes use
// activated, which fires only for the user's choice and not for ShowChord's setCurrentIndex.
void TFormMain::ConnectEvents()
{
    connect(ChordRoot, &TOwnerDrawList::OnClick, this, &TFormMain::ChordRootClick);
    connect(ChordName, &TOwnerDrawList::OnClick, this, &TFormMain::ChordRootClick);
    connect(Scales, &TOwnerDrawList::OnClick, this, &TFormMain::ScalesClick);
    connect(ComboChord, &QComboBox::activated, this, &TFormMain::ComboChordChange);
    connect(ComboScales, &QComboBox::activated, this, &TFormMain::ComboScalesChange);
    // One guard serves both combo boxes and is owned by the window.
    auto *keyGuard = new TWindowKeyGuard(this);
    for (QComboBox *combo : {ComboChord, ComboScales})
        combo->installEventFilter(keyGuard);

    connect(Alteration, &TImgSwitch::OnClick, this, &TFormMain::AlterationClick);
    connect(Alteration, &TImgSwitch::OnMouseMove, this, &TFormMain::AlterationMouseMove);

    // On and Off keep model::CurrentInversion up to date; the mouse going down redraws the chord.
    connect(RenversementDown, &TImgSwitch::OnOn, this, &TFormMain::RenversementDownOn);
    connect(RenversementDown, &TImgSwitch::OnOff, this, &TFormMain::RenversementDownOff);
    connect(RenversementDown, &TImgSwitch::OnMouseDown, this, &TFormMain::RenversementDownMouseDown);
    connect(RenversementDown, &TImgSwitch::OnMouseMove, this, &TFormMain::RenversementDownMouseMove);
    connect(RenversementUp, &TImgSwitch::OnOn, this, &TFormMain::RenversementUpOn);
    connect(RenversementUp, &TImgSwitch::OnOff, this, &TFormMain::RenversementUpOff);
    connect(RenversementUp, &TImgSwitch::OnMouseDown, this, &TFormMain::RenversementUpMouseDown);
    connect(RenversementUp, &TImgSwitch::OnMouseMove, this, &TFormMain::RenversementDownMouseMove);

    connect(BtnAccord, &TImgSwitch::OnClick, this, &TFormMain::BtnAccordClick);
    connect(BtnAccord, &TImgSwitch::OnMouseMove, this, &TFormMain::BtnAccordMouseMove);
    connect(BtnAccordUp, &TImgSwitch::OnClick, this, &TFormMain::BtnAccordUpClick);
    connect(BtnAccordUp, &TImgSwitch::OnMouseMove, this, &TFormMain::BtnAccordUpMouseMove);
    connect(BtnAccordDown, &TImgSwitch::OnClick, this, &TFormMain::BtnAccordDownClick);
    connect(BtnAccordDown, &TImgSwitch::OnMouseMove, this, &TFormMain::BtnAccordDownMouseMove);
    connect(BtnListen, &TImgBtn::OnClick, this, &TFormMain::ImgBtn1Click);
    connect(BtnListen, &TImgBtn::OnMouseEnter, this, &TFormMain::BtnListenMouseEnter);

    connect(SwMode, &TImgSwitch::OnOn, this, &TFormMain::SwModeOn);
    connect(SwMode, &TImgSwitch::OnOff, this, &TFormMain::SwModeOff);
    connect(SwMode, &TImgSwitch::OnMouseMove, this, &TFormMain::SwModeMouseMove);

    connect(ImgPartition, &TImage::OnClick, this, &TFormMain::ImgPartitionClick);
    connect(Panel2, &TPanel::OnMouseMove, this, &TFormMain::Panel2MouseMove);

    // Only the chord octave, keys 13 to 24, is connected; findChild finds each key by the name
    // CreateKeyboard gave it.
    for (int n = FirstChordKey; n <= LastChordKey; ++n) {
        auto *key = Panel2->findChild<TShapePiano *>(QStringLiteral("ShapePiano%1").arg(n));
        connect(key, &TShapePiano::OnMouseUp, this, [this](TShapePiano *sender) { ShapePiano13MouseUp(sender); });
        connect(key, &TShapePiano::OnEnter, this, &TFormMain::ShapePiano13Enter);
    }
}

// Runs the creation steps in order, and later steps depend on earlier ones. The lists need the
// tables and the settings' notation, and the texts need the language. The first chord needs the
// first lines selected and KeyTable bound, since ShowChord lights keys through it.
void TFormMain::FormCreate()
{
    // Each step reports its own failure and the next still runs: a window
    // left half built (no lists, no keys bound) would fail at the first click.
    const struct {
        const char *stage;
        std::function<void()> run;
    } steps[] = {
        {"main window: settings",
         [this] {
             // FSettingsLoaded, if given, runs when LoadSettings calls back.
             model::LoadSettings([this] {
                 if (FSettingsLoaded)
                     FSettingsLoaded();
             });
         }},
        {"main window: clef", [] { Clef = 1; }},
        {"main window: chord and scale tables",
         [] {
             model::BuildChordTable();
             model::BuildScaleTable();
         }},
        {"main window: background picture", [this] { LoadBackground(); }},
        {"main window: texts", [this] { ApplyLanguage(); }},
        {"main window: lists",
         [this] {
             FillChordLists();
             FillRootList();
             FillScaleLists();
         }},
        {"main window: first items", [this] { SelectFirstItems(); }},
        {"main window: keys bound", [this] { BindKeys(); }},
        {"main window: layout", [this] { ApplyLayout(); }},
        {"main window: on top", [this] { ApplyOnTop(); }},
        {"main window: first chord",
         [this] {
             // List lines count from 0 and roots and chords from 1: the first lines give root 1,
             // chord 1.
             model::CurrentRoot = ChordRoot->ItemIndex() + 1;
             model::CurrentChord = ChordName->ItemIndex() + 1;
             ShowChord(model::CurrentRoot, model::CurrentChord, model::CurrentInversion);
         }},
        // The pattern editor, created next, starts with no marker set.
        {"main window: markers", [] { EndMarkerCol = EndMarkerRow = LoopMarkerCol = LoopMarkerRow = -1; }},
    };
    for (const auto &step : steps) {
        // A step that throws is reported and the loop goes on to the next; the stage is marked
        // either way.
        platform::RunGuarded(step.run);
        platform::MarkStart(step.stage);
    }
}

// A background named in the settings wins; if the named file is not there, the result is white and
// no default is tried. Without a name, the first default.jpg found, first in the current folder
// and then beside the program, is loaded; with neither, the designed picture is used.
void TFormMain::LoadBackground()
{
    const auto load = [this](const QString &file) {
        // A picture that cannot be read is reported and the staff stands on
        // white; of a damaged one, reported too, what could be read shows.
        ImgFond->Clear(White);
        // White comes first because LoadFromFile keeps the bitmap on show when it fails: a bad
        // file leaves white, and a damaged one shows what could be read.
        platform::RunGuarded([&] { LoadBackgroundPicture(file); });
    };
    if (!model::Background.isEmpty()) {
        if (QFileInfo(model::Background).isFile())
            load(model::Background);
        else
            ImgFond->Clear(White);
        return;
    }
    // The default picture in the current folder, else the one installed
    // beside the program; without either the designed picture stays.
    const QString defaults[] = {QDir::current().filePath("default.jpg"),
                                QDir(QCoreApplication::applicationDirPath()).filePath("default.jpg")};
    for (const QString &file : defaults) {
        if (QFileInfo(file).isFile()) {
            load(file);
            return;
        }
    }
    // The designed picture, read only when no file replaces it.
    ImgFond->setBitmap(ReadPicture(QString::fromLatin1(PanelDefaultBackground)));
}

void TFormMain::ClearBackground()
{
    // The same plain white the next start shows for no picture.
    ImgFond->Clear(White);
}

// Looks only beside the program, not in the current folder; errors from LoadFromFile are not
// caught here and reach the caller.
void TFormMain::LoadDefaultBackground()
{
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath("default.jpg");
    if (QFileInfo(file).isFile())
        LoadBackgroundPicture(file);
    else
        ImgFond->setBitmap(ReadPicture(QString::fromLatin1(PanelDefaultBackground)));
}

void TFormMain::LoadBackgroundPicture(const QString &file)
{
    ImgFond->LoadFromFile(file);
}

// Language 1 takes the English column and 2 the French; any other value keeps the designed texts.
void TFormMain::ApplyLanguage()
{
    if (model::Language != 1 && model::Language != 2)
        return;
    for (const TLanguageText &text : LanguageTexts) {
        // findChild searches the whole window, menu actions included; a name not found gives
        // nullptr, which SetText leaves alone.
        QObject *component = findChild<QObject *>(QString::fromLatin1(text.component));
        SetText(component, text.kind, QString::fromUtf8(model::Language == 1 ? text.english : text.french));
    }
}

// Rebuilt when the notation or the choice of sharps or flats changes. The selected line is kept by
// index, so the same root stays chosen under its new name.
void TFormMain::FillRootList()
{
    const int index = ChordRoot->ItemIndex();
    ChordRoot->clear();
    for (const QString &name : model::NoteNamesFor(model::Notation, model::AlterationsEnDiese))
        ChordRoot->addItem(name);
    ChordRoot->setItemIndex(index);
}

// ChordName keeps its selected index across the refill; at creation that index is -1, so the list
// ends with no line selected until SelectFirstItems. The combo box starts with no entry shown.
void TFormMain::FillChordLists()
{
    const int index = ChordName->ItemIndex();
    ChordName->clear();
    for (const model::TChordEntry &chord : model::ChordTable)
        ChordName->addItem(chord.Symbol);
    ChordName->setItemIndex(0);
    ComboChord->clear();
    for (const model::TChordEntry &chord : model::ChordTable)
        ComboChord->addItem(chord.Symbol);
    ComboChord->setCurrentIndex(-1);
    ChordName->setItemIndex(index);
}

void TFormMain::FillScaleLists()
{
    // Runs once, at creation: the list starts empty.
    const int index = Scales->ItemIndex();
    for (const model::TScaleEntry &scale : model::ScaleTable)
        Scales->addItem(scale.Name);
    Scales->setItemIndex(-1);
    ComboScales->clear();
    for (const model::TScaleEntry &scale : model::ScaleTable)
        ComboScales->addItem(scale.Name);
    ComboScales->setCurrentIndex(-1);
    Scales->setItemIndex(index);
}

// Root 1, chord 1 and scale 1 everywhere; the combo boxes show their first entry too.
void TFormMain::SelectFirstItems()
{
    for (TOwnerDrawList *list : {ChordRoot, ChordName, Scales})
        list->setItemIndex(0);
    for (QComboBox *combo : {ComboChord, ComboScales})
        combo->setCurrentIndex(0);
}

// KeyTable[n] gets the key named ShapePiano<n>, for n from 1 to 48; KeyTable[0] is left alone.
// Every chord note slot is then emptied.
void TFormMain::BindKeys()
{
    const QList<QObject *> components = findChildren<QObject *>();
    // The whole child list is scanned for each number; a number with no key leaves its entry as it
    // was.
    for (int n = 1; n <= 48; ++n) {
        const QString name = QStringLiteral("ShapePiano%1").arg(n);
        for (QObject *component : components)
            if (component->objectName() == name)
                KeyTable[n].Key = qobject_cast<TShapePiano *>(component);
    }
    for (model::TNoteSlot &slot : model::ChordNotes)
        slot = model::TNoteSlot{};
}

namespace {

// A chosen output that could not be opened is heard no more than none. The
// set-up dialog, which opens it, exists before the program first shows this
// window.
bool NoOutputToHear()
{
    // No output chosen: nothing to hear.
    if (model::MidiIFOut.isEmpty())
        return true;
    // An output that is chosen but has no device handle counts as none; before the set-up dialog
    // exists this answers false.
    return FrmMidiSetup && !FrmMidiSetup->Midi_IF_Output->DeviceHandle();
}

} // namespace

// Runs on the first show only. Starts in chord mode and reminds the user when no output can be
// heard, unless the output is still opening.
void TFormMain::FormShow()
{
    Mode = 0;
    // An output still opening (the built-in synthesizer, on a thread of its
    // own) is told about once it has opened or failed.
    if (FrmMidiSetup && FrmMidiSetup->Midi_IF_Output->Opening()) {
        FReminderWaitsForOutput = true;
        return;
    }
    RemindOfNoOutput();
}

void TFormMain::OutputOpenEnded()
{
    // Reminds only when FormShow put the reminder off, and only once: the flag is cleared as it is
    // read.
    if (std::exchange(FReminderWaitsForOutput, false))
        RemindOfNoOutput();
}

void TFormMain::RemindOfNoOutput()
{
    // Nothing happens when an output can be heard or the user asked not to be reminded.
    if (!NoOutputToHear() || !model::RemindMe)
        return;
    // One reminder window, made the first time it is needed and shown again after that.
    if (!FrmNoMidi)
        FrmNoMidi = new TFrmNoMidi(this);
    FrmNoMidi->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FrmNoMidi->show();
}

void TFormMain::FormClose()
{
    model::SaveSettings();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows, after a minimize or after ApplyOnTop hides and shows the window, do not run
    // FormShow again.
    if (FShown)
        return;
    FShown = true;
    FormShow();
}

// Closes without asking OnCloseQuery, even while a question is already open.
void TFormMain::CloseUnasked()
{
    FUnasked = true;
    close();
}

// OnCloseQuery may refuse the close. FUnasked is read again after it, so a CloseUnasked that
// arrived while the question was open wins over a refusal. The settings are then saved, and Closed
// is emitted once Qt has accepted the close.
void TFormMain::closeEvent(QCloseEvent *event)
{
    // The user may keep the window, and whatever it would lose. An end
    // asked for meanwhile goes on whatever the answer was.
    if (!FUnasked && OnCloseQuery && !OnCloseQuery() && !FUnasked) {
        event->ignore();
        return;
    }
    // A failed save is reported, and the window closes all the same: the
    // user must always be able to leave the program.
    platform::RunGuarded([this] { FormClose(); });
    QMainWindow::closeEvent(event);
    emit Closed();
}

// Nothing happens when the flag already matches the setting.
void TFormMain::ApplyOnTop()
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == model::OnTop)
        return;
    // A shown window whose flags change is hidden and may be placed anew:
    // it comes back where it was, at its size.
    const QPoint position = pos();
    const bool shown = isVisible();
    // Changing the flag hides a shown window and may lose its place, so the position saved above
    // is set back and the window is shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, model::OnTop);
    move(position);
    if (shown)
        show();
}

// Fixes the client area, puts the status bar at its bottom and sizes the window around it.
// Example: the compact layout's 217 + 19 = 236 puts the status bar at y 217, and the window is the
// menu bar's height plus 236 plus the frame margins tall, and 638 plus the margins wide.
void TFormMain::SetClientHeight(int height)
{
    ClientArea->setFixedSize(ClientWidth, height);
    StatusBar->setGeometry(0, height - StatusBarHeight, ClientWidth, StatusBarHeight);
    // A skinned frame lies in the contents margins, and its menu bar takes
    // the place of Qt's, which is then hidden.
    const QMargins frame = contentsMargins();
    int menuHeight = 0;
    if (!menuBar()->isHidden()) {
        // A result of 0 or less falls back to the menu bar's size hint.
        menuHeight = menuBar()->heightForWidth(ClientWidth);
        if (menuHeight <= 0)
            menuHeight = menuBar()->sizeHint().height();
    }
    setFixedSize(ClientWidth + frame.left() + frame.right(), menuHeight + height + frame.top() + frame.bottom());
}

// Centres on the primary screen's available area, which leaves out task bars; with no screen the
// window stays where it is.
void TFormMain::CenterOnDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->availableGeometry();
    move(desktop.center() - QPoint(width() / 2, height() / 2));
}

// ---------------------------------------------------------------------------
// Keys

void TFormMain::ToucheAppui(int key)
{
    // Lights a key, 1 to 48, through KeyTable, so BindKeys must have run; the colour comes from
    // the key's own select colour.
    TKeyEntry &entry = KeyTable[key];
    entry.Key->setBrushColor(entry.Key->OnClickSelectColor());
    entry.Pressed = true;
}

void TFormMain::ToucheRelache(int key)
{
    TKeyEntry &entry = KeyTable[key];
    entry.Key->setBrushColor(entry.Key->OnClickUnselectColor());
    entry.Pressed = false;
}

// Empties every chord slot (note 0 marks an empty slot, as ScalesClick's skip shows) and turns all
// 48 keys back to their own colours.
void TFormMain::ReleaseAllKeys()
{
    for (model::TNoteSlot &slot : model::ChordNotes)
        slot.Note = 0;
    for (int key = 1; key <= 48; ++key)
        ToucheRelache(key);
}

// Turns tag 1 to 12 back into 0 to 11, the root list's line.
int TFormMain::KeyPitchClass(const TShapePiano *key)
{
    return key->Tag() - 1;
}

// ---------------------------------------------------------------------------
// Chord, scale and staff

namespace {

// Root and Chord count from 1 and name lines of the two lists; ListItemText throws for a line that
// is not there, before anything changes. model::Octave is set to 2 before every spelling.
model::TChordSpelling SpellListedChord(const TOwnerDrawList *roots, const TOwnerDrawList *chords, int Root, int Chord,
                                       int Inversion)
{
    model::Octave = 2;
    return model::SpellChord(ListItemText(roots, Root - 1), ListItemText(chords, Chord - 1), Root, Inversion);
}

} // namespace

// The same spelling, sorted, without lighting any key or changing any text or the staff.
model::TNoteSlots TFormMain::ChordNotesOf(int Root, int Chord, int Inversion) const
{
    model::TNoteSlots notes = SpellListedChord(ChordRoot, ChordName, Root, Chord, Inversion).Notes;
    SortChordNotes(notes);
    return notes;
}

// Spells the chord, then lights its keys and stores its notes. It updates the label, the combo box
// and the staff, plays the chord if a playback switch is on, and passes it to the pattern editor.
void TFormMain::ShowChord(int Root, int Chord, int Inversion)
{
    // Spelled first, so a spelling that throws leaves the shown chord, keys and notes untouched.
    const model::TChordSpelling spelling = SpellListedChord(ChordRoot, ChordName, Root, Chord, Inversion);

    // The previous chord's keys go dark before the new ones light.
    ReleaseAllKeys();
    for (const int key : spelling.KeyOrder)
        ToucheAppui(key);
    model::ChordNotes = spelling.Notes;
    // A spelling without a caption keeps the label's text.
    if (spelling.Caption)
        LabelChord->setText(*spelling.Caption);
    // Whichever way the chord was chosen, the compact layout's combo box
    // shows it, now and after a layout change.
    ComboChord->setCurrentIndex(Chord - 1);
    DrawStaff();
    // -1 means every playback switch is off.
    if (model::ListenType != -1)
        PlayCurrent();
    // The pattern editor receives the chord as the label now shows it.
    if (model::PatternFormCreated && OnPatternChord)
        OnPatternChord(model::PatternChordLabel(LabelChord->text()));
}

// Shows the selected scale on model::CurrentRoot, not on the root list's line; ChordRootClick sets
// that root just before. With no scale line (0), the keys are released, the combo box is cleared
// and nothing more is done; a scale that cannot be spelled also leaves the keys dark.
void TFormMain::ScalesClick()
{
    ReleaseAllKeys();
    const int scale = Scales->ItemIndex() + 1;
    ComboScales->setCurrentIndex(scale - 1);
    if (scale < 1)
        return;
    const auto spelling =
        model::SpellScale(model::CurrentRoot, scale, model::Octave, model::NoteNames[model::CurrentRoot - 1]);
    if (!spelling)
        return;
    // A scale's note values are key numbers, and 0 marks an empty slot.
    for (const model::TNoteSlot &slot : spelling->Notes)
        if (slot.Note != 0)
            ToucheAppui(slot.Note);
    model::ChordNotes = spelling->Notes;
    LabelChord->setText(spelling->Label);
    // Played before the staff is drawn, and only if a playback switch is on, which PlayCurrent
    // checks.
    PlayCurrent();
    DrawStaff();
}

void TFormMain::DrawStaff()
{
    FStaff->Clef = Clef;
    // Drawn for the staff control's present pixel ratio, which TStaffRatioWatch compares on each
    // paint.
    ImgPartition->setPicture(FStaff->DrawStaff(TStaff::PictureSize, ImgPartition->devicePixelRatioF()));
}

// Reads model::ListenType: 0 plays at once, 1 up and 2 down. For -1 or any other value, or for an
// output that is not configured, it returns false and leaves both out parameters untouched.
bool TFormMain::CurrentManner(bool &atOnce, QString &direction)
{
    if (!model::MidiOutConfigured())
        return false;
    switch (model::ListenType) {
    case 0:
        atOnce = true;
        direction.clear();
        return true;
    case 1:
        atOnce = false;
        direction = QStringLiteral("up");
        return true;
    case 2:
        atOnce = false;
        direction = QStringLiteral("down");
        return true;
    default:
        return false;
    }
}

void TFormMain::PlayCurrent()
{
    bool atOnce = false;
    QString direction;
    if (CurrentManner(atOnce, direction))
        StartPlayback(atOnce, direction);
}

// Nothing starts when no output is named. The manner is stored before the thread starts; the
// thread looks up the set-up dialog's output only when it runs, and may get nullptr.
void TFormMain::StartPlayback(bool atOnce, const QString &direction)
{
    if (model::MidiIFOut.isEmpty())
        return;
    PlayAtOnce = atOnce;
    ArpeggioDirection = direction;
    // The output is looked up when the body runs: the first chord is started
    // before the set-up dialog that owns the output exists.
    LastMidiThread = TMidiThread::Start([] { PlayChordNotes(FrmMidiSetup ? FrmMidiSetup->Midi_IF_Output : nullptr); });
}

// With no output named or no set-up dialog, the planned playback is cancelled; otherwise the free
// PlanPlayback plans it on the dialog's output for moment.
void TFormMain::PlanPlayback(std::shared_ptr<TPlayback> &planned, const model::TNoteSlots &notes, bool atOnce,
                             const QString &direction, std::chrono::steady_clock::time_point moment)
{
    if (model::MidiIFOut.isEmpty() || !FrmMidiSetup)
        CancelPlannedPlayback(planned);
    else
        ::PlanPlayback(planned, FrmMidiSetup->Midi_IF_Output, notes, atOnce, direction, moment);
}

// ---------------------------------------------------------------------------
// Selection

void TFormMain::ChordRootClick()
{
    // Both lists are read whichever one was clicked; a Mode other than 0 or 1 does nothing more.
    model::CurrentRoot = ChordRoot->ItemIndex() + 1;
    model::CurrentChord = ChordName->ItemIndex() + 1;
    if (Mode == 0)
        ShowChord(model::CurrentRoot, model::CurrentChord, model::CurrentInversion);
    else if (Mode == 1)
        ScalesClick();
}

void TFormMain::ComboChordChange()
{
    ChordName->setItemIndex(ComboChord->currentIndex());
    ChordRootClick();
}

void TFormMain::ComboScalesChange()
{
    Scales->setItemIndex(ComboScales->currentIndex());
    ChordRootClick();
}

void TFormMain::ShapePiano13MouseUp(TShapePiano *key)
{
    ChordRoot->setItemIndex(KeyPitchClass(key));
    ChordRootClick();
}

void TFormMain::ShapePiano13Enter(TShapePiano *key)
{
    // Panel 0 shows the note name of the key's pitch class.
    SetStatusPanelText(0, model::NoteNames[KeyPitchClass(key)]);
}

void TFormMain::FormKeyDown(int key)
{
    // Space plays the chord or scale in the current manner.
    if (key == Qt::Key_Space) {
        PlayCurrent();
        return;
    }
    // A letter selects its root line, from C at 0 to B at 11, and shows it as a click would; other
    // keys do nothing here.
    for (const auto &[letter, index] : LetterRoots) {
        if (key == letter) {
            ChordRoot->setItemIndex(index);
            ChordRootClick();
            return;
        }
    }
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // A key that a focused control ignores travels up to its parents, and each of them passes
    // through this filter; IsFirstKeyReceiver lets only the first one act.
    if (event->type() == QEvent::KeyPress && IsFirstKeyReceiver(this, watched))
        FormKeyDown(static_cast<QKeyEvent *>(event)->key());
    return false; // the other watchers of the program (the balloon hints) see the key too
}

// ---------------------------------------------------------------------------
// Switches

void TFormMain::AlterationClick()
{
    // The switch's state chooses sharps. The note names and then the root list are rebuilt before
    // the chord or scale is shown again under the new names.
    model::AlterationsEnDiese = Alteration->StateOn();
    model::FillNoteNames();
    FillRootList();
    ShowSelection();
}

void TFormMain::ShowSelection()
{
    // Scale mode goes through ChordRootClick, which reads both lists again.
    if (Mode == 0)
        ShowChord(model::CurrentRoot, model::CurrentChord, model::CurrentInversion);
    else
        ChordRootClick();
}

void TFormMain::RenversementDownOn()
{
    // At most one inversion switch is on, and -1 stands for down. The Off handlers reset the value
    // to 0 only when neither switch is on, so changing from one switch to the other keeps the new
    // value.
    model::CurrentInversion = -1;
    RenversementUp->setStateOn(false);
}

void TFormMain::RenversementUpOn()
{
    model::CurrentInversion = 1;
    RenversementDown->setStateOn(false);
}

// Back to 0 only when the other switch is not on.
void TFormMain::RenversementDownOff()
{
    if (!RenversementUp->StateOn())
        model::CurrentInversion = 0;
}

void TFormMain::RenversementUpOff()
{
    if (!RenversementDown->StateOn())
        model::CurrentInversion = 0;
}

// Redraws the chord with model::CurrentInversion as it stands when the mouse goes down.
void TFormMain::RenversementDownMouseDown()
{
    ReleaseAllKeys();
    ShowChord(model::CurrentRoot, model::CurrentChord, model::CurrentInversion);
}

void TFormMain::RenversementUpMouseDown()
{
    ReleaseAllKeys();
    ShowChord(model::CurrentRoot, model::CurrentChord, model::CurrentInversion);
}

// The three playback switches form a group where at most one is on and all may be off. Turning one
// on turns the others off, plays in its manner and sets ListenType to 0, 1 or 2; turning it off
// ends the playbacks and sets -1. AutoListen records whether any switch is on.
void TFormMain::PlaybackSwitchClicked(TImgSwitch *pressed, bool atOnce, const QString &direction, int listenType)
{
    if (pressed->StateOn()) {
        for (TImgSwitch *other : {BtnAccord, BtnAccordUp, BtnAccordDown})
            if (other != pressed)
                other->setStateOn(false);
        StartPlayback(atOnce, direction);
        // Set before DrawStaff, which depends on it.
        model::ListenType = listenType;
        // The staff's columns depend on the playback mode.
        DrawStaff();
    } else {
        // An arpeggio still running stops here; its notes sound on until the
        // next playback.
        EndPlaybacks();
        model::ListenType = -1;
    }
    model::AutoListen = BtnAccord->StateOn() || BtnAccordUp->StateOn() || BtnAccordDown->StateOn();
}

void TFormMain::BtnAccordClick()
{
    PlaybackSwitchClicked(BtnAccord, true, QString(), 0);
}

void TFormMain::BtnAccordUpClick()
{
    PlaybackSwitchClicked(BtnAccordUp, false, QStringLiteral("up"), 1);
}

void TFormMain::BtnAccordDownClick()
{
    PlaybackSwitchClicked(BtnAccordDown, false, QStringLiteral("down"), 2);
}

// Plays in the manner the playback switches chose; with none on, nothing sounds.
void TFormMain::ImgBtn1Click()
{
    PlayCurrent();
}

// Scale mode: the scale list shows in the full layout and its combo box in the compact one; the
// inversions do not apply and are hidden.
void TFormMain::SwModeOn()
{
    ChordName->hide();
    Scales->setVisible(!model::WindowCompact);
    ComboScales->setVisible(model::WindowCompact);
    ComboChord->hide();
    Mode = 1;
    GroupRenversement->hide();
    // Called after the hiding, so a focused chooser that was just hidden hands the focus on.
    KeepFocusOnShow();
}

void TFormMain::SwModeOff()
{
    ChordName->setVisible(!model::WindowCompact);
    Scales->hide();
    ComboScales->hide();
    ComboChord->setVisible(model::WindowCompact);
    Mode = 0;
    GroupRenversement->show();
    KeepFocusOnShow();
}

// Shows the lists for the full layout, or the combo boxes for the compact one, for the current
// mode, and fixes the height: compact 0 + 217 + 19 = 236, full 224 + 257 + 19 = 500. The switches
// are then set from the settings; a ListenType of -1 turns none on.
void TFormMain::ApplyLayout()
{
    const bool scaleMode = Mode == 1;
    if (model::WindowCompact) {
        ChordRoot->hide();
        ChordName->hide();
        Scales->hide();
        ComboChord->setVisible(!scaleMode);
        ComboScales->setVisible(scaleMode);
        SetClientHeight(Panel2->y() + Panel2->height() + StatusBar->height());
    } else {
        ChordRoot->show();
        ChordName->show();
        Scales->setVisible(scaleMode);
        ComboChord->hide();
        ComboScales->hide();
        SetClientHeight(ImgFond->y() + ImgFond->height() + StatusBar->height());
    }
    KeepFocusOnShow();
    Alteration->setStateOn(model::AlterationsEnDiese);
    switch (model::ListenType) {
    case 0:
        BtnAccord->setStateOn(true);
        break;
    case 1:
        BtnAccordUp->setStateOn(true);
        break;
    case 2:
        BtnAccordDown->setStateOn(true);
        break;
    default:
        break;
    }
}

// When the control holding the window's focus has just been hidden, its counterpart takes the
// focus. Example: with ChordName focused, choosing the compact layout hides ChordName and shows
// ComboChord, which takes the focus. From ChordName, scale mode in the full layout hides
// ComboChord too, so Scales, the second candidate, takes it.
void TFormMain::KeepFocusOnShow()
{
    // The window's own focus, kept while another window is active: Qt hands
    // the keys to it when this window is active again, hidden or not.
    QWidget *focus = focusWidget();
    // Nothing to do when there is no focus or the focused control is still visible.
    if (!focus || focus->isVisibleTo(this))
        return;
    // The chooser that took the hidden one's place keeps the arrows going.
    const std::pair<QWidget *, std::array<QWidget *, 2>> successors[] = {
        {ComboChord, {ChordName, ComboScales}},
        {ChordName, {ComboChord, Scales}},
        {ComboScales, {Scales, ComboChord}},
        {Scales, {ComboScales, ChordName}},
    };
    for (const auto &[hidden, candidates] : successors) {
        if (hidden != focus)
            continue;
        for (QWidget *candidate : candidates) {
            if (candidate->isVisibleTo(this)) {
                candidate->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // Nothing takes its place: the keys go to the window itself.
    focus->clearFocus();
}

// Toggles between 1 and 0, and the staff is drawn again with the other clef.
void TFormMain::ImgPartitionClick()
{
    Clef ^= 1;
    DrawStaff();
}

// ---------------------------------------------------------------------------
// Menu

void TFormMain::mnuChordanalysisClick()
{
    // A new window each time, which becomes FormAnalyse before its creation
    // step binds the keys; earlier windows stay, hidden once closed.
    auto *analyser = new TFormAnalyse(this);
    analyser->show();
}

void TFormMain::mnuChordpatternClick()
{
    // Nothing happens until the pattern editor exists.
    if (!FrmPattern)
        return;
    FrmPattern->show();
    FrmPattern->raise();
    FrmPattern->activateWindow();
}

void TFormMain::mnuProgressionsClick()
{
    ShowSoon();
}

void TFormMain::mnuPracticeClick()
{
    ShowSoon();
}

void TFormMain::SetupmnuClick()
{
    if (!FrmMidiSetup)
        return;
    FrmMidiSetup->show();
    FrmMidiSetup->raise();
    FrmMidiSetup->activateWindow();
}

void TFormMain::mnuHelpClick()
{
    ui::ShowHelpContext(this, ui::HelpContents);
}

void TFormMain::mnuAboutClick()
{
    // exec runs the dialog modally; an About box that is already showing is not opened again.
    if (AboutBox && !AboutBox->isVisible())
        AboutBox->exec();
}

void TFormMain::ShowSoon()
{
    // Language 1 is English; any other value gets the French text.
    ShowInformation(model::Language == 1 ? QStringLiteral("Soon...") : QStringLiteral("Bientôt..."));
}

void TFormMain::SetMessagePresenter(TMessagePresenter presenter)
{
    ui::SetMessagePresenter(std::move(presenter));
}

void TFormMain::ShowInformation(const QString &text)
{
    ui::MessageDlg(this, ui::TMsgDlgType::Information, text);
}

// ---------------------------------------------------------------------------
// Status bar

QString TFormMain::StatusPanelText(int panel) const
{
    // The text as it was set, CR LF breaks included.
    return FStatusTexts[panel];
}

// panel is 0 or 1. The text is kept as given for StatusPanelText; only the shown copy loses its
// line breaks.
void TFormMain::SetStatusPanelText(int panel, const QString &text)
{
    FStatusTexts[panel] = text;
    // The bar has one line: a hint's line break shows as a blank.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    FStatusPanels[panel]->setText(shown);
}

void TFormMain::AlterationMouseMove()
{
    // The switch's hint, in the current language once ApplyLanguage has run.
    SetStatusPanelText(1, HintOf(Alteration));
}

void TFormMain::RenversementDownMouseMove()
{
    // Both inversion switches carry the same hint.
    SetStatusPanelText(1, HintOf(RenversementDown));
}

void TFormMain::BtnAccordMouseMove()
{
    SetStatusPanelText(1, HintOf(BtnAccord));
}

void TFormMain::BtnAccordUpMouseMove()
{
    SetStatusPanelText(1, HintOf(BtnAccordUp));
}

void TFormMain::BtnAccordDownMouseMove()
{
    SetStatusPanelText(1, HintOf(BtnAccordDown));
}

void TFormMain::SwModeMouseMove()
{
    SetStatusPanelText(1, HintOf(SwMode));
}

void TFormMain::BtnListenMouseEnter()
{
    SetStatusPanelText(1, HintOf(BtnListen));
}

// The mouse over the bare panel clears both the note and the hint.
void TFormMain::Panel2MouseMove()
{
    SetStatusPanelText(0, QString());
    SetStatusPanelText(1, QString());
}
