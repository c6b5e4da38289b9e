// Turns the system's requests to end the program (log-out, `kill`, Ctrl-C) into a call on the main thread.
#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> handledSignals { SIGTERM, SIGINT, SIGHUP };

// The wake-up pipe: a signal handler may do little more than write a byte.
int wakeRead = -1;
int wakeWrite = -1;
std::array<struct sigaction, handledSignals.size()> previousActions {};

void restorePrevious()
{
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &previousActions[i], nullptr);
}

extern "C" void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    // A second request must still end a program whose quit does not finish.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int s : handledSignals)
        ::sigaction(s, &fallback, nullptr);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent)
    , m_onTerminate(std::move(onTerminate))
{
    int fds[2];
    if (wakeRead >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    m_notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::deliver);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &action, &previousActions[i]);
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    restorePrevious();
    delete m_notifier;
    m_notifier = nullptr;
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

void TerminationSignals::deliver()
{
    char bytes[16];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) { }
    // Copied first: the call may end the program's objects, this one included.
    const auto onTerminate = m_onTerminate;
    if (onTerminate)
        onTerminate();
}
