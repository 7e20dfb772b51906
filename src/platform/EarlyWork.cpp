#include "platform/EarlyWork.h"

#include "platform/StartMarks.h"

#include <fontconfig/fontconfig.h>

#include <utility>

namespace platform {

// The work runs without the lock held, so that whoever waits for it waits
// only on the state; a failure puts the work back undone for the next taker.
void TEarlyWork::Take()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FState != TState::Doing; });
    if (FState == TState::Done)
        return;
    FState = TState::Doing;
    lock.unlock();
    try {
        FWork();
    } catch (...) {
        lock.lock();
        FState = TState::Undone;
        lock.unlock();
        FChanged.notify_all();
        throw;
    }
    lock.lock();
    FState = TState::Done;
    lock.unlock();
    FChanged.notify_all();
}

void TEarlyThreads::Start(std::vector<std::shared_ptr<TEarlyWork>> works, const char *beginMark, const char *doneMark)
{
    FThreads.emplace_back([works = std::move(works), beginMark, doneMark] {
        MarkStart(beginMark);
        for (const std::shared_ptr<TEarlyWork> &work : works) {
            try {
                work->Take();
            } catch (...) {
                // Left undone: whoever needs it does it again and sees why.
            }
        }
        MarkStart(doneMark);
    });
}

void TEarlyThreads::Join()
{
    for (std::thread &thread : FThreads)
        if (thread.joinable())
            thread.join();
    FThreads.clear();
}

namespace {

struct TPutOff {
    bool holding = false;
    std::vector<std::function<void()>> works;
};

TPutOff &PutOff()
{
    static TPutOff putOff;
    return putOff;
}

} // namespace

void HoldUntilStarted()
{
    PutOff().holding = true;
}

void PutOffUntilStarted(std::function<void()> work)
{
    if (PutOff().holding)
        PutOff().works.push_back(std::move(work));
    else
        work();
}

void Started()
{
    TPutOff &putOff = PutOff();
    if (!putOff.holding)
        return;
    putOff.holding = false;
    MarkStart("started: work put off begins");
    // A work may put off another: it runs at once now.
    for (const std::function<void()> &work : std::exchange(putOff.works, {}))
        work();
}

void LoadFontConfiguration()
{
    FcInit();
}

} // namespace platform
