/*
 * Gets its answers from the Win32 API, turning between the program's UTF-8 text and the wide
 * strings Windows uses. An interrupt takes two steps: a console handler, running on a thread of
 * its own, sets a shared flag and waits, and the main thread has to poll that flag through
 * interruptRequested and end by itself. No handler is in place until removeOnInterrupt has been
 * called.
 */
#include "SystemInterface.h"

#include <atomic>
#include <system_error>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <io.h>
#include <shellapi.h>

namespace render_system
{
namespace
{
    std::atomic<bool> interrupted { false };

    std::string utf8FromWide (const wchar_t* text)
    {
        // The length counts the terminating null: "abc" gives 4 and a string of 3. Zero is a
        // failed conversion, and 1 is empty text.
        const auto length = ::WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (length <= 1)
            return {};
        std::string result (static_cast<std::size_t> (length - 1), '\0');
        ::WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
        return result;
    }

    // A file open for writing cannot be removed on Windows: the main thread sees the
    // flag between blocks, closes and removes its file and exits. The console waits
    // for this handler, so it gives the main thread time.
    BOOL WINAPI onConsoleControl (DWORD)
    {
        interrupted.store (true);
        ::Sleep (5000);
        // FALSE passes the event on to the next handler, by default the one that ends the process.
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
    const auto error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED ? "Permission denied" : std::system_category().message (static_cast<int> (error));
}

int processId()
{
    return static_cast<int> (::GetCurrentProcessId());
}

bool stderrIsTerminal()
{
    return ::_isatty (::_fileno (stderr)) != 0;
}

bool interruptRequested()
{
    return interrupted.load();
}

void removeOnInterrupt (const std::filesystem::path&)
{
    // The static adds the handler once, however many files are rendered.
    static const bool installed = ::SetConsoleCtrlHandler (onConsoleControl, TRUE) != 0;
    (void) installed;
}
} // namespace render_system
