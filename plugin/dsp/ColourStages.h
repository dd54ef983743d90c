#pragma once

#include "plugin/dsp/Lanes.h"
#include "plugin/dsp/Maths.h"

#include <array>
#include <cstddef>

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
        a non-finite sample gives 0. Value is a float or Lanes. */
    template <typename Value>
    Value processSample (Value x) const noexcept
    {
        const auto constant = splat<Value>;
        const Value v = constant (scale) * x;
        const Value positive = constant (positiveKnee);
        const Value negative = constant (negativeKnee);

        // Between the knees it is a straight line; a NaN is not between them.
        const auto between = (v <= positive) & (v >= negative);
        if (allOf (between))
            return v * constant (inverseScale);

        // One lane bending alone (a mono signal beside a silent lane, or one loud channel)
        // costs less as a float than as lanes.
        if constexpr (isLanes<Value>)
            if (anyOf (between))
                return eachLane (x, [this] (float sample) { return processSample (sample); });

        // 1 - e^-d keeps value and slope continuous at each knee. Lanes between the knees
        // keep the line, and a sample that is not finite gives 0.
        const auto above = v > positive;
        const Value bend = constant (1.0f) - maths::exp (select (above, -(v - positive), v - negative));
        const Value u = select (above, positive + bend, select (v < negative, negative - bend, v));
        return select (isFinite (v), u * constant (inverseScale), Value {});
    }
};

/** The output value of 12-bit level 0 to 4095. */
inline float quantiserLevelValue (int level) noexcept
{
    return static_cast<float> (level) / 4095.0f * 2.0f - 1.0f;
}

/** Every level's output value, by the expression above: lanes read theirs from here
    rather than divide. */
inline const std::array<float, 4096> quantiserLevelValues = [] {
    std::array<float, 4096> values {};
    for (int level = 0; level < 4096; ++level)
        values[static_cast<std::size_t> (level)] = quantiserLevelValue (level);
    return values;
}();

inline float quantiserOutput (float level) noexcept { return quantiserLevelValue (static_cast<int> (level)); }

inline Lanes quantiserOutput (Lanes level) noexcept
{
    const auto levels = __builtin_convertvector(level, MaskOf<Lanes>);
    const auto value = [] (std::int32_t i) { return quantiserLevelValues[static_cast<std::size_t> (i)]; };
    return Lanes { value (levels[0]), value (levels[1]) };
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
