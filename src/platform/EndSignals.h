#pragma once

// The signals that ask a program to end: SIGTERM (a session's end, a kill),
// SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal closed). Their
// handler only notes the signal, writing its number into a pipe; a notifier
// reads it there on the thread that made the watcher, whose own event loop
// then ends the program as it ends any other way. Nothing but that write is
// safe inside a handler, which may interrupt the program anywhere, even in
// the middle of an allocation.
#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace platform {

class TEndSignals : public QObject {
    Q_OBJECT
public:
    // Watches from now on, until destroyed; one watcher at a time. The
    // signals are unblocked on the calling thread, and on every thread it
    // starts later. A hang-up ignored when the program started, as nohup
    // starts it, stays ignored: the user asked for the program to outlive
    // its terminal.
    explicit TEndSignals(QObject *parent = nullptr);
    // The signals are handled as they were before again.
    ~TEndSignals() override;
    TEndSignals(const TEndSignals &) = delete;
    TEndSignals &operator=(const TEndSignals &) = delete;

    // The first signal noted so far, 0 while none came.
    int Received() const { return FReceived; }

signals:
    // A signal was noted, on the watcher's thread: once for every signal,
    // in the order they came.
    void Noted(int signal);

private:
    void ReadPipe();

    static constexpr int Count = 3;
    int FPipe[2] = {-1, -1};
    struct sigaction FFormer[Count] = {};
    bool FInstalled[Count] = {};
    std::unique_ptr<QSocketNotifier> FNotifier;
    int FReceived = 0;
};

} // namespace platform
