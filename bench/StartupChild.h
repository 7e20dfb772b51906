#pragma once

// What the start-up benchmark's children share: they mark the stages of
// their start (platform/StartMarks.h) and, once their window's first paint
// has been handled, print the marks, their resident memory and the shared
// objects they have mapped, then "painted" on a line of its own.
//
//   mark <thread> <steady clock ns> <thread cpu ns> <name>
//   memory <resident kB> <shared objects mapped>
//   painted
#include "ProcessMemory.h"

#include "platform/StartMarks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <functional>

namespace bench {

inline void ReportMarks()
{
    for (const platform::TStartMark &m : platform::StartMarks())
        std::printf("mark %d %lld %lld %s\n", m.Thread, static_cast<long long>(m.Nanoseconds),
                    static_cast<long long>(m.ThreadCpu), m.Name);
}

// Reports the watched window's first paint once it has been handled: the
// filter sees the paint event before the window draws, so the report waits
// for a zero timer, which fires after the paint and its children's paints.
// Anything to say before the report comes from before(); the application
// then quits unless told to stay (the benchmark ends it).
class FirstPaintReporter : public QObject {
public:
    FirstPaintReporter(QWidget *window, bool stay, std::function<void()> before = {})
        : QObject(window), stay_(stay), before_(std::move(before))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            platform::MarkStart("events up to the first paint");
            QTimer::singleShot(0, [this] {
                platform::MarkStart("first paint");
                if (before_)
                    before_();
                ReportMarks();
                const TMemory memory = MemoryOf("self");
                std::printf("memory %ld %d\n", memory.residentKb, memory.sharedObjects);
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                if (!stay_)
                    QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
    bool stay_;
    std::function<void()> before_;
};

// "stay" among the arguments: the child keeps running after its report.
inline bool StayAsked(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "stay") == 0)
            return true;
    return false;
}

} // namespace bench
