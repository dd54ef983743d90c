#pragma once

#include <functional>

namespace vtk::standalone
{
// Turns SIGTERM and SIGINT (log-out, service managers, Ctrl+C) into a call on the
// message thread, so a quit from the system saves the state like any other quit.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuit;
    bool installed = false;
};
} // namespace vtk::standalone
