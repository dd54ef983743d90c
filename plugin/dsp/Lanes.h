#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vlrp
{

/** Two floats worked side by side, the two channels of a stereo pair (lane 0 is channel 0),
    in the compiler's own generic vector type: SSE2 registers on x86-64, NEON on arm64.
    Every lane's +, -, * and / is the IEEE single-precision operation a float gets, so a
    stage written over a value type gives each lane the bits it gives a float. */
using Lanes = float __attribute__ ((vector_size (8)));

/** Four floats side by side, for work that comes in batches rather than in channel pairs. */
using Lanes4 = float __attribute__ ((vector_size (16)));

template <typename Value>
constexpr bool isLanes = std::is_same_v<Value, Lanes> || std::is_same_v<Value, Lanes4>;

template <typename Value>
constexpr int lanesIn = isLanes<Value> ? static_cast<int> (sizeof (Value) / sizeof (float)) : 1;

/** A lane comparison's result: all bits set where it holds. */
template <typename Value>
using MaskOf = decltype (Value {} < Value {});

//==============================================================================
// The same few operations for a float (whose comparisons give a bool) and for lanes,
// so that one stage serves both.

template <typename Value>
inline Value splat (float x) noexcept
{
    if constexpr (std::is_same_v<Value, float>)
        return x;
    else if constexpr (lanesIn<Value> == 2)
        return Value { x, x };
    else
        return Value { x, x, x, x };
}

inline float select (bool condition, float ifTrue, float ifFalse) noexcept { return condition ? ifTrue : ifFalse; }

// The compilers' vector conditional: a comparison folded into it becomes a blend, or the
// processor's exact minimum or maximum where the operands allow it.
template <typename Value, typename Mask, std::enable_if_t<isLanes<Value>, int> = 0>
inline Value select (Mask condition, Value ifTrue, Value ifFalse) noexcept
{
    return condition ? ifTrue : ifFalse;
}

inline bool allOf (bool condition) noexcept { return condition; }
inline bool anyOf (bool condition) noexcept { return condition; }

template <typename Mask, std::enable_if_t<! std::is_arithmetic_v<Mask>, int> = 0>
inline bool allOf (Mask condition) noexcept
{
    std::uint64_t words[sizeof (Mask) / 8];
    std::memcpy (words, &condition, sizeof (words));

    std::uint64_t all = ~std::uint64_t { 0 };
    for (const auto word : words)
        all &= word;
    return all == ~std::uint64_t { 0 };
}

template <typename Mask, std::enable_if_t<! std::is_arithmetic_v<Mask>, int> = 0>
inline bool anyOf (Mask condition) noexcept
{
    std::uint64_t words[sizeof (Mask) / 8];
    std::memcpy (words, &condition, sizeof (words));

    std::uint64_t any = 0;
    for (const auto word : words)
        any |= word;
    return any != 0;
}

/** How many lanes a comparison holds in. */
template <typename Mask, std::enable_if_t<! std::is_arithmetic_v<Mask>, int> = 0>
inline int countOf (Mask condition) noexcept
{
    int count = 0;
    for (int lane = 0; lane < static_cast<int> (sizeof (Mask) / 4); ++lane)
        count += condition[lane] != 0 ? 1 : 0;
    return count;
}

inline bool isFinite (float x) noexcept { return std::isfinite (x); }

// x - x is 0 for a finite x and NaN for an infinity or a NaN.
template <typename Value, std::enable_if_t<isLanes<Value>, int> = 0>
inline MaskOf<Value> isFinite (Value x) noexcept
{
    const Value d = x - x;
    return d == d;
}

inline bool isNaN (float x) noexcept { return std::isnan (x); }

template <typename Value, std::enable_if_t<isLanes<Value>, int> = 0>
inline MaskOf<Value> isNaN (Value x) noexcept
{
    return x != x;
}

inline float absolute (float x) noexcept { return std::abs (x); }

template <typename Value, std::enable_if_t<isLanes<Value>, int> = 0>
inline Value absolute (Value x) noexcept
{
    using Bits = MaskOf<Value>;
    return reinterpret_cast<Value> (reinterpret_cast<Bits> (x) & 0x7fffffff);
}

/** A function of one float applied to every lane: exactly its float result each. */
template <typename Value, typename Function, std::enable_if_t<isLanes<Value>, int> = 0>
inline Value eachLane (Value x, Function&& function) noexcept
{
    float values[static_cast<std::size_t> (lanesIn<Value>)];
    std::memcpy (values, &x, sizeof (values));

    for (auto& value : values)
        value = function (value);

    std::memcpy (&x, values, sizeof (values));
    return x;
}

//==============================================================================
// Moving lanes in and out of memory and between widths: every pass and every function
// of the maths goes through these, so each arrangement is written once.

/** Lanes from consecutive floats (any alignment). */
template <typename Value, std::enable_if_t<isLanes<Value>, int> = 0>
inline Value loadLanes (const float* values) noexcept
{
    Value lanes;
    std::memcpy (&lanes, values, sizeof (lanes));
    return lanes;
}

/** Lanes into consecutive floats (any alignment). */
template <typename Value, std::enable_if_t<isLanes<Value>, int> = 0>
inline void storeLanes (float* values, Value lanes) noexcept
{
    std::memcpy (values, &lanes, sizeof (lanes));
}

/** The two channels of a frame as a pair. */
inline Lanes sideBySide (float channel0, float channel1) noexcept { return Lanes { channel0, channel1 }; }

/** Two frames' pairs, consecutive in memory, as one lane-full. */
inline Lanes4 twoFrames (const Lanes* frames) noexcept
{
    Lanes4 lanes;
    std::memcpy (&lanes, frames, sizeof (lanes));
    return lanes;
}

inline Lanes lowPair (Lanes4 x) noexcept { return __builtin_shufflevector (x, x, 0, 1); }
inline Lanes highPair (Lanes4 x) noexcept { return __builtin_shufflevector (x, x, 2, 3); }
inline Lanes4 joinPairs (Lanes low, Lanes high) noexcept { return __builtin_shufflevector (low, high, 0, 1, 2, 3); }

/** Of four frames given as two lane-fulls of channel pairs, channel 0's and channel 1's. */
inline Lanes4 firstChannelOf (Lanes4 frames01, Lanes4 frames23) noexcept
{
    return __builtin_shufflevector (frames01, frames23, 0, 2, 4, 6);
}

inline Lanes4 secondChannelOf (Lanes4 frames01, Lanes4 frames23) noexcept
{
    return __builtin_shufflevector (frames01, frames23, 1, 3, 5, 7);
}

/** A comparison's result from four consecutive flags: all bits set where the flag is. */
inline MaskOf<Lanes4> maskOf4 (const bool* flags) noexcept
{
    const auto on = [] (bool flag) { return flag ? -1 : 0; };
    return MaskOf<Lanes4> { on (flags[0]), on (flags[1]), on (flags[2]), on (flags[3]) };
}

} // namespace vlrp
