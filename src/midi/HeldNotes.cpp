/*
 * Keeps a note bit and a hold-pedal bit per channel, fed one short message at a time by Take and
 * read back by Holds, Empty and ReleaseMessages. Clear resets both tables by assigning a fresh
 * object.
 */
#include "midi/HeldNotes.h"

#include <algorithm>

namespace {

constexpr uint8_t NoteOff = 0x80;
constexpr uint8_t NoteOn = 0x90;
constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t AllSoundOff = 120;
constexpr uint8_t ResetAllControllers = 121;
constexpr uint8_t AllNotesOff = 123;
constexpr uint8_t PedalDown = 64; // a pedal's value from here up holds
constexpr uint8_t ReleaseVelocity = 64;

} // namespace

void THeldNotes::Take(uint8_t status, uint8_t data1, uint8_t data2)
{
    // The low nibble is the channel and the high one the type: status 0x93 is a note-on on channel
    // 3.
    const int channel = status & 0x0F;
    // Masking keeps the index under 128, inside the bitset.
    const int note = data1 & 0x7F;
    switch (status & 0xF0) {
    case NoteOn:
        FNotes[channel][note] = data2 > 0;
        break;
    case NoteOff:
        FNotes[channel][note] = false;
        break;
    case ControlChange:
        // A control change's data1 is its controller number, and data2 its value.
        if (data1 == AllSoundOff || data1 == AllNotesOff)
            FNotes[channel].reset();
        else if (data1 == ResetAllControllers)
            FPedals[channel].reset();
        else if (const auto *pedal = std::find(HoldPedals.begin(), HoldPedals.end(), data1); pedal != HoldPedals.end())
            FPedals[channel][pedal - HoldPedals.begin()] = data2 >= PedalDown;
        break;
    default:
        break;
    }
}

bool THeldNotes::Holds(int note) const
{
    // A note outside 0 to 127 is never held, rather than reaching the bitset's range check.
    return note >= 0 && note < 128 &&
           std::any_of(FNotes.begin(), FNotes.end(), [note](const auto &notes) { return notes[note]; });
}

bool THeldNotes::Empty() const
{
    return std::none_of(FNotes.begin(), FNotes.end(), [](const auto &notes) { return notes.any(); }) &&
           std::none_of(FPedals.begin(), FPedals.end(), [](const auto &pedals) { return pedals.any(); });
}

void THeldNotes::Clear()
{
    *this = THeldNotes();
}

std::vector<THeldNotes::TMessage> THeldNotes::ReleaseMessages() const
{
    std::vector<TMessage> messages;
    for (int channel = 0; channel < Channels; ++channel)
        for (int note = 0; note < 128; ++note)
            if (FNotes[channel][note])
                messages.push_back({uint8_t(NoteOff | channel), uint8_t(note), ReleaseVelocity});
    // Pedals are lifted only after every note-off is queued.
    for (int channel = 0; channel < Channels; ++channel)
        for (std::size_t pedal = 0; pedal < HoldPedals.size(); ++pedal)
            if (FPedals[channel][pedal])
                messages.push_back({uint8_t(ControlChange | channel), HoldPedals[pedal], 0});
    return messages;
}
