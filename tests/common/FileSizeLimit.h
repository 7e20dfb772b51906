#pragma once

// Files cannot grow past the limit while it stands, as on a disk that takes
// no more, whoever the user is (root included). Writing past it sends
// SIGXFSZ, which would end the test: it is ignored meanwhile, so the write
// fails with EFBIG. Both are put back as they were when the limit is lifted.
#include <sys/resource.h>

#include <csignal>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &FOldSignal);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { Lift(); }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    void Lift()
    {
        if (FLifted)
            return;
        FLifted = true;
        setrlimit(RLIMIT_FSIZE, &FOld);
        sigaction(SIGXFSZ, &FOldSignal, nullptr);
    }

private:
    rlimit FOld{};
    struct sigaction FOldSignal {};
    bool FLifted = false;
};
