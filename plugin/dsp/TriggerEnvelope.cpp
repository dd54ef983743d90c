#include "plugin/dsp/TriggerEnvelope.h"

#include "plugin/dsp/SampleRate.h"

namespace vlrp
{

// At least one sample each, so that the phase divisions stay finite at absurdly low rates.
void TriggerEnvelope::prepare (double sampleRate) noexcept
{
    attackSamples = samplesIn (sampleRate, 0.005, 1);
    releaseSamples = samplesIn (sampleRate, 0.3, 1);
    holdSamples = samplesIn (sampleRate, 0.05, 1);
}

void TriggerEnvelope::reset() noexcept
{
    phase = idle;
    value = 0.0f;
    position = 0;
    quietCount = 0;
}

} // namespace vlrp
