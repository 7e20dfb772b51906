/*
 * Implements the midiOut and midiIn device functions on top of whichever MidiDriver
 * CurrentMidiDriver picks, turning driver ports into handles. Opening a device builds a shared
 * device object, resolves the device number, asks the driver for a port, registers the device in a
 * handle table and returns its address as the handle. Every later call looks the handle up first
 * and holds the returned shared_ptr for the whole call, so a concurrent close cannot free the
 * device midway. Output calls go through the port under the device mutex and track running status.
 * Input bytes arrive on the driver thread through Receive, are parsed into short messages and
 * system-exclusive blocks, and reach the program as callbacks, the blocks in buffers it queued
 * with midiInAddBuffer.
 */
#include "platform/MidiApi.h"
#include "platform/MidiDriver.h"
#include "platform/MidiParser.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace platform {

// ---------------------------------------------------------------------------
// Open devices

struct MidiOutDevice {
    std::shared_ptr<MidiDriver> driver; // keeps the driver alive while a port of it is open
    std::unique_ptr<MidiOutputPort> port;
    // Null when the device was opened without CALLBACK_FUNCTION, even if a function was passed;
    // Notify then does nothing.
    MidiCallbackProc callback = nullptr;
    uintptr_t instance = 0;
    // Held around every use of port, so midiOutClose cannot reset the port while another thread is
    // sending on it.
    std::mutex mutex;
    // Last channel status sent (0x80..0xEF), or 0 when none is known; it lets midiOutShortMsg
    // accept a message that begins with data bytes.
    uint8_t runningStatus = 0;

    // The device's own address goes to the callback as the handle, the same value midiOutOpen gave
    // the program.
    void Notify(uint32_t msg, uintptr_t param1 = 0)
    {
        if (callback)
            callback(this, msg, instance, param1, 0);
    }
};

// An open input is both the sink the driver's port writes raw bytes to and the parser's listener,
// so data flows port, Receive, parser, ShortMessage or SysexBlock, callback.
struct MidiInDevice final : MidiByteSink, MidiParser::Listener {
    std::shared_ptr<MidiDriver> driver;
    std::unique_ptr<MidiInputPort> port;
    MidiCallbackProc callback = nullptr;
    uintptr_t instance = 0;

    // Held while bytes from the driver are turned into callbacks, so that
    // once start, stop or reset returns no delivery is half done. Recursive
    // because a callback may call back into the API on the driver thread.
    std::recursive_mutex delivery;
    MidiParser parser; // driver thread only
    // Changed only under delivery; while it is false, parsed messages are dropped and no buffer is
    // used.
    bool started = false;
    // Reset by each start that finds the device stopped, so time stamps count from the latest
    // start.
    std::chrono::steady_clock::time_point startTime;

    // Guards queue; the flags of a header are changed under it while it is being queued or
    // unprepared.
    std::mutex queueMutex;
    std::deque<MIDIHDR *> queue; // buffers the program handed over, oldest first

    void Notify(uint32_t msg, uintptr_t param1 = 0, uintptr_t param2 = 0)
    {
        if (callback)
            callback(this, msg, instance, param1, param2);
    }

    // Milliseconds since the last start, cut to 32 bits, so the stamp wraps after about 49.7 days
    // (2^32 ms).
    uint32_t TimeStamp() const
    {
        const auto elapsed = std::chrono::steady_clock::now() - startTime;
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

    // Pops the oldest queued buffer under queueMutex, or gives null when the program has queued
    // none.
    MIDIHDR *TakeBuffer()
    {
        std::lock_guard lock(queueMutex);
        if (queue.empty())
            return nullptr;
        MIDIHDR *header = queue.front();
        queue.pop_front();
        return header;
    }

    // Clears only the in-queue bit and sets done, so the prepared bit survives and the header can
    // be queued again without preparing it anew.
    static void MarkDone(MIDIHDR *header) { header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE; }

    void Receive(const uint8_t *bytes, std::size_t count) override
    {
        std::lock_guard lock(delivery);
        // Bytes are parsed even while stopped, so that the first message after
        // a start is read with the stream's true running status.
        parser.Push(bytes, count, *this);
    }

    // The packed message goes out as param1 and the time stamp as param2.
    void ShortMessage(uint32_t packed) override
    {
        if (started)
            Notify(MIM_DATA, packed, TimeStamp());
    }

    // Fills the queued buffers in turn; a block larger than a buffer continues
    // in the next one, and what finds no buffer is lost, as with a device.
    // The last part of a block that was cut short, or whose rest found no
    // buffer, is reported as an error.
    void SysexBlock(const std::vector<uint8_t> &block, bool complete) override
    {
        // A block that arrives while stopped is dropped whole and uses no buffer.
        if (!started)
            return;
        std::size_t done = 0;
        MIDIHDR *header = TakeBuffer();
        while (header && done < block.size()) {
            const std::size_t part = std::min<std::size_t>(block.size() - done, header->dwBufferLength);
            std::memcpy(header->lpData, block.data() + done, part);
            header->dwBytesRecorded = static_cast<uint32_t>(part);
            done += part;
            MarkDone(header);
            // The next buffer is taken only while bytes remain, so a block that fits leaves later
            // buffers queued for the blocks that follow.
            MIDIHDR *next = done < block.size() ? TakeBuffer() : nullptr;
            // Example with a complete 300-byte block: buffers of 256 and 256 give 256 bytes as
            // MIM_LONGDATA, then 44 as MIM_LONGDATA; with a single 256-byte buffer, next is null,
            // so those 256 bytes come as MIM_LONGERROR and the last 44 are lost.
            const bool broken = done == block.size() ? !complete : !next;
            Notify(broken ? MIM_LONGERROR : MIM_LONGDATA, reinterpret_cast<uintptr_t>(header), TimeStamp());
            header = next;
        }
    }

    // Hands every waiting buffer back empty.
    void ReturnBuffers()
    {
        // Each buffer comes back marked done with zero bytes recorded, reported as MIM_LONGDATA
        // rather than an error.
        while (MIDIHDR *header = TakeBuffer()) {
            header->dwBytesRecorded = 0;
            MarkDone(header);
            Notify(MIM_LONGDATA, reinterpret_cast<uintptr_t>(header), TimeStamp());
        }
    }

    // Used by midiInClose, which refuses to close while the program still has buffers queued.
    bool HasQueuedBuffers()
    {
        std::lock_guard lock(queueMutex);
        return !queue.empty();
    }
};

namespace {

// Handles are the devices' addresses; the table tells a live handle from a
// null, stale or made-up one without touching the memory it points to.
template <typename Device> class HandleTable {
public:
    // Keyed by the raw address; adding the same device again replaces its entry.
    void Add(const std::shared_ptr<Device> &device)
    {
        std::lock_guard lock(mutex_);
        devices_[device.get()] = device;
    }
    // Returns an owning copy, so the device stays alive for the caller even if another thread
    // removes it meanwhile.
    std::shared_ptr<Device> Find(Device *handle)
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(handle);
        return it == devices_.end() ? nullptr : it->second;
    }
    // Hands the table's reference to the caller; a second Remove of the same handle finds nothing,
    // so a double close gets MMSYSERR_INVALHANDLE.
    std::shared_ptr<Device> Remove(Device *handle)
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(handle);
        if (it == devices_.end())
            return nullptr;
        auto device = std::move(it->second);
        devices_.erase(it);
        return device;
    }

private:
    std::mutex mutex_;
    std::unordered_map<Device *, std::shared_ptr<Device>> devices_;
};

// Left alive at exit: a driver thread may still be delivering while static
// objects are destroyed.
HandleTable<MidiOutDevice> &OpenOutputs()
{
    static auto *table = new HandleTable<MidiOutDevice>;
    return *table;
}

HandleTable<MidiInDevice> &OpenInputs()
{
    static auto *table = new HandleTable<MidiInDevice>;
    return *table;
}

// The driver every later open uses; open devices hold their own reference, so replacing it affects
// only opens made afterwards.
struct DriverChoice {
    std::mutex mutex;
    std::shared_ptr<MidiDriver> driver;
};

DriverChoice &Choice()
{
    static auto *choice = new DriverChoice;
    return *choice;
}

// Only the exact value "loopback" selects the loopback driver; an unset variable or any other
// value gives the system driver.
bool LoopbackWanted()
{
    const char *value = std::getenv("HARMONOVA_MIDI");
    return value && std::string_view(value) == "loopback";
}

// ---------------------------------------------------------------------------
// Device numbers and capabilities

bool IsMapper(uintptr_t deviceId)
{
    // Callers pass -1 either as a 32-bit value or widened to the pointer size.
    return deviceId == MIDI_MAPPER || deviceId == UINTPTR_MAX;
}

// The mapper stands for the first output, or MIDIERR_NODEVICE when there is none. Example with
// three outputs: id 2 gives index 2, id 3 gives MMSYSERR_BADDEVICEID.
MMRESULT ResolveOutput(uintptr_t deviceId, std::size_t count, std::size_t &index)
{
    if (IsMapper(deviceId)) {
        if (count == 0)
            return MIDIERR_NODEVICE;
        index = 0;
        return MMSYSERR_NOERROR;
    }
    if (deviceId >= count)
        return MMSYSERR_BADDEVICEID;
    index = deviceId;
    return MMSYSERR_NOERROR;
}

// The mapper id is far above any count, so here it is refused as a bad id.
MMRESULT ResolveInput(uintptr_t deviceId, std::size_t count, std::size_t &index)
{
    if (deviceId >= count)
        return MMSYSERR_BADDEVICEID; // inputs have no mapper
    index = deviceId;
    return MMSYSERR_NOERROR;
}

// Cuts at a character boundary so a long UTF-8 name stays valid text.
void CopyName(const std::string &name, char (&target)[MAXPNAMELEN])
{
    // At most MAXPNAMELEN - 1 bytes, leaving room for the terminator. When the name is cut and the
    // first dropped byte is a continuation byte (10xxxxxx), length steps back to the lead byte of
    // that character, so the split character is dropped whole.
    std::size_t length = std::min(name.size(), MAXPNAMELEN - 1);
    if (length < name.size())
        while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(target, name.data(), length);
    target[length] = '\0';
}

// Reported as the driver version in every capability record.
constexpr uint32_t DriverVersion = 0x0100;

template <typename Caps> MMRESULT CopyCaps(const Caps &filled, Caps *caps, uint32_t capsSize)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    // Copies only as many bytes as the caller says its record holds; a record larger than Caps
    // keeps the rest of its bytes untouched.
    std::memcpy(caps, &filled, std::min<std::size_t>(capsSize, sizeof(Caps)));
    return MMSYSERR_NOERROR;
}

// Flags 0 means no callback at all, even when a function is passed; the open functions then store
// null.
MMRESULT CheckOpenArguments(const void *handle, MidiCallbackProc callback, uint32_t flags)
{
    if (!handle)
        return MMSYSERR_INVALPARAM;
    if (flags != 0 && flags != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG; // only function callbacks (or none) exist here
    if (flags == CALLBACK_FUNCTION && !callback)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// ---------------------------------------------------------------------------
// Headers

bool IsPrepared(const MIDIHDR *header)
{
    return header->dwFlags & MHDR_PREPARED;
}

bool IsQueued(const MIDIHDR *header)
{
    return header->dwFlags & MHDR_INQUEUE;
}

// Preparing only sets the flag; it needs a buffer of nonzero length and may be repeated on a
// prepared header.
MMRESULT Prepare(MIDIHDR *header)
{
    if (!header || !header->lpData || header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// Refused while the header is marked in queue, that is, waiting in an input queue or being sent.
MMRESULT Unprepare(MIDIHDR *header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (IsQueued(header))
        return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// A header the program may hand to the driver.
MMRESULT CheckHandOver(const MIDIHDR *header)
{
    // The order decides which error wins: an unprepared header reports MIDIERR_UNPREPARED even if
    // it is also marked in queue.
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (!IsPrepared(header))
        return MIDIERR_UNPREPARED;
    if (IsQueued(header))
        return MIDIERR_STILLPLAYING;
    if (!header->lpData || header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// ---------------------------------------------------------------------------
// Error texts, the same for inputs and outputs

const char *ErrorText(MMRESULT code)
{
    // Codes without a text here give null, which CopyErrorText turns into MMSYSERR_BADERRNUM;
    // inputs and outputs share these texts.
    switch (code) {
    case MMSYSERR_NOERROR:
        return "The operation completed successfully.";
    case MMSYSERR_ERROR:
        return "An unspecified error occurred in the MIDI driver.";
    case MMSYSERR_BADDEVICEID:
        return "The specified device identifier is out of range.";
    case MMSYSERR_NOTENABLED:
        return "The device could not be started: no audio output could be opened.";
    case MMSYSERR_ALLOCATED:
        return "The specified device is already in use.";
    case MMSYSERR_INVALHANDLE:
        return "The specified device handle is invalid.";
    case MMSYSERR_NODRIVER:
        return "The driver of the device is not available.";
    case MMSYSERR_NOMEM:
        return "There is not enough memory for the operation.";
    case MMSYSERR_BADERRNUM:
        return "The error number is out of range.";
    case MMSYSERR_INVALFLAG:
        return "An invalid flag was passed to the MIDI function.";
    case MMSYSERR_INVALPARAM:
        return "An invalid parameter was passed to the MIDI function.";
    case MIDIERR_UNPREPARED:
        return "The buffer header has not been prepared.";
    case MIDIERR_STILLPLAYING:
        return "A buffer is still in the driver's queue.";
    case MIDIERR_NOTREADY:
        return "The device is busy; try again later.";
    case MIDIERR_NODEVICE:
        return "No MIDI port was found.";
    case MIDIERR_BADOPENMODE:
        return "The operation is not possible in the mode the device was opened in.";
    default:
        return nullptr;
    }
}

MMRESULT CopyErrorText(MMRESULT code, char *text, uint32_t textSize)
{
    if (!text || textSize == 0)
        return MMSYSERR_INVALPARAM;
    // The text is emptied first, so even an unknown code leaves a terminated empty string behind.
    text[0] = '\0';
    const char *message = ErrorText(code);
    if (!message)
        return MMSYSERR_BADERRNUM;
    // Cut to leave room for the terminator: with textSize 10 the first 9 characters are kept.
    const std::size_t length = std::min<std::size_t>(std::strlen(message), textSize - 1);
    std::memcpy(text, message, length);
    text[length] = '\0';
    return MMSYSERR_NOERROR;
}

} // namespace

// Creates the driver on the first call and returns that same driver afterwards, until a test
// replaces or resets it; the environment is read only when one is created.
std::shared_ptr<MidiDriver> CurrentMidiDriver()
{
    DriverChoice &choice = Choice();
    std::lock_guard lock(choice.mutex);
    if (!choice.driver)
        choice.driver = LoopbackWanted() ? CreateLoopbackDriver() : CreateSystemDriver();
    return choice.driver;
}

void UseMidiDriverForTest(std::shared_ptr<MidiDriver> driver)
{
    DriverChoice &choice = Choice();
    std::lock_guard lock(choice.mutex);
    choice.driver = std::move(driver);
}

// The next CurrentMidiDriver call chooses afresh; devices already open keep their own driver
// alive.
void MidiDriverResetForTest()
{
    DriverChoice &choice = Choice();
    std::lock_guard lock(choice.mutex);
    choice.driver.reset();
}

// ---------------------------------------------------------------------------
// Output

uint32_t midiOutGetNumDevs()
{
    // Asks the driver for a fresh list on each call, so the count follows ports that appear or
    // vanish.
    return static_cast<uint32_t>(CurrentMidiDriver()->Outputs().size());
}

MMRESULT midiOutGetDevCapsA(uintptr_t deviceId, MIDIOUTCAPSA *caps, uint32_t capsSize)
{
    // The list is fetched once, so the resolved index and the entry read belong to the same list.
    const auto outputs = CurrentMidiDriver()->Outputs();
    std::size_t index = 0;
    if (const MMRESULT result = ResolveOutput(deviceId, outputs.size(), index))
        return result;
    const MidiPortInfo &info = outputs[index];
    MIDIOUTCAPSA filled;
    filled.vDriverVersion = DriverVersion;
    CopyName(info.name, filled.szPname);
    filled.wTechnology = info.technology;
    filled.wVoices = info.voices;
    filled.wNotes = info.notes;
    // One bit per channel, all 16 set.
    filled.wChannelMask = 0xFFFF;
    return CopyCaps(filled, caps, capsSize);
}

MMRESULT midiOutOpen(HMIDIOUT *handle, uint32_t deviceId, MidiCallbackProc callback, uintptr_t instance, uint32_t flags)
{
    if (const MMRESULT result = CheckOpenArguments(handle, callback, flags))
        return result;
    *handle = nullptr;
    // If any later step fails, the device is dropped here with *handle still null, and nothing is
    // registered.
    auto device = std::make_shared<MidiOutDevice>();
    device->driver = CurrentMidiDriver();
    std::size_t index = 0;
    if (const MMRESULT result = ResolveOutput(deviceId, device->driver->Outputs().size(), index))
        return result;
    if (const MMRESULT result = device->driver->OpenOutput(index, device->port))
        return result;
    device->callback = flags == CALLBACK_FUNCTION ? callback : nullptr;
    device->instance = instance;
    // Registered before the handle is given out and MOM_OPEN is sent, so a callback that uses the
    // handle finds it.
    OpenOutputs().Add(device);
    *handle = device.get();
    device->Notify(MOM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message)
{
    const auto device = OpenOutputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(device->mutex);
    // Closed by another thread since it was found: nothing to send to.
    if (!device->port)
        return MMSYSERR_INVALHANDLE;
    // Packed low byte first: 0x00403C90 gives 90 3C 40, status then two data bytes.
    uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
    if (bytes[0] < 0x80) {
        // Data bytes first: the message continues the last status sent.
        if (device->runningStatus == 0)
            return MMSYSERR_INVALPARAM;
        // Moves the data bytes up and puts the remembered status in front: 0x0000403C with running
        // status 0x90 becomes 90 3C 40.
        bytes[2] = bytes[1];
        bytes[1] = bytes[0];
        bytes[0] = device->runningStatus;
    }
    const uint8_t status = bytes[0];
    if (status == 0xF0 || status == 0xF7)
        return MMSYSERR_INVALPARAM; // system-exclusive data travels in long messages
    // This length decides how many of the three bytes are checked and sent.
    const std::size_t length = MidiMessageLength(status);
    // A data byte with its top bit set is a status byte to the device: a
    // note of 0xC8 would reach it as the start of a program change, 0xFF as
    // a System Reset.
    if (std::any_of(bytes + 1, bytes + length, [](uint8_t data) { return data > 0x7F; }))
        return MMSYSERR_INVALPARAM;
    // Channel messages set running status, system common messages (F1..F6) clear it, and real-time
    // bytes (F8..FF) leave it alone, since they may come between a status and its data.
    if (status < 0xF0)
        device->runningStatus = status;
    else if (status < 0xF8)
        device->runningStatus = 0;
    return device->port->SendShort(bytes, length);
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR *header, uint32_t /*headerSize*/)
{
    if (!OpenOutputs().Find(handle))
        return MMSYSERR_INVALHANDLE;
    return Prepare(header);
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR *header, uint32_t /*headerSize*/)
{
    if (!OpenOutputs().Find(handle))
        return MMSYSERR_INVALHANDLE;
    return Unprepare(header);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR *header, uint32_t /*headerSize*/)
{
    const auto device = OpenOutputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT result = CheckHandOver(header))
        return result;
    {
        std::lock_guard lock(device->mutex);
        if (!device->port)
            return MMSYSERR_INVALHANDLE;
        // Marked in queue only while the synchronous send runs; by return the header is done or
        // the call failed.
        header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
        const MMRESULT result =
            device->port->SendLong(reinterpret_cast<const uint8_t *>(header->lpData), header->dwBufferLength);
        header->dwFlags &= ~MHDR_INQUEUE;
        // A block may hold any bytes; what follows it must carry its own status.
        device->runningStatus = 0;
        // On failure the header is neither in queue nor done and no MOM_DONE is sent.
        if (result != MMSYSERR_NOERROR)
            return result;
        header->dwFlags |= MHDR_DONE;
    }
    // Sent after the lock is released, so a callback may call back into this device without
    // waiting on its own non-recursive mutex.
    device->Notify(MOM_DONE, reinterpret_cast<uintptr_t>(header));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    // Removed first so no new call can find it; calls that already hold the device find a null
    // port under the mutex and return MMSYSERR_INVALHANDLE.
    const auto device = OpenOutputs().Remove(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(device->mutex);
        device->port.reset();
    }
    // MOM_CLOSE comes after the port is gone, from the closing thread.
    device->Notify(MOM_CLOSE);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetErrorTextA(MMRESULT code, char *text, uint32_t textSize)
{
    return CopyErrorText(code, text, textSize);
}

// ---------------------------------------------------------------------------
// Input

uint32_t midiInGetNumDevs()
{
    // A fresh list on each call, like midiOutGetNumDevs.
    return static_cast<uint32_t>(CurrentMidiDriver()->Inputs().size());
}

MMRESULT midiInGetDevCapsA(uintptr_t deviceId, MIDIINCAPSA *caps, uint32_t capsSize)
{
    const auto inputs = CurrentMidiDriver()->Inputs();
    std::size_t index = 0;
    if (const MMRESULT result = ResolveInput(deviceId, inputs.size(), index))
        return result;
    MIDIINCAPSA filled;
    filled.vDriverVersion = DriverVersion;
    CopyName(inputs[index].name, filled.szPname);
    return CopyCaps(filled, caps, capsSize);
}

MMRESULT midiInOpen(HMIDIIN *handle, uint32_t deviceId, MidiCallbackProc callback, uintptr_t instance, uint32_t flags)
{
    if (const MMRESULT result = CheckOpenArguments(handle, callback, flags))
        return result;
    *handle = nullptr;
    // The device itself is the sink the driver's port delivers to, so its callback and instance
    // are stored before the port is opened.
    auto device = std::make_shared<MidiInDevice>();
    device->driver = CurrentMidiDriver();
    device->callback = flags == CALLBACK_FUNCTION ? callback : nullptr;
    device->instance = instance;
    std::size_t index = 0;
    if (const MMRESULT result = ResolveInput(deviceId, device->driver->Inputs().size(), index))
        return result;
    if (const MMRESULT result = device->driver->OpenInput(index, *device, device->port))
        return result;
    OpenInputs().Add(device);
    *handle = device.get();
    // MIM_OPEN follows registration, so the callback can already use the handle.
    device->Notify(MIM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR *header, uint32_t /*headerSize*/)
{
    if (!OpenInputs().Find(handle))
        return MMSYSERR_INVALHANDLE;
    return Prepare(header);
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR *header, uint32_t /*headerSize*/)
{
    const auto device = OpenInputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // Taken so the in-queue check does not race midiInAddBuffer changing the same flags.
    std::lock_guard lock(device->queueMutex);
    return Unprepare(header);
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR *header, uint32_t /*headerSize*/)
{
    const auto device = OpenInputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // Check and queueing run under one lock, so two threads cannot queue the same header twice.
    std::lock_guard lock(device->queueMutex);
    if (const MMRESULT result = CheckHandOver(header))
        return result;
    // Recorded size cleared and the header marked in queue, not done, until SysexBlock or
    // ReturnBuffers hands it back.
    header->dwBytesRecorded = 0;
    header->lpNext = nullptr;
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    device->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle)
{
    const auto device = OpenInputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // Taken so no delivery is half done when started changes; recursive, so a callback on the
    // driver thread may call this too.
    std::lock_guard lock(device->delivery);
    // A second start keeps the first start time and does not start the port again.
    if (!device->started) {
        device->startTime = std::chrono::steady_clock::now();
        device->started = true;
        device->port->Start();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle)
{
    const auto device = OpenInputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(device->delivery);
    // Buffers stay queued after a stop; only reset hands them back.
    device->started = false;
    device->port->Stop();
    return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle)
{
    const auto device = OpenInputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(device->delivery);
    device->started = false;
    device->port->Stop();
    // Callbacks for the returned buffers run while delivery is held, so no parsed block can fill a
    // buffer between stop and return.
    device->ReturnBuffers();
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle)
{
    const auto device = OpenInputs().Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (device->HasQueuedBuffers())
        return MIDIERR_STILLPLAYING; // the program must take its buffers back first (reset)
    // Removed before the port goes, so no new call finds the device while it is closing.
    OpenInputs().Remove(handle);
    // Not under the delivery lock: the driver thread may be waiting for it,
    // and the port's destructor waits for that thread.
    device->port.reset();
    // MIM_CLOSE is sent once the port's destructor has returned, so no input callback follows it.
    device->Notify(MIM_CLOSE);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInGetErrorTextA(MMRESULT code, char *text, uint32_t textSize)
{
    return CopyErrorText(code, text, textSize);
}

} // namespace platform
