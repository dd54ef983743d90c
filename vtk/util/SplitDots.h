#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vtk::util
{

/** Splits a text at every '.'.

    Always yields at least one piece; empty pieces are kept, so "" gives one
    empty piece, "a." gives "a" and "", and "a..b" gives "a", "" and "b".
*/
std::vector<std::string> splitDots (std::string_view text);

} // namespace vtk::util
