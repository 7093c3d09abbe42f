#pragma once

// Lets this process write at most a given number of bytes into any one file for the life of the
// object, the way a full disk or a quota cuts a write short: a write that crosses the limit writes
// what fits and reports only that much; one that starts beyond it fails. The signal the kernel would
// send for it is ignored meanwhile.

#include <csignal>
#include <sys/resource.h>

namespace testfiles
{
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t maxBytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = maxBytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool active = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
};
} // namespace testfiles
