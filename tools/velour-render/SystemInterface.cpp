#include "SystemInterface.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <io.h>
 #include <process.h>
 #include <shellapi.h>
#else
 #include <unistd.h>
#endif

namespace render_system
{
namespace
{
    std::atomic<bool> interrupted { false };
} // namespace

std::filesystem::path pathOf (const std::string& utf8)
{
    return std::filesystem::u8path (utf8);
}

std::string utf8Of (const std::filesystem::path& path)
{
    return path.u8string();
}

bool interruptRequested()
{
    return interrupted.load();
}

#ifdef _WIN32
namespace
{
    std::string utf8FromWide (const wchar_t* text)
    {
        const auto length = ::WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (length <= 1)
            return {};
        std::string result (static_cast<std::size_t> (length - 1), '\0');
        ::WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
        return result;
    }

    // The main thread sees the flag between blocks, closes and removes its file and
    // exits; the console waits for this handler, so it gives the main thread time.
    BOOL WINAPI onConsoleControl (DWORD)
    {
        interrupted.store (true);
        ::Sleep (5000);
        return FALSE;
    }
} // namespace

std::vector<std::string> utf8Arguments (int, char**)
{
    int count = 0;
    std::vector<std::string> arguments;
    if (auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
            arguments.push_back (utf8FromWide (wide[i]));
        ::LocalFree (wide);
    }
    return arguments;
}

void useUtf8Console()
{
    ::SetConsoleOutputCP (CP_UTF8);
}

std::string whyUnreadable (const std::string& utf8Path)
{
    const auto handle = ::CreateFileW (pathOf (utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
    {
        ::CloseHandle (handle);
        return {};
    }
    return ::GetLastError() == ERROR_ACCESS_DENIED ? "Permission denied" : std::system_category().message (static_cast<int> (::GetLastError()));
}

int processId()
{
    return static_cast<int> (::GetCurrentProcessId());
}

bool stderrIsTerminal()
{
    return ::_isatty (::_fileno (stderr)) != 0;
}

void removeOnInterrupt (const std::filesystem::path&)
{
    static const bool installed = ::SetConsoleCtrlHandler (onConsoleControl, TRUE) != 0;
    (void) installed;
}
#else
namespace
{
    // The file being written, kept where the handler can read it without allocating.
    char interruptedTempPath[4096] = {};

    extern "C" void removeTempAndExit (int signalNumber)
    {
        if (interruptedTempPath[0] != '\0')
            ::unlink (interruptedTempPath);
        ::_exit (128 + signalNumber);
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

void removeOnInterrupt (const std::filesystem::path& path)
{
    const auto text = path.native();
    if (text.size() < sizeof (interruptedTempPath))
        std::memcpy (interruptedTempPath, text.c_str(), text.size() + 1);
    else
        interruptedTempPath[0] = '\0';

    // The handlers once; each file after that only changes the path they read.
    static const bool installed = [] {
        struct sigaction action
        {
        };
        action.sa_handler = removeTempAndExit;
        sigemptyset (&action.sa_mask);
        for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
            sigaction (signalNumber, &action, nullptr);
        return true;
    }();
    (void) installed;
}
#endif
} // namespace render_system
