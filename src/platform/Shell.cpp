#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

TShellOpener &Opener()
{
    static TShellOpener opener;
    return opener;
}

// Watches an opener started for a link until it has ended, without waiting
// for it: the opener finds the program for the link and may fail to, but
// it may also run the browser it found for as long as the browser runs.
// Kept by the application object: a watch still running at the end is
// dropped with it, and the opener (in a session of its own) runs on.
class TOpenerWatch : public QObject {
public:
    TOpenerWatch(pid_t pid, const QObject *context, TShellOpened ended)
        : QObject(QCoreApplication::instance()), FPid(pid), FContext(context), FHasContext(context != nullptr),
          FEnded(std::move(ended))
    {
        // A descriptor that becomes readable when the process ends; kernels
        // without it are asked now and then.
        FPidFd = int(syscall(SYS_pidfd_open, pid, 0));
        if (FPidFd >= 0) {
            FNotifier = std::make_unique<QSocketNotifier>(FPidFd, QSocketNotifier::Read);
            connect(FNotifier.get(), &QSocketNotifier::activated, this, &TOpenerWatch::Check);
        } else {
            FPoll = std::make_unique<QTimer>();
            connect(FPoll.get(), &QTimer::timeout, this, &TOpenerWatch::Check);
            FPoll->start(100);
        }
    }

    ~TOpenerWatch() override
    {
        FNotifier.reset();
        if (FPidFd >= 0)
            ::close(FPidFd);
    }

    TOpenerWatch(const TOpenerWatch &) = delete;
    TOpenerWatch &operator=(const TOpenerWatch &) = delete;

private:
    void Check()
    {
        int status = 0;
        pid_t reaped;
        do
            reaped = waitpid(FPid, &status, WNOHANG);
        while (reaped < 0 && errno == EINTR);
        if (reaped == 0)
            return;
        // Ended: xdg-open says by its exit status whether it found a program
        // for the link. A process reaped by someone else leaves no status,
        // and no failure is claimed then.
        const bool opened = reaped < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (FNotifier)
            FNotifier->setEnabled(false);
        if (FPoll)
            FPoll->stop();
        TShellOpened ended = std::move(FEnded);
        const bool contextGone = FHasContext && !FContext;
        deleteLater();
        // The handler may show a message and wait for the user.
        if (ended && !contextGone)
            ended(opened);
    }

    pid_t FPid;
    QPointer<const QObject> FContext;
    bool FHasContext;
    TShellOpened FEnded;
    int FPidFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::unique_ptr<QTimer> FPoll;
};

// Starts the opener in a session of its own, as a program the user started
// would be: a signal meant for this program (Ctrl+C in its terminal) does
// not end the browser, and the browser does not read this program's input.
pid_t SpawnOpener(const QString &opener, const QUrl &link)
{
    const QByteArray program = QFile::encodeName(opener);
    const QByteArray argument = link.toEncoded();
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

} // namespace

bool ShellOpen(const QUrl &link, const QObject *context, TShellOpened ended)
{
    if (Opener())
        return Opener()(link);
    // Qt's launcher reports success once xdg-open has started, before it has
    // found anything to open the link with: it is started here instead, and
    // its exit status watched.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(link);
    const pid_t pid = SpawnOpener(opener, link);
    if (pid < 0)
        return false;
    new TOpenerWatch(pid, context, std::move(ended));
    return true;
}

void SetShellOpener(TShellOpener opener)
{
    Opener() = std::move(opener);
}

} // namespace platform
