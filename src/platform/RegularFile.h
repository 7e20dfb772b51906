#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>

namespace platform {

// What reading a file the user named gave. Only an ordinary file (or a link
// to one) is read: a FIFO would hold the caller until someone wrote to it and
// a device might never end, so each is refused once opened, without waiting,
// and seen for what it is.
struct TFileRead {
    enum TResult { Read, Missing, NotRegular, TooLarge, Failed };
    TResult Result = Failed;
    QByteArray Bytes; // Read: the whole file
    qint64 Size = 0;  // TooLarge: the file's size
    QString Error;    // Missing and Failed: the system's words
};

// Reads the whole of an ordinary file; one larger than maxBytes (when not
// negative) is refused without being read.
TFileRead ReadRegularFile(const QString &fileName, qint64 maxBytes = -1);

// What saving a whole file gave.
struct TFileSave {
    bool Saved = false;
    int Errno = 0; // when not saved: the system's error number
    QString Error; // and its words
};

// Puts the bytes in the file's place, all of them or none: they go to a new
// file beside it (beside the file a link names, so the link stays a link),
// which reaches the disk and is renamed onto the name only when every byte is
// written. Whatever fails on the way (no space, a file-size limit, a quota, an
// I/O error found by a write, the flush or the close), the old file is left
// byte for byte and the new one is removed. A file there that its user may
// not write (write-protected, on a read-only mount, immutable) is refused
// before anything is written, with the system's reason, and keeps its inode;
// a missing one is the folder's to allow. A new file takes the permissions
// the umask gives, a replaced one keeps its own. Every file the program
// writes is saved through here.
TFileSave SaveRegularFile(const QString &fileName, const QByteArray &bytes);

// The same with the system's names and bytes, touching nothing but the
// system's calls (it may run in a child process just forked): 0 when saved,
// else the error number.
int SaveWholeFile(const char *fileName, const void *bytes, std::size_t size);

// The system calls the save goes through once its new file is open, so that a
// test can have any of them fail as a disk might. Tests put back what they
// replace.
struct TSaveCalls {
    ssize_t (*Write)(int fd, const void *bytes, std::size_t size);
    int (*Sync)(int fd);
    int (*Close)(int fd);
    int (*Rename)(const char *from, const char *to);
};
TSaveCalls &SaveCalls();
const TSaveCalls &SystemSaveCalls();

} // namespace platform
