#include "plugin/dsp/SignalChain.h"

#include "plugin/dsp/ChainBuild.h"
#include "plugin/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace vlrp
{

//==============================================================================
void SignalChain::prepare (double sampleRate) noexcept
{
    // The build is chosen here, off the audio thread, if it has not been yet.
    (void) activeChainPasses();

    for (auto& channel : filterChannels)
        channel.prepare (sampleRate);

    // Read after the channels are prepared, since the curve is built from the new release length.
    // At 48 kHz that is 14400 entries; a release longer than the table leaves the length at 0, so
    // no stale entries count as valid.
    const auto& envelope = filterChannels[0].envelope;
    releaseCurveLength = envelope.releaseSamples <= static_cast<std::int32_t> (maxReleaseCurve) ? envelope.releaseSamples : 0;
    for (std::int32_t p = 0; p < releaseCurveLength; ++p)
        releaseCurve[static_cast<std::size_t> (p)] = envelope.releaseValue (p);

    noiseFloor.rewind();

    // 20 ms ramps; the targets stay, so the first block after construction ramps
    // from the start values to the parameters in force.
    const auto rampLength = static_cast<int> (samplesIn (sampleRate, 0.02, 0));
    cutoffSmoother.reset (rampLength);
    resonanceSmoother.reset (rampLength);
    envelopeAmountSmoother.reset (rampLength);
}

void SignalChain::reset() noexcept
{
    for (auto& channel : filterChannels)
        channel.reset();

    noiseFloor.rewind();
}

void SignalChain::startBlock (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept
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

    cutoffSmoother.setTargetValue (settings.cutoff);
    resonanceSmoother.setTargetValue (settings.resonance);
    envelopeAmountSmoother.setTargetValue (settings.envelopeAmount);
}

float SignalChain::process (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept
{
    startBlock (channels, numChannels, numSamples, settings);

    if (numChannels == 1 || numChannels == 2)
    {
        const ChainSwitches on { numChannels == 2, settings.saturation, settings.bit12, settings.noise };
        return activeChainPasses()[static_cast<std::size_t> (passIndexOf (on))](*this, channels, numSamples, settings);
    }

    return processFrames (channels, numChannels, numSamples, settings);
}

float SignalChain::processFrameByFrame (float* const* channels, int numChannels, int numSamples,
                                        const ChainSettings& settings) noexcept
{
    startBlock (channels, numChannels, numSamples, settings);
    return processFrames (channels, numChannels, numSamples, settings);
}

float SignalChain::processFrames (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float f = cutoffSmoother.getNextValue();
        const float q = resonanceSmoother.getNextValue();
        const float e = envelopeAmountSmoother.getNextValue();

        float noise0 = 0.0f;
        float noise1 = 0.0f;

        if (settings.noise)
        {
            if (settings.monoSum)
            {
                noise0 = noiseFloor.next();
                noise1 = noise0;
            }
            else
            {
                if (numChannels >= 1)
                    noise0 = noiseFloor.next();
                if (numChannels >= 2)
                    noise1 = noiseFloor.next();
            }
        }

        for (int k = 0; k < numChannels; ++k)
        {
            auto& stage = filterChannels[k == 0 ? 0u : 1u];
            const float g = stage.processSample (channels[k][i], f, q, e, settings.thresholdGain) * settings.outputGain;
            float s = g;

            if (settings.saturation)
                s = saturationStage.processSample (s);

            if (settings.bit12)
                s = quantise12Bit (s);

            if (settings.noise)
                s = addNoiseFloor (s, k == 0 ? noise0 : noise1);

            channels[k][i] = s;
            peak = std::max (peak, std::abs (g));
        }
    }

    return peak;
}

} // namespace vlrp
