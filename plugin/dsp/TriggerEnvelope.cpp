#include "plugin/dsp/TriggerEnvelope.h"

#include "plugin/dsp/SampleRate.h"

namespace vlrp
{

namespace
{
    // At least one sample, so that the phase divisions stay finite at absurdly low rates.
    std::int32_t lengthFor (double sampleRate, double seconds) noexcept
    {
        return samplesIn (sampleRate, seconds, 1);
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

} // namespace vlrp
