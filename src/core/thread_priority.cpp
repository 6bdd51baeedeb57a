#include "core/thread_priority.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tessaly {

#ifdef Q_OS_LINUX

namespace {

// Nice value of background work: the window's thread (nice 0) gets about nine times its share of a busy core.
constexpr int kBackgroundNice = 10;
// The idle I/O class of <linux/ioprio.h>, which not every system's headers carry.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

pid_t currentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

}  // namespace

// A refusal of either call leaves the thread as it was: the work is then only less polite to the window.
void lowerThisThreadsDiskPriority()
{
    syscall(SYS_ioprio_set, kIoprioWhoProcess, currentThreadId(), kIoprioClassIdle << kIoprioClassShift);
}

void lowerThisThreadsPriority()
{
    const pid_t thread = currentThreadId();
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno == 0 && nice < kBackgroundNice)
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kBackgroundNice);
    lowerThisThreadsDiskPriority();
}

#else

void lowerThisThreadsDiskPriority() {}

void lowerThisThreadsPriority() {}

#endif

}  // namespace tessaly
