#pragma once

// A desktop opener of the test's own making: an "xdg-open" first on PATH
// that writes down each link it is given, waits until the test lets it go,
// and then ends with the status the test chose. No browser or mail program
// is ever started.
#include "EventWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

class TFakeOpener {
public:
    // One start of the opener.
    struct TCall {
        pid_t Pid = 0;
        bool OwnSession = false;     // it leads a session of its own
        bool InputIsNowhere = false; // its standard input is /dev/null
        QString Link;
    };

    TFakeOpener() : FPath(qgetenv("PATH"))
    {
        QFile script(FDir.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "session=$(awk '{print $6}' /proc/$$/stat)\n"
                     "echo \"$$ $session $(readlink /proc/$$/fd/0) $1\" >> \"$dir/calls\"\n"
                     // A test that ended early takes its folder along: the
                     // opener then ends too rather than wait for ever.
                     "while [ ! -e \"$dir/go\" ] && [ -d \"$dir\" ]; do sleep 0.01; done\n"
                     "status=$(cat \"$dir/status\" 2>/dev/null)\n"
                     "[ \"$status\" = signal ] && kill -KILL $$\n"
                     "exit \"${status:-0}\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EndWith("0");
        qputenv("PATH", QFile::encodeName(FDir.path()) + ':' + FPath);
    }

    ~TFakeOpener()
    {
        LetGo();
        qputenv("PATH", FPath);
    }

    TFakeOpener(const TFakeOpener &) = delete;
    TFakeOpener &operator=(const TFakeOpener &) = delete;

    // The status the openers end with once let go: a number, or "signal"
    // for one killed.
    void EndWith(const QByteArray &status)
    {
        QFile file(FDir.filePath(QStringLiteral("status")));
        file.open(QIODevice::WriteOnly);
        file.write(status);
    }

    // Lets every opener started so far, and every later one, end.
    void LetGo()
    {
        QFile file(FDir.filePath(QStringLiteral("go")));
        file.open(QIODevice::WriteOnly);
    }

    // Makes later openers wait again.
    void Hold() { QFile::remove(FDir.filePath(QStringLiteral("go"))); }

    QList<TCall> Calls() const
    {
        QFile file(FDir.filePath(QStringLiteral("calls")));
        QList<TCall> calls;
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 4)
                continue;
            TCall call;
            call.Pid = pid_t(fields[0].toInt());
            call.OwnSession = fields[1] == fields[0];
            call.InputIsNowhere = fields[2] == "/dev/null";
            call.Link = QString::fromUtf8(fields.mid(3).join(' '));
            calls << call;
        }
        return calls;
    }

    // Waits until this many openers have started.
    bool WaitForCalls(int count) const
    {
        return hntest::WaitFor([&] { return Calls().size() >= count; });
    }

    // Handles events until every opener started has ended and the program
    // has taken its status: only the program, its parent, can take it, and
    // until then the process stays.
    bool WaitUntilAllTaken() const
    {
        return hntest::WaitFor([&] {
            for (const TCall &call : Calls())
                if (!(kill(call.Pid, 0) != 0 && errno == ESRCH))
                    return false;
            return true;
        });
    }

private:
    QTemporaryDir FDir;
    QByteArray FPath;
};
