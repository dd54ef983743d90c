#pragma once

// What velour-render needs from the operating system, the same on Linux and Windows:
// paths are UTF-8 text inside the program whatever the system's own encoding is, and
// an interrupt (Ctrl+C, SIGTERM, a closed console) never leaves a half-written file.
#include <filesystem>
#include <string>
#include <vector>

namespace render_system
{
/** The command-line arguments as UTF-8 (on Windows from the wide command line, so
    that names outside the system's code page arrive whole). */
std::vector<std::string> utf8Arguments (int argc, char** argv);

/** Text on stderr as UTF-8 (a Windows console is told so). */
void useUtf8Console();

std::filesystem::path pathOf (const std::string& utf8);
std::string utf8Of (const std::filesystem::path& path);

/** Empty when the file can be opened for reading, else the system's reason. */
std::string whyUnreadable (const std::string& utf8Path);

int processId();
bool stderrIsTerminal();

/** The exit status of a render that an interrupt ended: 128 + the signal's number,
    as shells report it (130 for Ctrl+C, 143 for SIGTERM, 129 for a closed terminal);
    on Windows every console interrupt gives 130. */
constexpr int interruptExitStatus (int signalNumber) noexcept
{
    return 128 + signalNumber;
}

/** From now on an interrupt removes this file (if it still exists) and ends the
    program with interruptExitStatus; an empty path removes nothing. Call it with
    the name before the file is made, and with an empty path once it is renamed. */
void removeOnInterrupt (const std::filesystem::path& path);

/** True once an interrupt has come in that the program must finish by itself
    (Windows: the file being written cannot be removed while it is open). */
bool interruptRequested();
} // namespace render_system
