#pragma once

#include "plugin/dsp/ColourStages.h"
#include "plugin/dsp/FilterChannelStage.h"
#include "plugin/dsp/LinearSmoother.h"
#include "plugin/dsp/NoiseFloorStage.h"

#include <array>
#include <cstdint>

namespace vlrp
{

/** The parameter values a block works with, read once per block. */
struct ChainSettings
{
    float cutoff = 500.0f;    // hertz
    float resonance = 0.016f; // after resonanceTaper
    float envelopeAmount = 1.0f;
    float thresholdGain = 1.0f; // linear
    float outputGain = 1.0f;    // linear
    bool bit12 = false;
    bool monoSum = false;
    bool saturation = false;
    bool noise = false;
};

/** Everything the effect keeps on the audio thread: one filter and envelope per channel,
    the colour stages, the noise floor and the three parameter smoothers, and the order in
    which a block runs through them. */
struct SignalChain
{
    std::array<FilterChannelStage, 2> filterChannels; // element 1 serves every channel after the first
    SaturationStage saturationStage;
    NoiseFloorStage noiseFloor;
    LinearSmoother cutoffSmoother { 500.0f };
    LinearSmoother resonanceSmoother { 0.016f };
    LinearSmoother envelopeAmountSmoother { 1.0f };

    /** The envelopes' release values at every position, the same at every release for a
        rate: worked out once in prepare, for rates up to 192 kHz. Above that, the block
        works them as it goes. */
    static constexpr std::size_t maxReleaseCurve = 57600; // 0.3 s at 192 kHz
    std::array<float, maxReleaseCurve> releaseCurve {};
    std::int32_t releaseCurveLength = 0;

    /** Takes the noise seed from the process-wide counter. */
    SignalChain() = default;

    /** Fills the noise table from the given seed. */
    explicit SignalChain (std::uint32_t noiseSeed) : noiseFloor (noiseSeed) {}

    /** Readies the stages for a rate: 20 ms ramps, noise from its first value; the smoother
        targets, shelf histories and envelopes stay. */
    void prepare (double sampleRate) noexcept;

    /** Clears the filter and envelope histories and rewinds the noise. */
    void reset() noexcept;

    /** Runs a block in place: mono sum, smoother targets, then per frame the smoothers, the
        noise draws and every channel's envelope, filter, output gain and colour stages.
        Returns the block's peak after the output gain, before the colour stages. One or two
        channels are worked in chunks (plugin/dsp/ChainPasses.cpp), any other count frame by
        frame; both give the same bits. */
    float process (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept;

    /** The same block strictly frame by frame, each stage through its own per-sample call:
        the order of a channel's operations, written once, which the chunked passes keep bit
        for bit (the tests hold them to it). Every channel after the first shares the second
        filter. */
    float processFrameByFrame (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept;

private:
    void startBlock (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept;
    float processFrames (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept;
};

} // namespace vlrp
