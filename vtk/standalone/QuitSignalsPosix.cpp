// Linux: SIGTERM and SIGINT, through a pipe that the message loop watches.
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vtk::standalone
{
namespace
{
    // The handler may only do async-signal-safe work: it writes one byte to a pipe
    // that the message loop watches.
    int pipeFds[2] = { -1, -1 };
    struct sigaction previousTerm
    {
    }, previousInt {};

    extern "C" void onQuitSignal (int)
    {
        const char byte = 'q';
        [[maybe_unused]] const auto written = ::write (pipeFds[1], &byte, 1);
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested))
{
    if (::pipe (pipeFds) != 0)
        return;

    for (auto fd : pipeFds)
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    }

    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [this] (int fd) {
        char buffer[16];
        while (::read (fd, buffer, sizeof (buffer)) > 0)
        {
        }
        if (onQuit)
            onQuit();
    });

    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, &previousTerm);
    ::sigaction (SIGINT, &action, &previousInt);
    installed = true;
}

QuitSignals::~QuitSignals()
{
    if (! installed)
        return;

    ::sigaction (SIGTERM, &previousTerm, nullptr);
    ::sigaction (SIGINT, &previousInt, nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}
} // namespace vtk::standalone
