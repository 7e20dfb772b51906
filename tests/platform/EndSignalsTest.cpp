// The watcher of the end signals: a signal is only noted by its handler and
// reported by the event loop of the thread that made the watcher, once for
// each signal, in order; a hang-up ignored at start stays ignored; and the
// signals are handled as before once the watcher is gone.
#include "platform/EndSignals.h"

#include "EventWait.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

using hntest::WaitFor;

// Whatever a test did to a signal's handling is undone after it.
class SavedDisposition {
public:
    explicit SavedDisposition(int signal) : FSignal(signal) { sigaction(signal, nullptr, &FAction); }
    ~SavedDisposition() { sigaction(FSignal, &FAction, nullptr); }
    SavedDisposition(const SavedDisposition &) = delete;
    SavedDisposition &operator=(const SavedDisposition &) = delete;

private:
    int FSignal;
    struct sigaction FAction = {};
};

void (*HandlerOf(int signal))(int)
{
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(EndSignals, EachSignalIsReportedByTheEventLoopInTheOrderTheyCame)
{
    const SavedDisposition term(SIGTERM), interrupt(SIGINT), hangUp(SIGHUP);
    platform::TEndSignals watcher;
    QList<int> noted;
    QList<bool> onItsThread;
    QObject::connect(&watcher, &platform::TEndSignals::Noted, [&](int signal) {
        noted << signal;
        onItsThread << (QThread::currentThread() == watcher.thread());
    });
    EXPECT_EQ(watcher.Received(), 0);

    // raise() returns once the handler has run on this thread.
    raise(SIGINT);
    raise(SIGTERM);
    raise(SIGHUP);
    EXPECT_TRUE(noted.isEmpty()) << "nothing is done inside the handler";
    EXPECT_EQ(watcher.Received(), 0);

    ASSERT_TRUE(WaitFor([&] { return noted.size() == 3; }));
    EXPECT_EQ(noted, QList<int>({SIGINT, SIGTERM, SIGHUP}));
    EXPECT_EQ(onItsThread, QList<bool>({true, true, true}));
    EXPECT_EQ(watcher.Received(), SIGINT) << "the first";

    // Sent by another process to this one, from another thread's view: any
    // thread may take it.
    std::thread other([] { kill(getpid(), SIGTERM); });
    other.join();
    ASSERT_TRUE(WaitFor([&] { return noted.size() == 4; }));
    EXPECT_EQ(noted.back(), SIGTERM);
    EXPECT_EQ(watcher.Received(), SIGINT);
}

TEST(EndSignals, AHangUpIgnoredAtStartStaysIgnored)
{
    const SavedDisposition hangUp(SIGHUP);
    signal(SIGHUP, SIG_IGN);
    platform::TEndSignals watcher;
    QList<int> noted;
    QObject::connect(&watcher, &platform::TEndSignals::Noted, [&](int signal) { noted << signal; });
    raise(SIGHUP);
    raise(SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !noted.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noted, QList<int>{SIGTERM});
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
}

void FormerHandler(int) {}

TEST(EndSignals, TheSignalsAreHandledAsBeforeOnceTheWatcherIsGoneAndAreUnblocked)
{
    const SavedDisposition term(SIGTERM), interrupt(SIGINT), hangUp(SIGHUP);
    signal(SIGINT, FormerHandler);
    const auto termBefore = HandlerOf(SIGTERM);
    const auto hangUpBefore = HandlerOf(SIGHUP);
    sigset_t blocked, mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &mask);
    {
        platform::TEndSignals watcher;
        EXPECT_NE(HandlerOf(SIGINT), FormerHandler);
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        EXPECT_FALSE(sigismember(&now, SIGTERM)) << "a blocked signal would never come";

        // One watcher at a time: the signals have one handler.
        EXPECT_THROW(platform::TEndSignals second, std::logic_error);
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    EXPECT_EQ(HandlerOf(SIGINT), FormerHandler);
    EXPECT_EQ(HandlerOf(SIGTERM), termBefore);
    EXPECT_EQ(HandlerOf(SIGHUP), hangUpBefore);

    // Another watcher can come after.
    platform::TEndSignals again;
    QList<int> noted;
    QObject::connect(&again, &platform::TEndSignals::Noted, [&](int signal) { noted << signal; });
    raise(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return !noted.isEmpty(); }));
    EXPECT_EQ(noted, QList<int>{SIGHUP});
}

} // namespace
