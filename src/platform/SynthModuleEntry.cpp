// The entry of the synthesizer's module.
#include "platform/SoftSynth.h"
#include "platform/SynthModule.h"

#include <new>

extern "C" __attribute__((visibility("default"))) platform::MMRESULT
HarmonovaOpenSynthesizer(bool withAudio, platform::SynthesizerPort **port)
{
    // This ties the definition to the pointer type the loader casts the looked-up symbol to, so a
    // changed signature fails to compile.
    static_assert(std::is_same_v<decltype(&HarmonovaOpenSynthesizer), platform::TOpenSynthesizer>);
    *port = nullptr;
    try {
        auto synth = std::make_unique<platform::SoftSynth>();
        // A failed Start destroys the synthesizer as synth leaves scope, which leaves *port null.
        if (const platform::MMRESULT result = synth->Start(withAudio))
            return result;
        *port = synth.release();
        return platform::MMSYSERR_NOERROR;
    } catch (const std::bad_alloc &) {
        return platform::MMSYSERR_NOMEM;
    }
}
