// Asks the running Velour app to quit the ways Windows does, for the Wine tests:
//
//   velour_quit_helper close        the window's close button (WM_CLOSE)
//   velour_quit_helper endsession   log-off: WM_QUERYENDSESSION, then WM_ENDSESSION, and
//                                   the process ended as soon as that returns
//   velour_quit_helper ctrl-c APP   starts APP from this helper's console, as a person
//   velour_quit_helper ctrl-break APP   starts it from a terminal, and presses Ctrl+C
//                                   (Ctrl+Break) there once the app has attached to it
//
// Exits 0 once the app's process has ended (its exit code is printed), 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
HWND findAppWindow (DWORD waitMs)
{
    for (DWORD waited = 0; waited <= waitMs; waited += 100)
    {
        if (auto window = ::FindWindowW (nullptr, L"Velour"); window != nullptr && ::IsWindowVisible (window))
            return window;
        ::Sleep (100);
    }
    return nullptr;
}

HANDLE processOf (HWND window)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId (window, &processId);
    return ::OpenProcess (SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
}

// The helper stays: it only hands the event on to the app.
BOOL WINAPI keepRunning (DWORD)
{
    return TRUE;
}

int waitForExit (HANDLE process, DWORD waitMs);

int pressKeysInConsole (const std::wstring& app, bool controlBreak)
{
    ::AllocConsole(); // refused where the helper has a console already, as it has under Wine
    ::SetConsoleCtrlHandler (keepRunning, TRUE);

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION started {};
    std::wstring commandLine = L"\"" + app + L"\"";
    if (! ::CreateProcessW (nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    {
        std::printf ("cannot start the app (error %lu)\n", static_cast<unsigned long> (::GetLastError()));
        return 1;
    }

    // The app attaches to the console and takes its events before it shows its window
    // (Wine lists no console processes to look at). Only a fault takes 30 s.
    if (findAppWindow (30000) == nullptr)
    {
        std::printf ("the app showed no window\n");
        ::TerminateProcess (started.hProcess, 1);
        return 1;
    }

    // To everyone on the console, as the keys in a terminal reach every program there.
    if (! ::GenerateConsoleCtrlEvent (controlBreak ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0))
    {
        std::printf ("the console refused the event (error %lu)\n", static_cast<unsigned long> (::GetLastError()));
        ::TerminateProcess (started.hProcess, 1);
        return 1;
    }
    const auto result = waitForExit (started.hProcess, 10000);
    if (result != 0)
        ::TerminateProcess (started.hProcess, 1);
    return result;
}

int waitForExit (HANDLE process, DWORD waitMs)
{
    if (::WaitForSingleObject (process, waitMs) != WAIT_OBJECT_0)
    {
        std::printf ("the app is still running\n");
        return 1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess (process, &code);
    std::printf ("the app exited with %lu\n", static_cast<unsigned long> (code));
    return 0;
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;

    const std::wstring mode = argv[1];

    if ((mode == L"ctrl-c" || mode == L"ctrl-break") && argc >= 3)
        return pressKeysInConsole (argv[2], mode == L"ctrl-break");

    if (mode == L"close" || mode == L"endsession")
    {
        const auto window = findAppWindow (10000);
        if (window == nullptr)
        {
            std::printf ("no Velour window\n");
            return 1;
        }
        const auto process = processOf (window);

        if (mode == L"close")
        {
            ::PostMessageW (window, WM_CLOSE, 0, 0);
            return waitForExit (process, 10000);
        }

        // What the system does at log-off: ask, tell, then end the process without waiting.
        DWORD_PTR agreed = 0;
        ::SendMessageTimeoutW (window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &agreed);
        ::SendMessageTimeoutW (window, WM_ENDSESSION, agreed != 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, nullptr);
        std::printf ("the app %s the log-off\n", agreed != 0 ? "agreed to" : "refused");
        ::TerminateProcess (process, 0);
        waitForExit (process, 5000);
        return agreed != 0 ? 0 : 1;
    }

    return 2;
}
