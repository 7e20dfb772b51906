/*
 * Looks up the module's entry with ModuleFunctionOf and calls it. On success, port takes ownership
 * of the started synthesizer; on any failure, port is left untouched.
 */
#include "platform/SynthModule.h"

#include "platform/Module.h"

namespace platform {

MMRESULT OpenSynthesizer(bool withAudio, std::unique_ptr<SynthesizerPort> &port, std::string *reason)
{
    const auto open = ModuleFunctionOf<TOpenSynthesizer>(SynthModuleFile, SynthModuleEntry, reason);
    if (!open)
        return MMSYSERR_NODRIVER;
    SynthesizerPort *made = nullptr;
    if (const MMRESULT result = open(withAudio, &made))
        return result;
    port.reset(made);
    return MMSYSERR_NOERROR;
}

} // namespace platform
