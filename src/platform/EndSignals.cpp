#include "platform/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// Where the handler writes; -1 while no watcher is there.
std::atomic<int> WriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

extern "C" void NoteSignal(int signal)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const int fd = WriteEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds signals enough to end the program.
        [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
    }
    errno = saved;
}

bool IgnoredAtStart(int signal)
{
    struct sigaction current = {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

TEndSignals::TEndSignals(QObject *parent) : QObject(parent)
{
    if (WriteEnd.load() >= 0)
        throw std::logic_error("one watcher of the end signals at a time");
    // Neither end may block: the handler must return at once, and the
    // reader stops when the pipe is empty.
    if (pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the end signals");
    WriteEnd.store(FPipe[1]);
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TEndSignals::ReadPipe);

    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (int i = 0; i < Count; ++i) {
        const int signal = Signals[i];
        if (signal == SIGHUP && IgnoredAtStart(signal))
            continue;
        struct sigaction action = {};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        // Calls that a signal interrupts go on where they were.
        action.sa_flags = SA_RESTART;
        FInstalled[i] = sigaction(signal, &action, &FFormer[i]) == 0;
        sigaddset(&unblocked, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
}

TEndSignals::~TEndSignals()
{
    for (int i = 0; i < Count; ++i)
        if (FInstalled[i])
            sigaction(Signals[i], &FFormer[i], nullptr);
    WriteEnd.store(-1);
    FNotifier.reset();
    close(FPipe[0]);
    close(FPipe[1]);
}

void TEndSignals::ReadPipe()
{
    unsigned char numbers[64];
    for (;;) {
        const ssize_t count = read(FPipe[0], numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            if (FReceived == 0)
                FReceived = numbers[i];
            emit Noted(numbers[i]);
        }
    }
}

} // namespace platform
