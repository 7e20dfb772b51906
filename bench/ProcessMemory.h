#pragma once

// What a process holds: its resident set and the shared objects it has
// mapped, read from /proc.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace bench {

// The resident set, in kB, and the shared objects mapped, of a process.
struct TMemory {
    long residentKb = -1;
    int sharedObjects = -1;
};

inline TMemory MemoryOf(const std::string &process)
{
    TMemory memory;
    if (FILE *status = std::fopen(("/proc/" + process + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld", &memory.residentKb) == 1)
                break;
        std::fclose(status);
    }
    if (FILE *maps = std::fopen(("/proc/" + process + "/maps").c_str(), "r")) {
        std::set<std::string> objects;
        char line[4096];
        while (std::fgets(line, sizeof line, maps)) {
            const char *path = std::strchr(line, '/');
            if (path && std::strstr(path, ".so"))
                objects.insert(std::string(path, std::strcspn(path, "\n")));
        }
        std::fclose(maps);
        memory.sharedObjects = static_cast<int>(objects.size());
    }
    return memory;
}

} // namespace bench
