#pragma once

#include "plugin/dsp/Lanes.h"
#include "plugin/dsp/Maths.h"

#include <type_traits>

namespace vlrp
{

/** Soft clipper with asymmetric knees, after the output gain. */
struct SaturationStage
{
    // The stage works on the sample scaled by 16; the knees are not symmetric.
    static constexpr float scale = 16.0f;
    static constexpr float inverseScale = 0.0625f;
    static constexpr float positiveKnee = 14.15f; // 16 - 1.5 - 0.35
    static constexpr float negativeKnee = -14.5f; // -(16 - 1.5)

    /** Passes -0.90625 to +0.884375 unchanged and bends smoothly towards +0.946875 and -0.96875;
        a non-finite sample gives 0. Value is a float or Lanes. The straight part is inlined
        into the caller's loop, the bend is not. */
    template <typename Value>
    [[gnu::always_inline]] inline Value processSample (Value x) const noexcept
    {
        const auto constant = splat<Value>;
        const Value v = constant (scale) * x;

        // Between the knees it is a straight line; a NaN is not between them.
        const auto between = (v <= constant (positiveKnee)) & (v >= constant (negativeKnee));
        if (allOf (between))
            return v * constant (inverseScale);

        return bend (x, v, between);
    }

    template <typename Value, typename Mask>
    [[gnu::noinline]] Value bend (Value x, Value v, Mask between) const noexcept
    {
        const auto constant = splat<Value>;
        const Value positive = constant (positiveKnee);
        const Value negative = constant (negativeKnee);

        // A few lanes bending (a mono signal beside a silent lane, or one loud channel) cost
        // less as floats than the exponential of a whole lane-full: up to half of them, or
        // one of four where four lanes' exponential is worked in one register.
        if constexpr (isLanes<Value>)
        {
            constexpr int fewest = lanesIn<Value> == 4 && maths::detail::fourLanesInOne ? 3 : lanesIn<Value> / 2;
            if (countOf (between) >= fewest)
                return eachLane (x, [this] (float sample) { return processSample (sample); });
        }
        else
        {
            (void) between;
        }

        // 1 - e^-d keeps value and slope continuous at each knee. Lanes between the knees
        // keep the line, and a sample that is not finite gives 0.
        const auto above = v > positive;
        const Value bent = constant (1.0f) - maths::exp (select (above, -(v - positive), v - negative));
        const Value u = select (above, positive + bent, select (v < negative, negative - bent, v));
        return select (isFinite (v), u * constant (inverseScale), Value {});
    }
};

/** The output value of 12-bit level 0 to 4095. */
inline float quantiserLevelValue (int level) noexcept
{
    return static_cast<float> (level) / 4095.0f * 2.0f - 1.0f;
}

inline float quantiserOutput (float level) noexcept { return quantiserLevelValue (static_cast<int> (level)); }

/** The same expression in every lane: each lane's conversion and division are the float's. */
template <typename Value, std::enable_if_t<isLanes<Value>, int> = 0>
inline Value quantiserOutput (Value level) noexcept
{
    const auto levels = __builtin_convertvector(__builtin_convertvector(level, MaskOf<Value>), Value);
    return levels / splat<Value> (4095.0f) * splat<Value> (2.0f) - splat<Value> (1.0f);
}

/** Truncates a sample to one of 4096 levels from -1 to +1, without dither. */
template <typename Value>
inline Value quantise12Bit (Value x) noexcept
{
    const auto constant = splat<Value>;
    const Value top = constant (4095.0f);
    const Value scaled = (constant (0.5f) * x + constant (0.5f)) * top;

    // Limited before the truncation to a level, which is undefined for an out-of-range float. Within
    // 0..4095 this gives the same level as truncating first and limiting after. A NaN takes
    // the level that silence gives.
    const Value zero {};
    const Value aboveZero = select (scaled > zero, scaled, zero);
    const Value limited = select (isNaN (scaled), constant (2047.0f), select (aboveZero < top, aboveZero, top));

    return quantiserOutput (limited);
}

} // namespace vlrp
