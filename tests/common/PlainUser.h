#pragma once

// Root reads and writes whatever the permissions say, and CI runs as root:
// a test of what a plain user may not do does it as the user "nobody".
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace hntest {

inline constexpr uid_t PlainUserId = 65534;
inline constexpr gid_t PlainGroupId = 65534;

// While this lives, the files this thread touches are looked at as a plain
// user sees them, so that a file or folder the user may not use is refused.
// A test that is not run as root already is such a user.
class TAsPlainUser {
public:
    TAsPlainUser()
    {
        if (geteuid() != 0)
            return;
        setfsuid(PlainUserId);
        FChanged = true;
    }
    ~TAsPlainUser()
    {
        if (FChanged)
            setfsuid(0);
    }
    TAsPlainUser(const TAsPlainUser &) = delete;
    TAsPlainUser &operator=(const TAsPlainUser &) = delete;

    // False where root's permissions could not be given up.
    static bool PermissionsBind()
    {
        if (geteuid() != 0)
            return true;
        const TAsPlainUser plain;
        return setfsuid(uid_t(-1)) == PlainUserId;
    }

private:
    bool FChanged = false;
};

// Makes the file or folder the plain user's own, as the user's own files are;
// when the test is not run as root, it is the user's already.
inline bool GiveToPlainUser(const QString &name)
{
    return geteuid() != 0 || lchown(QFile::encodeName(name).constData(), PlainUserId, PlainGroupId) == 0;
}

// What the body reports, run in a child process of its own; "" when all went
// as it should. A child ended by a signal says so. The child only calls the
// system: it was forked from a process with threads.
inline std::string InChild(const std::function<std::string()> &body)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const std::string said = body();
        [[maybe_unused]] const ssize_t written = write(pipeFds[1], said.data(), said.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "the child was ended by signal " + std::to_string(WTERMSIG(status)) + " " + strsignal(WTERMSIG(status));
    return said;
}

// The body run by the plain user in a child process: its real, effective
// and file-system identities are all that user's, with no other group.
inline std::string AsPlainUser(const std::function<std::string()> &body)
{
    return InChild([&]() -> std::string {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(PlainGroupId) != 0 || setuid(PlainUserId) != 0))
            return std::string("the plain user could not be taken: ") + std::strerror(errno);
        return body();
    });
}

} // namespace hntest
