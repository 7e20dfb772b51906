#pragma once

// The built-in synthesizer lives in a module of its own, with FluidSynth and
// the audio libraries it brings, loaded when that output is first opened.
#include "platform/MidiDriver.h"

#include <memory>

namespace platform {

// What the program sees of the synthesizer through its module.
class SynthesizerPort : public MidiOutputPort {
public:
    virtual double SampleRate() const = 0;
    // Renders frames of sound (only when started without audio).
    virtual void Render(float *left, float *right, int frames) = 0;
};

constexpr char SynthModuleFile[] = "harmonova-synth.so";
constexpr char SynthModuleEntry[] = "HarmonovaOpenSynthesizer";
// The module's one function: a started synthesizer in port, or the result
// code of the failure and nothing allocated.
using TOpenSynthesizer = MMRESULT (*)(bool withAudio, SynthesizerPort **port);

// Loads the module on first use and starts a synthesizer: with audio, it
// plays through the first audio output that works; without, it renders on
// request. A module that cannot be loaded is the driver missing
// (MMSYSERR_NODRIVER), with the loader's reason in reason.
MMRESULT OpenSynthesizer(bool withAudio, std::unique_ptr<SynthesizerPort> &port, std::string *reason = nullptr);

} // namespace platform
