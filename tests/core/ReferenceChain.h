#pragma once

// The block chain written the plain way, frame by frame through the stages' own calls:
// what SignalChain::process must reproduce bit for bit.
#include "plugin/dsp/SignalChain.h"

#include <algorithm>
#include <cmath>

namespace vlrp::testing
{

/** Mono sum, smoother targets, then for every frame the smoothers, the noise draws and every
    channel's envelope, filter, output gain, saturation, 12-bit stage and noise. Returns the
    peak after the output gain. */
inline float processReference (SignalChain& chain, float* const* channels, int numChannels, int numSamples,
                               const ChainSettings& settings)
{
    if (settings.monoSum && numChannels >= 2)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float sum = (channels[0][i] + channels[1][i]) * 0.5f;
            channels[0][i] = sum;
            channels[1][i] = sum;
        }
    }

    chain.cutoffSmoother.setTargetValue (settings.cutoff);
    chain.resonanceSmoother.setTargetValue (settings.resonance);
    chain.envelopeAmountSmoother.setTargetValue (settings.envelopeAmount);

    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float f = chain.cutoffSmoother.getNextValue();
        const float q = chain.resonanceSmoother.getNextValue();
        const float e = chain.envelopeAmountSmoother.getNextValue();

        float noise0 = 0.0f;
        float noise1 = 0.0f;

        if (settings.noise)
        {
            if (settings.monoSum)
            {
                noise0 = chain.noiseFloor.next();
                noise1 = noise0;
            }
            else
            {
                if (numChannels >= 1)
                    noise0 = chain.noiseFloor.next();
                if (numChannels >= 2)
                    noise1 = chain.noiseFloor.next();
            }
        }

        for (int k = 0; k < numChannels; ++k)
        {
            auto& stage = chain.filterChannels[k == 0 ? 0u : 1u];
            const float g = stage.processSample (channels[k][i], f, q, e, settings.thresholdGain) * settings.outputGain;
            float s = g;

            if (settings.saturation)
                s = chain.saturationStage.processSample (s);

            if (settings.bit12)
                s = quantise12Bit (s);

            if (settings.noise)
            {
                const float t = s + (k == 0 ? noise0 : noise1);
                s = std::abs (s) <= 1.0f ? std::clamp (t, -1.0f, 1.0f) : t;
            }

            channels[k][i] = s;
            peak = std::max (peak, std::abs (g));
        }
    }

    return peak;
}

} // namespace vlrp::testing
