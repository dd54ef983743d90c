/*
 * Copies out the pieces between dots in one pass from left to right.
 */
#include "vtk/util/SplitDots.h"

namespace vtk::util
{

std::vector<std::string> splitDots (std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;

    for (;;)
    {
        const auto dot = text.find ('.', start);

        if (dot == std::string_view::npos)
        {
            // After a trailing dot start equals the size, and substr then gives the empty last
            // piece.
            pieces.emplace_back (text.substr (start));
            return pieces;
        }

        pieces.emplace_back (text.substr (start, dot - start));
        start = dot + 1;
    }
}

} // namespace vtk::util
