/*
 * Tests that a THeldNotes fed a MIDI stream one message at a time reports, as release messages,
 * just what the stream left sounding or held down. After replays a stream through Take. The table
 * test compares ReleaseMessages with each expected list, then feeds that list back through Take to
 * check it leaves nothing held. A second test checks Holds by note number, at the edges of the
 * note range and after Clear.
 */
#include "midi/HeldNotes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Messages = std::vector<THeldNotes::TMessage>;

// Each message is a status byte then two data bytes, given to Take in stream order.
THeldNotes After(const Messages &messages)
{
    THeldNotes notes;
    for (const auto &message : messages)
        notes.Take(message[0], message[1], message[2]);
    return notes;
}

// What a stream leaves on, and what lets it go: each note on the channel it
// was switched on, a pedal left down lifted, in the order of the channels.
struct HeldCase {
    const char *what;
    Messages stream;
    // Note-offs at velocity 64 and pedals lifted to 0, in the order ReleaseMessages gives them;
    // empty when the stream leaves nothing on.
    Messages release;
};

const HeldCase heldCases[] = {
    {"nothing", {}, {}},
    {"a note on", {{0x91, 60, 100}}, {{0x81, 60, 64}}},
    {"released by a note-off", {{0x91, 60, 100}, {0x81, 60, 0}}, {}},
    {"released by velocity 0", {{0x91, 60, 100}, {0x91, 60, 0}}, {}},
    {"released on another channel only", {{0x91, 60, 100}, {0x82, 60, 64}}, {{0x81, 60, 64}}},
    {"pressed twice, released once", {{0x90, 60, 100}, {0x90, 60, 90}, {0x80, 60, 64}}, {}},
    {"two channels", {{0x9F, 48, 1}, {0x90, 72, 127}, {0x90, 24, 5}}, {{0x80, 24, 64}, {0x80, 72, 64}, {0x8F, 48, 64}}},
    {"sustain and sostenuto down, hold 2 let go",
     {{0xB3, 64, 127}, {0xB3, 66, 64}, {0xB3, 69, 127}, {0xB3, 69, 0}},
     {{0xB3, 64, 0}, {0xB3, 66, 0}}},
    {"a pedal below half way", {{0xB0, 64, 63}}, {}},
    {"all notes off on its channel", {{0x90, 60, 1}, {0x91, 61, 1}, {0xB0, 123, 0}}, {{0x81, 61, 64}}},
    {"all sound off", {{0x90, 60, 1}, {0xB0, 120, 0}}, {}},
    {"reset all controllers lifts the pedals", {{0x90, 60, 1}, {0xB0, 64, 127}, {0xB0, 121, 0}}, {{0x80, 60, 64}}},
    {"other messages change nothing", {{0xA0, 60, 1}, {0xC0, 60, 0}, {0xD0, 60, 0}, {0xE0, 0, 64}, {0xF8, 0, 0}}, {}},
};

TEST(HeldNotes, LetsGoOfWhatTheStreamLeftOnEachOnItsOwnChannel)
{
    for (const HeldCase &c : heldCases) {
        SCOPED_TRACE(c.what);
        const THeldNotes notes = After(c.stream);
        EXPECT_EQ(notes.ReleaseMessages(), c.release);
        EXPECT_EQ(notes.Empty(), c.release.empty());
        // What lets it go leaves nothing on.
        THeldNotes released = notes;
        for (const auto &message : c.release)
            released.Take(message[0], message[1], message[2]);
        EXPECT_TRUE(released.Empty());
    }
}

TEST(HeldNotes, ANoteIsHeldOnWhicheverChannelItWasPressed)
{
    // Note 60 was pressed on channel 5, while Holds asks by note number alone; note 61 is ended by
    // velocity 0, and -1 and 128 lie outside 0 to 127.
    THeldNotes notes = After({{0x95, 60, 100}, {0x90, 61, 100}, {0x90, 61, 0}});
    EXPECT_TRUE(notes.Holds(60));
    EXPECT_FALSE(notes.Holds(61));
    EXPECT_FALSE(notes.Holds(-1));
    EXPECT_FALSE(notes.Holds(128));
    notes.Clear();
    EXPECT_FALSE(notes.Holds(60));
    EXPECT_TRUE(notes.Empty());
}

} // namespace
