#include "platform/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

TFileRead ReadRegularFile(const QString &fileName, qint64 maxBytes)
{
    TFileRead outcome;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        outcome.Result = errno == ENOENT || errno == ENOTDIR ? TFileRead::Missing : TFileRead::Failed;
        outcome.Error = qt_error_string(errno);
        return outcome;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        outcome.Error = file.errorString();
        return outcome;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        outcome.Error = qt_error_string(errno);
        return outcome;
    }
    if (!S_ISREG(info.st_mode)) {
        outcome.Result = TFileRead::NotRegular;
        return outcome;
    }
    outcome.Size = info.st_size;
    if (maxBytes >= 0 && info.st_size > maxBytes) {
        outcome.Result = TFileRead::TooLarge;
        return outcome;
    }
    // A file that grew since it was looked at is read no further than
    // needed to refuse it.
    outcome.Bytes = maxBytes >= 0 ? file.read(maxBytes + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        outcome.Error = file.errorString();
        outcome.Bytes.clear();
        return outcome;
    }
    if (maxBytes >= 0 && outcome.Bytes.size() > maxBytes) {
        outcome.Result = TFileRead::TooLarge;
        outcome.Size = outcome.Bytes.size();
        outcome.Bytes.clear();
        return outcome;
    }
    outcome.Result = TFileRead::Read;
    return outcome;
}

namespace {

ssize_t SystemWrite(int fd, const void *bytes, std::size_t size)
{
    return ::write(fd, bytes, size);
}

int SystemSync(int fd)
{
    return ::fsync(fd);
}

int SystemClose(int fd)
{
    return ::close(fd);
}

int SystemRename(const char *from, const char *to)
{
    return ::rename(from, to);
}

constexpr TSaveCalls SystemCalls{SystemWrite, SystemSync, SystemClose, SystemRename};
TSaveCalls Calls = SystemCalls;

// Past a file-size limit the system ends the process that writes, unless the
// signal is ignored: then the write fails with EFBIG and the save says so.
// A handler someone set is left as it is.
void IgnoreFileSizeSignal()
{
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

// The name a chain of links ends at (a relative link is read from its own
// folder); a name that is no link is its own. A name that cannot be looked
// at is left for the save's own calls to fail on.
int FinalName(const char *fileName, std::string &target)
{
    target = fileName;
    for (int depth = 0; depth < 40; ++depth) {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0)
            return 0;
        if (static_cast<std::size_t>(length) >= sizeof link)
            return ENAMETOOLONG;
        if (link[0] == '/') {
            target.assign(link, static_cast<std::size_t>(length));
        } else {
            const std::size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     std::string(link, static_cast<std::size_t>(length));
        }
    }
    return ELOOP;
}

std::string FolderOf(const std::string &fileName)
{
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

// A new file of its own beside the target, named after it, that nobody else
// has opened; -1 with errno when none can be made.
int OpenBeside(const std::string &target, std::string &temporary)
{
    static std::atomic<std::uint64_t> counter{0};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t seed = 0;
        if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
            seed = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(std::time(nullptr)) ^
                   (++counter * 0x9e3779b97f4a7c15u);
        char suffix[8] = {'.'};
        for (int i = 1; i < 7; ++i, seed /= sizeof Letters - 1)
            suffix[i] = Letters[seed % (sizeof Letters - 1)];
        temporary = target + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int WriteAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = Calls.Write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing and names no error would loop for ever.
        if (written == 0)
            return EIO;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// What the new file needs before it takes the old one's place: every byte
// on the disk, and the old file's permissions.
int FillAndClose(int fd, const void *bytes, std::size_t size, const struct stat *old)
{
    int error = 0;
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = WriteAll(fd, static_cast<const char *>(bytes), size);
    // A file system that cannot flush (EINVAL) has nothing waiting to be flushed.
    if (!error && Calls.Sync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error) {
        ::close(fd);
        return error;
    }
    // Some file systems report a failed write only here. After EINTR the
    // descriptor is closed all the same and nothing is known to be lost.
    if (Calls.Close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

// Whether the user may write to the file that is there. The rename that
// puts the new file in its place looks only at the folder, so a file the
// user has write-protected would be replaced all the same. The system is
// asked as it would be asked for opening the file to write, with the
// identity the process uses for files (not the real one access() takes), so
// that access lists, a read-only mount and an immutable file count too. The
// file itself is not opened: a pipe would wait for a reader, a device could
// act on being opened, and whoever watches the file would see it written.
int MayWrite(const std::string &target)
{
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The rename reaches the disk with the folder.
void SyncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

TSaveCalls &SaveCalls()
{
    return Calls;
}

const TSaveCalls &SystemSaveCalls()
{
    return SystemCalls;
}

int SaveWholeFile(const char *fileName, const void *bytes, std::size_t size)
{
    IgnoreFileSizeSignal();
    std::string target;
    if (const int error = FinalName(fileName, target))
        return error;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT)
        return errno;
    if (replacing && S_ISDIR(old.st_mode))
        return EISDIR;
    // A missing file is the folder's to allow, which making the new file asks.
    if (replacing)
        if (const int error = MayWrite(target))
            return error;

    std::string temporary;
    const int fd = OpenBeside(target, temporary);
    if (fd < 0)
        return errno;
    int error = FillAndClose(fd, bytes, size, replacing ? &old : nullptr);
    if (!error && Calls.Rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolder(FolderOf(target));
    return 0;
}

TFileSave SaveRegularFile(const QString &fileName, const QByteArray &bytes)
{
    TFileSave outcome;
    outcome.Errno = SaveWholeFile(QFile::encodeName(fileName).constData(), bytes.constData(),
                                  static_cast<std::size_t>(bytes.size()));
    outcome.Saved = outcome.Errno == 0;
    if (!outcome.Saved)
        outcome.Error = qt_error_string(outcome.Errno);
    return outcome;
}

} // namespace platform
