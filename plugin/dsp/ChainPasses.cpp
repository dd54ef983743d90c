#include "plugin/dsp/ChainBuild.h"
#include "plugin/dsp/ChunkColourPass.h"
#include "plugin/dsp/ChunkControlPass.h"
#include "plugin/dsp/ChunkFilterKernel.h"
#include "plugin/dsp/SignalChain.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

// A block is worked in chunks of frames: first the control pass (smoothers, noise draws,
// envelopes, swept cutoffs and low-pass coefficients, none of which depends on the filter
// output), then the filter kernel with the two channels side by side in the lanes of one
// register, then the colour pass the same way, and the meter. Every stage runs its own code
// in either arrangement, and each lane rounds as a float does, so the output is bit for bit
// SignalChain::processFrameByFrame's.

namespace vlrp
{

namespace
{
    /** The chain for one or two channels, chunk by chunk; the channel count and the colour
        switches are fixed per instantiation so that the frame loop tests none of them. */
    template <bool stereo, bool saturationOn, bool bit12On, bool noiseOn>
    float processChunks (SignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept
    {
        constexpr bool colourOn = saturationOn || bit12On || noiseOn;

        // A mono chain's second lane filters silence through zero coefficients.
        FilterHistory silent;
        silent.shelf.b0 = 0.0f;
        FilterLanes lanes = filterLanesOf (chain.filterChannels[0], stereo ? chain.filterChannels[1].history() : silent);

        ChunkControl chunk;
        for (int i = 0; i < std::min (chunkSize, numSamples); ++i)
        {
            chunk.lowpass[i] = {};
            chunk.noise[i] = Lanes {};
        }

        Lanes filtered[colourOn ? chunkSize : 1];
        Lanes4 peak {};

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min (chunkSize, numSamples - start);
            float* const chunkChannels[2] = { channels[0] + start, stereo ? channels[1] + start : nullptr };

            controlPass<stereo, noiseOn> (chain, chunkChannels, count, settings, chunk);

            FilterKernel<stereo, colourOn> kernel { lanes, chunkChannels, filtered, splat<Lanes> (FilterChannelStage::makeupGain),
                                                    splat<Lanes> (settings.outputGain) };
            kernel.run (count, chunk);

            meterChunk<stereo, colourOn> (chunkChannels, filtered, count, peak);

            if constexpr (colourOn)
                colourPass<stereo, saturationOn, bit12On, noiseOn> (chain.saturationStage, filtered, chunk, count, chunkChannels);
        }

        keepFilterHistory (lanes, 0, chain.filterChannels[0]);
        if constexpr (stereo)
            keepFilterHistory (lanes, 1, chain.filterChannels[1]);

        return peakOf (peak);
    }

    template <int index>
    float chainPass (SignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept
    {
        constexpr ChainSwitches on = switchesOfPass (index);
        return processChunks<on.stereo, on.saturation, on.bit12, on.noise> (chain, channels, numSamples, settings);
    }

    template <int... index>
    constexpr ChainPasses passesFor (std::integer_sequence<int, index...>) noexcept
    {
        return { { chainPass<index>... } };
    }

    constexpr ChainPasses chainPasses = passesFor (std::make_integer_sequence<int, numChainPasses> {});
} // namespace

//==============================================================================
const ChainPasses& passesOfThisBuild() noexcept { return chainPasses; }

std::size_t layoutOfThisBuild() noexcept
{
    // Each size and alignment in a digit group of its own.
    std::size_t layout = 0;
    for (const std::size_t part : { sizeof (SignalChain), alignof (SignalChain), sizeof (FilterChannelStage),
                                    alignof (FilterChannelStage), sizeof (SaturationStage), sizeof (NoiseFloorStage),
                                    sizeof (LinearSmoother), sizeof (ChainSettings), alignof (ChainSettings) })
        layout = layout * 1000003u + part;
    return layout;
}

} // namespace vlrp
