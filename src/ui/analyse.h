#pragma once

// The chord analysis window: a keyboard of 48 keys on which the user holds
// notes by clicking them (a MIDI keyboard holds them too while the window is
// open). Its find-chord button names every chord whose notes are exactly the
// held pitch classes and plays the held keys on the MIDI output.
//
// The held keys (AnalyserKeys' Pressed flags) are shared by the open
// analysis windows, so every one shows them alike: a key clicked in any
// window, or played on a MIDI keyboard, shows held or released in all of
// them, and PitchClassCounts always counts exactly the keys shown held. A
// key is held or let go by whatever touched it last, a click or the
// keyboard; held already, it is not counted again. A window opened while no
// other is open holds the keys the MIDI keyboard holds, and nothing else.
//
// The MIDI input acts on the newest window still open, and every open window
// names what it plays; a window that takes the input over names what is held
// at once. Each window switches off the notes it
// played before it plays others and when it closes.
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QCloseEvent;
class QLabel;
class QTimer;
class QToolButton;
class TImage;
class TPanel;
class TShapePiano;

// A small round lamp. Its brush colour says what it shows: the button face
// while off, any other colour lit in that colour. Off, it is drawn as a dark
// lens tinted with the button face, which reads as unlit on the dark panel.
class TLamp : public QWidget {
    Q_OBJECT
public:
    explicit TLamp(QWidget *parent = nullptr);

    // The system's button face, the colour of a lamp switched off.
    static uint32_t OffColor();

    uint32_t brushColor() const { return FBrushColor; }
    void setBrushColor(uint32_t color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint32_t FBrushColor;
};

class TFormAnalyse : public QWidget {
    Q_OBJECT
public:
    // The colour of a key held from the MIDI input.
    static constexpr uint32_t PressedKeyColor = 0xC0DCC0;
    static constexpr uint32_t LampLitColor = 0x0000FF;

    // Builds the window hidden, makes it the program's FormAnalyse and runs
    // FormCreate, which binds AnalyserKeys to its keys.
    explicit TFormAnalyse(QWidget *owner = nullptr);
    ~TFormAnalyse() override;

    TPanel *Panel3 = nullptr;
    TImage *Image1 = nullptr;
    TLamp *LedIn = nullptr;
    TLamp *LedOut = nullptr;
    QLabel *TntLabel1 = nullptr; // names of the recognised chords
    QLabel *TntLabel2 = nullptr; // their symbols
    QToolButton *BtnChord = nullptr;
    QToolButton *BtnClear = nullptr;
    QTimer *Timer1 = nullptr; // switches the lamps off
    // The window's status line, under the results: says for a while that
    // MIDI input was lost, without stopping the player.
    QLabel *LabelStatus = nullptr;
    QTimer *TimerStatus = nullptr; // clears the status line

    // Handlers
    void FormCreate();
    void FormClose();
    void FormKeyUp(int key);
    // Throws "Invalid class typecast" when the sender is not a key.
    void ShapePiano1MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void BtnChordClick();
    void BtnClearClick();
    void Timer1Timer();

    void BindAnalyserKeys();
    // The key has already toggled its Value and colour; the key of every
    // other window follows it.
    void AnalyserKeyToggled(TShapePiano *Key);
    // The caller makes sure the output is open. What the window played
    // before is switched off first.
    void PlayHeldKeys();
    // Note-offs for what the window still sounds, as each note went out, when
    // the output is open.
    void SwitchOffPlayedKeys();
    // Releases the held keys, in every window; the result labels keep what
    // they show.
    void ReleaseAnalyserKeys();
    void ApplyLanguage();

    // Empties both labels, then appends every chord the held pitch classes form.
    void RecogniseChord();
    // Appends one match to both labels. A failure is reported as "erreur"
    // and the labels keep what they showed before this match.
    void AddChordResult(const QString &RootName, const QString &Name, const QString &Symbols);

    // Switches Timer1 on; a timer already on keeps its period, so a lamp is
    // never lit for more than one period.
    void EnableTimer1();

    // The status line says, in the language in force, that events of the
    // MIDI input were lost and what the keyboard held was let go. While it
    // still says so, lost adds to the number it shows.
    void TellInputLost(uint32_t lost);
    // How long the status line shows.
    static constexpr int StatusTime = 10000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend void HoldAnalyserKey(int index, bool held);
    friend void RecogniseOnOpenAnalysers();

    void CreateComponents();
    void CreateKeyboard();
    void StyleComponents();
    void ConnectEvents();
    void PlaceOverOwner();
    // Moves the window off the open analysis windows it would hide, down and
    // to the right of the one under it, as a cascade.
    void StepClearOfOtherAnalysers();
    // The key shows held or released as AnalyserKeys says, its click state
    // with it, so that a click on a held key lets it go.
    void ShowKeyHeld(int index);
    // Holds the keys the MIDI keyboard holds, and only those, in every window.
    static void HoldKeyboardKeys();
    void ShowStatus();
    void TimerStatusTimer();
    // Makes this window the one the MIDI input acts on; its labels name what
    // is held.
    void TakeOverInput();
    // After a window closed or went: the input goes to the newest window
    // still open, and the analysis ends only with the last one.
    static void HandInputToNewestOpen();

    struct TPlayedNote {
        int status; // the note-on's, with the channel it went out on
        int note;
    };

    std::array<TShapePiano *, 48> FKeys{}; // ShapePiano1 to ShapePiano48
    QString FNamesText;
    QString FSymbolsText;
    bool FOpen = false;
    uint32_t FLostTold = 0;             // what the status line says was lost; 0 while it says nothing
    std::vector<TPlayedNote> FSounding; // played and not yet switched off
};

// The MIDI note that holds the analysis window's lowest key, and the number
// of keys from it: the keyboard's notes 24 to 71 hold keys 1 to 48.
inline constexpr int FirstInputNote = 24;
inline constexpr int AnalyserKeyCount = 48;

// The analysis window the MIDI input acts on: the newest one still open, or
// the last one open when all are closed. Earlier windows stay, hidden once
// closed, until the program ends.
extern TFormAnalyse *FormAnalyse;

// The program's end: every analysis window switches off what it sounds.
void SwitchOffAnalyserNotes();

// Holds or lets go entry index (0 to 47) of AnalyserKeys, shown so on every
// analysis window (under the mouse a key keeps that colour when the mouse
// leaves it), and counts the held keys again.
void HoldAnalyserKey(int index, bool held);

// After a note from the MIDI input: every open analysis window names what is
// held, as each of them shows it.
void RecogniseOnOpenAnalysers();

// PitchClassCounts := the number of held keys of each pitch class.
void CountHeldKeys();
