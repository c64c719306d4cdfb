// ImageWait.cpp - waiting for an image that another program holds.
//
// Local functions: FormatSeconds.
#include "tools/pages/ImageWait.h"

#include <chrono>

#include "tools/platform/HostFile.h"
#include "tools/platform/QuotedName.h"

namespace {

// The first pause, and the longest: a page call holds an image for a few
// milliseconds, a program writing it for longer.
constexpr uint32_t FIRST_PAUSE_MS = 10;
constexpr uint32_t LONGEST_PAUSE_MS = 500;

// "1.2 s"
std::string FormatSeconds(uint64_t ms)
{
    // Rounds to the nearest tenth: 1249 ms gives 12 tenths, "1.2 s", and 1250 ms gives "1.3 s".
    uint64_t qwTenths = (ms + 50) / 100;
    return std::to_string(qwTenths / 10) + "." + std::to_string(qwTenths % 10) + " s";
}

} // namespace

// Adds to pWait->msWaited without resetting it, so calls that share one pWait share one limit.
int WaitForImage(const std::string &path, IMAGE_WAIT *pWait, std::string *pRefusal)
{
    using Clock = std::chrono::steady_clock;
    uint64_t msLimit = uint64_t{pWait->dwWaitSeconds} * 1000;
    uint32_t msPause = FIRST_PAUSE_MS;
    for (;;) {
        // Probed before the limit is checked: a limit of 0 still gets one probe, and a lock
        // released during the last pause is noticed.
        if (HostProbeLock(path.c_str()) != HOST_LOCK_HELD)
            return 1;
        if (pWait->msWaited >= msLimit || HostTakeInterrupt() != 0)
            break;
        uint64_t msLeft = msLimit - pWait->msWaited;
        Clock::time_point start = Clock::now();
        // Cut to what is left: with a 1 s limit, pauses of 10 to 320 ms use up about 630 ms, so
        // the next is about 370, not 500.
        HostSleep(static_cast<uint32_t>(msPause < msLeft ? msPause : msLeft));
        // The measured time counts, since a sleep may last longer than asked.
        pWait->msWaited += static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        msPause = msPause * 2 < LONGEST_PAUSE_MS ? msPause * 2 : LONGEST_PAUSE_MS;
    }
    *pRefusal = pWait->dwWaitSeconds == 0
                    ? "in use by another program, which holds it locked (not waited for: --wait 0)"
                    : "in use by another program, which still held it locked after " +
                          FormatSeconds(pWait->msWaited) + " (--wait SECONDS waits longer)";
    return 0;
}

std::string DescribeWait(const std::string &path, const IMAGE_WAIT &wait)
{
    if (wait.msWaited == 0)
        return "";
    return QuoteName(path) + ": waited " + FormatSeconds(wait.msWaited) + " for another program to release it";
}
