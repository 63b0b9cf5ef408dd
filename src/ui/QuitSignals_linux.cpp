/*
 * Delivers SIGINT and SIGTERM through a signalfd instead of their default action.
 */
#include "QuitSignals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

int blockQuitSignals()
{
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    const int descriptor = ::signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor < 0)
        return -1;
    // The descriptor comes first, so either failure leaves the signal mask unchanged.
    if (::pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void readQuitSignal(int descriptor)
{
    signalfd_siginfo info{};
    // Non-blocking: with nothing pending it returns at once.
    [[maybe_unused]] const auto n = ::read(descriptor, &info, sizeof info);
}
