#pragma once

#include <cstring>
#include <type_traits>

namespace vlrp
{

/** Whether two values hold the same bits: a NaN equals the same NaN, and 0 differs from -0,
    as a block carried on or rerun must leave them. Only for types without padding, whose
    bytes are all their fields' (the state types are compiled with padding an error). */
template <typename Value>
inline bool sameBits (const Value& a, const Value& b) noexcept
{
    static_assert (std::is_trivially_copyable_v<Value>);
    return std::memcmp (&a, &b, sizeof (Value)) == 0;
}

} // namespace vlrp
