/*
 * Keeps the playbacks' MIDI note-ons on one clock and sends each at its moment. Add queues a
 * playback and wakes a worker thread. Run loops under FLock and calls RunDue, which asks Next for
 * the earliest step (a start, a note or an end), lets Take carry it out, and prunes playbacks that
 * are over after each step. A start overtakes every playback already started and switches off what
 * sounds; a note goes out through Send unless the same note already sounds, and is recorded in
 * FSounding and FChanges. Revise, Cancel and the other entry points change pending notes and
 * expect the caller to hold Lock().
 */
#include "midi/Timekeeper.h"

#include "midi/Miditype.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr int NoteOff = 0x80;
constexpr int NoteOn = 0x90;
// Every note-on goes out at this one velocity, and so does every note-off.
constexpr int Velocity = 64;

// The status byte carries the channel, so channel 2 of a note-on gives 0x92.
platform::MMRESULT SendShort(platform::HMIDIOUT device, int status, int note)
{
    return platform::midiOutShortMsg(device, PackShortMessage(static_cast<uint8_t>(status), static_cast<uint8_t>(note),
                                                              static_cast<uint8_t>(Velocity)));
}

} // namespace

// resumeAt starts at the start moment, so a revision before any note has gone out plans from the
// beginning.
TPlayback::TPlayback(platform::HMIDIOUT output, bool up, const model::TNoteSlots &chord,
                     TPlaybackClock::time_point moment, TNotePlan plan)
    : device(output), ascending(up), notes(chord), start(moment), whole(std::move(plan)),
      pending(whole.notes.begin(), whole.notes.end()), end(whole.end), resumeAt(moment)
{
}

// Only what is still to come moves; start and whole stay as planned. A start due at 100 ms and
// taken at 103 ms moves every pending note, the end and resumeAt 3 ms later.
void TPlayback::Postpone(TPlaybackClock::duration by)
{
    for (TPlannedNote &note : pending)
        note.at += by;
    end += by;
    resumeAt += by;
}

TTimekeeper &TTimekeeper::Instance()
{
    // Left alive at exit: its thread is stopped with the application, and a
    // program without one never starts it.
    static auto *keeper = new TTimekeeper;
    return *keeper;
}

void TTimekeeper::Add(const std::shared_ptr<TPlayback> &playback)
{
    // Counts from 1 and breaks ties between equal steps in Next.
    playback->order = ++FAdded;
    FPlaybacks.push_back(playback);
    Wake();
}

void TTimekeeper::Revise(TPlayback &playback, TNotePlan plan)
{
    // Any other plan replaces pending and end, and the thread is woken because the next note may
    // now fall earlier than the moment it waits for.
    if (playback.Over() ||
        (std::equal(playback.pending.begin(), playback.pending.end(), plan.notes.begin(), plan.notes.end()) &&
         playback.end == plan.end))
        return;
    playback.pending.assign(plan.notes.begin(), plan.notes.end());
    playback.end = plan.end;
    Wake();
}

void TTimekeeper::Cancel(TPlayback &playback)
{
    // Notes that already sound keep sounding: no note-off goes out here.
    playback.cancelled = true;
    playback.pending.clear();
    Prune();
}

// Playbacks not yet started keep their start and will overtake in turn when it comes.
void TTimekeeper::OvertakeStarted(const TPlayback *except)
{
    for (const auto &playback : FPlaybacks)
        if (playback.get() != except && playback->started) {
            playback->cancelled = true;
            playback->pending.clear();
        }
    Prune();
}

void TTimekeeper::CancelAll()
{
    for (const auto &playback : FPlaybacks) {
        playback->cancelled = true;
        playback->pending.clear();
    }
    Prune();
}

void TTimekeeper::DeviceClosing(platform::HMIDIOUT device)
{
    for (const auto &playback : FPlaybacks)
        if (playback->device == device && !playback->Over()) {
            // The refusal, not cancelled, makes it Over, so the playback ends as if the device had
            // refused its next message.
            playback->refusal = platform::MMSYSERR_INVALHANDLE;
            playback->pending.clear();
        }
    Prune();
}

platform::MMRESULT TTimekeeper::SwitchOff(platform::HMIDIOUT device)
{
    // Stops at the first refusal, so the slots not reached stay remembered as sounding; each slot
    // cleared is reported as (slot, 0).
    for (int slot = TSentNotes::Low; slot <= TSentNotes::High; ++slot) {
        TSentNote &sent = FSounding[slot];
        if (sent.key == 0)
            continue;
        if (const platform::MMRESULT refusal = SendShort(device, NoteOff + sent.channel, sent.note))
            return refusal;
        sent = {};
        FChanges.emplace_back(slot, 0);
    }
    return platform::MMSYSERR_NOERROR;
}

// The earliest step of any playback: its start, its next note, or the end of
// its last wait. A start comes before a note of the same moment, which it
// overtakes; among equals the playback added first goes first.
bool TTimekeeper::Next(TDue &due) const
{
    bool found = false;
    for (const auto &playback : FPlaybacks) {
        // Started with nothing pending, all that is left is the end of its last wait.
        TDue candidate{playback.get(), TStep::End, playback->end};
        if (!playback->started)
            candidate = {playback.get(), TStep::Start, playback->start};
        else if (!playback->pending.empty())
            candidate = {playback.get(), TStep::Note, playback->pending.front().at};
        // The enum order Start, Note, End sets the step rank, so a note and an end at the same
        // moment put the note first.
        const auto rank = [](const TDue &d) { return std::tuple(d.at, d.step, d.playback->order); };
        if (!found || rank(candidate) < rank(due)) {
            due = candidate;
            found = true;
        }
    }
    return found;
}

void TTimekeeper::Take(const TDue &due, TPlaybackClock::time_point now)
{
    TPlayback &playback = *due.playback;
    switch (due.step) {
    case TStep::Start:
        // Moves its notes by how late the start is taken.
        if (playback.followsItsStart)
            playback.Postpone(now - playback.start);
        // Whatever started before it has been overtaken.
        OvertakeStarted(&playback);
        playback.started = true;
        // A refused note-off makes the playback Over before any note of it goes out.
        playback.refusal = SwitchOff(playback.device);
        break;
    case TStep::Note:
        Send(playback, playback.pending.front());
        break;
    case TStep::End:
        playback.finished = true;
        break;
    }
}

bool TTimekeeper::Sounds(const TSentNote &note) const
{
    return std::any_of(FSounding.begin(), FSounding.end(), [&note](const TSentNote &sounding) {
        // The status bytes are compared as they go out, not the raw channels.
        return sounding.key != 0 && sounding.note == note.note &&
               static_cast<uint8_t>(NoteOn + sounding.channel) == static_cast<uint8_t>(NoteOn + note.channel);
    });
}

void TTimekeeper::Send(TPlayback &playback, const TPlannedNote &planned)
{
    // A copy, since planned may be the front that pop_front destroys.
    const TPlannedNote note = planned;
    playback.pending.pop_front();
    // A note that sounds already is not struck again: a synthesizer would
    // take the second note-on as a second voice, and the one note-off to
    // come would leave the first sounding.
    if (!Sounds(note.sent)) {
        playback.refusal = SendShort(playback.device, NoteOn + note.sent.channel, note.sent.note);
        if (playback.refusal != platform::MMSYSERR_NOERROR) {
            // The refusal alone makes the playback Over; nothing more of it is tried.
            playback.pending.clear();
            return;
        }
        FSounding[note.slot] = note.sent;
        FChanges.emplace_back(note.slot, note.sent.key);
    }
    // Moves on even when the note was skipped. Visited 2 at 500 ms with 250 ms after it lets a new
    // plan begin at 3, at 750 ms.
    playback.resumeVisited = note.visited + 1;
    playback.resumeAt = note.at + note.waitAfter;
}

bool TTimekeeper::RunDue()
{
    // Read once, so steps postponed past this moment wait for the next pass.
    const TPlaybackClock::time_point now = TPlaybackClock::now();
    bool taken = false;
    TDue due;
    while (Next(due) && due.at <= now) {
        Take(due, now);
        Prune();
        taken = true;
    }
    return taken;
}

void TTimekeeper::Prune()
{
    // A playback still held elsewhere by its shared_ptr survives the erase.
    std::erase_if(FPlaybacks, [](const auto &playback) { return playback->Over(); });
}

void TTimekeeper::Wake()
{
    // After Stop has joined it, the thread is no longer joinable, so the next playback starts a
    // new one.
    if (!FThread.joinable()) {
        FStopping = false;
        FThread = std::thread([this] { Run(); });
    }
    FChanged.notify_all();
}

void TTimekeeper::Run()
{
    platform::NameThisThread("hn-timekeeper");
    platform::RequestRealtime(platform::TimekeepingPriority);
    FThreadId = platform::ThisThreadId();
    std::unique_lock lock(FLock);
    while (!FStopping) {
        if (RunDue()) {
            if (FOnChange) {
                // Unlocked so that the callback can take the lock itself, for instance to call
                // TakeChanges.
                lock.unlock();
                FOnChange();
                lock.lock();
            }
            continue;
        }
        TDue due;
        // Wake's notify cuts this wait short when a new or revised playback falls earlier.
        if (Next(due))
            FChanged.wait_until(lock, due.at);
        else
            FChanged.wait(lock);
    }
    FThreadId = 0;
}

void TTimekeeper::Stop()
{
    {
        // The thread needs the lock to see FStopping, so it is released before the join.
        std::lock_guard lock(FLock);
        for (const auto &playback : FPlaybacks) {
            playback->cancelled = true;
            playback->pending.clear();
        }
        FPlaybacks.clear();
        FStopping = true;
        FChanged.notify_all();
    }
    if (FThread.joinable())
        FThread.join();
}
