#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vlrp
{

// A host or a file may hand over any double as a rate, NaN and infinities included; a
// conversion of one beyond the target's range is undefined, so these two saturate instead.

/** The rate as a float: infinite beyond the float range, NaN staying NaN. */
inline float sampleRateAsFloat (double sampleRate) noexcept
{
    if (sampleRate > static_cast<double> (FLT_MAX))
        return std::numeric_limits<float>::infinity();

    if (sampleRate < -static_cast<double> (FLT_MAX))
        return -std::numeric_limits<float>::infinity();

    return static_cast<float> (sampleRate);
}

/** Whole samples in a span at a rate, rounded down, within lowest ... INT32_MAX; a rate that
    is NaN gives lowest. */
inline std::int32_t samplesIn (double sampleRate, double seconds, std::int32_t lowest) noexcept
{
    const double samples = std::floor (sampleRate * seconds);

    if (! (samples > static_cast<double> (lowest)))
        return lowest;

    if (samples >= static_cast<double> (std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();

    return static_cast<std::int32_t> (samples);
}

} // namespace vlrp
