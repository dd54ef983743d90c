#include "plugin/dsp/TriggerEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlrp
{

namespace
{
    // At least one sample, so that the phase divisions stay finite at absurdly low rates.
    std::int32_t lengthFor (double sampleRate, double seconds) noexcept
    {
        return std::max (std::int32_t { 1 }, static_cast<std::int32_t> (sampleRate * seconds));
    }
} // namespace

void TriggerEnvelope::prepare (double sampleRate) noexcept
{
    attackSamples = lengthFor (sampleRate, 0.005);
    releaseSamples = lengthFor (sampleRate, 0.3);
    holdSamples = lengthFor (sampleRate, 0.05);
}

void TriggerEnvelope::reset() noexcept
{
    phase = idle;
    value = 0.0f;
    position = 0;
    quietCount = 0;
}

float TriggerEnvelope::next (float x) noexcept
{
    if (phase == idle)
    {
        // A NaN fails this comparison and so counts as loud.
        if (std::abs (x) < thresholdGain)
        {
            if (quietCount < std::numeric_limits<std::int32_t>::max())
                ++quietCount;

            return 0.0f;
        }

        const bool heldLongEnough = quietCount >= holdSamples;
        quietCount = 0;

        if (! heldLongEnough)
            return 0.0f;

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
        return value;
    }

    const float t = static_cast<float> (position) / static_cast<float> (releaseSamples);

    if (t >= 1.0f)
    {
        phase = idle;
        value = 0.0f;
    }
    else
    {
        value = ::expf (-3.0f * t);
    }

    ++position;
    return value;
}

} // namespace vlrp
