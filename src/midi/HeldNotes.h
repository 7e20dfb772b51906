#pragma once

// What a stream of MIDI short messages leaves switched on: the notes, by
// channel, and the pedals that keep notes sounding. Kept of a keyboard's
// stream it tells the keys held; kept of what went out to an output, it
// tells what must be sent there for nothing to sound any more.
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

class THeldNotes {
public:
    using TMessage = std::array<uint8_t, 3>;

    // One short message, as its status and data bytes. A note-on of
    // velocity 0 lets its note go as a note-off does; "all notes off" and
    // "all sound off" let a channel's notes go, "reset all controllers" its
    // pedals. Everything else changes nothing.
    void Take(uint8_t status, uint8_t data1, uint8_t data2);
    // The note is held on some channel.
    bool Holds(int note) const;
    bool Empty() const;
    void Clear();
    // What lets everything go: a note-off for each note on its own channel,
    // then each pedal down lifted on its own; channels and notes in order.
    std::vector<TMessage> ReleaseMessages() const;

private:
    static constexpr int Channels = 16;
    // Sustain, sostenuto and hold 2: a note let go under them sounds on.
    static constexpr std::array<uint8_t, 3> HoldPedals = {64, 66, 69};

    std::array<std::bitset<128>, Channels> FNotes;
    std::array<std::bitset<HoldPedals.size()>, Channels> FPedals;
};
