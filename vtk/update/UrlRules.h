#pragma once

#include <string_view>

namespace vtk::update::detail
{

/** True when the text is an http:// or https:// address that may be handed to
    the system browser: no spaces or control characters anywhere, a non-empty
    ASCII authority without user part or backslash, a plain host name, a dotted
    IPv4 address or a bracketed IPv6 literal, and an optional port up to 65535.
*/
bool isLaunchableHttpUrl (std::string_view text);

} // namespace vtk::update::detail
