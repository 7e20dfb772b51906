/*
 * Tests TSysexAssembly, which takes receive-buffer parts in turn, each with a flag saying it was
 * cut short, and returns a non-empty block only when one has run whole from F0 to F7 within
 * MaxLength. The table test feeds each case's parts to a fresh assembly and compares the blocks
 * that came out. The second test checks that Drop discards a block begun so far, so its later end
 * gives nothing.
 */
#include "midi/SysexAssembly.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Part {
    Bytes bytes;
    bool broken = false;
};

// The parts handed over in turn, and the blocks that come out whole.
struct AssemblyCase {
    const char *what;
    std::vector<Part> parts;
    std::vector<Bytes> blocks;
};

// Fills with 0x11 and overwrites both ends, so Block(5) is F0 11 11 11 F7.
Bytes Block(std::size_t length)
{
    Bytes block(length, 0x11);
    block.front() = 0xF0;
    block.back() = 0xF7;
    return block;
}

Bytes Slice(const Bytes &bytes, std::size_t from, std::size_t to)
{
    return {bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to)};
}

// Long is exactly MaxLength bytes and TooLong one more; the cases below hand each over as its
// first 4096 bytes, then the rest.
const Bytes Long = Block(TSysexAssembly::MaxLength);
const Bytes TooLong = Block(TSysexAssembly::MaxLength + 1);

const AssemblyCase assemblyCases[] = {
    {"one part", {{{0xF0, 1, 0xF7}}}, {{0xF0, 1, 0xF7}}},
    {"three parts", {{{0xF0, 1}}, {{2, 3}}, {{4, 0xF7}}}, {{0xF0, 1, 2, 3, 4, 0xF7}}},
    {"cut short", {{{0xF0, 1, 2}, true}}, {}},
    {"cut short in its second part", {{{0xF0, 1}}, {{2}, true}, {{3, 0xF7}}}, {}},
    {"a new block before the end of the last", {{{0xF0, 1}}, {{0xF0, 2, 0xF7}}}, {{0xF0, 2, 0xF7}}},
    {"the rest of a block whose beginning was not kept", {{{2, 3}}, {{4, 0xF7}}}, {}},
    {"empty buffers handed back", {{{}}, {{0xF0, 1}}, {{}}, {{0xF7}}}, {{0xF0, 1, 0xF7}}},
    {"the longest one message holds", {{Slice(Long, 0, 4096)}, {Slice(Long, 4096, Long.size())}}, {Long}},
    {"one byte too long", {{Slice(TooLong, 0, 4096)}, {Slice(TooLong, 4096, TooLong.size())}}, {}},
    {"a block after a dropped one", {{{0xF0, 1}, true}, {{2, 0xF7}}, {{0xF0, 3, 0xF7}}}, {{0xF0, 3, 0xF7}}},
};

TEST(SysexAssembly, GivesBlocksWholeFromF0ToF7OrNotAtAll)
{
    for (const AssemblyCase &c : assemblyCases) {
        SCOPED_TRACE(c.what);
        TSysexAssembly assembly;
        std::vector<Bytes> blocks;
        // An empty result means this part finished no block, so only non-empty results are
        // collected.
        for (const Part &part : c.parts)
            if (Bytes block = assembly.Take(part.bytes.data(), part.bytes.size(), part.broken); !block.empty())
                blocks.push_back(block);
        EXPECT_EQ(blocks, c.blocks);
    }
}

TEST(SysexAssembly, ADroppedBlockNeverEndsAndTheNextComesWhole)
{
    TSysexAssembly assembly;
    const Bytes start{0xF0, 1}, end{2, 0xF7}, next{0xF0, 3, 0xF7};
    EXPECT_TRUE(assembly.Take(start.data(), start.size(), false).empty());
    // Without this Drop, the end part would complete F0 1 2 F7 instead of giving nothing.
    assembly.Drop();
    EXPECT_TRUE(assembly.Take(end.data(), end.size(), false).empty());
    EXPECT_EQ(assembly.Take(next.data(), next.size(), false), next);
}

} // namespace
