#include "midi/SysexAssembly.h"

#include <utility>

namespace {
constexpr uint8_t SysexStart = 0xF0;
constexpr uint8_t SysexEnd = 0xF7;
} // namespace

std::vector<uint8_t> TSysexAssembly::Take(const uint8_t *data, std::size_t size, bool broken)
{
    // A buffer handed back empty carries nothing.
    if (size == 0)
        return {};
    if (data[0] == SysexStart) {
        // Whatever was being put together never got its end.
        FBlock.clear();
        FGathering = true;
    } else if (!FGathering) {
        return {}; // the rest of a block already dropped
    }
    if (broken || FBlock.size() + size > MaxLength) {
        Drop();
        return {};
    }
    FBlock.insert(FBlock.end(), data, data + size);
    if (FBlock.back() != SysexEnd)
        return {};
    FGathering = false;
    return std::exchange(FBlock, {});
}

void TSysexAssembly::Drop()
{
    FBlock.clear();
    FGathering = false;
}
