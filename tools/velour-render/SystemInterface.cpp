#include "SystemInterface.h"

// What is the same on every system; SystemInterfacePosix.cpp and
// SystemInterfaceWindows.cpp hold the rest.
namespace render_system
{
std::filesystem::path pathOf (const std::string& utf8)
{
    return std::filesystem::u8path (utf8);
}

std::string utf8Of (const std::filesystem::path& path)
{
    return path.u8string();
}
} // namespace render_system
