#pragma once

#include "platform/MenuBarKeys.h"
#include "ui/QtTranslation.h"

#include <functional>
#include <memory>

class QWidget;
class TAboutBox;
class TFormMain;
class TFrmMidiSetup;
class TFrmPattern;
namespace platform {
class TEndSignals;
}

namespace ui {

// The windows the program creates at start, in start-up order, kept until
// it ends. The main window plays its first chord while it is created; that
// playback reaches the output once events are handled, by which time the
// set-up dialog has opened it.
class TProgramWindows {
public:
    // With a watcher of the end signals, a signal ends the program from the
    // moment the windows are made (EndBySignal).
    explicit TProgramWindows(platform::TEndSignals *endSignals = nullptr);
    // Ends, then the windows go.
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows &) = delete;
    TProgramWindows &operator=(const TProgramWindows &) = delete;

    TFormMain &FormMain() const { return *FFormMain; }
    TAboutBox &AboutBox() const { return *FAboutBox; }
    TFrmPattern &Pattern() const { return *FPattern; }
    TFrmMidiSetup &MidiSetup() const { return *FMidiSetup; }

    // The program ends, as it does when the main window closes: playbacks
    // not run yet never run, one running returns from its wait at once and
    // sends nothing more, the notes still sounding (the last chord's and what
    // analysis windows played) are switched off, and the MIDI devices close.
    void End();

    // The program ends as it does when the user closes the main window,
    // asking nothing: the settings are saved, what sounds is switched off,
    // and every event loop returns at once, a dialog's or a message box's
    // that happens to be open, and any that a handler opens on its way out.
    void EndBySignal();
    // Whether the program has ended.
    bool Ended() const { return FEnded; }

private:
    // Made before the windows and gone after them.
    TQtTranslation FQtTranslation;
    // F10 and a lone Alt reach the windows' menu bars, Shift+F10 and the
    // Menu key the focused control's context menu.
    platform::TMenuBarKeys FMenuBarKeys;
    std::unique_ptr<TFormMain> FFormMain;
    std::unique_ptr<TAboutBox> FAboutBox;
    std::unique_ptr<TFrmPattern> FPattern;
    std::unique_ptr<TFrmMidiSetup> FMidiSetup;
    bool FEnded = false;
};

// Creates the program's windows in start-up order and runs the message loop
// until the main window closes. onCreated, when given, sees the main window
// once it is built, before it is first shown.
int RunProgram(int argc, char **argv, std::function<void(QWidget *mainWindow)> onCreated = {});

} // namespace ui
