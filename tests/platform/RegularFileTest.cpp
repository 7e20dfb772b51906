#include "platform/RegularFile.h"

#include "PlainUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using platform::ReadRegularFile;
using platform::SaveRegularFile;
using platform::SaveWholeFile;
using platform::TFileRead;
using platform::TFileSave;

namespace {

struct FileCase {
    const char *what;
    std::function<QString(const QDir &)> make; // returns the name to read
    qint64 limit;
    TFileRead::TResult result;
    QByteArray bytes;
};

QString Written(const QDir &dir, const QByteArray &bytes)
{
    const QString name = dir.filePath("file");
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return name;
}

const FileCase fileCases[] = {
    {"Ordinary", [](const QDir &d) { return Written(d, "abc"); }, -1, TFileRead::Read, "abc"},
    {"AtTheLimit", [](const QDir &d) { return Written(d, "abcd"); }, 4, TFileRead::Read, "abcd"},
    {"OverTheLimit", [](const QDir &d) { return Written(d, "abcde"); }, 4, TFileRead::TooLarge, {}},
    {"Empty", [](const QDir &d) { return Written(d, {}); }, 4, TFileRead::Read, {}},
    {"Missing", [](const QDir &d) { return d.filePath("nothing"); }, -1, TFileRead::Missing, {}},
    {"InAMissingFolder", [](const QDir &d) { return d.filePath("none/file"); }, -1, TFileRead::Missing, {}},
    {"Folder", [](const QDir &d) { return d.path(); }, -1, TFileRead::NotRegular, {}},
    // Nobody writes to it: a read that waited for a writer would never return.
    {"Fifo",
     [](const QDir &d) {
         const QString name = d.filePath("fifo");
         mkfifo(QFile::encodeName(name).constData(), 0600);
         return name;
     },
     -1,
     TFileRead::NotRegular,
     {}},
    {"EndlessDevice", [](const QDir &) { return QStringLiteral("/dev/zero"); }, -1, TFileRead::NotRegular, {}},
    {"LinkToAFile",
     [](const QDir &d) {
         const QString name = d.filePath("link");
         QFile::link(Written(d, "xyz"), name);
         return name;
     },
     -1, TFileRead::Read, "xyz"},
};

class RegularFile : public testing::TestWithParam<FileCase> {};

} // namespace

TEST_P(RegularFile, OnlyAnOrdinaryFileWithinItsLimitIsRead)
{
    QTemporaryDir scratch;
    const FileCase &c = GetParam();
    const TFileRead read = ReadRegularFile(c.make(QDir(scratch.path())), c.limit);
    EXPECT_EQ(read.Result, c.result);
    EXPECT_EQ(read.Bytes, c.bytes);
    if (c.result == TFileRead::TooLarge) {
        EXPECT_EQ(read.Size, 5);
    }
    if (c.result == TFileRead::Missing) {
        EXPECT_FALSE(read.Error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RegularFile, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// Saving a whole file: all of it reaches the disk, or the old file stays as it
// was and nothing is left beside it.

namespace {

QByteArray ReadBack(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void WriteFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Everything in the folder, hidden names too.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A settings file a person has kept by hand: old and new differ on every line.
QByteArray Contents(char tag, int size)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "; " + QByteArray(1, tag) + " line " + QByteArray::number(line) + " of a file kept by hand\n";
    bytes.truncate(size);
    return bytes;
}

// The system calls a save goes through, failing as a disk may. Only one save
// runs at a time here, so the plan can live in plain variables.
struct TFailure {
    enum TCall { Write, Sync, Close, Rename };
    TCall Call;
    int Error;
    std::size_t Room = 0; // Write: bytes taken before it fails
};

TFailure Planned{};
std::size_t Taken = 0;

ssize_t FailingWrite(int fd, const void *bytes, std::size_t size)
{
    if (Planned.Call == TFailure::Write) {
        if (Taken >= Planned.Room) {
            errno = Planned.Error;
            return -1;
        }
        size = std::min(size, Planned.Room - Taken);
    }
    const ssize_t written = platform::SystemSaveCalls().Write(fd, bytes, size);
    if (written > 0)
        Taken += static_cast<std::size_t>(written);
    return written;
}

int FailingSync(int fd)
{
    if (Planned.Call != TFailure::Sync)
        return platform::SystemSaveCalls().Sync(fd);
    errno = Planned.Error;
    return -1;
}

// The descriptor is gone all the same, as after any close.
int FailingClose(int fd)
{
    const int closed = platform::SystemSaveCalls().Close(fd);
    if (Planned.Call != TFailure::Close)
        return closed;
    errno = Planned.Error;
    return -1;
}

int FailingRename(const char *from, const char *to)
{
    if (Planned.Call != TFailure::Rename)
        return platform::SystemSaveCalls().Rename(from, to);
    errno = Planned.Error;
    return -1;
}

// Puts the system's calls back however the test ends.
class TReplacedCalls {
public:
    explicit TReplacedCalls(const platform::TSaveCalls &calls) { platform::SaveCalls() = calls; }
    ~TReplacedCalls() { platform::SaveCalls() = platform::SystemSaveCalls(); }
    TReplacedCalls(const TReplacedCalls &) = delete;
    TReplacedCalls &operator=(const TReplacedCalls &) = delete;
};

struct SaveFailureCase {
    const char *what;
    TFailure failure;
};

const SaveFailureCase saveFailures[] = {
    {"DiskFullPartWay", {TFailure::Write, ENOSPC, 4096}},     // 4 KB were free
    {"DiskFullAtTheFirstByte", {TFailure::Write, ENOSPC, 0}}, // nothing was free
    {"QuotaReachedPartWay", {TFailure::Write, EDQUOT, 100}},  // the user's share is used up
    {"FileTooLargePartWay", {TFailure::Write, EFBIG, 196}},   // a file-size limit
    {"InputOutputError", {TFailure::Write, EIO, 1}},          // a failing disk
    {"FlushFindsAnInputOutputError", {TFailure::Sync, EIO}},  // found only when flushed
    {"FlushFindsTheDiskFull", {TFailure::Sync, ENOSPC}},      // space handed out lazily
    {"CloseFindsAnInputOutputError", {TFailure::Close, EIO}}, // a network file system
    {"CloseFindsTheQuotaReached", {TFailure::Close, EDQUOT}}, // the same, over quota
    {"RenameRefused", {TFailure::Rename, EBUSY}},             // the name is in use
};

class SaveFailure : public testing::TestWithParam<SaveFailureCase> {};

} // namespace

TEST_P(SaveFailure, LeavesTheOldFileByteForByteNothingBesideItAndSaysTheSystemsReason)
{
    QTemporaryDir scratch;
    const QString name = scratch.filePath("registry.reg");
    const QByteArray old = Contents('o', 7000);
    WriteFile(name, old);
    Planned = GetParam().failure;
    Taken = 0;
    TFileSave saved;
    {
        TReplacedCalls calls({FailingWrite, FailingSync, FailingClose, FailingRename});
        saved = SaveRegularFile(name, Contents('n', 7100));
    }
    EXPECT_FALSE(saved.Saved);
    EXPECT_EQ(saved.Errno, Planned.Error);
    EXPECT_EQ(saved.Error, QString::fromLocal8Bit(std::strerror(Planned.Error)));
    EXPECT_EQ(ReadBack(name), old);
    EXPECT_EQ(Entries(scratch.path()), QStringList{"registry.reg"});

    // Once the disk is sound again the same save goes through.
    EXPECT_TRUE(SaveRegularFile(name, Contents('n', 7100)).Saved);
    EXPECT_EQ(ReadBack(name), Contents('n', 7100));
    EXPECT_EQ(Entries(scratch.path()), QStringList{"registry.reg"});
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFailure, testing::ValuesIn(saveFailures),
                         [](const testing::TestParamInfo<SaveFailureCase> &info) {
                             return std::string(info.param.what);
                         });

namespace {

// Takes a few bytes at a time and is now and then interrupted by a signal.
int Calls = 0;
ssize_t DribblingWrite(int fd, const void *bytes, std::size_t size)
{
    if (++Calls % 3 == 0) {
        errno = EINTR;
        return -1;
    }
    return platform::SystemSaveCalls().Write(fd, bytes, std::min<std::size_t>(size, 7));
}

// A file system that cannot flush has nothing waiting to be flushed.
int UnflushableSync(int)
{
    errno = EINVAL;
    return -1;
}

} // namespace

TEST(FileSave, WritesEveryByteThroughShortAndInterruptedWritesOnAFileSystemThatCannotFlush)
{
    QTemporaryDir scratch;
    const QString name = scratch.filePath("grid.hnv");
    WriteFile(name, "old");
    Calls = 0;
    TFileSave saved;
    {
        TReplacedCalls calls(
            {DribblingWrite, UnflushableSync, platform::SystemSaveCalls().Close, platform::SystemSaveCalls().Rename});
        saved = SaveRegularFile(name, Contents('n', 1000));
    }
    EXPECT_TRUE(saved.Saved) << saved.Error.toStdString();
    EXPECT_EQ(ReadBack(name), Contents('n', 1000));
    EXPECT_EQ(Entries(scratch.path()), QStringList{"grid.hnv"});
    EXPECT_GT(Calls, 100);
}

namespace {

mode_t ModeOf(const QString &fileName)
{
    struct stat info {};
    stat(QFile::encodeName(fileName).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(FileSave, AReplacedFileKeepsItsPermissionsAndANewOneTakesTheUmasks)
{
    QTemporaryDir scratch;
    const QString kept = scratch.filePath("private.reg");
    WriteFile(kept, "old");
    ASSERT_EQ(chmod(QFile::encodeName(kept).constData(), 0640), 0);
    const mode_t umaskBefore = umask(027);
    const bool replaced = SaveRegularFile(kept, "new").Saved;
    const bool made = SaveRegularFile(scratch.filePath("new.reg"), "new").Saved;
    umask(umaskBefore);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(made);
    EXPECT_EQ(ModeOf(kept), 0640u);
    EXPECT_EQ(ModeOf(scratch.filePath("new.reg")), 0640u);
    EXPECT_EQ(ReadBack(kept), "new");
}

TEST(FileSave, ThroughARelativeLinkTheFileItNamesIsReplacedAndTheLinkStays)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir(scratch.path()).mkpath("kept/away"));
    const QString target = scratch.filePath("kept/away/registry.reg");
    WriteFile(target, "old");
    const QString link = scratch.filePath("kept/registry.reg");
    ASSERT_EQ(symlink("away/registry.reg", QFile::encodeName(link).constData()), 0);
    const QString second = scratch.filePath("link-to-link.reg");
    ASSERT_EQ(symlink("kept/registry.reg", QFile::encodeName(second).constData()), 0);

    ASSERT_TRUE(SaveRegularFile(second, "new").Saved);
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBack(target), "new");
    EXPECT_EQ(Entries(scratch.filePath("kept/away")), QStringList{"registry.reg"});
}

TEST(FileSave, WhatCannotTakeAFilesPlaceIsLeftAsItWas)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir(scratch.path()).mkpath("folder/inside"));
    TFileSave saved = SaveRegularFile(scratch.filePath("folder"), "new");
    EXPECT_FALSE(saved.Saved);
    EXPECT_EQ(saved.Errno, EISDIR);
    EXPECT_EQ(Entries(scratch.filePath("folder")), QStringList{"inside"});
    EXPECT_EQ(Entries(scratch.path()), QStringList{"folder"});

    saved = SaveRegularFile(scratch.filePath("none/file"), "new");
    EXPECT_FALSE(saved.Saved);
    EXPECT_EQ(saved.Errno, ENOENT);
    EXPECT_EQ(saved.Error, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(Entries(scratch.path()), QStringList{"folder"});

    // A link that goes round in a circle names no file.
    const QString circle = scratch.filePath("circle");
    ASSERT_EQ(symlink("circle", QFile::encodeName(circle).constData()), 0);
    saved = SaveRegularFile(circle, "new");
    EXPECT_FALSE(saved.Saved);
    EXPECT_EQ(saved.Errno, ELOOP);
    EXPECT_TRUE(QFileInfo(circle).isSymLink());
}

// ---------------------------------------------------------------------------
// What the user may not write is refused before anything is written, though
// the folder would let a new file be renamed over it. The user is a plain
// one, in a child process of its own, in a folder of the user's.

namespace {

struct ProtectedCase {
    const char *what;
    // Makes what is saved over in the folder; gives the name saved to.
    std::function<QString(const QDir &)> make;
    int error;               // 0: saved
    bool byRootOnly = false; // needs a file of another user, which only root makes
};

QString Made(const QDir &dir, const QString &name, mode_t mode)
{
    WriteFile(dir.filePath(name), "old");
    chmod(QFile::encodeName(dir.filePath(name)).constData(), mode);
    hntest::GiveToPlainUser(dir.filePath(name));
    return dir.filePath(name);
}

QString Fifo(const QDir &dir, mode_t mode)
{
    const QString name = dir.filePath("fifo");
    mkfifo(QFile::encodeName(name).constData(), mode);
    chmod(QFile::encodeName(name).constData(), mode);
    hntest::GiveToPlainUser(name);
    return name;
}

const ProtectedCase protectedCases[] = {
    {"AWriteProtectedFile", [](const QDir &d) { return Made(d, "grid.hnv", 0444); }, EACCES},
    {"ALinkToAWriteProtectedFile",
     [](const QDir &d) {
         d.mkdir("away");
         hntest::GiveToPlainUser(d.filePath("away"));
         Made(d, "away/grid.hnv", 0444);
         const QString link = d.filePath("link.hnv");
         symlink("away/grid.hnv", QFile::encodeName(link).constData());
         hntest::GiveToPlainUser(link);
         return link;
     },
     EACCES},
    {"AnotherUsersFileInTheUsersFolder",
     [](const QDir &d) {
         WriteFile(d.filePath("root.reg"), "old");
         chmod(QFile::encodeName(d.filePath("root.reg")).constData(), 0644);
         return d.filePath("root.reg");
     },
     EACCES, true},
    // Nobody reads it: a check that waited for a reader would never end.
    {"AWriteProtectedPipe", [](const QDir &d) { return Fifo(d, 0444); }, EACCES},
    {"AMissingFileInAWriteProtectedFolder",
     [](const QDir &d) {
         d.mkdir("locked");
         hntest::GiveToPlainUser(d.filePath("locked"));
         chmod(QFile::encodeName(d.filePath("locked")).constData(), 0555);
         return d.filePath("locked/new.reg");
     },
     EACCES},
    {"AWritableFile", [](const QDir &d) { return Made(d, "grid.hnv", 0644); }, 0},
    {"AWritablePipeNobodyReads", [](const QDir &d) { return Fifo(d, 0644); }, 0},
};

struct TIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Mode = 0;
    bool operator==(const TIdentity &) const = default;
};

// Of the file a link leads to.
TIdentity IdentityOf(const QString &fileName)
{
    struct stat info {};
    if (stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_mode};
}

QStringList EntriesBelow(const QString &folder)
{
    QStringList names;
    for (const QString &name : Entries(folder)) {
        names << name;
        if (QFileInfo(folder + '/' + name).isDir() && !QFileInfo(folder + '/' + name).isSymLink())
            for (const QString &inner : EntriesBelow(folder + '/' + name))
                names << name + '/' + inner;
    }
    return names;
}

// A pipe is never opened: that would wait for a writer.
QByteArray BytesOf(const QString &fileName)
{
    return QFileInfo(fileName).isFile() ? ReadBack(fileName) : QByteArray("(no file)");
}

class ProtectedFile : public testing::TestWithParam<ProtectedCase> {};

} // namespace

TEST_P(ProtectedFile, ThatItsUserMayNotWriteIsRefusedAndKeepsItsBytesAndInode)
{
    const ProtectedCase &c = GetParam();
    if (c.byRootOnly && geteuid() != 0)
        GTEST_SKIP() << "only root can leave a file of another user in the user's folder";
    QTemporaryDir scratch;
    ASSERT_TRUE(hntest::GiveToPlainUser(scratch.path()));
    ASSERT_EQ(chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    const QString name = c.make(QDir(scratch.path()));
    const QStringList before = EntriesBelow(scratch.path());
    const TIdentity identity = IdentityOf(name);
    const QByteArray bytes = BytesOf(name);

    const std::string fileName = QFile::encodeName(name).toStdString();
    const std::string said =
        hntest::AsPlainUser([&] { return std::to_string(SaveWholeFile(fileName.c_str(), "new", 3)); });
    ASSERT_EQ(said, std::to_string(c.error)) << "errno " << said;

    if (c.error) {
        EXPECT_EQ(IdentityOf(name), identity) << "the same file, with its permissions";
        EXPECT_EQ(BytesOf(name), bytes);
        EXPECT_EQ(EntriesBelow(scratch.path()), before) << "nothing made beside it";
    } else {
        EXPECT_EQ(BytesOf(name), "new");
        EXPECT_EQ(IdentityOf(name).Mode & 07777, identity.Mode & 07777);
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_EQ(EntriesBelow(scratch.path()).size(), before.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProtectedFile, testing::ValuesIn(protectedCases),
                         [](const testing::TestParamInfo<ProtectedCase> &info) {
                             return std::string(info.param.what);
                         });

// ---------------------------------------------------------------------------
// Real limits, met in a child process of its own: the limit, the signal or
// the file system made there go with it. The child only calls the system.

namespace {

std::string ReadWhole(const std::string &fileName)
{
    std::string bytes;
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(unreadable)";
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

bool WriteWhole(const std::string &fileName, const std::string &bytes)
{
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && whole;
}

std::vector<std::string> Names(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file, saved again with other bytes that do not fit, must stay as it was
// with nothing beside it; "" when it did, else what went wrong.
std::string SaveThatDoesNotFit(const std::string &folder, const std::string &old, const std::string &bigger,
                               int expected, const std::vector<std::string> &names)
{
    const std::string fileName = folder + "/registry.reg";
    const int error = SaveWholeFile(fileName.c_str(), bigger.data(), bigger.size());
    if (error != expected)
        return "the save gave " + std::string(std::strerror(error)) + ", not " + std::strerror(expected);
    if (ReadWhole(fileName) != old)
        return "the old file was changed: " + std::to_string(ReadWhole(fileName).size()) + " bytes now";
    if (Names(folder) != names)
        return "something was left beside the file (" + std::to_string(Names(folder).size()) + " names)";
    return {};
}

} // namespace

// The signal a file-size limit sends is at its default, which ends the
// process: the save must neither die of it nor leave a cut file behind.
TEST(FileSave, UnderAFileSizeLimitFailsWithFileTooLargeAndTheOldFileStays)
{
    QTemporaryDir scratch;
    const std::string folder = QFile::encodeName(scratch.path()).toStdString();
    const std::string old = Contents('o', 196).toStdString();
    const std::string bigger = Contents('n', 7000).toStdString();
    ASSERT_TRUE(WriteWhole(folder + "/registry.reg", old));
    const std::string said = hntest::InChild([&]() -> std::string {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = old.size();
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "no limit could be set";
        return SaveThatDoesNotFit(folder, old, bigger, EFBIG, {"registry.reg"});
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(ReadBack(scratch.filePath("registry.reg")).toStdString(), old);
}

// A small file system of the child's own, filled up, with 4 KB left: the new
// file takes what is left, then finds the disk full.
TEST(FileSave, OnAFullFileSystemFailsWithNoSpaceAndTheOldFileStays)
{
    QTemporaryDir scratch;
    const std::string folder = QFile::encodeName(scratch.path()).toStdString();
    const std::string old = Contents('o', 7000).toStdString();
    const std::string bigger = Contents('n', 7100).toStdString();
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const std::string said = hntest::InChild([&]() -> std::string {
        // A user namespace of its own lets any user mount a file system there.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("skip: no namespace of its own: ") + std::strerror(errno);
        if (!WriteWhole("/proc/self/setgroups", "deny") ||
            !WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "skip: no identity in the namespace";
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("harmonova-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0)
            return std::string("skip: no small file system: ") + std::strerror(errno);
        if (!WriteWhole(folder + "/registry.reg", old))
            return "the old file could not be written";
        const std::string filler = folder + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(1024, 'f');
        off_t filled = 0;
        for (ssize_t written; (written = write(fd, block.data(), block.size())) > 0;)
            filled += written;
        if (errno != ENOSPC || filled < 4096 || ftruncate(fd, filled - 4096) != 0)
            return "the file system could not be filled";
        close(fd);
        std::string result = SaveThatDoesNotFit(folder, old, bigger, ENOSPC, {"filler", "registry.reg"});
        if (!result.empty())
            return result;
        // With room again the same save goes through.
        unlink(filler.c_str());
        if (const int error = SaveWholeFile((folder + "/registry.reg").c_str(), bigger.data(), bigger.size()))
            return std::string("with room the save gave ") + std::strerror(error);
        if (ReadWhole(folder + "/registry.reg") != bigger || Names(folder) != std::vector<std::string>{"registry.reg"})
            return "with room the save was not whole";
        return {};
    });
    if (said.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << said;
    EXPECT_EQ(said, "");
}
