#pragma once

// Puts a system-exclusive block back together from the parts the input hands
// over, one per receive buffer, so that it goes on as one message from its
// F0 to its F7, or not at all: a block cut short, one whose parts were not
// all kept, or one too long for a single message is dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

class TSysexAssembly {
public:
    // The longest block the output sends as one message.
    static constexpr std::size_t MaxLength = 0xFFFF;

    // Takes the next part; gives the whole block once its last part is in,
    // else nothing. broken: the part ends a block cut short.
    std::vector<uint8_t> Take(const uint8_t *data, std::size_t size, bool broken);
    // Forgets the block being put together: the rest of it will not come
    // (a status byte ended it, or events were lost).
    void Drop();

private:
    std::vector<uint8_t> FBlock;
    bool FGathering = false; // a block's first part is in and its last is not
};
