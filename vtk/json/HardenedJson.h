#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace vtk::json
{

/** Parses a small untrusted JSON document with hard limits.

    The input must be 1..maxBytes bytes, must not start with a UTF-8 byte-order
    mark, must hold no zero byte, and must be exactly one JSON value followed by
    nothing but whitespace (no comments). No value may sit deeper than maxDepth
    (the top-level value is depth 0, each enclosing object or array adds one),
    and no object may hold the same key twice.

    Returns the parsed value, or the library's discarded value when the input
    breaks any of these rules. Never throws.
*/
nlohmann::json parseHardened (const unsigned char* bytes, std::size_t numBytes, std::size_t maxBytes, int maxDepth);

} // namespace vtk::json
