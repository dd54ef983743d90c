// What every system shares; QuitSignalsPosix.cpp and QuitSignalsWindows.cpp
// install the handlers.
#include "QuitSignals.h"

namespace vtk::standalone
{
void QuitSignals::requestQuit()
{
    if (onQuit)
        onQuit();
}
} // namespace vtk::standalone
