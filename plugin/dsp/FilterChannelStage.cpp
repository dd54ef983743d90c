#include "plugin/dsp/FilterChannelStage.h"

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
    sampleRate = static_cast<float> (newSampleRate);
    shelf.prepare (sampleRate);

    lowpass1.reset();
    lowpass2.reset();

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
    const float envelopeValue = envelope.next (x);

    // Up to six octaves of sweep; 2^0 is exactly 1, so an idle envelope needs no exp2f.
    const float octaves = envelopeValue * envelopeAmount * 6.0f;
    const float modulatedCutoff = octaves == 0.0f ? cutoffHz : cutoffHz * ::exp2f (octaves);

    const float cutoff = modulatedCutoff < 20.0f ? 20.0f
                                                 : std::min (modulatedCutoff, 0.45f * sampleRate);

    // Exact comparison: any change, however small, and any NaN recomputes.
    if (cutoff != lastCutoff || resonance != lastResonance)
    {
        lowpass1.setCoefficients (cutoff, sampleRate, resonance);
        lowpass2.copyCoefficientsFrom (lowpass1);
        lastCutoff = cutoff;
        lastResonance = resonance;
        ++coefficientUpdates;
    }

    const float out1 = lowpass1.processSample (x);
    const float out2 = lowpass2.processSample (out1);
    const float out3 = shelf.processSample (out2);

    return out3 * makeupGain;
}

} // namespace vlrp
