/*
 * Loads shared libraries from one folder, by default the running program's own, and looks up
 * function addresses in them. Handles are cached by full path in one process-wide table guarded by
 * a single mutex and are never closed; a failed load leaves no entry, so the next request tries
 * again. Tests may point the folder elsewhere.
 */
#include "platform/Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

struct TModules {
    std::mutex mutex;
    std::string folderForTest;
    std::map<std::string, void *> loaded; // by path; never unloaded
};

// Left alive at exit: a module's threads may still run while static objects go.
TModules &Modules()
{
    static auto *modules = new TModules;
    return *modules;
}

std::string ProgramFolder()
{
    std::error_code error;
    // /proc/self/exe links to the running program's file; when it cannot be read, the current
    // folder is used instead.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().string();
}

} // namespace

std::string ModuleFolder()
{
    TModules &modules = Modules();
    {
        std::lock_guard lock(modules.mutex);
        if (!modules.folderForTest.empty())
            return modules.folderForTest;
    }
    // Computed once; a test folder, checked first under the lock, overrides it while it is not
    // empty.
    static const std::string folder = ProgramFolder();
    return folder;
}

void SetModuleFolderForTest(const std::string &folder)
{
    TModules &modules = Modules();
    std::lock_guard lock(modules.mutex);
    modules.folderForTest = folder;
}

void *ModuleFunction(const char *module, const char *function, std::string *reason)
{
    const std::string path = (std::filesystem::path(ModuleFolder()) / module).string();
    TModules &modules = Modules();
    std::lock_guard lock(modules.mutex);
    // operator[] adds a null handle for a new path, which the failure branch below erases again.
    void *&handle = modules.loaded[path];
    if (!handle) {
        // Its own symbols stay its own: nothing it brings can stand in for
        // the program's.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            if (reason)
                *reason = why ? why : path + ": cannot be loaded";
            modules.loaded.erase(path);
            return nullptr;
        }
    }
    // Clears any earlier error, so the dlerror after dlsym reports this lookup only.
    dlerror();
    void *address = dlsym(handle, function);
    // A null address with no error from dlerror is a symbol whose value is null; reason then gets
    // the text built here.
    if (!address && reason) {
        const char *why = dlerror();
        *reason = why ? why : path + ": " + function + " is missing";
    }
    return address;
}

} // namespace platform
