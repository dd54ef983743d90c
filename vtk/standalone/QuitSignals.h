#pragma once

#include <functional>

namespace vtk::standalone
{
// Turns SIGTERM and SIGINT (log-out, service managers, Ctrl+C) into a call on the
// message thread, so a quit from the system saves the state like any other quit.
// On Windows the same for the console's Ctrl+C, Ctrl+Break and close events (log-off
// and shut-down reach the window as messages the framework hands to the app).
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

    /** Runs the quit handler; called on the message thread. */
    void requestQuit();

private:
    std::function<void()> onQuit;
    bool installed = false;
};
} // namespace vtk::standalone
