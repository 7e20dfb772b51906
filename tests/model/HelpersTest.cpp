/*
 * Checks the model's helper routines: whether a MIDI output is set, how proxy settings are read
 * from the registry file and the environment, and how the waits Delay and ProcessEventsUntil
 * handle events, sleep and end on a cancel. The proxy tests write the registry file directly or
 * through TRegistry, call ReadProxySettings, then compare the globals ProxyEnabled, ProxyHost,
 * ProxyPort and ProxyServer and any platform::Exception message. The wait tests time each call on
 * steady_clock, count posted user events to show the event loop ran, and read the thread's CPU
 * time to show the wait slept. These globals are shared by every test, so each test puts back what
 * it set.
 */
#include "model/Helpers.h"
#include "model/Declare.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include <sys/resource.h>

using namespace model;

TEST(MidiOutConfigured, SaysWhetherAnOutputNameIsSet)
{
    // Only an empty name counts as not configured; any non-empty name counts, whether or not a
    // device of that name is present.
    const std::pair<const char *, bool> cases[] = {{"", false}, {"Loopback Out", true}, {"A device long gone", true}};
    for (const auto &[name, configured] : cases) {
        MidiIFOut = name;
        EXPECT_EQ(MidiOutConfigured(), configured) << name;
    }
    // MidiIFOut is a global, so it is emptied here and later tests start without an output.
    MidiIFOut.clear();
}

// ---------------------------------------------------------------------------
// The system proxy.

namespace {

// One row of the proxy table: the file contents and environment to start from, then the globals
// and message expected after ReadProxySettings.
struct ProxyCase {
    const char *what;
    QList<QByteArray> stored; // value lines of the Internet settings key
    const char *environment;  // http_proxy, or nullptr
    bool enabled;
    QString host; // "before.lan" and 7 are what the variables held
    int port;
    const char *error; // the message thrown, or nullptr
};

// Traced rows: a "ProxyEnable" of 0 gives enabled false while an http entry after an ftp one still
// sets host and port. A server without an "http=" entry, or with "HTTP=" in capitals, leaves 7 and
// "before.lan". A missing port gives 80. A bad port throws after the host is already taken, so
// host is "proxy.lan" and port stays 7. A stored server takes precedence over http_proxy, and
// without "ProxyEnable" enabled is false.
const ProxyCase proxyCases[] = {
    {"NothingStored", {}, nullptr, false, "before.lan", 7, nullptr},
    {"EnabledWithoutServer", {"\"ProxyEnable\"=dword:00000001"}, nullptr, true, "before.lan", 7, nullptr},
    {"HttpEntryFirst",
     {"\"ProxyEnable\"=dword:00000001", "\"ProxyServer\"=\"http=proxy.lan:8080;ftp=ftp.lan:21\""},
     nullptr,
     true,
     "proxy.lan",
     8080,
     nullptr},
    {"HttpEntryLast",
     {"\"ProxyEnable\"=dword:00000000", "\"ProxyServer\"=\"ftp=ftp.lan:21;http=proxy.lan:3128\""},
     nullptr,
     false,
     "proxy.lan",
     3128,
     nullptr},
    {"OneServerForAll", {"\"ProxyServer\"=\"proxy.lan:8080\""}, nullptr, false, "before.lan", 7, nullptr},
    {"EntryNameInCapitals", {"\"ProxyServer\"=\"HTTP=proxy.lan:8080\""}, nullptr, false, "before.lan", 7, nullptr},
    {"HttpEntryWithoutPort", {"\"ProxyServer\"=\"http=proxy.lan\""}, nullptr, false, "proxy.lan", 80, nullptr},
    {"HttpEntryWithoutPortBeforeOthers",
     {"\"ProxyServer\"=\"http=proxy.lan;ftp=ftp.lan:21\""},
     nullptr,
     false,
     "proxy.lan",
     80,
     nullptr},
    {"PortWithLeadingBlank", {"\"ProxyServer\"=\"http=proxy.lan: 8080\""}, nullptr, false, "proxy.lan", 8080, nullptr},
    {"PortNotANumber",
     {"\"ProxyEnable\"=dword:00000001", "\"ProxyServer\"=\"http=proxy.lan:80a;ftp=ftp.lan:21\""},
     nullptr,
     true,
     "proxy.lan",
     7,
     "'80a' n'est pas une valeur entière correcte"},
    {"PortMissingAfterColon",
     {"\"ProxyServer\"=\"http=proxy.lan:\""},
     nullptr,
     false,
     "proxy.lan",
     7,
     "'' n'est pas une valeur entière correcte"},
    {"EnableNotANumber",
     {"\"ProxyEnable\"=\"on\"", "\"ProxyServer\"=\"http=proxy.lan:8080\""},
     nullptr,
     false,
     "before.lan",
     7,
     "Type de données incorrect pour 'ProxyEnable'"},
    {"ServerNotAString",
     {"\"ProxyEnable\"=dword:00000001", "\"ProxyServer\"=dword:00000050"},
     nullptr,
     true,
     "before.lan",
     7,
     "Type de données incorrect pour 'ProxyServer'"},
    {"FromTheEnvironment", {}, "http://cache.lan:3128/", true, "cache.lan", 3128, nullptr},
    {"StoredServerWinsOverTheEnvironment",
     {"\"ProxyServer\"=\"http=proxy.lan:8080\""},
     "http://cache.lan:3128/",
     false,
     "proxy.lan",
     8080,
     nullptr},
};

// gtest calls this to name a failing case by its `what` rather than dumping the struct's bytes.
void PrintTo(const ProxyCase &c, std::ostream *os)
{
    *os << c.what;
}

// Clears the proxy environment and seeds the globals with values the read would never produce, so
// each expectation shows whether the read changed them.
class ProxyTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both spellings are saved and unset, so a proxy set in the shell cannot reach the cases
        // that expect no environment.
        for (const char *name : {"http_proxy", "HTTP_PROXY"}) {
            saved_.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        ProxyEnabled = true;
        ProxyHost = "before.lan";
        ProxyPort = 7;
    }
    void TearDown() override
    {
        // Only a variable that held a non-empty value is set again; the others stay unset.
        for (const auto &[name, value] : saved_)
            if (!value.isEmpty())
                qputenv(name, value);
        // Back to the globals' start state, so later tests that do not use this fixture see no
        // proxy.
        ProxyEnabled = false;
        ProxyHost.clear();
        ProxyPort = 0;
        ProxyServer.clear();
    }

private:
    QList<std::pair<const char *, QByteArray>> saved_;
};

class ReadProxy : public ProxyTest, public testing::WithParamInterface<ProxyCase> {};

} // namespace

// Each case writes the whole file in the .reg text format, with the header, the key line and then
// the stored lines; an empty `stored` leaves the key with no values.
TEST_P(ReadProxy, TakesTheHttpEntry)
{
    const ProxyCase &c = GetParam();
    QFile file(platform::RegistryFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + platform::InternetSettingsKey.toUtf8() +
               "]\n" + c.stored.join('\n') + '\n');
    file.close();
    // http_proxy is set only for the rows that give one; SetUp has already cleared both spellings.
    if (c.environment)
        qputenv("http_proxy", c.environment);

    // `error` stays empty when nothing is thrown, so a row with no message expects an empty string
    // here.
    QString error;
    try {
        ReadProxySettings();
    } catch (const platform::Exception &e) {
        error = e.Message();
    }
    EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QString());
    EXPECT_EQ(ProxyEnabled, c.enabled);
    EXPECT_EQ(ProxyHost, c.host);
    EXPECT_EQ(ProxyPort, c.port);
}

// The generator turns each row's `what` into the test name, e.g. Proxy/ReadProxy.HttpEntryFirst.
INSTANTIATE_TEST_SUITE_P(Proxy, ReadProxy, testing::ValuesIn(proxyCases),
                         [](const auto &info) { return std::string(info.param.what); });

// The setting as stored stays for the messages that name it, also when its
// port could not be taken; a setting no longer stored names nothing.
TEST_F(ProxyTest, TheStoredTextIsKeptToBeNamed)
{
    // The values are written through TRegistry rather than as raw file text, so the read meets
    // exactly what the class stores.
    platform::TRegistry registry;
    registry.OpenKey(platform::InternetSettingsKey, true);
    registry.WriteInteger("ProxyEnable", 1);
    registry.WriteString("ProxyServer", "http=proxy.lan:80x;ftp=ftp.lan:21");
    // The port "80x" is not a number, so the read throws, but by then ProxyServer holds the full
    // text and ProxyHost the host.
    EXPECT_THROW(ReadProxySettings(), platform::Exception);
    EXPECT_EQ(ProxyServer, "http=proxy.lan:80x;ftp=ftp.lan:21");
    EXPECT_EQ(ProxyHost, "proxy.lan");

    // With the value deleted, a clean read empties ProxyServer instead of keeping the text from
    // the earlier read.
    registry.DeleteValue("ProxyServer");
    ReadProxySettings();
    EXPECT_EQ(ProxyServer, QString());
}

// This test writes no file itself; the read must leave the key in the file with no values under
// it, and ProxyEnabled false.
TEST_F(ProxyTest, AMissingKeyIsCreatedEmpty)
{
    ReadProxySettings();
    EXPECT_FALSE(ProxyEnabled);
    QFile file(platform::RegistryFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" +
                                  platform::InternetSettingsKey.toUtf8() + "]\n\n");
}

// ---------------------------------------------------------------------------
// The wait between arpeggio notes.

namespace {

using Clock = std::chrono::steady_clock;

// duration_cast truncates, so 49.9 ms reads as 49; any check against this value must allow for
// that.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Counts the events it is sent.
class Receiver : public QObject {
public:
    int received = 0;
    bool event(QEvent *e) override
    {
        // Any event other than QEvent::User goes to the base class, so Qt's own events work as
        // usual.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++received;
        return true;
    }
};

} // namespace

// The wait is measured on the monotonic clock, which does not wrap as the
// 32-bit tick count does. It must not end early, whether it is all slept out
// (a few milliseconds) or mostly spent in the event loop.
class DelayLasts : public testing::TestWithParam<int> {};

TEST_P(DelayLasts, AtLeastTheTimeGiven)
{
    // steady_clock is monotonic, so a change to the wall clock during the wait cannot make it look
    // shorter.
    const auto start = Clock::now();
    model::Delay(GetParam());
    // The two durations have different units; chrono compares them in their common type, so there
    // is no rounding.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(GetParam()));
}

// 1, 2 and 3 ms are short waits; 150 ms spans many passes of the event loop. Test names read e.g.
// "150ms".
INSTANTIATE_TEST_SUITE_P(Delay, DelayLasts, testing::Values(1, 2, 3, 150),
                         [](const auto &info) { return std::to_string(info.param) + "ms"; });

// One event is posted before the wait and one by a timer 30 ms into a 120 ms wait. A count of 2
// shows events are handled all through the wait, not only once at its start.
TEST(Delay, ProcessesEventsWhileWaiting)
{
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    bool timerFired = false;
    QTimer::singleShot(30, [&] {
        timerFired = true;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    });
    model::Delay(120);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(receiver.received, 2);
}

TEST(Delay, ProcessesEventsOnceEvenForNoTimeAtAll)
{
    // Zero and a negative time still handle pending events once. A fresh Receiver per pass keeps
    // the counts apart.
    for (int milliseconds : {0, -5}) {
        Receiver receiver;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        model::Delay(milliseconds);
        EXPECT_EQ(receiver.received, 1) << milliseconds;
    }
}

// A wait that spun would use the processor for the whole time.
TEST(Delay, SleepsBetweenEvents)
{
    // RUSAGE_THREAD gives the calling thread's user and system time; seconds times 1000 plus
    // microseconds over 1000 gives milliseconds.
    auto cpuMilliseconds = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double cpuBefore = cpuMilliseconds();
    const auto start = Clock::now();
    model::Delay(200);
    const double wall = static_cast<double>(MillisecondsSince(start));
    // Over a 200 ms wait, the thread must use under half the wall time on the processor, about 100
    // ms.
    EXPECT_LT(cpuMilliseconds() - cpuBefore, wall / 2);
}

// The program's end must not wait out an arpeggio of the longest Speed:
// every wait under way returns, whoever cancels, and the next one runs its
// full time again.
TEST(Delay, ACancelEndsEveryWaitUnderWayButNotTheNextOne)
{
    // The three ways a cancel can reach a wait: a handler the wait runs, a separate thread, or a
    // handler run by a wait nested inside the outer one.
    enum class From { HandlerDuringTheWait, AnotherThread, HandlerOfANestedWait };
    for (const From from : {From::HandlerDuringTheWait, From::AnotherThread, From::HandlerOfANestedWait}) {
        // Atomic because the canceller thread polls it while the main thread sets it.
        std::atomic<bool> waiting = false;
        bool nestedReturned = false;
        // Runs once the wait has begun: a cancel before it would not be for it.
        QTimer::singleShot(0, [&] {
            switch (from) {
            case From::HandlerDuringTheWait:
                CancelDelays();
                break;
            case From::AnotherThread:
                // Only a flag is set here, so the other thread cancels only once the outer wait
                // has begun handling events.
                waiting = true;
                break;
            // A second wait starts inside the handler, and its own timer cancels. Both the inner
            // and the outer Delay(INT_MAX) must return; nestedReturned shows the inner one did.
            case From::HandlerOfANestedWait:
                QTimer::singleShot(0, [] { CancelDelays(); });
                Delay(INT_MAX);
                nestedReturned = true;
                break;
            }
        });
        // The thread is started on every pass but returns at once unless the case is
        // AnotherThread. The join below is needed either way, since destroying a joinable
        // std::thread terminates the program.
        std::thread canceller([&] {
            if (from != From::AnotherThread)
                return;
            while (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            CancelDelays();
        });
        // INT_MAX milliseconds would never end in a test run, so returning at all proves the
        // cancel reached this wait.
        Delay(INT_MAX);
        canceller.join();
        EXPECT_EQ(nestedReturned, from == From::HandlerOfANestedWait) << static_cast<int>(from);

        // The cancel must not carry over: a new 50 ms wait after it runs for its full time.
        const auto start = Clock::now();
        Delay(50);
        EXPECT_GE(MillisecondsSince(start), 50) << static_cast<int>(from);
    }
}

// The wait a playback makes until it is over: nothing is handled when the
// condition already holds; otherwise events are handled, sleeping between
// them, until it holds, or until the program's end cancels every wait.
TEST(ProcessEventsUntil, HandlesEventsUntilTheConditionHoldsAskingItFirst)
{
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // The condition holds on the first call, so the call returns true before handling any events
    // and the posted event stays queued.
    EXPECT_TRUE(model::ProcessEventsUntil([] { return true; }));
    EXPECT_EQ(receiver.received, 0);

    bool done = false;
    QTimer::singleShot(30, [&] { done = true; });
    // Now the condition is false until the timer fires 30 ms later. The event still queued from
    // above is handled meanwhile, so the count becomes 1.
    EXPECT_TRUE(model::ProcessEventsUntil([&] { return done; }));
    EXPECT_EQ(receiver.received, 1);
}

// A cancel from another thread makes the call return false even though the condition never holds.
TEST(ProcessEventsUntil, ACancelFromAnotherThreadEndsIt)
{
    std::atomic<bool> waiting = false;
    std::thread canceller([&] {
        while (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CancelDelays();
    });
    EXPECT_FALSE(model::ProcessEventsUntil([&] {
        // The condition is first asked once the call is under way, so it sets the flag that lets
        // the other thread cancel.
        waiting = true;
        return false;
    }));
    canceller.join();
}
