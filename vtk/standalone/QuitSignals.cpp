#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include <atomic>
 #include <windows.h>
#endif

namespace vtk::standalone
{
#if JUCE_LINUX || JUCE_BSD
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
#elif JUCE_WINDOWS
namespace
{
    // Console events arrive on a thread of their own. Ctrl+C and Ctrl+Break leave the
    // process running, so the quit is only handed over; after a console is closed,
    // or at log-off and shut-down, the system ends the process as soon as the
    // handler returns, so the handler waits until the state is saved.
    std::atomic<QuitSignals*> activeSignals { nullptr };

    // Lives as long as the process: a handler may still be waiting on it when the
    // app object has gone.
    HANDLE quitDone()
    {
        static const HANDLE event = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);
        return event;
    }

    BOOL WINAPI onConsoleControl (DWORD event)
    {
        auto* signals = activeSignals.load();
        if (signals == nullptr || quitDone() == nullptr)
            return FALSE;

        juce::MessageManager::callAsync ([signals] {
            if (activeSignals.load() == signals)
                signals->requestQuit();
            ::SetEvent (quitDone());
        });

        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
            ::WaitForSingleObject (quitDone(), 4000);

        return TRUE;
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested))
{
    // Started from a console, Ctrl+C there quits the app as it quits a console program.
    ::AttachConsole (ATTACH_PARENT_PROCESS);

    quitDone();
    activeSignals.store (this);
    installed = ::SetConsoleCtrlHandler (onConsoleControl, TRUE) != 0;
}

QuitSignals::~QuitSignals()
{
    if (installed)
        ::SetConsoleCtrlHandler (onConsoleControl, FALSE);
    activeSignals.store (nullptr);
    ::SetEvent (quitDone()); // a handler still waiting has nothing left to wait for
}
#else
// Other systems deliver quit requests through their own application menus.
QuitSignals::QuitSignals (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested)) {}
QuitSignals::~QuitSignals() = default;
#endif

void QuitSignals::requestQuit()
{
    if (onQuit)
        onQuit();
}
} // namespace vtk::standalone
