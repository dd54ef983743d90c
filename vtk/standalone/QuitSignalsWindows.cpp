// Windows: the console's Ctrl+C, Ctrl+Break and close events.
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <windows.h>

namespace vtk::standalone
{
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
} // namespace vtk::standalone
