/*
 * Routes the end signals through a self-pipe. The handler writes the signal's number as one byte
 * into the non-blocking write end and then restores the default action for that signal. A
 * QSocketNotifier on the read end calls Arrived in the event loop, which drains the pipe and runs
 * OnEnd at most once. The pipe and the earlier actions are file-level statics, so one TEndSignals
 * at a time; the destructor puts the earlier actions back and closes the pipe.
 */
#include "EndSignals.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
constexpr int EndSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

int SignalPipe[2] = {-1, -1};
struct sigaction EarlierActions[std::size(EndSignalNumbers)];

extern "C" void OnEndSignal(int Number)
{
    // write and sigaction may change errno under the code the signal interrupted, so it is put
    // back.
    const int saved = errno;
    const char byte = static_cast<char>(Number);
    // The write end is non-blocking: with the pipe full the byte is dropped, and the bytes already
    // waiting still wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    struct sigaction standard = {};
    // From now on the same signal takes its default action, so a second request ends the process
    // without the event loop.
    standard.sa_handler = SIG_DFL;
    ::sigaction(Number, &standard, nullptr);
    errno = saved;
}
#endif

} // namespace

void KeepRunningAtFileSizeLimit()
{
#ifndef Q_OS_WIN
    ::signal(SIGXFSZ, SIG_IGN);
#endif
}

void LimitShutdown([[maybe_unused]] unsigned Seconds)
{
#ifndef Q_OS_WIN
    ::alarm(Seconds);
#endif
}

TEndSignals::TEndSignals(QObject *Parent) : QObject(Parent)
{
#ifndef Q_OS_WIN
    // Where the pipe cannot be made, no handler is installed and FNotifier stays null, which the
    // destructor checks.
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TEndSignals::Arrived);
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(EndSignalNumbers); ++i)
        ::sigaction(EndSignalNumbers[i], &action, &EarlierActions[i]);
#endif
}

TEndSignals::~TEndSignals()
{
#ifndef Q_OS_WIN
    if (!FNotifier)
        return;
    for (std::size_t i = 0; i < std::size(EndSignalNumbers); ++i)
        ::sigaction(EndSignalNumbers[i], &EarlierActions[i], nullptr);
    delete FNotifier;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
#endif
}

void TEndSignals::Arrived()
{
#ifndef Q_OS_WIN
    char bytes[16];
    // Every waiting byte is read, so several signals lead to a single call of OnEnd.
    while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    if (FEnded || !OnEnd)
        return;
    FEnded = true;
    OnEnd();
}
