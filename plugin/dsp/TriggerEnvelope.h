#pragma once

#include "plugin/dsp/Maths.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vlrp
{

// A state type: compared bit for bit, so no padding may hide among its fields.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wpadded"

/** Fires a 5 ms linear attack and a 300 ms exponential release when the input crosses
    the threshold after 50 ms of quiet; its value opens the filter. Every field is state
    that carries from one block to the next; a block pass copies the whole envelope in
    and back, and tests compare it whole. */
struct TriggerEnvelope
{
    enum Phase : std::int32_t
    {
        idle = 0,
        attack = 1,
        release = 2
    };

    std::int32_t phase = idle;
    float value = 0.0f;
    std::int32_t position = 0;
    std::int32_t attackSamples = 220;
    std::int32_t releaseSamples = 13230;
    float thresholdGain = 1.0f;
    std::int32_t quietCount = 0;
    std::int32_t holdSamples = 2205;

    /** Sets the three lengths for a rate; a running envelope carries on with them. */
    void prepare (double sampleRate) noexcept;

    /** Back to idle with value 0 and no quiet counted; lengths and threshold stay. */
    void reset() noexcept;

    /** One step for input sample x; returns the envelope value, 0 to 1. */
    float next (float x) noexcept;

    /** One step of next() short of its exponential, so that a block can work the
        exponentials of many steps together or read them from a table: in the release phase
        it gives the exponent whose exp is the value, and the step's place in the release
        (and leaves `value` to the caller); otherwise the value. */
    struct Step
    {
        float valueOrExponent;
        std::int32_t releasePosition; // -1 when valueOrExponent is the value

        bool isExponent() const noexcept { return releasePosition >= 0; }
    };

    /** How far into the release a position is, 0 to 1. */
    float releaseTime (std::int32_t releasePosition) const noexcept
    {
        return static_cast<float> (releasePosition) / static_cast<float> (releaseSamples);
    }

    /** The release falls as e^(-3t): to about 5 % at its end. */
    static float releaseExponent (float t) noexcept { return -3.0f * t; }

    /** The release value at a position: what next() gives that far into the release. */
    float releaseValue (std::int32_t releasePosition) const noexcept
    {
        return maths::exp (releaseExponent (releaseTime (releasePosition)));
    }

    Step step (float x) noexcept;
};

#pragma GCC diagnostic pop

inline float TriggerEnvelope::next (float x) noexcept
{
    const auto s = step (x);
    if (! s.isExponent())
        return s.valueOrExponent;

    value = maths::exp (s.valueOrExponent);
    return value;
}

// Inline: the block chain steps it for every sample of every channel.
inline TriggerEnvelope::Step TriggerEnvelope::step (float x) noexcept
{
    if (phase == idle)
    {
        // A NaN fails this comparison and so counts as loud.
        if (std::abs (x) < thresholdGain)
        {
            if (quietCount < std::numeric_limits<std::int32_t>::max())
                ++quietCount;

            return { 0.0f, -1 };
        }

        const bool heldLongEnough = quietCount >= holdSamples;
        quietCount = 0;

        if (! heldLongEnough)
            return { 0.0f, -1 };

        phase = attack;
        position = 0;
    }

    if (phase == attack)
    {
        const float t = static_cast<float> (position) / static_cast<float> (attackSamples);

        if (t >= 1.0f)
        {
            phase = release;
            value = 1.0f;
            position = 0;
        }
        else
        {
            value = t;
        }

        ++position;
        return { value, -1 };
    }

    const std::int32_t releasePosition = position++;
    const float t = releaseTime (releasePosition);

    if (t >= 1.0f)
    {
        phase = idle;
        value = 0.0f;
        return { value, -1 };
    }

    return { releaseExponent (t), releasePosition };
}

} // namespace vlrp
