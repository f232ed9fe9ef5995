/*
 * Blocks SIGINT, SIGTERM and SIGHUP so that one thread takes them with sigwait; the mask must be
 * set before other threads start, because they inherit it.
 */
#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void HoldStopSignals()
{
    const sigset_t set = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int WaitForStopSignal()
{
    const sigset_t set = StopSet();
    int number = 0;
    // Retries on any error until one of the three arrives.
    while (::sigwait(&set, &number) != 0) {
    }
    return number;
}

void SendStopSignal()
{
    ::kill(::getpid(), SIGTERM);
}

} // namespace platform
