#pragma once

// The program's modules looked for in another folder while this lives (an
// empty one: the modules are missing), then in the build's again.
#include "platform/Module.h"

#include <QString>

class TModulesFrom {
public:
    explicit TModulesFrom(const QString &folder) { platform::SetModuleFolderForTest(folder.toStdString()); }
    ~TModulesFrom() { platform::SetModuleFolderForTest(HN_MODULE_DIR); }
    TModulesFrom(const TModulesFrom &) = delete;
    TModulesFrom &operator=(const TModulesFrom &) = delete;
};
