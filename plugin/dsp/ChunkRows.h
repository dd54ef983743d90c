#pragma once

// What the control pass of a chunk hands the filter and colour passes. Included by the block
// passes alone (plugin/dsp/ChainPasses.cpp, compiled once for each build).
#include "plugin/dsp/FilterChannelStage.h"
#include "plugin/dsp/Lanes.h"

namespace vlrp
{
namespace
{
    // A chunk's control pass costs about the same whatever its length where the envelope
    // rests, so longer chunks shrink its share of a block at rest; their rows live on the
    // audio thread's stack.
    constexpr int chunkSize = 128;

    // The control pass works everything it can a lane-full of frames at a time; rows up to
    // the next whole lane-full are padding.
    constexpr int batch = lanesIn<Lanes4>;
    constexpr int rows = chunkSize + batch;

    int paddedLength (int count) noexcept { return (count + batch - 1) / batch * batch; }

    /** One frame's low-pass coefficients as plain floats, channel 0 then channel 1 in each
        pair, so that each channel's control pass writes its own. */
    struct LowpassRow
    {
        float b0[2], b1[2], b2[2], fb1[2], fb2[2];
    };

    LowpassCoefficients<Lanes> coefficientsOf (const LowpassRow& row) noexcept
    {
        return { loadLanes<Lanes> (row.b0), loadLanes<Lanes> (row.b1), loadLanes<Lanes> (row.b2),
                 loadLanes<Lanes> (row.fb1), loadLanes<Lanes> (row.fb2) };
    }

    /** What channel 0's control pass started from and swept to, so that channel 1 can take
        its coefficient rows where it would work out the same ones: the same swept cutoffs
        (the resonance is common) from the same control state. */
    struct FirstChannelControl
    {
        float sweptCutoff[chunkSize];
        float envelope[rows];
        ChannelControl start;
    };

    /** The control values of one chunk; lane 0 is channel 0, lane 1 channel 1. */
    struct ChunkControl
    {
        float cutoff[chunkSize];
        float resonance[chunkSize];
        float amount[chunkSize];
        LowpassRow lowpass[chunkSize];
        Lanes noise[chunkSize];
        FirstChannelControl first;

        /** Per lane: no coefficient update in the chunk, so only row 0 holds the lane's
            coefficients (they are every frame's). */
        bool steady[2];

        /** No smoother moves in the chunk: cutoff, resonance and amount are each one value. */
        bool settled;
    };

    /** A steady lane's row 0 copied to every frame, where the other lane's rows vary. */
    void fillSteadyRows (int lane, int count, ChunkControl& chunk) noexcept
    {
        const auto& first = chunk.lowpass[0];
        for (int i = 1; i < count; ++i)
        {
            auto& row = chunk.lowpass[i];
            row.b0[lane] = first.b0[lane];
            row.b1[lane] = first.b1[lane];
            row.b2[lane] = first.b2[lane];
            row.fb1[lane] = first.fb1[lane];
            row.fb2[lane] = first.fb2[lane];
        }
    }
} // namespace
} // namespace vlrp
