// The main window as it is created, laid out, labelled and closed.
#include "MainWindowFixture.h"
#include "TwoToneJpeg.h"

#include "platform/Exception.h"
#include "ui/MsgBoxMidi.h"
#include "ui/PanelResources.h"
#include "ui/Staff.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

using MainWindow = MainWindowTest;

// Reads the whole settings file at the path the platform layer names. It returns an empty array
// when the file cannot be opened, for example when it is missing or is a folder, so a comparison
// fails instead of the test stopping.
QByteArray RegistryFile()
{
    QFile file(platform::RegistryFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists the value names in the order the file holds them. With the multiline option, ^ matches at
// each line start, so a line such as "OnTop"=dword:00000000 gives OnTop. The section header starts
// with '[' and is skipped.
QStringList StoredNames()
{
    QStringList names;
    const QRegularExpression value(QStringLiteral("^\"([^\"]+)\"="), QRegularExpression::MultilineOption);
    for (auto it = value.globalMatch(QString::fromUtf8(RegistryFile())); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Any pixel that differs ends the check with false. A null image has no pixels, so the loops pass
// and the last line is what rejects it.
bool IsPlainColor(const QImage &image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != color)
                return false;
    return !image.isNull();
}

} // namespace

// Checks the state straight after Open: the first root and chord are chosen, and the three chord
// keys of the second octave are pressed.
TEST_F(MainWindow, StartsOnCMajorWithTheChordKeysPressedInTheSelectColour)
{
    Open();
    EXPECT_EQ(w->objectName(), "FormMain");
    EXPECT_EQ(w->windowTitle(), "Harmonova !");
    EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM");
    // Keys 13, 17 and 20 have tags 1, 5 and 8, the notes of the C major chord named in the label.
    EXPECT_EQ(PressedKeys(), QList<int>({13, 17, 20}));
    for (int n = 1; n <= 48; ++n) {
        const TShapePiano *key = Key(n);
        // The key table and the key found by its name must be the same object; otherwise the
        // colour check below would test another key.
        ASSERT_EQ(KeyTable[n].Key, key) << "key " << n << " is bound by its name";
        // A pressed key carries the select colour 0xC0DCC0, and any other key keeps its own
        // unselect colour.
        const uint32_t expected = KeyTable[n].Pressed ? 0xC0DCC0u : key->OnClickUnselectColor();
        EXPECT_EQ(key->brushColor(), expected) << "key " << n;
    }
    // The staff sorted the slots: the empty ones come first.
    for (int slot = 1; slot <= 10; ++slot)
        EXPECT_EQ(model::ChordNotes[slot].Note, 0) << "slot " << slot;
    // Only after the ten empty slots do the notes appear, and each one maps back to a pressed key.
    EXPECT_EQ(ChordNoteKeys(), QList<int>({13, 17, 20}));
    EXPECT_EQ(model::CurrentRoot, 1);
    EXPECT_EQ(model::CurrentChord, 1);
    EXPECT_EQ(w->ChordRoot->ItemIndex(), 0);
    EXPECT_EQ(w->ChordName->ItemIndex(), 0);
    EXPECT_EQ(w->Scales->ItemIndex(), 0);
    EXPECT_EQ(w->ComboChord->currentIndex(), 0);
    EXPECT_EQ(w->ComboScales->currentIndex(), 0);
    // The root list holds 12 roots, the chord list 60 chords and the scale list 16 scales,
    // whatever the stored settings.
    EXPECT_EQ(w->ChordRoot->count(), 12);
    EXPECT_EQ(w->ChordName->count(), 60);
    EXPECT_EQ(w->Scales->count(), 16);
    EXPECT_EQ(w->Mode, 0);
    EXPECT_EQ(Clef, 1);
    // errors gathers every message the window reports while it is built. It is joined here so that
    // a failure shows all of them.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainWindow, CreationStoresOnlyTheBooleanDefaultsAndClosingSavesTheSettings)
{
    Open();
    // Right after creation the file holds exactly these six values, in this order. Only Notation
    // and RemindMe are 1.
    EXPECT_EQ(RegistryFile(), "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Harmonova]\n"
                              "\"WindowCompact\"=dword:00000000\n"
                              "\"AlterationsEnDiese\"=dword:00000000\n"
                              "\"Notation\"=dword:00000001\n"
                              "\"AutoListen\"=dword:00000000\n"
                              "\"OnTop\"=dword:00000000\n"
                              "\"RemindMe\"=dword:00000001\n"
                              "\n");
    // Choosing descending playback before closing gives ListenType 2 and AutoListen true when the
    // settings are saved, as checked below.
    Click(w->BtnAccordDown);
    w->close();
    // Closing adds the other nine values after the six already there and keeps the first six in
    // their places.
    EXPECT_EQ(StoredNames(), QStringList({"WindowCompact", "AlterationsEnDiese", "Notation", "AutoListen", "OnTop",
                                          "RemindMe", "ListenType", "Son", "Detune", "MidiIfIn", "MidiIFOut",
                                          "MidiChannel", "Language", "Speed", "Background"}));
    platform::TRegistry registry;
    registry.OpenKey("Software\\Harmonova", false);
    EXPECT_EQ(registry.ReadInteger("ListenType"), 2);
    EXPECT_TRUE(registry.ReadBool("AutoListen"));
}

TEST_F(MainWindow, AFailedSaveIsShownAndTheWindowStillCloses)
{
    Open();
    w->show();
    // A folder where the registry file should be: nothing can be written.
    const QString file = platform::RegistryFileName();
    // A folder with the file's name makes every attempt to write the settings fail.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    w->close();
    // The failed save must not keep the window open.
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(errors.size(), 1);
    // The report names WindowCompact, the first value the save tries to write.
    EXPECT_TRUE(errors[0].contains("WindowCompact")) << errors[0].toStdString();
    // The folder is removed so that later tests can write the file again.
    QDir(file).removeRecursively();
}

TEST_F(MainWindow, ASettingThatCannotBeReadIsShownAndTheWindowIsStillComplete)
{
    // A text value where a number is expected. Reading it fails with the French type message
    // checked below.
    StoreText("ListenType", "x");
    Open();
    EXPECT_EQ(errors, QStringList({"Type de données incorrect pour 'ListenType'"}));
    // Everything after the settings was still built.
    EXPECT_EQ(w->ChordRoot->count(), 12);
    EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM");
    EXPECT_EQ(PressedKeys(), QList<int>({13, 17, 20}));
    // Key 16 has tag 4, so clicking it moves the root to E flat. This shows the keys were wired
    // after the failed read.
    Click(Key(16));
    EXPECT_EQ(w->LabelChord->text(), "Eb, EbMajor, EbM");
}

// Checks where each key is drawn, its shape, the pitch it stands for and how it answers the mouse.
TEST_F(MainWindow, KeysHaveTheirPlaceShapePitchAndMouseBehaviour)
{
    Open();
    struct Case {
        int key;
        QRect geometry;
        TShapePianoType shape;
    };
    // White keys are 102 high at y 34 and black keys 58 high at y 36. Widths of 19 to 21 come from
    // spreading 28 white keys over the keyboard.
    const Case cases[] = {
        {1, {11, 34, 20, 102}, Piano_C},       {2, {24, 36, 10, 58}, jstRoundRect},
        {5, {55, 34, 20, 102}, Piano_E},       {12, {142, 34, 20, 102}, Piano_B},
        {13, {164, 34, 21, 102}, Piano_C},     {15, {186, 34, 21, 102}, Piano_D},
        {23, {294, 36, 10, 58}, jstRoundRect}, {26, {334, 36, 11, 58}, jstRoundRect},
        {28, {358, 36, 11, 58}, jstRoundRect}, {29, {364, 34, 19, 102}, Piano_E},
        {34, {429, 34, 20, 102}, Piano_A},     {41, {518, 34, 19, 102}, Piano_E},
        {48, {604, 34, 20, 102}, Piano_B},
    };
    for (const Case &c : cases) {
        const TShapePiano *key = Key(c.key);
        EXPECT_EQ(key->geometry(), c.geometry) << "key " << c.key;
        EXPECT_EQ(key->Shape(), c.shape) << "key " << c.key;
    }
    // A widget's children are listed from back to front, so later keys are painted over earlier
    // ones.
    QStringList order; // the keys in painting order, back to front
    for (QObject *child : w->Panel2->children())
        if (auto *key = qobject_cast<TShapePiano *>(child))
            order << (key->Shape() == jstRoundRect ? "black" : "white");
    // Index 27 as the last white key means keys 0 to 27 are white and the 20 black keys all come
    // after them, so no white key hides a black one.
    EXPECT_EQ(order.lastIndexOf("white"), 27) << "all 28 white keys lie behind the 20 black keys";
    EXPECT_EQ(order.size(), 48);

    // The tag is the pitch class, 1 to 12 in each octave; key 14 gives (14-1)%12+1 = 2. Only the
    // second octave, keys 13 to 24, highlights on hover and stays selected on click. Only the
    // first octave, keys 1 to 12, works as switches.
    for (int n = 1; n <= 48; ++n) {
        const TShapePiano *key = Key(n);
        const bool chordKey = n >= 13 && n <= 24;
        EXPECT_EQ(key->Tag(), (n - 1) % 12 + 1) << "key " << n;
        EXPECT_EQ(key->Hover(), chordKey) << "key " << n;
        EXPECT_EQ(key->ClickSelect(), chordKey) << "key " << n;
        EXPECT_EQ(key->Switch(), n <= 12) << "key " << n;
        EXPECT_EQ(key->OnHoverColor(), 0xA6CAF0u);
        EXPECT_EQ(key->OnClickSelectColor(), 0xC0DCC0u);
        EXPECT_EQ(key->penStyle(), Qt::NoPen);
        // When not selected, black keys are black and white keys 0xEFFBFD.
        EXPECT_EQ(key->OnClickUnselectColor(), key->Shape() == jstRoundRect ? 0x000000u : 0xEFFBFDu);
    }
}

TEST_F(MainWindow, HasTheDesignedGeometryAndAFixedWindow)
{
    Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const std::pair<const char *, QRect> places[] = {
        {"Panel2", {0, 0, 633, 217}},       {"LabelChord", {8, 9, 617, 20}},    {"ImgClavier", {9, 32, 616, 105}},
        {"ImgFond", {224, 224, 409, 257}},  {"ImgPartition", {8, 8, 393, 241}}, {"ChordRoot", {2, 224, 55, 257}},
        {"ChordName", {64, 224, 153, 257}}, {"Scales", {64, 224, 153, 257}},    {"StatusBar", {0, 481, 638, 19}},
    };
    for (const auto &[name, rect] : places)
        EXPECT_EQ(Get(name)->geometry(), rect) << name;
    EXPECT_EQ(w->ComboChord->pos(), QPoint(8, 168));
    EXPECT_EQ(w->ComboScales->pos(), QPoint(8, 168));
    // The client area sits under the menu bar, so the window is 500 plus the menu bar's height.
    EXPECT_EQ(w->centralWidget()->geometry(), QRect(0, w->menuBar()->height(), 638, 500));
    EXPECT_EQ(w->size(), QSize(638, w->menuBar()->height() + 500));
    // Equal minimum and maximum sizes fix the window size; the flags below also remove the
    // maximize button but keep minimize.
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowIcon().isNull());

    // Each of the three lists takes focus only from a click and shows a pointing hand over its
    // rows.
    for (auto *list : {w->ChordRoot, w->ChordName, w->Scales}) {
        EXPECT_EQ(list->focusPolicy(), Qt::ClickFocus) << "no tab stop, but a click gives it the keys";
        EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(w->ChordRoot->ItemHeight(), 21);
    EXPECT_EQ(w->ChordName->ItemHeight(), 16);
    EXPECT_EQ(w->Scales->ItemHeight(), 16);
    // The visual rectangle of a row confirms that the set item height is what the list really
    // draws.
    EXPECT_EQ(w->ChordRoot->visualItemRect(w->ChordRoot->item(1)).height(), 21);
    EXPECT_EQ(w->ChordName->visualItemRect(w->ChordName->item(1)).height(), 16);
    EXPECT_EQ(w->LabelChord->font().pixelSize(), 15);
}

TEST_F(MainWindow, TheWholeLayoutIs500HighInsideAndTheCompactOne236)
{
    Open();
    struct Case {
        bool compact;
        bool scaleMode;
        QStringList shown;
        int height;
    };
    // The last case repeats the first, to show that leaving compact mode brings the full layout
    // back.
    const Case cases[] = {
        {false, false, {"ChordRoot", "ChordName"}, 500},
        {false, true, {"ChordRoot", "ChordName", "Scales"}, 500},
        {true, false, {"ComboChord"}, 236},
        {true, true, {"ComboScales"}, 236},
        {false, false, {"ChordRoot", "ChordName"}, 500},
    };
    for (const Case &c : cases) {
        // The mode switch on means scale mode. In the full layout it adds the scale list; in the
        // compact layout it swaps the chord combo for the scale combo.
        w->SwMode->setStateOn(c.scaleMode);
        // ApplyLayout reads the compact flag from the model, so the flag is set there before the
        // call.
        model::WindowCompact = c.compact;
        w->ApplyLayout();
        QStringList shown;
        for (const char *name : {"ChordRoot", "ChordName", "Scales", "ComboChord", "ComboScales"})
            if (Get(name)->isVisibleTo(w.get()))
                shown << name;
        EXPECT_EQ(shown, c.shown) << "compact " << c.compact << ", scale mode " << c.scaleMode;
        EXPECT_EQ(w->ClientArea->height(), c.height);
        // The status bar always sits on the last 19 pixels of the client area: 481 for 500 and 217
        // for 236.
        EXPECT_EQ(w->StatusBar->geometry(), QRect(0, c.height - 19, 638, 19));
        EXPECT_EQ(w->height(), w->minimumHeight());
        // The difference is the menu bar's height for the window's width of 638, so the window
        // keeps fitting the bar if it wraps.
        EXPECT_EQ(w->height() - w->ClientArea->height(), w->menuBar()->heightForWidth(638));
    }
}

TEST_F(MainWindow, TheLayoutTurnsOnTheSwitchesOfTheSettings)
{
    // ListenType -1 turns on none of the three playback switches; 0, 1 and 2 turn on the chord,
    // ascending and descending switch in that order.
    const struct {
        int listenType;
        bool sharps;
        QList<bool> playback; // BtnAccord, BtnAccordUp, BtnAccordDown
    } cases[] = {
        {-1, false, {false, false, false}},
        {0, true, {true, false, false}},
        {1, false, {false, true, false}},
        {2, true, {false, false, true}},
    };
    for (const auto &c : cases) {
        // The values are stored before Open so that the window reads them while it is built.
        Store("ListenType", c.listenType);
        Store("AlterationsEnDiese", c.sharps);
        Open();
        EXPECT_EQ(QList<bool>({w->BtnAccord->StateOn(), w->BtnAccordUp->StateOn(), w->BtnAccordDown->StateOn()}),
                  c.playback)
            << "ListenType " << c.listenType;
        EXPECT_EQ(w->Alteration->StateOn(), c.sharps);
        // The second root is spelled as a sharp or a flat depending on the stored choice.
        EXPECT_EQ(w->ChordRoot->item(1)->text(), c.sharps ? "C#" : "Db");
    }
}

namespace {

// One expected text of one component, in English and in French. hint chooses the hint over the
// caption.
struct LanguageText {
    const char *component;
    bool hint; // else the caption
    const char *english;
    const char *french;
};

// Alteration is listed twice, once for its caption and once for its hint. The texts keep their
// \r\n line breaks because the hints are compared exactly.
const LanguageText LanguageTexts[] = {
    {"mnuTools", false, "Tools...", "Outils..."},
    {"mnuAbout", false, "About...", "Au sujet de..."},
    {"mnuChordanalysis", false, "Chord Analysis...", "Analyse d'accord..."},
    {"mnuChordpattern", false, "Chords pattern", "Grille d'accords"},
    {"mnuPractice", false, "Practice...", "Entrainement..."},
    {"Setupmnu", false, "Setup...", "Configuration..."},
    {"mnuWhat", false, "?", "?"},
    {"mnuHelp", false, "Help", "Help"},
    {"mnuProgressions", false, "Progressions...", "Progressions..."},
    {"BtnAccord", true, "Play the chord", "Jouer l'accord"},
    {"BtnAccordUp", true, "Play the notes ascending", "Jouer les notes ascendantes"},
    {"BtnAccordDown", true, "Play the notes descending", "Jouer les notes descendantes"},
    {"BtnListen", true, "Play the chord", "Jouer l'accord"},
    {"SwMode", true, "Toggle between Scale and Chord modes",
     "Cliquez pour basculer entre\r\nle mode Accords et le mode Gammes"},
    {"GroupRenversement", false, "Inversions", "Renversements"},
    {"GroupAlteration", false, "Accidentals", "Altération"},
    {"GroupPlayBack", false, "Playback", "Ecoute"},
    {"GroupMode", false, "Mode", "Mode"},
    {"RenversementDown", true, "Press to display inverted chord,\r\ndepress for normal state.",
     "Appuyez pour montrer en mode renversé,\r\nrelachez pour le mode normal."},
    {"RenversementUp", true, "Press to display inverted chord,\r\ndepress for normal state.",
     "Appuyez pour montrer en mode renversé,\r\nrelachez pour le mode normal."},
    {"Alteration", false, "Accidentals", "Altérations"},
    {"Alteration", true, "Click to change", "Cliquez pour changer"},
    {"ImgPartition", true, "Click to change the clef", "Cliquer pour changer de clef"},
};

// A hint is read through HintOf for any widget. Captions are read by type: action text, group box
// title or switch caption. Any other type gives "(no text)", which matches no expected text, so a
// component of the wrong type fails instead of passing.
QString TextOf(const QObject *component, bool hint)
{
    if (hint)
        return HintOf(qobject_cast<const QWidget *>(component));
    if (auto *action = qobject_cast<const QAction *>(component))
        return action->text();
    if (auto *group = qobject_cast<const QGroupBox *>(component))
        return group->title();
    if (auto *sw = qobject_cast<const TImgSwitch *>(component))
        return sw->Caption();
    return QStringLiteral("(no text)");
}

// Runs the same test once for each stored language number.
class MainWindowLanguage : public MainWindowTest, public testing::WithParamInterface<int> {};

} // namespace

TEST_P(MainWindowLanguage, ShowsTheTextsOfTheStoredLanguage)
{
    const int language = GetParam();
    Store("Language", language);
    Open();
    for (const LanguageText &text : LanguageTexts) {
        const QObject *component = w->findChild<QObject *>(text.component);
        ASSERT_NE(component, nullptr) << text.component;
        // A stored language other than English is French.
        const char *expected = language == 1 ? text.english : text.french;
        EXPECT_EQ(TextOf(component, text.hint), QString::fromUtf8(expected))
            << text.component << (text.hint ? " hint" : " caption");
    }
}

// Values 1, 2 and 3 cover English, French and another number that falls back to French.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowLanguage, testing::Values(1, 2, 3));

TEST_F(MainWindow, StayOnTopFromTheSettingsHoldsFromTheStart)
{
    for (const bool onTop : {true, false}) {
        Store("OnTop", onTop);
        Open();
        EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop) << "OnTop " << onTop;
        // Open builds the window but does not show it, whichever OnTop value is stored.
        EXPECT_FALSE(w->isVisible()) << "the window shows only when the program starts it";
    }
}

TEST_F(MainWindow, ALanguageChangeRelabelsTheWindow)
{
    Open();
    model::Language = 2;
    // ApplyLanguage reads the model's language, so the model is set first. Switching back to 1
    // checks that the texts are rewritten in both directions.
    w->ApplyLanguage();
    EXPECT_EQ(w->GroupAlteration->title(), "Altération");
    EXPECT_EQ(w->Alteration->Caption(), "Altérations");
    EXPECT_EQ(w->mnuTools->text(), "Outils...");
    model::Language = 1;
    w->ApplyLanguage();
    EXPECT_EQ(w->GroupAlteration->title(), "Accidentals");
    EXPECT_EQ(w->Alteration->Caption(), "Accidentals");
}

TEST_F(MainWindow, EveryMenuEntryShowsItsOwnPictureFromTheImageList)
{
    Open();
    // The menu entry pictures come from this image list, one per entry, in the order of the
    // entries below.
    const auto *images = w->findChild<TImageList *>("ImageList1");
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->Count(), 7);
    const char *const entries[] = {"mnuChordanalysis", "mnuChordpattern", "mnuProgressions", "mnuPractice",
                                   "Setupmnu",         "mnuHelp",         "mnuAbout"};
    QList<QImage> shown;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(entries[i]);
        const auto *action = w->findChild<QAction *>(entries[i]);
        ASSERT_NE(action, nullptr);
        // The icon is drawn at 16 x 16 and converted to the same format as the list's picture, so
        // the two images can be compared pixel for pixel.
        const QImage picture = action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(picture, images->Picture(i).convertToFormat(QImage::Format_ARGB32));
        // A picture, not an empty square: clear corners around something drawn.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(drawn, 40);
        // Each entry must show its own picture, not one shared with an entry before it.
        EXPECT_FALSE(shown.contains(picture)) << "the same picture as another entry";
        shown << picture;
    }
    // The menus of the bar carry none.
    for (const char *menu : {"mnuTools", "mnuWhat"})
        EXPECT_TRUE(w->findChild<QAction *>(menu)->icon().isNull()) << menu;
}

TEST_F(MainWindow, PracticeAndProgressionsAnswerSoonInTheLanguage)
{
    const struct {
        int language;
        const char *answer;
    } cases[] = {{1, "Information: Soon..."}, {2, "Information: Bientôt..."}, {3, "Information: Bientôt..."}};
    for (const auto &c : cases) {
        Store("Language", c.language);
        Open();
        // Messages from building the window are dropped, so only the answers to the two entries
        // are counted.
        messages.clear();
        w->mnuPractice->trigger();
        w->mnuProgressions->trigger();
        EXPECT_EQ(messages, QStringList({c.answer, c.answer})) << "Language " << c.language;
    }
}

// Without the windows of the whole program (the about box among them),
// these entries open nothing and nothing fails.
TEST_F(MainWindow, ThePatternAndAboutEntriesOpenNothingWhileTheirWindowsAreNotThere)
{
    Open();
    for (QAction *entry : {w->mnuChordpattern, w->mnuAbout})
        entry->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // Triggering the two entries leaves the shown chord unchanged.
    EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM");
}

TEST_F(MainWindow, TheFirstShowingRemindsOfTheMissingOutputOnTop)
{
    const struct {
        const char *output;
        bool remindMe;
        bool reminded;
    } cases[] = {{"", true, true}, {"", false, false}, {"Loopback Out", true, false}};
    for (const auto &c : cases) {
        StoreText("MidiIFOut", c.output);
        Store("RemindMe", c.remindMe);
        Open();
        // Mode is set to 1 before the first show, to see the showing put it back to 0.
        w->Mode = 1;
        w->show();
        EXPECT_EQ(w->Mode, 0) << "the first showing starts in chord mode";
        const TFrmNoMidi *reminder = w->findChild<TFrmNoMidi *>();
        EXPECT_EQ(reminder != nullptr, c.reminded) << "output \"" << c.output << "\", remind " << c.remindMe;
        if (reminder) {
            EXPECT_EQ(w->FrmNoMidi, reminder);
            EXPECT_TRUE(reminder->isVisible());
            // The reminder is not modal, so it does not block the main window while it is open.
            EXPECT_FALSE(reminder->isModal());
            EXPECT_TRUE(reminder->windowFlags() & Qt::WindowStaysOnTopHint);
        }
        w->hide();
        // The second show keeps Mode 1 and makes no second reminder, so there is still at most
        // one.
        w->Mode = 1;
        w->show();
        EXPECT_EQ(w->Mode, 1) << "only the first showing";
        EXPECT_EQ(w->findChildren<TFrmNoMidi *>().size(), c.reminded ? 1 : 0);
    }
}

TEST_F(MainWindow, ShowChordRefusesARootOrChordOutsideTheListsBeforeChangingAnything)
{
    Open();
    const struct {
        int root, chord;
        const char *message;
    } cases[] = {{13, 1, "Index de liste hors limites (12)"},
                 {0, 1, "Index de liste hors limites (-1)"},
                 {1, 61, "Index de liste hors limites (60)"}};
    for (const auto &c : cases) {
        try {
            w->ShowChord(c.root, c.chord, 0);
            ADD_FAILURE() << "nothing thrown for " << c.root << ", " << c.chord;
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // After each refusal the keys, the chord notes and the label still show C major, so the
        // check comes before any change.
        EXPECT_EQ(PressedKeys(), QList<int>({13, 17, 20}));
        EXPECT_EQ(ChordNoteKeys(), QList<int>({13, 17, 20}));
        EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM");
    }
}

TEST_F(MainWindow, ThePatternEditorHearsTheFirstSpellingOnlyOnceItExists)
{
    Open();
    QStringList heard;
    // The callback records each chord spelling sent to the pattern editor.
    w->OnPatternChord = [&](const QString &chord) { heard << chord; };
    // While the pattern form is not created, this chord is not sent.
    w->ShowChord(1, ChordNumber("M7"), 0);
    model::PatternFormCreated = true;
    w->ShowChord(1, ChordNumber("M7"), 0);
    // For M7 only the spelling before the first comma of the caption is sent, giving C with the
    // delta sign. A caption without a comma is sent whole.
    w->ShowChord(1, ChordNumber("m6/9"), 0); // a caption without a comma
    EXPECT_EQ(heard, QStringList({QStringLiteral("C\u0394"), "Cm6/9"}));
}

// ---------------------------------------------------------------------------
// The background picture

TEST_F(MainWindow, BackgroundNoneOrAMissingFileGivesPlainWhite)
{
    // The word none and a file that does not exist both give a white background and report
    // nothing.
    for (const QString &background : {QStringLiteral("none"), QStringLiteral("/nowhere/at/all.jpg")}) {
        StoreText("Background", background);
        Open();
        EXPECT_TRUE(IsPlainColor(w->ImgFond->Bitmap(), qRgb(255, 255, 255))) << background.toStdString();
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(MainWindow, AnUnreadableBackgroundIsReportedByNameAndTheWindowOpensOnWhite)
{
    // The fixture file has a jpg name but cannot be read as a picture.
    const QString garbage = QStringLiteral(HN_FIXTURES_DIR "/x.jpg");
    StoreText("Background", garbage);
    Open();
    ASSERT_EQ(errors.size(), 1);
    // The report starts with the path in the platform's separators and a colon; the reader's
    // reason follows.
    EXPECT_TRUE(errors[0].startsWith("Cannot read the picture " + QDir::toNativeSeparators(garbage) + ": "))
        << errors[0].toStdString();
    EXPECT_TRUE(IsPlainColor(w->ImgFond->Bitmap(), qRgb(255, 255, 255)));
    // The rest of the window was built after the failure.
    EXPECT_EQ(w->LabelChord->text(), "C, CMajor, CM");
    EXPECT_EQ(PressedKeys(), QList<int>({13, 17, 20}));
    // The caption is still in English, the language used when none is stored.
    EXPECT_EQ(w->Alteration->Caption(), "Accidentals");
}

// A picture broken off part way, as an interrupted download or copy leaves
// it: the reader gives its upper part and grey below, and says nothing.
TEST_F(MainWindow, ADamagedJpegBackgroundShowsWhatCouldBeReadAndIsToldInTheProgramsLanguage)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("stage.jpg");
    // The helper writes a JPEG cut short part way through.
    ASSERT_TRUE(hntest::WriteCutShortJpeg(file));
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        const QString says = hntest::DamagedPictureMessage(language, file);
        Store("Language", language);
        StoreText("Background", file);
        // errors is cleared before each language, so the second pass counts only its own report.
        errors.clear();
        Open();
        EXPECT_EQ(errors, QStringList{says});
        // The upper part as the file has it (the left half white, the right
        // half mid grey), and the part that could not be read grey.
        const QImage shown = w->ImgFond->grab().toImage();
        const struct {
            QPoint at;
            int level;
        } samples[] = {{{10, 10}, 255}, {{300, 10}, 128}, {{10, 250}, 128}, {{300, 250}, 128}};
        for (const auto &sample : samples) {
            const QColor colour = shown.pixelColor(sample.at);
            for (int channel : {colour.red(), colour.green(), colour.blue()})
                EXPECT_NEAR(channel, sample.level, 3) << sample.at.x() << "," << sample.at.y();
        }
        // The rest of the window was built after the report.
        EXPECT_EQ(PressedKeys(), QList<int>({13, 17, 20}));
        // The window is destroyed before the next language builds a new one.
        w.reset();
    }
}

TEST_F(MainWindow, AReadableBackgroundIsShownStretched)
{
    QTemporaryDir folder;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = folder.filePath("stage.png");
    ASSERT_TRUE(red.save(file));
    StoreText("Background", file);
    Open();
    // The bitmap keeps the file's 40 x 20 picture as it is; the grab below shows it stretched.
    EXPECT_EQ(w->ImgFond->Bitmap(), red);
    const QImage shown = w->ImgFond->grab().toImage();
    // A red bottom right pixel shows the small picture fills the whole widget.
    EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(Qt::red));
}

// A camera's picture holds far more pixels than the 409 x 257 it is shown
// at; whole, 12000 x 9000 would take 432 MB, over Qt's limit on image memory.
TEST_F(MainWindow, ACameraSizedJpegBackgroundIsReadAtTheSizeItIsShown)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("camera.jpg");
    {
        QFile jpeg(file);
        ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
        // 12000 x 9000 pixels at 4 bytes each make the 432 MB of the note above.
        ASSERT_GT(jpeg.write(hntest::TwoToneJpeg(12000, 9000)), 0);
    }
    StoreText("Background", file);
    Open();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QImage &shown = w->ImgFond->Bitmap();
    // The bitmap already has the widget's size, so the picture was scaled down while it was read.
    EXPECT_EQ(shown.size(), w->ImgFond->size());
    // The left half white, the right half mid grey, as in the file.
    const struct {
        QPoint at;
        int level;
    } samples[] = {{{4, 4}, 255}, {{150, 200}, 255}, {{260, 50}, 128}, {{404, 252}, 128}};
    for (const auto &sample : samples) {
        const QColor colour = shown.pixelColor(sample.at);
        for (int channel : {colour.red(), colour.green(), colour.blue()})
            EXPECT_NEAR(channel, sample.level, 3) << sample.at.x() << "," << sample.at.y();
    }

    // Chosen again from the set-up dialog's path, the same.
    w->ImgFond->Clear(0x000000);
    w->LoadBackgroundPicture(file);
    EXPECT_EQ(w->ImgFond->Bitmap(), shown);
}

TEST_F(MainWindow, TheStaffBlendsIntoAColouredBackgroundWithoutLightFringes)
{
    QTemporaryDir folder;
    const QColor ground(0x20, 0x40, 0xC0);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(ground);
    const QString file = folder.filePath("blue.png");
    ASSERT_TRUE(picture.save(file));
    StoreText("Background", file);
    Open();
    // Key 14 has tag 2. The staff then draws a flat next to the note heads.
    QTest::mouseClick(Key(14), Qt::LeftButton); // D flat: a flat beside the heads
    const QImage shown = w->ImgFond->grab().toImage();

    // Around the clef, the flat and the red names every pixel lies between
    // the ink and the background: no channel lighter than both.
    int checked = 0;
    // Only the clef, the flat and the red note names are checked. Their rectangles are in the
    // staff's coordinates and are moved by its position into the grabbed picture.
    for (const TStaffMark &mark : w->Staff().Marks()) {
        if (mark.kind != TStaffMark::Kind::Clef && mark.kind != TStaffMark::Kind::Flat &&
            mark.kind != TStaffMark::Kind::Name)
            continue;
        const QColor ink = mark.kind == TStaffMark::Kind::Name ? QColor(Qt::red) : QColor(Qt::black);
        const QRect area = mark.rect.translated(w->ImgPartition->pos()).intersected(shown.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor p = shown.pixelColor(x, y);
                ++checked;
                // For a red name on this blue, green may reach max(0, 0x40)+2 = 66 and blue max(0,
                // 0xC0)+2 = 194, while red is not limited because the ink is 255. Any pixel
                // lighter than both would be a fringe.
                ASSERT_LE(p.red(), std::max(ink.red(), ground.red()) + 2) << x << "," << y;
                ASSERT_LE(p.green(), std::max(ink.green(), ground.green()) + 2) << x << "," << y;
                ASSERT_LE(p.blue(), std::max(ink.blue(), ground.blue()) + 2) << x << "," << y;
            }
    }
    // More than 2000 checked pixels shows that the marks were found and actually drawn.
    EXPECT_GT(checked, 2000);
}

TEST_F(MainWindow, WithoutABackgroundTheDefaultPictureOfTheCurrentFolderWins)
{
    QTemporaryDir folder;
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // Nothing is stored for the background, so the window looks for this file in the current
    // folder.
    ASSERT_TRUE(blue.save(folder.filePath("default.jpg"), "JPG", 100));
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());
    Open();
    // The folder is put back right after Open, since the picture is loaded while the window is
    // built.
    QDir::setCurrent(before);
    const QColor shown = w->ImgFond->Bitmap().pixelColor(8, 8);
    // JPEG shifts colours, so the test checks ranges instead of exact blue.
    EXPECT_GT(shown.blue(), 200);
    EXPECT_LT(shown.red(), 60);
}

TEST_F(MainWindow, WithoutABackgroundOrADefaultPictureTheDesignedOneStays)
{
    QTemporaryDir folder;
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());
    Open();
    QDir::setCurrent(before);
    // Called so that the designed picture can be loaded here and compared with what the window
    // shows.
    InitPanelResources();
    EXPECT_EQ(w->ImgFond->Bitmap(),
              QImage(QString::fromLatin1(PanelDefaultBackground)).convertToFormat(QImage::Format_RGB32));
}

TEST_F(MainWindow, ListsDrawTheSelectedLineOnAGradientFromNavyOverAPaleGround)
{
    Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QImage roots = w->ChordRoot->viewport()->grab().toImage();
    // Row 0, the selected root, starts navy at its top.
    const QColor top = roots.pixelColor(1, 0);
    EXPECT_LT(top.red(), 30);
    EXPECT_LT(top.green(), 30);
    EXPECT_GT(top.blue(), 100) << "the selected line starts navy";
    // y 20 is the last pixel of the 21 high first row, where the gradient has faded nearly to the
    // ground.
    const QColor bottom = roots.pixelColor(1, 20);
    EXPECT_GT(bottom.red(), 200) << "and fades to the ground";
    // y 44 lies in the third row, rows 42 to 62, which is not selected and shows the plain pale
    // ground.
    EXPECT_EQ(roots.pixelColor(1, 21 * 2 + 2), QColor(0xF0, 0xFB, 0xFF)) << "an unselected line";
}
