#include "SystemInterface.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace render_system
{
namespace
{
    // The name of the file being written, where the handler can read it: two buffers,
    // the handler reading the one `currentTempPath` names. A new name is copied into
    // the other buffer and only then published, with the signals held off in this
    // thread meanwhile, so the handler never sees a name half copied.
    char tempPaths[2][4096] = {};
    volatile std::sig_atomic_t currentTempPath = 0;

    constexpr int interruptSignals[] { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

    extern "C" void removeTempAndExit (int signalNumber)
    {
        const char* path = tempPaths[currentTempPath];
        if (path[0] != '\0')
            ::unlink (path);
        ::_exit (interruptExitStatus (signalNumber));
    }

    sigset_t interruptSignalSet()
    {
        sigset_t set;
        sigemptyset (&set);
        for (int signalNumber : interruptSignals)
            sigaddset (&set, signalNumber);
        return set;
    }
} // namespace

std::vector<std::string> utf8Arguments (int argc, char** argv)
{
    return std::vector<std::string> (argv, argv + argc);
}

void useUtf8Console() {}

std::string whyUnreadable (const std::string& utf8Path)
{
    return ::access (utf8Path.c_str(), R_OK) == 0 ? std::string() : std::strerror (errno);
}

int processId()
{
    return static_cast<int> (::getpid());
}

bool stderrIsTerminal()
{
    return ::isatty (STDERR_FILENO) != 0;
}

bool interruptRequested()
{
    return false; // the handler itself ends the program
}

void removeOnInterrupt (const std::filesystem::path& path)
{
    const auto set = interruptSignalSet();
    sigset_t previous;
    ::pthread_sigmask (SIG_BLOCK, &set, &previous);

    const int next = 1 - currentTempPath;
    const auto& text = path.native();
    if (text.size() < sizeof (tempPaths[next]))
        std::memcpy (tempPaths[next], text.c_str(), text.size() + 1);
    else
        tempPaths[next][0] = '\0';
    currentTempPath = next;

    // The handlers once; each file after that only changes the name they read.
    static const bool installed = [] {
        struct sigaction action
        {
        };
        action.sa_handler = removeTempAndExit;
        action.sa_mask = interruptSignalSet(); // one interrupt at a time
        for (int signalNumber : interruptSignals)
            ::sigaction (signalNumber, &action, nullptr);
        return true;
    }();
    (void) installed;

    ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}
} // namespace render_system
