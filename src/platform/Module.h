#pragma once

// Modules of ours, built beside the program and loaded the first time they
// are needed: the libraries they bring (an audio engine, a network library)
// are then paid for by whoever uses them, not by every start.
#include <string>

namespace platform {

// The folder modules are looked for in: the program's own folder, wherever
// it is started from.
std::string ModuleFolder();
// Tests name another folder; an empty text gives back the program's own.
void SetModuleFolderForTest(const std::string &folder);

// The address of a function of a module, which is loaded on first use and
// stays loaded until the program ends; nullptr when the module or the
// function cannot be found, with the loader's reason in reason. A module
// that failed to load is tried again the next time.
void *ModuleFunction(const char *module, const char *function, std::string *reason = nullptr);

// The same, typed.
template <typename Function> Function ModuleFunctionOf(const char *module, const char *function, std::string *reason)
{
    return reinterpret_cast<Function>(ModuleFunction(module, function, reason));
}

} // namespace platform
