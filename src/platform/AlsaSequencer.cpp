/*
 * Connects the program to the ALSA sequencer as MIDI output and input devices. AlsaSequencer lists
 * the ports of other clients, leaving out the system client, the through client and every client
 * id in the shared AlsaOwnClients set; each connection this file opens adds its own id to that set
 * and removes it when it closes. Opening an output or input makes a separate sequencer connection
 * with one port subscribed to the chosen address. Outgoing bytes become events through
 * AlsaMidiCodec, with system-exclusive data sorted out by MidiParser and sent in chunks. Incoming
 * events are decoded on a thread of their own and handed to a MidiByteSink.
 */
#include "platform/AlsaSequencer.h"
#include "platform/MidiParser.h"
#include "platform/Realtime.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// Installed by SilenceAlsaErrors in place of the library's default handler, so the library prints
// nothing itself; failures are still seen through the return codes checked below.
void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// Enough for any short message; system-exclusive data bypasses the coder.
constexpr std::size_t CodecBufferSize = 256;
// Large blocks go out in pieces, as a kernel pool of modest size accepts them.
constexpr std::size_t SysexChunk = 256;

constexpr int SystemClient = SND_SEQ_CLIENT_SYSTEM;
// Compared with each client's name in List, so no port of this client is ever offered as a device.
const std::string ThroughClient = "Midi Through";

// Other programs see our connections under the program's name.
const char *ClientName()
{
    // The glibc global holding the last path component of the name the program was started under.
    return program_invocation_short_name;
}

// Owns one ALSA info object for a scope; List reuses a single one of each across all its queries.
struct ClientInfo {
    snd_seq_client_info_t *info = nullptr;
    ClientInfo() { snd_seq_client_info_malloc(&info); }
    ~ClientInfo() { snd_seq_client_info_free(info); }
};

struct PortInfo {
    snd_seq_port_info_t *info = nullptr;
    PortInfo() { snd_seq_port_info_malloc(&info); }
    ~PortInfo() { snd_seq_port_info_free(info); }
};

// One connection to the sequencer with one port of ours, as each open device
// has: events for different devices never meet in one queue.
class AlsaConnection {
public:
    // The set is shared with the sequencer and every other open port, so a listing sees every
    // connection that is open.
    AlsaConnection(std::shared_ptr<AlsaOwnClients> own) : own_(std::move(own)) {}
    ~AlsaConnection()
    {
        // Nothing to undo when Open was never called or snd_seq_open failed.
        if (!seq_)
            return;
        // Removed before closing, so the set holds only the ids of connections still open, which
        // List leaves out.
        own_->Remove(snd_seq_client_id(seq_));
        snd_seq_close(seq_); // takes our port and its subscription with it
    }
    AlsaConnection(const AlsaConnection &) = delete;
    AlsaConnection &operator=(const AlsaConnection &) = delete;

    // On an open failure seq_ is reset so the destructor does nothing; a port failure keeps the
    // connection open, and the destructor then closes it. MMSYSERR_NOERROR is zero, so callers
    // test the result for truth.
    MMRESULT Open(int streams, int mode, const char *portName, unsigned int capabilities)
    {
        if (snd_seq_open(&seq_, "default", streams, mode) < 0) {
            seq_ = nullptr;
            return MMSYSERR_NODRIVER;
        }
        // Recorded as soon as the client exists, so a listing skips it from then on.
        own_->Add(snd_seq_client_id(seq_));
        snd_seq_set_client_name(seq_, ClientName());
        port_ = snd_seq_create_simple_port(seq_, portName, capabilities,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // The ALSA call returns the new port's number, or a negative error.
        return port_ < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    }

    // Maps a connect result: 0 or more gives MMSYSERR_NOERROR, -EBUSY gives MMSYSERR_ALLOCATED,
    // and any other negative value, such as -ENOENT, gives MMSYSERR_ERROR.
    static MMRESULT ConnectResult(int error)
    {
        if (error >= 0)
            return MMSYSERR_NOERROR;
        return error == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_ERROR;
    }

    snd_seq_t *Seq() const { return seq_; }
    int Port() const { return port_; }

private:
    std::shared_ptr<AlsaOwnClients> own_;
    snd_seq_t *seq_ = nullptr;
    int port_ = -1;
};

// Short messages go straight through the codec. Long data goes through MidiParser, which calls
// back ShortMessage for each message it finds and SysexBlock for system-exclusive data; failed_
// gathers failures across the callbacks of one SendLong.
class AlsaOutputPort final : public MidiOutputPort, private MidiParser::Listener {
public:
    explicit AlsaOutputPort(std::shared_ptr<AlsaOwnClients> own) : connection_(std::move(own)) {}

    MMRESULT Open(const AlsaPortAddress &target)
    {
        // A codec whose coders could not be made is reported as out of memory.
        if (!codec_.Ready())
            return MMSYSERR_NOMEM;
        const unsigned int capabilities = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        if (const MMRESULT result = connection_.Open(SND_SEQ_OPEN_OUTPUT, 0, "out", capabilities))
            return result;
        // Subscribes the target to our read-capable port, so the events that Output addresses to
        // subscribers reach it.
        return AlsaConnection::ConnectResult(
            snd_seq_connect_to(connection_.Seq(), connection_.Port(), target.client, target.port));
    }

    // The encoder keeps a partial message between calls: the bytes 90 3C 40 give one note-on
    // event, while a call that ends mid-message gives no event until the rest comes. The first
    // event that fails to go out ends the call, and the later events of that call are dropped.
    MMRESULT SendShort(const uint8_t *bytes, std::size_t count) override
    {
        for (snd_seq_event_t &event : codec_.Encode(bytes, count))
            if (!Output(event))
                return MMSYSERR_ERROR;
        return MMSYSERR_NOERROR;
    }

    MMRESULT SendLong(const uint8_t *bytes, std::size_t count) override
    {
        // Reset here because the callbacks only ever set it.
        failed_ = false;
        parser_.Push(bytes, count, *this);
        return failed_ ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    }

private:
    // Stamps our port as the source, addresses every subscriber and sends without a queue;
    // output_direct skips the output buffer, so no drain is needed afterwards.
    bool Output(snd_seq_event_t &event)
    {
        snd_seq_ev_set_source(&event, connection_.Port());
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return snd_seq_event_output_direct(connection_.Seq(), &event) >= 0;
    }

    // Goes back through SendShort so that it uses the same encoder state.
    void ShortMessage(uint32_t packed) override
    {
        const auto bytes = UnpackShortMessage(packed);
        if (SendShort(bytes.data(), bytes.size()) != MMSYSERR_NOERROR)
            failed_ = true;
    }

    void SysexBlock(const std::vector<uint8_t> &block, bool complete) override
    {
        // A block a status byte cut short would reach the device with no F7:
        // what it would make of it is anyone's guess.
        if (!complete)
            return;
        // A 600-byte block goes out as 256, 256 and 88 bytes. A piece that fails marks the
        // failure, but the rest are still sent.
        for (std::size_t done = 0; done < block.size(); done += SysexChunk) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            const std::size_t part = std::min(SysexChunk, block.size() - done);
            // The event only points into block, so block must stay alive until the send returns.
            snd_seq_ev_set_sysex(&event, part, const_cast<uint8_t *>(block.data() + done));
            if (!Output(event))
                failed_ = true;
        }
    }

    AlsaConnection connection_;
    AlsaMidiCodec codec_;
    MidiParser parser_;
    bool failed_ = false;
};

// Reads the events sent to our subscribed port on a thread of its own,
// waiting on the sequencer and on a pipe that tells it to end.
class AlsaInputPort final : public MidiInputPort {
public:
    explicit AlsaInputPort(std::shared_ptr<AlsaOwnClients> own) : connection_(std::move(own)) {}

    // The byte written wakes the poll in Run, which returns once the pipe has an event. The pipe
    // is closed only after the join, since the thread is polling its read end.
    ~AlsaInputPort() override
    {
        if (thread_.joinable()) {
            const char stop = 1;
            [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : wake_)
            if (fd >= 0)
                close(fd);
    }

    // The sink is captured by reference and must outlive this port. If the subscription fails, no
    // thread starts, and the destructor only closes the pipe and the connection.
    MMRESULT Open(const AlsaPortAddress &source, MidiByteSink &sink)
    {
        // The pipe is non-blocking, so the destructor's wake-up write never blocks.
        if (!codec_.Ready() || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
            return MMSYSERR_NOMEM;
        const unsigned int capabilities = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        // Opened non-blocking, so snd_seq_event_input in Drain returns an error once the queue is
        // empty instead of waiting.
        if (const MMRESULT result = connection_.Open(SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK, "in", capabilities))
            return result;
        const MMRESULT result = AlsaConnection::ConnectResult(
            snd_seq_connect_from(connection_.Seq(), connection_.Port(), source.client, source.port));
        if (result == MMSYSERR_NOERROR)
            thread_ = std::thread([this, &sink] { Run(sink); });
        return result;
    }

private:
    void Run(MidiByteSink &sink)
    {
        // MIDI thru goes out from here as events arrive.
        NameThisThread("hn-alsa-in");
        RequestRealtime(TimekeepingPriority);
        snd_seq_t *seq = connection_.Seq();
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        // The pipe's read end goes first, in fds[0], and the sequencer's descriptors fill the
        // rest.
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        fds[0] = {wake_[0], POLLIN, 0};
        snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned int>(count), POLLIN);
        for (;;) {
            // Waits without a timeout. A signal only restarts the wait; any other poll failure
            // ends the thread silently.
            if (poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Any event on the pipe, an error or hang-up included, ends the thread.
            if (fds[0].revents)
                return;
            Drain(seq, sink);
        }
    }

    // Reads until the non-blocking queue reports it is empty with a negative result, so that one
    // wake-up takes every event that has arrived.
    void Drain(snd_seq_t *seq, MidiByteSink &sink)
    {
        for (;;) {
            snd_seq_event_t *event = nullptr;
            const int result = snd_seq_event_input(seq, &event);
            if (result == -ENOSPC)
                continue; // events were lost in an overrun; go on with the next
            if (result < 0 || !event)
                return;
            // Events that the codec cannot turn into bytes give an empty result and are skipped.
            const auto bytes = codec_.Decode(*event);
            if (!bytes.empty())
                sink.Receive(bytes.data(), bytes.size());
        }
    }

    AlsaConnection connection_;
    AlsaMidiCodec codec_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace

void SilenceAlsaErrors()
{
    static std::once_flag once;
    // Installs the handler once, however many sequencers are made and on whichever threads.
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

// ---------------------------------------------------------------------------

AlsaMidiCodec::AlsaMidiCodec()
{
    // A failed allocation leaves the pointer null, and the destructor skips freeing it.
    if (snd_midi_event_new(CodecBufferSize, &encoder_) < 0)
        encoder_ = nullptr;
    if (snd_midi_event_new(CodecBufferSize, &decoder_) < 0)
        decoder_ = nullptr;
    if (decoder_)
        snd_midi_event_no_status(decoder_, 1); // else repeated status bytes vanish
}

AlsaMidiCodec::~AlsaMidiCodec()
{
    if (encoder_)
        snd_midi_event_free(encoder_);
    if (decoder_)
        snd_midi_event_free(decoder_);
}

// snd_midi_event_encode_byte returns 1 when a byte completes an event; an event of type NONE
// carries nothing to send and is not kept.
std::vector<snd_seq_event_t> AlsaMidiCodec::Encode(const uint8_t *bytes, std::size_t count)
{
    std::vector<snd_seq_event_t> events;
    for (std::size_t i = 0; i < count; ++i) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        if (snd_midi_event_encode_byte(encoder_, bytes[i], &event) == 1 && event.type != SND_SEQ_EVENT_NONE)
            events.push_back(event);
    }
    return events;
}

std::vector<uint8_t> AlsaMidiCodec::Decode(const snd_seq_event_t &event)
{
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        // The bytes are copied out at once, since the event that snd_seq_event_input gives lives
        // in the library's buffer only until the next read.
        const auto *data = static_cast<const uint8_t *>(event.data.ext.ptr);
        return {data, data + event.data.ext.len};
    }
    unsigned char buffer[CodecBufferSize];
    // A length of 0 or less, for an event with no MIDI byte form or one too large for the buffer,
    // gives no bytes.
    const long length = snd_midi_event_decode(decoder_, buffer, sizeof buffer, &event);
    if (length <= 0)
        return {};
    return {buffer, buffer + length};
}

// ---------------------------------------------------------------------------

void AlsaOwnClients::Add(int client)
{
    // Every access holds the mutex, so Add and Remove from the connections never interleave with
    // Contains from List.
    std::lock_guard lock(mutex_);
    clients_.insert(client);
}

void AlsaOwnClients::Remove(int client)
{
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it != clients_.end())
        clients_.erase(it);
}

bool AlsaOwnClients::Contains(int client)
{
    std::lock_guard lock(mutex_);
    return clients_.count(client) > 0;
}

// ---------------------------------------------------------------------------

AlsaSequencer::AlsaSequencer()
{
    SilenceAlsaErrors();
}

AlsaSequencer::~AlsaSequencer()
{
    if (lister_)
        snd_seq_close(lister_);
}

snd_seq_t *AlsaSequencer::Lister()
{
    // Tried again on every listing: the sequencer may appear while the
    // program runs (a module loaded, a device plugged in).
    if (!lister_ && snd_seq_open(&lister_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        lister_ = nullptr;
    // True only on the first call after the lister opens, so it is named and recorded once.
    if (lister_ && !own_->Contains(snd_seq_client_id(lister_))) {
        snd_seq_set_client_name(lister_, ClientName());
        own_->Add(snd_seq_client_id(lister_));
    }
    return lister_;
}

std::vector<AlsaPortAddress> AlsaSequencer::List(unsigned int capabilities)
{
    // The mutex guards lister_ and the queries made on it.
    std::lock_guard lock(mutex_);
    std::vector<AlsaPortAddress> ports;
    snd_seq_t *seq = Lister();
    if (!seq)
        return ports;
    ClientInfo client;
    PortInfo port;
    // -1 makes the first snd_seq_query_next_client call return the lowest client.
    snd_seq_client_info_set_client(client.info, -1);
    while (snd_seq_query_next_client(seq, client.info) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client.info);
        const std::string clientName = snd_seq_client_info_get_name(client.info);
        if (clientId == SystemClient || clientName == ThroughClient || own_->Contains(clientId))
            continue;
        snd_seq_port_info_set_client(port.info, clientId);
        snd_seq_port_info_set_port(port.info, -1);
        while (snd_seq_query_next_port(seq, port.info) >= 0) {
            const unsigned int offered = snd_seq_port_info_get_capability(port.info);
            // Every bit asked for must be offered: a port offering WRITE but not SUBS_WRITE is
            // left out of Outputs.
            if ((offered & capabilities) != capabilities || (offered & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            ports.push_back({clientId, snd_seq_port_info_get_port(port.info),
                             clientName + ":" + snd_seq_port_info_get_name(port.info)});
        }
    }
    // Sorted by client, then port, so the order is stable: (20,1), (14,0), (20,0) becomes (14,0),
    // (20,0), (20,1).
    std::sort(ports.begin(), ports.end(), [](const AlsaPortAddress &a, const AlsaPortAddress &b) {
        return a.client != b.client ? a.client < b.client : a.port < b.port;
    });
    return ports;
}

std::vector<AlsaPortAddress> AlsaSequencer::Outputs()
{
    return List(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
}

std::vector<AlsaPortAddress> AlsaSequencer::Inputs()
{
    return List(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
}

// port is set only on success. On a failure the half-opened output is destroyed here, which closes
// its connection.
MMRESULT AlsaSequencer::OpenOutput(const AlsaPortAddress &target, std::unique_ptr<MidiOutputPort> &port)
{
    auto output = std::make_unique<AlsaOutputPort>(own_);
    if (const MMRESULT result = output->Open(target))
        return result;
    port = std::move(output);
    return MMSYSERR_NOERROR;
}

// As OpenOutput; sink must also outlive the port that is handed back.
MMRESULT AlsaSequencer::OpenInput(const AlsaPortAddress &source, MidiByteSink &sink,
                                  std::unique_ptr<MidiInputPort> &port)
{
    auto input = std::make_unique<AlsaInputPort>(own_);
    if (const MMRESULT result = input->Open(source, sink))
        return result;
    port = std::move(input);
    return MMSYSERR_NOERROR;
}

} // namespace platform
