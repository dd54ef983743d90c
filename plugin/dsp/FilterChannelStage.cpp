#include "plugin/dsp/FilterChannelStage.h"

#include "plugin/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace vlrp
{

float resonanceTaper (float resonance) noexcept
{
    return 0.5f * resonance;
}

void FilterChannelStage::prepare (double newSampleRate) noexcept
{
    sampleRate = sampleRateAsFloat (newSampleRate);
    shelf.prepare (sampleRate);

    lowpass1.reset();
    lowpass2.reset();

    // -1 lies below the 20 Hz cutoff floor, so the next sample misses the cache and computes
    // coefficients for the new rate.
    lastCutoff = -1.0f;
    lastResonance = -1.0f;

    envelope.prepare (newSampleRate);
}

void FilterChannelStage::reset() noexcept
{
    lowpass1.reset();
    lowpass2.reset();
    shelf.reset();
    envelope.reset();
}

float FilterChannelStage::processSample (float x, float cutoffHz, float resonance, float envelopeAmount, float thresholdGain) noexcept
{
    envelope.thresholdGain = thresholdGain;
    const float cutoff = sweptCutoff (envelope.next (x), cutoffHz, envelopeAmount);

    if (takeCoefficientTarget (cutoff, resonance))
        lowpass = LowpassCoefficients<float>::compute (cutoff, sampleRate, resonance);

    const float out1 = lowpass.filter (lowpass1, x);
    const float out2 = lowpass.filter (lowpass2, out1);
    const float out3 = shelf.processSample (out2);

    return out3 * makeupGain;
}

} // namespace vlrp
