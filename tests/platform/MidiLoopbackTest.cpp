/*
 * Drives the loopback MIDI driver through the multimedia-style midiOut and midiIn calls, as the
 * program itself does. Bytes sent to the output are recorded and read back with loopback::Sent.
 * Bytes for the input come from loopback::Feed, or from a file or FIFO named in an environment
 * variable, and reach CallbackLog on the driver's own thread. The output fixture opens device 0 in
 * SetUp and closes it in TearDown. The input fixture opens on request, and its Close resets the
 * device, unprepares every buffer it queued and only then closes, the order the driver requires.
 */
#include "EventWait.h"
#include "MidiTestSupport.h"
#include "platform/MidiApi.h"
#include "platform/Realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the process id into the name so separate runs do not share files. For example, pid 4242 and
// "log.txt" give /tmp/hn-midi-4242-log.txt when TMPDIR is unset.
std::string ScratchPath(const std::string &name)
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/hn-midi-" + std::to_string(getpid()) + "-" + name;
}

// Gives back "error N" in place of the name, so a failed query shows its code in the EXPECT_EQ
// message.
std::string OutputName(uintptr_t device)
{
    MIDIOUTCAPSA caps;
    const MMRESULT result = midiOutGetDevCapsA(device, &caps, sizeof caps);
    return result == MMSYSERR_NOERROR ? caps.szPname : "error " + std::to_string(result);
}

std::string InputName(uintptr_t device)
{
    MIDIINCAPSA caps;
    const MMRESULT result = midiInGetDevCapsA(device, &caps, sizeof caps);
    return result == MMSYSERR_NOERROR ? caps.szPname : "error " + std::to_string(result);
}

// A missing or unreadable file gives an empty list.
std::vector<std::string> ReadLines(const std::string &fileName)
{
    std::ifstream file(fileName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------
// Listing and device numbers

using LoopbackDevices = MidiDriverTest;

// With the loopback driver chosen, each list holds exactly its one device.
TEST_F(LoopbackDevices, ListsOnlyItsOwnOutputAndInput)
{
    EXPECT_EQ(midiOutGetNumDevs(), 1u);
    EXPECT_EQ(OutputName(0), "Loopback Out");
    EXPECT_EQ(midiInGetNumDevs(), 1u);
    EXPECT_EQ(InputName(0), "Loopback In");
}

TEST_F(LoopbackDevices, MapperIsTheFirstOutputWhetherMinusOneIsWidenedOrNot)
{
    // MIDI_MAPPER, and -1 sign-extended to pointer width, must both name the first and only
    // output.
    EXPECT_EQ(OutputName(MIDI_MAPPER), "Loopback Out");
    EXPECT_EQ(OutputName(static_cast<uintptr_t>(intptr_t{-1})), "Loopback Out");

    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, MIDI_MAPPER, nullptr, 0, 0), MMSYSERR_NOERROR);
    // The packed value goes out low byte first: 0x403C90 becomes 90 3C 40.
    EXPECT_EQ(midiOutShortMsg(out, 0x403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(loopback::Sent(), (std::vector<Bytes>{{0x90, 0x3C, 0x40}}));
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(LoopbackDevices, RefusesDeviceNumbersBeyondTheList)
{
    struct {
        const char *what;
        uintptr_t device;
    } const outputs[] = {
        {"one past the end", 1},
        {"-2 widened", static_cast<uintptr_t>(intptr_t{-2})},
        {"-2 as 32 bits", 0xFFFFFFFEu},
        {"large", 1000},
    };
    for (const auto &c : outputs) {
        MIDIOUTCAPSA caps;
        EXPECT_EQ(midiOutGetDevCapsA(c.device, &caps, sizeof caps), MMSYSERR_BADDEVICEID) << c.what;
        // Seeded with a non-null value, so the check after the call shows that a failed open
        // clears the handle.
        HMIDIOUT out = reinterpret_cast<HMIDIOUT>(1);
        // Narrowed to 32 bits, the widened -2 and 0xFFFFFFFE reach the open as the same number,
        // and both are refused.
        EXPECT_EQ(midiOutOpen(&out, static_cast<uint32_t>(c.device), nullptr, 0, 0), MMSYSERR_BADDEVICEID) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // Inputs have no mapper: -1 is just out of range.
    for (uintptr_t device : {uintptr_t{1}, uintptr_t{MIDI_MAPPER}}) {
        MIDIINCAPSA caps;
        EXPECT_EQ(midiInGetDevCapsA(device, &caps, sizeof caps), MMSYSERR_BADDEVICEID) << device;
        HMIDIIN in = nullptr;
        EXPECT_EQ(midiInOpen(&in, static_cast<uint32_t>(device), nullptr, 0, 0), MMSYSERR_BADDEVICEID) << device;
    }
}

TEST_F(LoopbackDevices, CapabilitiesFillNoMoreThanTheCallerAskedFor)
{
    MIDIOUTCAPSA caps;
    // Every byte is filled with 0xAB, so any field past the size given keeps 0xAB if nothing
    // writes it.
    std::memset(static_cast<void *>(&caps), 0xAB, sizeof caps);
    // The size passed ends just before wTechnology, so the name fits but wTechnology must stay
    // untouched.
    ASSERT_EQ(midiOutGetDevCapsA(0, &caps, offsetof(MIDIOUTCAPSA, wTechnology)), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Loopback Out");
    EXPECT_EQ(caps.wTechnology, 0xABAB) << "beyond the size given nothing is written";
    EXPECT_EQ(midiOutGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
}

TEST_F(LoopbackDevices, DriverIsChosenAgainAfterAReset)
{
    // With no driver named, device 0 is not the loopback; naming the loopback again brings it
    // back.
    UseDriver(nullptr);
    EXPECT_NE(OutputName(0), "Loopback Out");
    UseDriver("loopback");
    EXPECT_EQ(OutputName(0), "Loopback Out");
}

// ---------------------------------------------------------------------------
// Output

class LoopbackOutput : public MidiDriverTest {
protected:
    void SetUp() override
    {
        MidiDriverTest::SetUp();
        // Opened with the callback log, so OPEN, DONE and CLOSE notices can be checked.
        ASSERT_EQ(midiOutOpen(&out_, 0, &CallbackLog::Callback, log_.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
        // Cleared after the open, so each test starts with an empty record of sent messages.
        loopback::ClearSent();
    }
    void TearDown() override
    {
        // out_ is null when a test has already closed the output itself.
        if (out_)
            midiOutClose(out_);
        MidiDriverTest::TearDown();
    }

    CallbackLog log_;
    HMIDIOUT out_ = nullptr;
};

// The status byte, the lowest byte of the packed value, decides how many bytes go out. For example
// 0x7F05C1 is a program change, which sends C1 05 and drops the 7F.
TEST_F(LoopbackOutput, ShortMessagesCarryAsManyBytesAsTheirStatusNeeds)
{
    struct {
        uint32_t packed;
        Bytes sent;
    } const cases[] = {
        {0x403C91, {0x91, 0x3C, 0x40}}, // note on
        {0x7F0AB0, {0xB0, 0x0A, 0x7F}}, // controller
        {0x7F05C1, {0xC1, 0x05}},       // program change ignores the third byte
        {0x0033D2, {0xD2, 0x33}},       // channel pressure
        {0x4000E0, {0xE0, 0x00, 0x40}}, // pitch bend
        {0x0003F3, {0xF3, 0x03}},       // song select
        {0x0000F8, {0xF8}},             // clock
    };
    for (const auto &c : cases)
        EXPECT_EQ(midiOutShortMsg(out_, c.packed), MMSYSERR_NOERROR) << std::hex << c.packed;
    std::vector<Bytes> expected;
    for (const auto &c : cases)
        expected.push_back(c.sent);
    EXPECT_EQ(loopback::Sent(), expected);
}

TEST_F(LoopbackOutput, DataBytesFirstContinueTheLastChannelStatus)
{
    // A value whose low byte is below 0x80 starts with a data byte, so it goes out under the last
    // channel status: 0x0040 becomes 90 40 00.
    EXPECT_EQ(midiOutShortMsg(out_, 0x403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out_, 0x0040), MMSYSERR_NOERROR) << "data bytes 40 00 under status 90";
    EXPECT_EQ(midiOutShortMsg(out_, 0x0000F8), MMSYSERR_NOERROR) << "real-time keeps the status";
    EXPECT_EQ(midiOutShortMsg(out_, 0x0043), MMSYSERR_NOERROR);
    // The second data byte 0x80 has its top bit set, so it cannot be data under status 90.
    EXPECT_EQ(midiOutShortMsg(out_, 0x8043), MMSYSERR_INVALPARAM) << "a velocity of 0x80 under status 90";
    EXPECT_EQ(midiOutShortMsg(out_, 0x0005F3), MMSYSERR_NOERROR) << "system common cancels it";
    // After F3 there is no channel status left to continue, so 0x0043 is refused.
    EXPECT_EQ(midiOutShortMsg(out_, 0x0043), MMSYSERR_INVALPARAM);
    EXPECT_EQ(loopback::Sent(),
              (std::vector<Bytes>{{0x90, 0x3C, 0x40}, {0x90, 0x40, 0x00}, {0xF8}, {0x90, 0x43, 0x00}, {0xF3, 0x05}}));
}

TEST_F(LoopbackOutput, LongMessageIsSentWholeThenReportedDone)
{
    const Bytes block = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A buffer whose header points at its bytes; it must be prepared before midiOutLongMsg will
    // take it.
    SysexBuffer buffer(static_cast<uint32_t>(block.size()));
    std::memcpy(buffer.bytes.data(), block.data(), block.size());

    ASSERT_EQ(midiOutPrepareHeader(out_, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    EXPECT_TRUE(buffer.header.dwFlags & MHDR_PREPARED);
    ASSERT_EQ(midiOutLongMsg(out_, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);

    // MOM_DONE names the header that was sent in param1, and the header is marked MHDR_DONE.
    const auto done = log_.WaitFor(1, {MOM_DONE});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].param1, reinterpret_cast<uintptr_t>(&buffer.header));
    EXPECT_TRUE(done[0].flags & MHDR_DONE);
    EXPECT_EQ(loopback::Sent(), std::vector<Bytes>{block});

    // Unpreparing clears MHDR_PREPARED again.
    EXPECT_EQ(midiOutUnprepareHeader(out_, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    EXPECT_FALSE(buffer.header.dwFlags & MHDR_PREPARED);
}

TEST_F(LoopbackOutput, OpenAndCloseAreAnnouncedAndTheHandleDiesWithClose)
{
    // Closing right after SetUp, so the log holds exactly the OPEN and CLOSE notices.
    ASSERT_EQ(midiOutClose(out_), MMSYSERR_NOERROR);
    const HMIDIOUT closed = out_;
    out_ = nullptr;
    std::vector<uint32_t> kinds;
    for (const Notice &notice : log_.All())
        kinds.push_back(notice.msg);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{MOM_OPEN, MOM_CLOSE}));
    // The closed handle is refused, not sent to, and a second close is refused too.
    EXPECT_EQ(midiOutShortMsg(closed, 0x403C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(closed), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(loopback::Sent().empty());
}

// The program's timekeeper and its MIDI input send from threads of their
// own while the set-up dialog may close the output: a message that comes
// while the output closes goes out before or is refused, never to nothing.
TEST_F(LoopbackOutput, AMessageFromAnotherThreadWhileTheOutputClosesIsSentOrRefused)
{
    // Repeated many times, because the close has to fall at different points in the sender's loop
    // to test what the comment above requires.
    for (int round = 0; round < 500; ++round) {
        // Reopened without a callback, since round 0 uses the fixture's output and later rounds
        // reopen it here.
        if (!out_) {
            ASSERT_EQ(midiOutOpen(&out_, 0, nullptr, 0, 0), MMSYSERR_NOERROR);
        }
        std::atomic<bool> sending = true;
        std::atomic<int> refused = 0;
        const HMIDIOUT handle = out_;
        // Sends without pause until told to stop, counting each message the driver refuses.
        std::thread sender([&] {
            while (sending)
                if (midiOutShortMsg(handle, 0x403C90) != MMSYSERR_NOERROR)
                    ++refused;
        });
        // Waits until at least one message has gone out, so the close comes while the sender is
        // busy.
        while (loopback::Sent().empty())
            std::this_thread::yield();
        ASSERT_EQ(midiOutClose(out_), MMSYSERR_NOERROR);
        out_ = nullptr;
        // A refusal shows that the sender has seen the close. The round passes if nothing hangs or
        // crashes and each send was either recorded or refused.
        while (refused == 0)
            std::this_thread::yield();
        sending = false;
        sender.join();
        // Cleared so the next round's wait needs a message sent after it starts.
        loopback::ClearSent();
    }
}

TEST_F(LoopbackOutput, RefusesWhatADriverRefuses)
{
    SysexBuffer unprepared(4);
    SysexBuffer empty(0);
    // Its address serves as a made-up handle. The failing opens below must leave it null.
    HMIDIOUT never = nullptr;
    struct {
        const char *what;
        MMRESULT result;
        MMRESULT expected;
    } const cases[] = {
        {"short message to a null handle", midiOutShortMsg(nullptr, 0x403C90), MMSYSERR_INVALHANDLE},
        {"short message to a made-up handle", midiOutShortMsg(reinterpret_cast<HMIDIOUT>(&never), 0x90),
         MMSYSERR_INVALHANDLE},
        {"long message to a null handle", midiOutLongMsg(nullptr, &unprepared.header, sizeof(MIDIHDR)),
         MMSYSERR_INVALHANDLE},
        {"prepare on a null handle", midiOutPrepareHeader(nullptr, &unprepared.header, sizeof(MIDIHDR)),
         MMSYSERR_INVALHANDLE},
        {"long message of an unprepared header", midiOutLongMsg(out_, &unprepared.header, sizeof(MIDIHDR)),
         MIDIERR_UNPREPARED},
        {"long message without a header", midiOutLongMsg(out_, nullptr, sizeof(MIDIHDR)), MMSYSERR_INVALPARAM},
        {"prepare without a header", midiOutPrepareHeader(out_, nullptr, sizeof(MIDIHDR)), MMSYSERR_INVALPARAM},
        {"prepare of a header without data", midiOutPrepareHeader(out_, &empty.header, sizeof(MIDIHDR)),
         MMSYSERR_INVALPARAM},
        {"system-exclusive start as a short message", midiOutShortMsg(out_, 0xF0), MMSYSERR_INVALPARAM},
        // Data bytes that a device would take for status bytes; refused, they
        // set no running status either (the next case).
        {"note-on of note 0xC8", midiOutShortMsg(out_, 0x40C8A4), MMSYSERR_INVALPARAM},
        {"note-on of velocity 0x80", midiOutShortMsg(out_, 0x803C90), MMSYSERR_INVALPARAM},
        {"program change to 0xFF", midiOutShortMsg(out_, 0xFFCF), MMSYSERR_INVALPARAM},
        {"song position of 0x80", midiOutShortMsg(out_, 0x8000F2), MMSYSERR_INVALPARAM},
        {"running status with none set", midiOutShortMsg(out_, 0x403C), MMSYSERR_INVALPARAM},
        {"open with a window callback", midiOutOpen(&never, 0, nullptr, 0, 0x10000), MMSYSERR_INVALFLAG},
        {"open with a null callback function", midiOutOpen(&never, 0, nullptr, 0, CALLBACK_FUNCTION),
         MMSYSERR_INVALPARAM},
        {"open without a place for the handle", midiOutOpen(nullptr, 0, nullptr, 0, 0), MMSYSERR_INVALPARAM},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_TRUE(loopback::Sent().empty());
    EXPECT_EQ(never, nullptr);
}

// ---------------------------------------------------------------------------
// The log file, read by checks outside the program

TEST_F(MidiDriverTest, LogHasOneFlushedLinePerMessageWithTheBytesADeviceGets)
{
    // The log file is named per process and deleted first, so no earlier run's lines are read.
    const std::string logName = ScratchPath("log.txt");
    std::remove(logName.c_str());
    // Set before the driver reset, so the driver starts over with the log variable in place.
    setenv("HARMONOVA_MIDI_LOG", logName.c_str(), 1);
    MidiDriverResetForTest();

    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0, nullptr, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(out, 0x403C91), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(out, 0x0000C1), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(out, 0x0000FE), MMSYSERR_NOERROR);
    const Bytes block = {0xF0, 0x41, 0x10, 0x42, 0x12, 0xAB, 0xF7};
    SysexBuffer buffer(static_cast<uint32_t>(block.size()));
    std::memcpy(buffer.bytes.data(), block.data(), block.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);

    // Read while the output is still open: every line must already be there.
    const auto lines = ReadLines(logName);
    midiOutUnprepareHeader(out, &buffer.header, sizeof(MIDIHDR));
    midiOutClose(out);
    std::remove(logName.c_str());

    // A millisecond stamp with three decimals, then one or more bytes, each a space and two
    // upper-case hex digits.
    const std::regex format(R"(^\d+\.\d{3}( [0-9A-F]{2})+$)");
    // The program change 0x0000C1 is logged as C1 00: two bytes, as its status needs.
    const char *const bytes[] = {" 91 3C 40", " C1 00", " FE", " F0 41 10 42 12 AB F7"};
    ASSERT_EQ(lines.size(), std::size(bytes));
    double previous = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], format)) << lines[i];
        // Splits each line at the first space. For example "12.345 91 3C 40" gives the stamp
        // 12.345 and the bytes " 91 3C 40".
        const std::size_t blank = lines[i].find(' ');
        EXPECT_EQ(lines[i].substr(blank), bytes[i]);
        const double stamp = std::stod(lines[i].substr(0, blank));
        EXPECT_GE(stamp, previous) << "milliseconds since the driver started never go back";
        previous = stamp;
    }
}

// ---------------------------------------------------------------------------
// Input

class LoopbackInput : public MidiDriverTest {
protected:
    void TearDown() override
    {
        Close();
        MidiDriverTest::TearDown();
    }

    void Open()
    {
        ASSERT_EQ(midiInOpen(&in_, 0, &CallbackLog::Callback, log_.Instance(), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    }

    // Each buffer is prepared and then queued. The vector holds pointers, so header addresses
    // already given to the driver do not move when the vector grows.
    void AddBuffers(std::size_t count, uint32_t size)
    {
        for (std::size_t i = 0; i < count; ++i) {
            buffers_.push_back(std::make_unique<SysexBuffer>(size));
            ASSERT_EQ(midiInPrepareHeader(in_, &buffers_.back()->header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(midiInAddBuffer(in_, &buffers_.back()->header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
        }
    }

    // Reset first, because the driver refuses to unprepare or close while buffers are still
    // queued.
    void Close()
    {
        if (!in_)
            return;
        EXPECT_EQ(midiInReset(in_), MMSYSERR_NOERROR);
        for (auto &buffer : buffers_)
            EXPECT_EQ(midiInUnprepareHeader(in_, &buffer->header, sizeof(MIDIHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(midiInClose(in_), MMSYSERR_NOERROR);
        in_ = nullptr;
    }

    CallbackLog log_;
    HMIDIIN in_ = nullptr;
    std::vector<std::unique_ptr<SysexBuffer>> buffers_;
};

TEST_F(LoopbackInput, FedBytesArriveOnTheDriverThreadOnlyAfterStart)
{
    Open();
    // Before the start, feeding is refused and nothing reaches the callback.
    EXPECT_FALSE(loopback::Feed({0x90, 0x3C, 0x40})) << "not started";
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    EXPECT_TRUE(loopback::Feed({0x91, 0x3C, 0x40}));
    // No status byte: 3E 41 goes on under status 91 from the feed before, giving 0x413E91.
    EXPECT_TRUE(loopback::Feed({0x3E, 0x41})); // running status across feeds
    EXPECT_TRUE(loopback::Feed({0xC2, 0x05, 0xF8}));

    const auto notices = log_.WaitFor(4);
    ASSERT_EQ(notices.size(), 4u);
    const uintptr_t expected[] = {0x403C91, 0x413E91, 0x05C2, 0xF8};
    uintptr_t previousStamp = 0;
    for (std::size_t i = 0; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i].msg, MIM_DATA);
        EXPECT_EQ(notices[i].param1, expected[i]) << i;
        EXPECT_NE(notices[i].thread, std::this_thread::get_id()) << "delivered on the driver's thread";
        // param2 is the timestamp, which must never go down from one notice to the next.
        EXPECT_GE(notices[i].param2, previousStamp) << "milliseconds since start, in order";
        previousStamp = notices[i].param2;
    }
}

// The driver's thread sends MIDI thru as events arrive: like a sound
// server's, it runs before the machine's other work where it may.
TEST_F(LoopbackInput, ItsThreadRunsAtRealTimePriorityWhereTheProcessMayHaveIt)
{
    bool mayHaveIt = false;
    // Tried on a throwaway thread to learn whether this process may have real-time priority at
    // all, without changing the test's own thread.
    std::thread([&] { mayHaveIt = MakeThisThreadRealtime(TimekeepingPriority); }).join();
    Open();
    QString scheduled;
    ASSERT_TRUE(hntest::WaitWithoutHandling([&] {
        // Searches this process's threads for the one named hn-loopback-in and describes its
        // scheduling. Polls, because the thread may start after Open returns.
        for (const std::filesystem::directory_entry &task : std::filesystem::directory_iterator("/proc/self/task"))
            if (ReadLines(task.path().string() + "/comm") == std::vector<std::string>{"hn-loopback-in"})
                scheduled = DescribeScheduling(std::stoi(task.path().filename().string()));
        return !scheduled.isEmpty() && (!mayHaveIt || scheduled.startsWith("SCHED_FIFO"));
    })) << scheduled.toStdString();
    if (mayHaveIt)
        EXPECT_EQ(scheduled, "SCHED_FIFO priority 20");
    else
        EXPECT_TRUE(scheduled.startsWith("normal")) << scheduled.toStdString();
}

TEST_F(LoopbackInput, OnlyOneOpenerAtATime)
{
    Open();
    HMIDIIN second = nullptr;
    // A second open of the input is refused as allocated and leaves its handle null.
    EXPECT_EQ(midiInOpen(&second, 0, nullptr, 0, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, nullptr);
}

TEST_F(LoopbackInput, SysexFillsQueuedBuffersInOrderWithRealTimeBytesApart)
{
    Open();
    AddBuffers(2, 64);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    // The block is split over two feeds. The clock byte F8 inside it is delivered at once on its
    // own, so it comes before the block it interrupted.
    ASSERT_TRUE(loopback::Feed({0xF0, 0x43, 0x12, 0xF8, 0x00}));
    ASSERT_TRUE(loopback::Feed({0x01, 0xF7, 0x90, 0x3C, 0x40, 0xF0, 0x7D, 0xF7}));

    const auto notices = log_.WaitFor(4);
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].msg, MIM_DATA);
    EXPECT_EQ(notices[0].param1, 0xF8u) << "the clock byte inside the block comes first, alone";
    EXPECT_EQ(notices[1].msg, MIM_LONGDATA);
    // Buffers are filled in the order they were queued.
    EXPECT_EQ(notices[1].param1, reinterpret_cast<uintptr_t>(&buffers_[0]->header)) << "the oldest buffer first";
    EXPECT_EQ(notices[1].data, (Bytes{0xF0, 0x43, 0x12, 0x00, 0x01, 0xF7}));
    EXPECT_TRUE(notices[1].flags & MHDR_DONE);
    EXPECT_FALSE(notices[1].flags & MHDR_INQUEUE);
    EXPECT_EQ(notices[2].param1, 0x403C90u);
    EXPECT_EQ(notices[3].param1, reinterpret_cast<uintptr_t>(&buffers_[1]->header));
    EXPECT_EQ(notices[3].data, (Bytes{0xF0, 0x7D, 0xF7}));
}

TEST_F(LoopbackInput, ABlockLargerThanABufferGoesOnInTheNext)
{
    Open();
    AddBuffers(2, 4);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    // Seven bytes into buffers of four: F0 1 2 3 fills the first, and 4 5 F7 goes into the second.
    ASSERT_TRUE(loopback::Feed({0xF0, 1, 2, 3, 4, 5, 0xF7}));
    const auto notices = log_.WaitFor(2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].data, (Bytes{0xF0, 1, 2, 3}));
    EXPECT_EQ(notices[1].data, (Bytes{4, 5, 0xF7}));
    EXPECT_EQ(notices[1].msg, MIM_LONGDATA);
}

// A block whose rest finds no buffer is not whole: its last part says so, so
// that no one takes what came for the whole block.
TEST_F(LoopbackInput, ABlockWhoseRestFindsNoBufferEndsInAnError)
{
    Open();
    AddBuffers(2, 4);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    // Eleven bytes of block and two four-byte buffers: F0 1 2 3, then 4 5 6 7, with no buffer left
    // for 8 9 F7. The second part is reported as an error, and the note-on after the block still
    // arrives.
    ASSERT_TRUE(loopback::Feed({0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7, 0x90, 0x3C, 0x40}));
    const auto notices = log_.WaitFor(3);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].msg, MIM_LONGDATA);
    EXPECT_EQ(notices[0].data, (Bytes{0xF0, 1, 2, 3}));
    EXPECT_EQ(notices[1].msg, MIM_LONGERROR);
    EXPECT_EQ(notices[1].data, (Bytes{4, 5, 6, 7}));
    EXPECT_EQ(notices[2].param1, 0x403C90u);
}

TEST_F(LoopbackInput, WithoutABufferABlockIsLostAndABrokenBlockIsReportedAsAnError)
{
    Open();
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    // No buffer is queued, so this block is dropped; only the note-off after it is reported.
    ASSERT_TRUE(loopback::Feed({0xF0, 0x01, 0xF7, 0x80, 0x3C, 0x00}));
    ASSERT_EQ(log_.WaitFor(1).size(), 1u);
    AddBuffers(1, 16);
    // The status byte 90 breaks the block after F0 02 03, so those bytes come back as an error,
    // then the note-on follows.
    ASSERT_TRUE(loopback::Feed({0xF0, 0x02, 0x03, 0x90, 0x3C, 0x40}));

    const auto notices = log_.WaitFor(3);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].param1, 0x003C80u) << "the block with no buffer left no trace";
    EXPECT_EQ(notices[1].msg, MIM_LONGERROR);
    EXPECT_EQ(notices[1].data, (Bytes{0xF0, 0x02, 0x03}));
    EXPECT_EQ(notices[2].param1, 0x403C90u);
}

TEST_F(LoopbackInput, ResetReturnsEveryQueuedBufferEmptyAndCloseNeedsThemBack)
{
    Open();
    AddBuffers(3, 32);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);

    // While buffers are queued, close and unprepare are refused; adding a buffer that is already
    // queued is refused too.
    EXPECT_EQ(midiInClose(in_), MIDIERR_STILLPLAYING);
    EXPECT_EQ(midiInUnprepareHeader(in_, &buffers_[0]->header, sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
    EXPECT_EQ(midiInAddBuffer(in_, &buffers_[0]->header, sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);

    ASSERT_EQ(midiInReset(in_), MMSYSERR_NOERROR);
    // The reset hands each queued buffer back empty, in the order it was queued.
    const auto notices = log_.WaitFor(3);
    ASSERT_EQ(notices.size(), 3u);
    for (std::size_t i = 0; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i].msg, MIM_LONGDATA);
        EXPECT_EQ(notices[i].param1, reinterpret_cast<uintptr_t>(&buffers_[i]->header));
        EXPECT_TRUE(notices[i].data.empty());
        EXPECT_TRUE(notices[i].flags & MHDR_DONE);
        EXPECT_FALSE(notices[i].flags & MHDR_INQUEUE);
    }
    EXPECT_FALSE(loopback::Feed({0x90, 0x3C, 0x40})) << "reset stops the input";
}

TEST_F(LoopbackInput, RefusesWhatADriverRefuses)
{
    Open();
    SysexBuffer unprepared(8);
    const MMRESULT addUnprepared = midiInAddBuffer(in_, &unprepared.header, sizeof(MIDIHDR));
    EXPECT_EQ(addUnprepared, MIDIERR_UNPREPARED);
    EXPECT_EQ(midiInAddBuffer(in_, nullptr, sizeof(MIDIHDR)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiInStart(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInReset(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInClose(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInAddBuffer(nullptr, &unprepared.header, sizeof(MIDIHDR)), MMSYSERR_INVALHANDLE);
}

TEST_F(LoopbackInput, ReadsTheInputFileOnceStarted)
{
    const std::string fileName = ScratchPath("input.mid");
    {
        std::ofstream file(fileName, std::ios::binary);
        // A note-on, a short block and a note-off; one buffer is queued for the block before the
        // start.
        const char bytes[] = {'\x90', '\x3C', '\x40', '\xF0', '\x01', '\xF7', '\x80', '\x3C', '\x00'};
        file.write(bytes, sizeof bytes);
    }
    setenv("HARMONOVA_MIDI_INPUT", fileName.c_str(), 1);
    Open();
    AddBuffers(1, 16);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    const auto notices = log_.WaitFor(3);
    std::remove(fileName.c_str());
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].param1, 0x403C90u);
    EXPECT_EQ(notices[1].data, (Bytes{0xF0, 0x01, 0xF7}));
    EXPECT_EQ(notices[2].param1, 0x003C80u);
    // The file does not take the place of Feed; both reach the same callback.
    EXPECT_TRUE(loopback::Feed({0xB0, 0x07, 0x64})) << "feeding still works beside the file";
    EXPECT_EQ(log_.WaitFor(4).size(), 4u);
}

TEST_F(LoopbackInput, FifoServesOneWriterAfterAnotherAndCloseDoesNotWaitForAWriter)
{
    const std::string fifoName = ScratchPath("input.fifo");
    std::remove(fifoName.c_str());
    ASSERT_EQ(mkfifo(fifoName.c_str(), 0600), 0);
    setenv("HARMONOVA_MIDI_INPUT", fifoName.c_str(), 1);
    Open();
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);

    const auto writeOnce = [&](Bytes bytes) {
        // Opening a FIFO to write waits until the driver has it open to read.
        const int fd = open(fifoName.c_str(), O_WRONLY); // waits for the driver to be reading
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    };
    writeOnce({0x90, 0x3C, 0x40});
    ASSERT_EQ(log_.WaitFor(1).size(), 1u);
    writeOnce({0x80, 0x3C, 0x00});
    const auto notices = log_.WaitFor(2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].param1, 0x403C90u);
    // The first writer's close ended the driver's read, so this second message only arrives if the
    // driver opens the FIFO again.
    EXPECT_EQ(notices[1].param1, 0x003C80u) << "the FIFO was opened again for its next writer";

    // With no writer connected, the reading side must still let Close finish.
    Close(); // no writer now: must return, not wait for one
    std::remove(fifoName.c_str());
}

TEST_F(LoopbackInput, AMissingInputFileLeavesFeedingWorking)
{
    // Open and start still succeed when the input file is missing.
    setenv("HARMONOVA_MIDI_INPUT", ScratchPath("no-such-file").c_str(), 1);
    Open();
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    EXPECT_TRUE(loopback::Feed({0x90, 0x3C, 0x40}));
    EXPECT_EQ(log_.WaitFor(1).size(), 1u);
}

// ---------------------------------------------------------------------------
// Error texts

TEST(MidiErrorText, EveryCodeADriverReturnsHasItsOwnText)
{
    // Every error code the driver can return must have a text of more than ten characters, the
    // same for input and output, and different from every other code's text.
    const MMRESULT codes[] = {MMSYSERR_ERROR,       MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED,  MMSYSERR_ALLOCATED,
                              MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,    MMSYSERR_NOMEM,       MMSYSERR_INVALFLAG,
                              MMSYSERR_INVALPARAM,  MIDIERR_UNPREPARED,   MIDIERR_STILLPLAYING, MIDIERR_NOTREADY,
                              MIDIERR_NODEVICE,     MIDIERR_BADOPENMODE};
    std::vector<std::string> seen;
    for (MMRESULT code : codes) {
        char out[128] = "?";
        char in[128] = "?";
        ASSERT_EQ(midiOutGetErrorTextA(code, out, sizeof out), MMSYSERR_NOERROR) << code;
        ASSERT_EQ(midiInGetErrorTextA(code, in, sizeof in), MMSYSERR_NOERROR) << code;
        EXPECT_STREQ(out, in);
        EXPECT_GT(std::strlen(out), 10u) << code;
        // Counted among the texts already seen, so a repeated text names the code that repeated
        // it.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), out), 0) << "text repeated for " << code;
        seen.push_back(out);
    }
    char text[128];
    ASSERT_EQ(midiOutGetErrorTextA(MMSYSERR_BADDEVICEID, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The specified device identifier is out of range.");
    ASSERT_EQ(midiOutGetErrorTextA(MMSYSERR_INVALHANDLE, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The specified device handle is invalid.");
    ASSERT_EQ(midiOutGetErrorTextA(MMSYSERR_NOTENABLED, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_NE(std::string(text).find("no audio output"), std::string::npos) << text;
}

TEST(MidiErrorText, UnknownNumbersAreRefusedSoTheCallerUsesItsOwnText)
{
    // These numbers are not in the list above, so both calls must refuse them rather than give
    // back some text.
    for (MMRESULT code : {MMRESULT{8}, MMRESULT{12}, MMRESULT{66}, MMRESULT{1000}, MMRESULT{0xFFFFFFFF}}) {
        char text[128] = "untouched";
        EXPECT_EQ(midiOutGetErrorTextA(code, text, sizeof text), MMSYSERR_BADERRNUM) << code;
        EXPECT_EQ(midiInGetErrorTextA(code, text, sizeof text), MMSYSERR_BADERRNUM) << code;
    }
}

TEST(MidiErrorText, ATextIsCutToTheBufferAndAlwaysEnded)
{
    // Eight bytes take seven characters and the ending zero, so the text is cut to "The spe".
    char text[8];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(midiOutGetErrorTextA(MMSYSERR_BADDEVICEID, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The spe");
    EXPECT_EQ(midiOutGetErrorTextA(MMSYSERR_BADDEVICEID, nullptr, 128), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutGetErrorTextA(MMSYSERR_BADDEVICEID, text, 0), MMSYSERR_INVALPARAM);
}

} // namespace
