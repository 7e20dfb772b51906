// The set-up dialog: its controls and texts, the devices it lists and opens,
// and what accepting, cancelling and closing do to the settings, the MIDI
// output and the main window.
#include "MainWindowFixture.h"
#include "TwoToneJpeg.h"

#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "midi/ThreadUnit.h"
#include "platform/MidiApi.h"
#include "ui/Midi_Setup.h"
#include "ui/MsgBoxMidi.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// The messages the loopback output received, as "C1 05".
QStringList Sent()
{
    QStringList messages;
    for (const auto &bytes : platform::loopback::Sent()) {
        QStringList hex;
        // The field width of 2 with a '0' fill turns 5 into "05", and toUpper turns "c1" into
        // "C1", so every byte takes two characters and the first character of a message is always
        // the high digit of its status byte.
        for (const uint8_t byte : bytes)
            hex << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        messages << hex.join(' ');
    }
    return messages;
}

// Keeps the messages whose first hex digit is C. Under the MIDI standard these are program changes
// on any of the 16 channels (status 0xC0 to 0xCF), so "C3 05" is kept and a note-on such as "9F 43
// 40" is dropped.
QStringList ProgramChanges()
{
    QStringList changes;
    for (const QString &message : Sent())
        if (message.startsWith('C'))
            changes << message;
    return changes;
}

// The input is open and started when the loopback driver takes bytes for it.
bool InputListening()
{
    // The tests look only at whether Feed took the byte, not at what the input did with it, so one
    // byte is enough for the check.
    return platform::loopback::Feed({0xFE});
}

// Returns the rows' texts in row order, so a whole list can be checked with one QStringList
// comparison.
QStringList Items(const TOwnerDrawList *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// What a control shows as its text.
QString TextOf(const QWidget *control)
{
    // A page of a QTabWidget sits inside the tab widget's internal stack, so the tab widget is two
    // parents up. For a top-level control, stack is null and the cast is given nullptr, so this
    // branch is skipped.
    const QWidget *stack = control->parentWidget();
    if (const auto *tabs = qobject_cast<const QTabWidget *>(stack ? stack->parentWidget() : nullptr))
        if (tabs->indexOf(const_cast<QWidget *>(control)) >= 0)
            return tabs->tabText(tabs->indexOf(const_cast<QWidget *>(control)));
    // The casts are tried in turn, and the first that matches decides which property is read as
    // the control's text.
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *sw = qobject_cast<const TImgSwitch *>(control))
        return sw->Caption();
    // Only the fallback reaches the dialog itself, so the "FrmMidiSetup" row is checked against
    // the window title.
    return control->windowTitle();
}

// A counting output put in the dialog's place, to see what accepting does
// to the device.
class TCountingOutput : public TMidiOutput {
public:
    using TMidiOutput::TMidiOutput;
    // Calls are logged in the order they happen, as "Close" or "Open <product name>". The name is
    // read before the base Open runs.
    QStringList Calls;
    bool Open() override
    {
        Calls << "Open " + ProductName();
        // The call still goes on to the real output, so the device is actually opened and
        // DeviceHandle can be checked afterwards.
        return TMidiOutput::Open();
    }
    bool Close() override
    {
        Calls << "Close";
        return TMidiOutput::Close();
    }
};

// Builds on the main-window fixture. Each test owns its dialog through dlg, and the file chooser
// is replaced by a lambda that logs each call and returns chooserAnswer.
class MidiSetup : public MainWindowTest {
protected:
    // dlg is created with w as its parent. TearDown resets dlg before w, and so do the tests, so
    // the dialog never outlives the window it was built with.
    std::unique_ptr<TFrmMidiSetup> dlg;
    QStringList chooserAsked; // "title|filter" each time the file dialog ran
    // When this is empty, as after clear(), the chooser behaves like one the user cancelled.
    // ACancelledImageChooserChangesNothing depends on that.
    QString chooserAnswer;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // model::Speed is global and shared by all tests. Zeroing it keeps a speed accepted in one
        // test from showing up in the next.
        model::Speed = 0;
        // The MIDI layer is reset so that each test lists devices from the driver named by the
        // environment at this point.
        platform::MidiDriverResetForTest();
        // The lambda captures this, which is why TearDown puts an empty chooser back before the
        // fixture goes away.
        TOpenDialog::SetChooser([this](const QString &title, const QString &filter) {
            chooserAsked << title + "|" + filter;
            return chooserAnswer;
        });
    }

    void TearDown() override
    {
        // The dialog holds the MIDI input and output, so it goes first. The MIDI threads are
        // stopped after it and before the main window is destroyed.
        dlg.reset();
        StopMidiThreads();
        TOpenDialog::SetChooser({});
        w.reset();
        // Some tests unset HARMONOVA_MIDI to hide the loopback driver. It is set back here, and
        // the driver is reset again so the next test sees the loopback devices.
        setenv("HARMONOVA_MIDI", "loopback", 1);
        platform::MidiDriverResetForTest();
        MainWindowTest::TearDown();
    }

    // The main window, then the dialog, as the program creates them.
    void OpenBoth()
    {
        Open();
        // The dialog is created second, after the main window it belongs to. The global
        // FrmMidiSetup then points at it, as IsAFixedHiddenStayOnTopDialog checks.
        dlg = std::make_unique<TFrmMidiSetup>(w.get());
    }

    void ShowDialog()
    {
        dlg->show();
        // An ASSERT in a void helper returns only from the helper, so a test that calls ShowDialog
        // keeps running after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }

    void ClickItem(TOwnerDrawList *list, int row)
    {
        // Only the current page can be clicked, so the list's page is brought forward first.
        // scrollToItem is needed because the rect of a row scrolled out of view lies outside the
        // viewport.
        dlg->PageControl1->setCurrentWidget(list->parentWidget());
        list->scrollToItem(list->item(row));
        // The click lands at the centre of the row's rect in viewport coordinates, so the list
        // takes it as a user selection.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    // A real mouse click sends the button's clicked signal, as a user's click would, instead of
    // calling the handler directly.
    void Accept() { QTest::mouseClick(dlg->BtnOk, Qt::LeftButton); }

    // A radio button or check box answers a click on its mark or its text.
    static void Tick(QAbstractButton *button)
    {
        // x = 8 aims at the indicator near the left edge, halfway down the button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // The dialog shown again and accepted as it is.
    void ShowAndAccept()
    {
        ShowDialog();
        Accept();
    }

    TCountingOutput *PutCountingOutput()
    {
        // The dialog's own output is deleted and the counting one takes its place, with the dialog
        // as parent. The dialog keeps using its Midi_IF_Output pointer, so every later accept goes
        // through the counter.
        delete dlg->Midi_IF_Output;
        auto *output = new TCountingOutput(dlg.get());
        dlg->Midi_IF_Output = output;
        return output;
    }

    // QImage equality compares format, size and pixels. The pictures are made in Format_RGB32, the
    // format the comparisons with ImgFond->Bitmap() expect.
    static QImage Picture(QColor color)
    {
        QImage picture(24, 12, QImage::Format_RGB32);
        picture.fill(color);
        return picture;
    }
};

// ---------------------------------------------------------------------------
// Controls and texts

struct TextRow {
    // The objectName looked up with findChild, or "FrmMidiSetup" for the dialog itself.
    const char *component;
    // The text expected when Language is neither 1 nor 2.
    const char *designed;
    const char *english;
    const char *french;
};

// Each row is compared with TextOf for the parameter's language. Language 3 picks the designed
// column.
const TextRow TextRows[] = {
    {"FrmMidiSetup", "Setup", "Setup", "Configuration"},
    {"TabSheet1", "Program", "Program", "Programme"},
    {"TabSheet2", "MIDI", "MIDI", "MIDI"},
    {"GroupBox1", "Arpeggio speed", "Arpeggio speed", "Vitesse arpège"},
    {"GroupBox2", "Notation", "Notation", "Notation"},
    {"RadioLatin", "Do, Ré, Mi...", "Do, Ré, Mi...", "Do, Ré, Mi..."},
    {"RadioGreek", "C, D, E...", "C, D, E...", "C, D, E..."},
    {"GroupBox3", "Language", "Language", "Langue"},
    {"RadioFrench", "Français", "Français", "Français"},
    {"RadioEnglish", "English", "English", "English"},
    {"GroupBackground", "Backgound picture", "Background picture", "Image de fond"},
    {"None", "None", "None", "Aucun"},
    {"Default", "Default", "Default", "Defaut"},
    {"BtnLoad", "Load...", "Load...", "Charger..."},
    {"GroupBox4", "Interface", "Interface", "Interface"},
    {"Fenetre", "Full", "Full", "Complète"},
    {"CheckOnTop", "Stay on top", "Stay on top", "Fenêtre en avant-plan"},
    {"LabelDetune", "Detune :", "Detune", "Désaccord"},
    {"LabelMidiIn", "MIDI In :", "Input", "Entrée"},
    {"LabelMidiOut", "MIDI Out :", "Output", "Sortie"},
    {"LabelInstrument", "Instrument :", "Instrument", "Instrument"},
    {"LabelChannel", "Channel :", "Channel :", "Canal :"},
    {"BtnOk", "Ok", "Accept", "Accepter"},
    {"BtnCancel", "Cancel", "Cancel", "Annuler"},
};

// The parameter is the value put in model::Language before the dialog is created.
class MidiSetupLanguage : public MidiSetup, public testing::WithParamInterface<int> {};

TEST_P(MidiSetupLanguage, ShowsTheTextsOfTheLanguageOrElseTheDesignedOnes)
{
    const int language = GetParam();
    Open();
    // The settings hold no language but 1 and 2; the dialog's own rule for
    // any other is seen with the variable set in their place.
    model::Language = language;
    // The dialog is created after Language is set, so its constructor reads the value under test.
    dlg = std::make_unique<TFrmMidiSetup>(w.get());
    for (const TextRow &row : TextRows) {
        const QString name = QString::fromLatin1(row.component);
        // findChild searches only the dialog's descendants and would not return the dialog itself,
        // so the dialog is taken directly.
        const QWidget *control = name == "FrmMidiSetup" ? dlg.get() : dlg->findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << row.component;
        // 1 selects the english column, 2 the french column, and any other value (3 here) the
        // designed one.
        const char *expected = language == 1 ? row.english : language == 2 ? row.french : row.designed;
        EXPECT_EQ(TextOf(control), QString::fromUtf8(expected)) << row.component << ", Language " << language;
    }
}

INSTANTIATE_TEST_SUITE_P(MidiSetup, MidiSetupLanguage, testing::Values(1, 2, 3));

TEST_F(MidiSetup, IsAFixedHiddenStayOnTopDialogWithItsControlsOnTwoPages)
{
    OpenBoth();
    EXPECT_EQ(dlg->objectName(), "FrmMidiSetup");
    EXPECT_EQ(FrmMidiSetup, dlg.get());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->size(), QSize(380, 296));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    ASSERT_EQ(dlg->PageControl1->count(), 2);
    EXPECT_EQ(dlg->PageControl1->widget(0), dlg->TabSheet1);
    EXPECT_EQ(dlg->PageControl1->widget(1), dlg->TabSheet2);
    // Every control listed must sit somewhere under the first page, at any depth.
    for (QWidget *control :
         std::initializer_list<QWidget *>{dlg->SpinDetune, dlg->ScrollSpeed, dlg->RadioLatin, dlg->RadioFrench,
                                          dlg->None, dlg->BtnLoad, dlg->Fenetre, dlg->CheckOnTop})
        EXPECT_TRUE(dlg->TabSheet1->isAncestorOf(control)) << control->objectName().toStdString();
    for (QWidget *control :
         std::initializer_list<QWidget *>{dlg->ListMidiIn, dlg->ListMidiOut, dlg->ListInstrument, dlg->SpinChannel})
        EXPECT_TRUE(dlg->TabSheet2->isAncestorOf(control)) << control->objectName().toStdString();

    EXPECT_EQ(dlg->SpinDetune->minimum(), -12);
    EXPECT_EQ(dlg->SpinDetune->maximum(), 12);
    EXPECT_EQ(dlg->SpinChannel->minimum(), 1);
    EXPECT_EQ(dlg->SpinChannel->maximum(), 16);
    EXPECT_TRUE(dlg->SpinChannel->alignment().testFlag(Qt::AlignHCenter));
    for (QSpinBox *spin : {dlg->SpinDetune, dlg->SpinChannel})
        EXPECT_TRUE(spin->findChild<QLineEdit *>()->isReadOnly()) << "numbers are not typed";
    EXPECT_EQ(dlg->ScrollSpeed->minimum(), 100);
    EXPECT_EQ(dlg->ScrollSpeed->maximum(), 1000);
    // Clicking the trough moves the speed 50 at a time within 100 to 1000.
    EXPECT_EQ(dlg->ScrollSpeed->pageStep(), 50);

    EXPECT_EQ(dlg->Midi_IF_Input->objectName(), "Midi_IF_Input");
    EXPECT_EQ(dlg->Midi_IF_Input->SysexBufferSize(), 4096);
    EXPECT_EQ(dlg->Midi_IF_Output->objectName(), "Midi_IF_Output");
    EXPECT_EQ(dlg->OpenDialog1.Title, "Image");
    EXPECT_EQ(dlg->OpenDialog1.Filter, "Image (*.bmp *.jpg *.gif *.jpeg)");
}

TEST_F(MidiSetup, ListsTheGeneralMidiInstrumentsInProgramOrder)
{
    OpenBoth();
    const QStringList instruments = Items(dlg->ListInstrument);
    ASSERT_EQ(instruments.size(), 128);
    // A set of 128 strings from 128 items shows that no name repeats.
    EXPECT_EQ(std::set<QString>(instruments.begin(), instruments.end()).size(), 128u);
    const std::pair<int, const char *> spotted[] = {{0, "Acoustic Grand Piano"},
                                                    {1, "Bright Acoustic Piano"},
                                                    {24, "Acoustic Guitar (nylon)"},
                                                    {40, "Violin"},
                                                    {56, "Trumpet"},
                                                    {73, "Flute"},
                                                    {80, "Lead 1 (square)"},
                                                    {104, "Sitar"},
                                                    {127, "Gunshot"}};
    // The list index is the General MIDI program number counted from 0, so row 40 is Violin.
    for (const auto &[program, name] : spotted)
        EXPECT_EQ(instruments[program], name) << "program " << program;
    // The instrument lists look like the main window's lists.
    EXPECT_EQ(dlg->ListInstrument->metaObject(), w->ChordRoot->metaObject());
}

// ---------------------------------------------------------------------------
// Creation

TEST_F(MidiSetup, CreationShowsTheSettings)
{
    // The settings are stored before OpenBoth because both windows read them at creation.
    Store("Notation", 0);
    Store("Language", 2);
    Store("OnTop", 1);
    Store("Speed", 400);
    Store("Detune", -5);
    Store("WindowCompact", 1);
    Store("AlterationsEnDiese", 0);
    OpenBoth();
    EXPECT_TRUE(dlg->RadioLatin->isChecked());
    EXPECT_FALSE(dlg->RadioGreek->isChecked());
    EXPECT_TRUE(dlg->RadioFrench->isChecked());
    EXPECT_FALSE(dlg->RadioEnglish->isChecked());
    EXPECT_TRUE(dlg->CheckOnTop->isChecked());
    EXPECT_EQ(dlg->ScrollSpeed->value(), 400);
    EXPECT_EQ(dlg->SpinDetune->value(), -5);
    EXPECT_TRUE(dlg->Fenetre->StateOn());
    // The caption is French because Language is 2, and reads Compacte because WindowCompact is 1.
    EXPECT_EQ(dlg->Fenetre->Caption(), "Compacte");
    // The note names every window reads are built.
    EXPECT_EQ(model::NoteNames[1], "Réb");
    EXPECT_EQ(model::NoteNames[11], "Si");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MidiSetup, SpinChannelShowsTheChannelCountedFromOne)
{
    // The stored channel counts from 0 and the spin box shows it plus one: 0 shows as 1 and 15 as
    // 16.
    for (const int channel : {0, 1, 15}) {
        Store("MidiChannel", channel);
        OpenBoth();
        EXPECT_EQ(dlg->SpinChannel->value(), channel + 1);
        // The dialog is dropped so that the next pass builds a new one from the newly stored
        // value.
        dlg.reset();
    }
}

struct BackgroundChoice {
    const char *background;
    bool none;
    bool byDefault;
};

TEST_F(MidiSetup, TheBackgroundSettingChoosesTheRadioButton)
{
    // A picture of the user's leaves both unchecked, as "Load..." does.
    const BackgroundChoice choices[] = {
        {"none", true, false}, {"", false, true}, {"/home/someone/stage.jpg", false, false}};
    for (const BackgroundChoice &choice : choices) {
        StoreText("Background", QString::fromLatin1(choice.background));
        OpenBoth();
        EXPECT_EQ(dlg->None->isChecked(), choice.none) << choice.background;
        EXPECT_EQ(dlg->Default->isChecked(), choice.byDefault) << choice.background;
        dlg.reset();
    }
}

// ---------------------------------------------------------------------------
// Devices

TEST_F(MidiSetup, ListsTheDevicesAndOpensTheSavedOnesThenSetsTheInstrument)
{
    StoreText("MidiIFIn", "Loopback In");
    StoreText("MidiIFOut", "Loopback Out");
    Store("Son", 41);
    OpenBoth();
    EXPECT_EQ(Items(dlg->ListMidiIn), QStringList{"Loopback In"});
    // The output list starts with a no-output line and the input list does not, so output row 1 is
    // the first real device.
    EXPECT_EQ(Items(dlg->ListMidiOut), QStringList({"None", "Loopback Out"}));
    EXPECT_EQ(dlg->ListMidiIn->ItemIndex(), 0);
    EXPECT_EQ(dlg->ListMidiOut->ItemIndex(), 1);
    // ItemIndex equals the stored Son, 41.
    EXPECT_EQ(dlg->ListInstrument->ItemIndex(), 41);
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_EQ(dlg->Midi_IF_Output->ProductName(), "Loopback Out");
    EXPECT_TRUE(InputListening());
    // Channel 2 is the default.
    EXPECT_EQ(Sent(), QStringList{"C1 29"});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MidiSetup, WithoutSavedDevicesNoOutputIsSelectedAndNothingOpenedOrSent)
{
    OpenBoth();
    EXPECT_EQ(Items(dlg->ListMidiOut), QStringList({"None", "Loopback Out"}));
    // -1 means nothing is selected. The output list instead selects row 0, the no-output line.
    EXPECT_EQ(dlg->ListMidiIn->ItemIndex(), -1);
    EXPECT_EQ(dlg->ListMidiOut->ItemIndex(), 0) << "no output, as chosen";
    EXPECT_EQ(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_FALSE(InputListening());
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MidiSetup, ASavedOutputNoLongerInstalledIsToldAtEachOpeningAndKeptForItsReturn)
{
    StoreText("MidiIFIn", "Keyboard In");
    StoreText("MidiIFOut", "Synth Out");
    OpenBoth();
    EXPECT_EQ(dlg->ListMidiIn->ItemIndex(), -1);
    EXPECT_EQ(dlg->ListMidiOut->ItemIndex(), -1);
    EXPECT_EQ(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_FALSE(InputListening());
    // The report is in this fixed form. It is made once when the dialog is created.
    const QString told = "Erreur: erreur OpenDevs(out): MIDI output Device Synth Out not installed";
    EXPECT_EQ(messages, QStringList{told});
    // Accepting keeps the names, so the devices come back when installed again.
    ShowAndAccept();
    // Accepting tries to open the missing output again, so the same message is added a second
    // time.
    EXPECT_EQ(messages, QStringList({told, told}));
    EXPECT_EQ(model::MidiIFIn, "Keyboard In");
    EXPECT_EQ(model::MidiIFOut, "Synth Out");
}

TEST_F(MidiSetup, NoOutputIsTheOutputListsFirstLineInTheDialogsLanguage)
{
    // After switching language, the first line of the output list is rebuilt in the other
    // language: None becomes Aucune when going to French, and the reverse when going to English.
    const struct {
        int language;
        const char *none, *afterChange;
    } cases[] = {{1, "None", "Aucune"}, {2, "Aucune", "None"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        Store("Language", c.language);
        StoreText("MidiIFOut", "Loopback Out");
        OpenBoth();
        EXPECT_EQ(Items(dlg->ListMidiOut), QStringList({c.none, "Loopback Out"}));
        // Row 1 is the stored device, so the saved output is selected rather than the no-output
        // line.
        EXPECT_EQ(dlg->ListMidiOut->ItemIndex(), 1) << "the device chosen, not no output";
        ShowDialog();
        Tick(c.language == 1 ? dlg->RadioFrench : dlg->RadioEnglish);
        Accept();
        EXPECT_EQ(Items(dlg->ListMidiOut), QStringList({c.afterChange, "Loopback Out"}));
        EXPECT_EQ(model::MidiIFOut, "Loopback Out");
        dlg.reset();
        // The dialog, the window and the program state are all reset, so the next case starts from
        // the stored settings alone.
        w.reset();
        ResetProgramState();
    }
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

// A device that is listed but never opens, as the built-in synthesizer on a
// machine without sound.
class TNeverOpeningOutput : public TMidiOutput {
public:
    using TMidiOutput::TMidiOutput;
    // Open fails without calling the base class, so DeviceHandle stays null.
    bool Open() override { return false; }
};

} // namespace

TEST_F(MidiSetup, AnOutputThatNeverOpensCanBeGivenUpForNoOutputAndTheNextStartIsQuiet)
{
    const struct {
        const char *what;
        const char *output;
        bool listed;
    } cases[] = {
        {"a device no longer installed", "Synth Out", false},
        {"a listed device that never opens", "Loopback Out", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // messages is cleared for each case, so told counts only the reports from this case.
        messages.clear();
        StoreText("MidiIFOut", c.output);
        OpenBoth();
        if (c.listed) {
            // The output is swapped after OpenBoth, so the device was really opened at creation.
            // The first failure comes at the accept below.
            delete dlg->Midi_IF_Output;
            dlg->Midi_IF_Output = new TNeverOpeningOutput(dlg.get());
        }
        // Its failure is still told at every accept.
        ShowAndAccept();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().startsWith("Erreur: erreur OpenDevs(out): ")) << messages.last().toStdString();
        // This is the baseline; nothing that follows may add a message.
        const qsizetype told = messages.size();

        // No output, clicked twice, accepted twice: nothing to open, nothing told.
        for (int i = 0; i < 2; ++i) {
            ShowDialog();
            ClickItem(dlg->ListMidiOut, 0);
            // A second click on the same row must keep the no-output line selected.
            ClickItem(dlg->ListMidiOut, 0);
            EXPECT_EQ(dlg->ListMidiOut->ItemIndex(), 0);
            Accept();
            EXPECT_FALSE(dlg->isVisible());
            // An empty MidiIFOut stands for no output.
            EXPECT_EQ(model::MidiIFOut, "");
            EXPECT_EQ(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
            EXPECT_EQ(messages.size(), told) << messages.join('\n').toStdString();
        }

        // Closing the program stores no output; the next start opens nothing
        // and tells nothing.
        w->close();
        dlg.reset();
        w.reset();
        {
            platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("Software\\Harmonova", false));
            // The value is stored as a string even though it is empty.
            EXPECT_EQ(registry.GetDataType("MidiIFOut"), platform::rdString);
            EXPECT_EQ(registry.ReadString("MidiIFOut"), "");
        }
        ResetProgramState();
        OpenBoth();
        // Starting again with an empty MidiIFOut adds no report and selects the no-output line.
        EXPECT_EQ(messages.size(), told) << messages.join('\n').toStdString();
        EXPECT_EQ(dlg->ListMidiOut->ItemIndex(), 0);
        EXPECT_EQ(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
        dlg.reset();
        w.reset();
        ResetProgramState();
    }
}

TEST_F(MidiSetup, AnOutputBackSinceTheStartIsOpenedByTheNextAccept)
{
    StoreText("MidiIFOut", "Loopback Out");
    // Started while the loopback driver is away: the desktop's devices only.
    unsetenv("HARMONOVA_MIDI");
    platform::MidiDriverResetForTest();
    OpenBoth();
    EXPECT_EQ(messages, QStringList{"Erreur: erreur OpenDevs(out): MIDI output Device Loopback Out not installed"});
    EXPECT_EQ(dlg->Midi_IF_Output->DeviceHandle(), nullptr);

    // The driver comes back before the accept, and that accept finds and opens the output without
    // adding a second message.
    setenv("HARMONOVA_MIDI", "loopback", 1);
    platform::MidiDriverResetForTest();
    ShowAndAccept();
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_EQ(dlg->Midi_IF_Output->ProductName(), "Loopback Out");
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MidiSetup, AtTheFirstShowingAnOutputThatDidNotOpenRemindsAsIfNoneWereChosen)
{
    const struct {
        const char *output;
        bool remindMe;
        bool reminded;
        qsizetype told; // messages
    } cases[] = {{"Synth Out", true, true, 1}, {"Synth Out", false, false, 1}, {"Loopback Out", true, false, 0}};
    for (const auto &c : cases) {
        StoreText("MidiIFOut", c.output);
        Store("RemindMe", c.remindMe);
        messages.clear();
        OpenBoth();
        // The reminder is checked after the main window is shown, since that is the first showing.
        w->show();
        EXPECT_EQ(w->findChild<TFrmNoMidi *>() != nullptr, c.reminded) << c.output << ", remind " << c.remindMe;
        EXPECT_EQ(messages.size(), c.told) << c.output << ", remind " << c.remindMe;
        EXPECT_EQ(model::MidiIFOut, c.output) << "still chosen";
        dlg.reset();
        w.reset();
    }
}

TEST_F(MidiSetup, ADeviceThatCannotBeListedIsReportedAndTheListingGoesOnWithTheOther)
{
    StoreText("MidiIFIn", "Loopback In");
    StoreText("MidiIFOut", "Loopback Out");
    OpenBoth();
    ASSERT_TRUE(messages.isEmpty());
    // An open device cannot be chosen by number: listing again while both
    // are open fails for each, and the dialog still goes on.
    dlg->FormCreate();
    EXPECT_EQ(messages, QStringList({"Erreur: erreur CreeMenuMidi(in): Change to DeviceID while device was open",
                                     "Erreur: erreur CreeMenuMidi(out): Change to DeviceID while device was open"}));
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
}

TEST_F(MidiSetup, AnOutputGoneSinceTheListingIsReportedWhenOpened)
{
    StoreText("MidiIFOut", "Loopback Out");
    OpenBoth();
    // The output is closed but keeps its product name, which the accept below searches for.
    dlg->CloseOutput();
    // The loopback driver goes away; the desktop's devices take its place.
    unsetenv("HARMONOVA_MIDI");
    platform::MidiDriverResetForTest();

    ShowAndAccept();

    // The output still bears the name it had, so the search for it ends on
    // a device number past the last.
    EXPECT_EQ(messages, QStringList{"Erreur: erreur OpenDevs(out): Invalid device ID"});
    EXPECT_EQ(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_EQ(model::MidiIFOut, "Loopback Out");
    EXPECT_FALSE(dlg->isVisible()) << "the rest of the choices are applied";
}

// ---------------------------------------------------------------------------
// Accepting

TEST_F(MidiSetup, AcceptAlwaysClosesAndReopensTheOutputButNotTheInput)
{
    StoreText("MidiIFIn", "Loopback In");
    StoreText("MidiIFOut", "Loopback Out");
    OpenBoth();
    TCountingOutput *output = PutCountingOutput();
    ShowAndAccept();
    ShowAndAccept();
    // Each accept closes the output twice and then opens it once. The input is never reopened, yet
    // it still listens afterwards.
    EXPECT_EQ(output->Calls,
              QStringList({"Close", "Close", "Open Loopback Out", "Close", "Close", "Open Loopback Out"}));
    EXPECT_NE(output->DeviceHandle(), nullptr);
    EXPECT_TRUE(InputListening());
}

TEST_F(MidiSetup, AcceptSendsTheProgramChangeOfAnyInstrumentButTheFirstEveryTime)
{
    StoreText("MidiIFOut", "Loopback Out");
    OpenBoth();
    platform::loopback::ClearSent();
    ShowDialog();
    // Instrument 0 is chosen and accepted twice; no program change goes out either time.
    ClickItem(dlg->ListInstrument, 0);
    Accept();
    ShowAndAccept();
    EXPECT_EQ(model::Son, 0);
    EXPECT_TRUE(ProgramChanges().isEmpty());

    ShowDialog();
    ClickItem(dlg->ListInstrument, 5);
    // Spin value 4 is channel index 3, so the status byte is C3 and program 5 is sent as 05. Two
    // accepts send it twice.
    dlg->SpinChannel->setValue(4);
    Accept();
    ShowAndAccept();
    EXPECT_EQ(model::Son, 5);
    EXPECT_EQ(model::MidiChannel, 3);
    EXPECT_EQ(ProgramChanges(), QStringList({"C3 05", "C3 05"}));
}

TEST_F(MidiSetup, AcceptWithNoInstrumentChosenSendsNoProgramChangeAndKeepsTheInstrument)
{
    StoreText("MidiIFOut", "Loopback Out");
    Store("Son", 5);
    OpenBoth();
    platform::loopback::ClearSent();
    ShowDialog();
    // With nothing selected, the accept leaves Son at its stored value of 5.
    dlg->ListInstrument->clearSelection();
    Accept();
    EXPECT_EQ(model::Son, 5);
    EXPECT_TRUE(ProgramChanges().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// A hand-edited settings file: a channel, an instrument and a transposition
// beyond what the dialog offers are taken at the dialog's limits, so no data
// byte goes out as a status byte.
TEST_F(MidiSetup, SettingsBeyondTheControlsLimitsPlayAtTheLimits)
{
    StoreText("MidiIFOut", "Loopback Out");
    // Out-of-range values are clamped: Son 200 becomes 127 (0x7F), channel 20 becomes index 15
    // (status CF), and detune 100 becomes 12.
    Store("Son", 200);
    Store("MidiChannel", 20);
    Store("Detune", 100);
    OpenBoth();
    EXPECT_EQ(Sent(), QStringList{"CF 7F"});
    EXPECT_EQ(dlg->ListInstrument->ItemIndex(), 127);
    EXPECT_EQ(dlg->SpinChannel->value(), 16);
    EXPECT_EQ(dlg->SpinDetune->value(), 12);

    platform::loopback::ClearSent();
    model::SoundingNotes = {};
    // PlayAtOnce sends the chord's notes together. 0x3C, 0x40 and 0x43 are notes 60, 64 and 67 (C,
    // E, G), sent as note-ons (9F) on channel 16 with velocity 0x40, that is 64.
    PlayAtOnce = true;
    PlayChordNotes(dlg->Midi_IF_Output);
    EXPECT_EQ(Sent(), QStringList({"9F 43 40", "9F 40 40", "9F 3C 40"})) << "C major an octave up, on channel 16";

    platform::loopback::ClearSent();
    ShowAndAccept();
    EXPECT_EQ(ProgramChanges(), QStringList{"CF 7F"});
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MidiSetup, AcceptStoresTheChoicesAndHidesTheDialog)
{
    OpenBoth();
    ShowDialog();
    dlg->ScrollSpeed->setValue(600);
    dlg->SpinDetune->setValue(7);
    // Row 0 of the input list is Loopback In, and row 1 of the output list is Loopback Out, since
    // row 0 there is the no-output line.
    ClickItem(dlg->ListMidiIn, 0);
    ClickItem(dlg->ListMidiOut, 1);
    Accept();
    EXPECT_EQ(model::Speed, 600);
    EXPECT_EQ(model::Detune, 7);
    EXPECT_EQ(model::MidiIFIn, "Loopback In");
    EXPECT_EQ(model::MidiIFOut, "Loopback Out");
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_TRUE(InputListening()) << "an input chosen is heard at once";
    EXPECT_FALSE(dlg->isVisible());
    // No override cursor may be left in place once the accept is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MidiSetup, CancelHidesTheDialogAndAppliesNothing)
{
    Store("Speed", 150);
    OpenBoth();
    ShowDialog();
    dlg->ScrollSpeed->setValue(900);
    // The changes are made and then cancelled. Speed stays at its stored 150 and Language at 1.
    Tick(dlg->RadioFrench);
    QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(model::Speed, 150);
    EXPECT_EQ(model::Language, 1);
    // The controls keep what the user did until the next showing.
    ShowDialog();
    // The controls are not reset by a new showing, so the 900 set before the cancel is still
    // there.
    EXPECT_EQ(dlg->ScrollSpeed->value(), 900);
}

TEST_F(MidiSetup, AcceptAppliesNotationLayoutAndLanguageToTheMainWindow)
{
    OpenBoth();
    ShowDialog();
    // PlayCurrentCalls counts how often the main window replays the current chord.
    const int playsBefore = w->PlayCurrentCalls;
    Tick(dlg->RadioLatin);
    QTest::mouseClick(dlg->Fenetre, Qt::LeftButton);
    Tick(dlg->RadioFrench);
    Accept();

    EXPECT_FALSE(model::Notation);
    EXPECT_EQ(model::NoteNames[2], "Ré");
    // mid(0, 3) takes the first three root names, which show the new Latin naming with flats.
    EXPECT_EQ(Items(w->ChordRoot).mid(0, 3), QStringList({"Do", "Réb", "Ré"}));
    EXPECT_EQ(w->PlayCurrentCalls, playsBefore + 1) << "the chord on show is shown and played again";

    EXPECT_TRUE(model::WindowCompact);
    // The compact layout gives the client area a height of 236 and hides ChordRoot.
    EXPECT_EQ(w->ClientArea->height(), 236);
    EXPECT_TRUE(w->ChordRoot->isHidden());

    EXPECT_EQ(model::Language, 2);
    // The help file name changes with the language. The English one is checked after switching
    // back below.
    EXPECT_EQ(model::HelpFile, "ZUVIVODADOZ.IDI");
    EXPECT_EQ(w->Setupmnu->text(), "Configuration...");
    EXPECT_EQ(dlg->windowTitle(), "Configuration");
    EXPECT_EQ(dlg->Fenetre->Caption(), "Compacte");

    // Back to English: the other help file.
    ShowDialog();
    Tick(dlg->RadioEnglish);
    Accept();
    EXPECT_EQ(model::HelpFile, "ZADIVIZIRAZ.ARI");
    EXPECT_EQ(w->Setupmnu->text(), "Setup...");
    EXPECT_EQ(dlg->BtnOk->text(), "Accept");
}

TEST_F(MidiSetup, ANewNamingShowsAndPlaysTheScaleOnShowInScaleMode)
{
    OpenBoth();
    // Clicking SwMode switches to scale mode (Mode 1), and the D key picks the D scale.
    Click(w->SwMode);
    QTest::keyClick(w.get(), Qt::Key_D);
    ASSERT_EQ(w->LabelChord->text(), "D Major");
    const QList<int> scale = PressedKeys();
    const int playsBefore = w->PlayCurrentCalls;

    ShowDialog();
    Tick(dlg->RadioLatin);
    Accept();
    EXPECT_EQ(w->Mode, 1);
    EXPECT_EQ(w->LabelChord->text(), QString::fromUtf8("Ré Major"));
    // Renaming changes only the labels, so the pressed keys are the same as before.
    EXPECT_EQ(PressedKeys(), scale);
    EXPECT_EQ(w->PlayCurrentCalls, playsBefore + 1);
}

TEST_F(MidiSetup, AnUnchangedNamingLeavesTheChordOnShowAlone)
{
    OpenBoth();
    const int playsBefore = w->PlayCurrentCalls;
    // Accepting without changing the naming leaves the play count where it was.
    ShowAndAccept();
    EXPECT_EQ(w->PlayCurrentCalls, playsBefore);
}

struct FenetreCase {
    int language;
    const char *on;
    const char *off;
};

TEST_F(MidiSetup, TheLayoutSwitchNamesTheLayoutInTheLanguage)
{
    // Language 3 gets the French captions on this switch, unlike the designed texts that TextRows
    // expects for 3.
    const FenetreCase cases[] = {{1, "Compact", "Full"}, {2, "Compacte", "Complète"}, {3, "Compacte", "Complète"}};
    for (const FenetreCase &c : cases) {
        Store("Language", c.language);
        OpenBoth();
        ShowDialog();
        QTest::mouseClick(dlg->Fenetre, Qt::LeftButton);
        EXPECT_EQ(dlg->Fenetre->Caption(), QString::fromUtf8(c.on)) << "Language " << c.language;
        QTest::mouseClick(dlg->Fenetre, Qt::LeftButton);
        EXPECT_EQ(dlg->Fenetre->Caption(), QString::fromUtf8(c.off)) << "Language " << c.language;
        dlg.reset();
    }
}

TEST_F(MidiSetup, StayOnTopKeepsTheMainWindowWhereItIsAtItsSize)
{
    OpenBoth();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QRect before = w->geometry();

    ShowDialog();
    Tick(dlg->CheckOnTop);
    Accept();
    EXPECT_TRUE(model::OnTop);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w->isVisible());
    // Changing window flags in Qt hides a widget. The window must be visible again, at the same
    // geometry, after each accept.
    EXPECT_EQ(w->geometry(), before);

    ShowDialog();
    Tick(dlg->CheckOnTop);
    Accept();
    EXPECT_FALSE(model::OnTop);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->geometry(), before);
}

// ---------------------------------------------------------------------------
// The background picture

TEST_F(MidiSetup, APictureChosenWithLoadIsLoadedByEveryLaterAccept)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("stage.bmp");
    // A red picture saved as BMP is what the fake chooser returns below.
    ASSERT_TRUE(Picture(Qt::red).save(file));
    OpenBoth();
    ShowDialog();
    chooserAnswer = file;
    QTest::mouseClick(dlg->BtnLoad, Qt::LeftButton);
    EXPECT_EQ(chooserAsked, QStringList{"Image|Image (*.bmp *.jpg *.gif *.jpeg)"});
    EXPECT_EQ(model::Background, file);
    EXPECT_FALSE(dlg->None->isChecked());
    EXPECT_FALSE(dlg->Default->isChecked());

    Accept();
    EXPECT_EQ(w->ImgFond->Bitmap(), Picture(Qt::red));

    // The file changes; the next accept reads it again.
    ASSERT_TRUE(Picture(Qt::green).save(file));
    ShowAndAccept();
    EXPECT_EQ(w->ImgFond->Bitmap(), Picture(Qt::green));
    EXPECT_EQ(model::Background, file);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MidiSetup, ACancelledImageChooserChangesNothing)
{
    QTemporaryDir folder;
    const QString own = folder.filePath("own.bmp");
    ASSERT_TRUE(Picture(Qt::red).save(own));
    // A white image of the size the None choice is expected to give.
    const QImage white = [] {
        QImage bitmap(409, 257, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        return bitmap;
    }();
    // The built-in picture is loaded from the resource and converted to RGB32 so that it compares
    // with ImgFond.
    const QImage builtIn = QImage(":/panel/default.jpg").convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char *choice;
        QString background;
        bool none, byDefault;
        QImage shown; // after the accept that follows the cancel
    };
    const Case cases[] = {
        {"None", "none", true, false, white},
        {"Default", "", false, true, builtIn},
        {"a picture of the user's", own, false, false, Picture(Qt::red)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        StoreText("Background", c.background);
        OpenBoth();
        ShowDialog();
        ASSERT_EQ(dlg->None->isChecked(), c.none);
        ASSERT_EQ(dlg->Default->isChecked(), c.byDefault);
        // An empty answer acts as a cancelled chooser. The chooser must run exactly once and
        // change neither the setting nor the radio buttons.
        chooserAnswer.clear();
        chooserAsked.clear();
        QTest::mouseClick(dlg->BtnLoad, Qt::LeftButton);
        ASSERT_EQ(chooserAsked.size(), 1);
        EXPECT_EQ(model::Background, c.background);
        EXPECT_EQ(dlg->None->isChecked(), c.none);
        EXPECT_EQ(dlg->Default->isChecked(), c.byDefault);

        Accept();
        EXPECT_EQ(model::Background, c.background);
        EXPECT_EQ(w->ImgFond->Bitmap(), c.shown);
        dlg.reset();
        w.reset();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MidiSetup, AnUnreadablePictureIsReportedByNameAndTheOtherChoicesStillApply)
{
    // x.jpg in the fixtures folder is expected to fail to load. The messages show its native path,
    // and the French one puts a space before the colon.
    const QString garbage = QStringLiteral(HN_FIXTURES_DIR "/x.jpg");
    const struct {
        int language;
        QString says;
    } cases[] = {
        {1, "Cannot read the picture " + QDir::toNativeSeparators(garbage) + ": "},
        {2, "Impossible de lire l'image " + QDir::toNativeSeparators(garbage) + " : "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        StoreText("Background", garbage);
        Store("Language", c.language);
        OpenBoth();
        // Creating the window already reported the file, so errors is cleared to count only the
        // report made by accept.
        errors.clear(); // the main window's creation reported it too
        // The background is set to blue beforehand, so the comparison shows that a failed load
        // leaves it unchanged.
        w->ImgFond->setBitmap(Picture(Qt::blue));
        ShowDialog();
        dlg->ScrollSpeed->setValue(300);
        Accept();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(c.says)) << errors[0].toStdString();
        EXPECT_EQ(w->ImgFond->Bitmap(), Picture(Qt::blue));
        EXPECT_EQ(model::Speed, 300);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        dlg.reset();
        w.reset();
    }
}

// Chosen with "Load...", a picture broken off part way shows what could be
// read of it, and the user is told, as at start, in the language in force.
TEST_F(MidiSetup, ADamagedPictureShowsWhatCouldBeReadAndIsTold)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("stage.jpg");
    // The JPEG written here is cut short part way, so only its top part decodes.
    ASSERT_TRUE(hntest::WriteCutShortJpeg(file));
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        const QString says = hntest::DamagedPictureMessage(language, file);
        Store("Language", language);
        OpenBoth();
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ShowDialog();
        chooserAnswer = file;
        QTest::mouseClick(dlg->BtnLoad, Qt::LeftButton);
        dlg->ScrollSpeed->setValue(300);
        Accept();
        EXPECT_EQ(errors, QStringList{says});
        const QImage &shown = w->ImgFond->Bitmap();
        EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::white)) << "the part read, as the file has it";
        // The part that could not be read comes out grey, with red near 128 give or take 3.
        EXPECT_NEAR(shown.pixelColor(10, 250).red(), 128, 3) << "the part that could not be read";
        // The other choices still take effect, and the dialog closes.
        EXPECT_EQ(model::Speed, 300);
        EXPECT_EQ(model::Background, file);
        EXPECT_FALSE(dlg->isVisible());
        errors.clear();
        dlg.reset();
        w.reset();
    }
}

TEST_F(MidiSetup, NoBackgroundIsPlainWhiteNowAndAfterARestartAndDefaultIsTheProgramsPicture)
{
    OpenBoth();
    ShowDialog();
    Tick(dlg->None);
    Accept();
    EXPECT_EQ(model::Background, "none");
    const QImage accepted = w->ImgFond->Bitmap();
    // The corner pixels are checked at the top left and bottom right.
    EXPECT_EQ(accepted.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(accepted.pixelColor(accepted.width() - 1, accepted.height() - 1), QColor(Qt::white));

    // Closing saves the choice; the next start shows the same white.
    w->close();
    dlg.reset();
    w.reset();
    ResetProgramState();
    OpenBoth();
    EXPECT_EQ(model::Background, "none");
    EXPECT_TRUE(dlg->None->isChecked());
    EXPECT_EQ(w->ImgFond->Bitmap(), accepted);

    // No default.jpg lies beside the test program: the built-in picture shows.
    ShowDialog();
    Tick(dlg->Default);
    Accept();
    EXPECT_EQ(model::Background, "");
    EXPECT_EQ(w->ImgFond->Bitmap(), QImage(":/panel/default.jpg").convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(errors.isEmpty());
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(MidiSetup, ReturnRunsNoButtonWhereverTheFocusIs)
{
    OpenBoth();
    ShowDialog();
    dlg->activateWindow();
    // None of the three buttons takes focus or acts as a default, so Return cannot trigger any of
    // them.
    for (QPushButton *button : {dlg->BtnOk, dlg->BtnCancel, dlg->BtnLoad}) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
    const int speed = model::Speed;
    dlg->ScrollSpeed->setValue(500);
    QWidget *const focusPlaces[] = {dlg.get(),
                                    dlg->RadioLatin,
                                    dlg->None,
                                    dlg->SpinDetune,
                                    dlg->ScrollSpeed,
                                    dlg->CheckOnTop,
                                    dlg->PageControl1->tabBar()};
    for (QWidget *place : focusPlaces) {
        SCOPED_TRACE(place->objectName().toStdString() + " " + place->metaObject()->className());
        // The dialog was already activated, so only the other places are given focus explicitly.
        if (place != dlg.get())
            place->setFocus(Qt::OtherFocusReason);
        // Return and Enter are both sent, since they are different keys.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(place, key);
        EXPECT_TRUE(chooserAsked.isEmpty()) << "the \"Image\" chooser opened";
        EXPECT_TRUE(dlg->isVisible()) << "the dialog was accepted or cancelled";
        // Speed was set to 500 on the scroll bar, so an accept would have changed model::Speed.
        EXPECT_EQ(model::Speed, speed) << "the dialog was accepted";
    }
}

TEST_F(MidiSetup, EscapePutsTheDialogAwayLikeCancel)
{
    OpenBoth();
    ShowDialog();
    const int speed = model::Speed;
    dlg->ScrollSpeed->setValue(500);
    // Escape is sent to a radio button and reaches the dialog, which hides without applying
    // anything.
    QTest::keyClick(dlg->RadioLatin, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(model::Speed, speed);
    EXPECT_TRUE(chooserAsked.isEmpty());
}

// ---------------------------------------------------------------------------
// Showing and closing

TEST_F(MidiSetup, TheSetupEntryShowsTheDialogWithoutWaitingAndSnapshotsTheSettings)
{
    Store("Language", 2);
    Store("WindowCompact", 1);
    OpenBoth();
    // The menu action shows the dialog without blocking the caller, and at that moment the dialog
    // takes snapshots of the language, the notation and the layout.
    w->Setupmnu->trigger();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->SnapshotLanguage(), 2);
    EXPECT_TRUE(dlg->SnapshotNotation());
    EXPECT_TRUE(dlg->SnapshotCompact());
}

TEST_F(MidiSetup, ItsCloseBoxSavesTheSettingsAndKeepsTheDevicesOpen)
{
    StoreText("MidiIFIn", "Loopback In");
    StoreText("MidiIFOut", "Loopback Out");
    OpenBoth();
    ShowDialog();
    // The speed is set in the model directly, and closing writes it to the registry.
    model::Speed = 321;
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_TRUE(InputListening());
    platform::TRegistry registry;
    registry.OpenKey("Software\\Harmonova", false);
    EXPECT_EQ(registry.ReadInteger("Speed"), 321);
}

TEST_F(MidiSetup, FormCloseIsWhatTheCloseBoxDoes)
{
    StoreText("MidiIFIn", "Loopback In");
    StoreText("MidiIFOut", "Loopback Out");
    OpenBoth();
    model::Detune = -3;
    // FormClose is called directly: it saves Detune, and the devices stay open as they do with the
    // close box.
    dlg->FormClose();
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    EXPECT_TRUE(InputListening());
    platform::TRegistry registry;
    registry.OpenKey("Software\\Harmonova", false);
    EXPECT_EQ(registry.ReadInteger("Detune"), -3);

    // A settings file that cannot be written is reported, and the close box
    // still puts the dialog away.
    ShowDialog();
    const QString store = QString::fromLocal8Bit(qgetenv("HARMONOVA_REGISTRY"));
    ASSERT_FALSE(store.isEmpty());
    ASSERT_TRUE(QFile::remove(store));
    // A folder now sits where the settings file was, so saving fails. One error is reported and
    // the dialog still hides.
    ASSERT_TRUE(QDir().mkpath(store)); // a folder where the file should be
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_NE(dlg->Midi_IF_Output->DeviceHandle(), nullptr);
    // The folder is removed so that later tests can write the settings file again.
    QDir(store).removeRecursively();
}

} // namespace
