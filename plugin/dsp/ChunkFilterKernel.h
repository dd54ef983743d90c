#pragma once

// The filter kernel of a chunk: both channels' low-pass sections, shelf and gains side by
// side in the lanes of one register, then the chunk's peak. Included by the block passes
// alone (plugin/dsp/ChainPasses.cpp, compiled once for each build).
#include "plugin/dsp/ChunkRows.h"

#include <algorithm>

namespace vlrp
{
namespace
{
// The kernel's steps are inlined into the frame loops, where the histories stay in registers.
#define VLRP_KERNEL_STEP [[gnu::always_inline]] inline

    /** Two channels' filter histories side by side, lane 0 channel 0, for the length of a block. */
    struct FilterLanes
    {
        BiquadHistory<Lanes> lowpass1;
        BiquadHistory<Lanes> lowpass2;
        LowShelfSectionOf<Lanes> shelf;
    };

    BiquadHistory<Lanes> historiesSideBySide (const BiquadHistory<float>& channel0, const BiquadHistory<float>& channel1) noexcept
    {
        BiquadHistory<Lanes> lanes;
        lanes.x1 = sideBySide (channel0.x1, channel1.x1);
        lanes.x2 = sideBySide (channel0.x2, channel1.x2);
        lanes.y1 = sideBySide (channel0.y1, channel1.y1);
        lanes.y2 = sideBySide (channel0.y2, channel1.y2);
        return lanes;
    }

    BiquadHistory<float> channelOf (const BiquadHistory<Lanes>& lanes, int lane) noexcept
    {
        BiquadHistory<float> channel;
        channel.x1 = lanes.x1[lane];
        channel.x2 = lanes.x2[lane];
        channel.y1 = lanes.y1[lane];
        channel.y2 = lanes.y2[lane];
        return channel;
    }

    FilterLanes filterLanesOf (const FilterHistory& channel0, const FilterHistory& channel1) noexcept
    {
        FilterLanes lanes;
        lanes.lowpass1 = historiesSideBySide (channel0.lowpass1, channel1.lowpass1);
        lanes.lowpass2 = historiesSideBySide (channel0.lowpass2, channel1.lowpass2);
        static_cast<BiquadHistory<Lanes>&> (lanes.shelf) = historiesSideBySide (channel0.shelf, channel1.shelf);
        lanes.shelf.b0 = sideBySide (channel0.shelf.b0, channel1.shelf.b0);
        lanes.shelf.b1 = sideBySide (channel0.shelf.b1, channel1.shelf.b1);
        lanes.shelf.b2 = sideBySide (channel0.shelf.b2, channel1.shelf.b2);
        lanes.shelf.a1 = sideBySide (channel0.shelf.a1, channel1.shelf.a1);
        lanes.shelf.a2 = sideBySide (channel0.shelf.a2, channel1.shelf.a2);
        return lanes;
    }

    /** A lane's histories back into its channel; the shelf's coefficients never change. */
    void keepFilterHistory (const FilterLanes& lanes, int lane, FilterHistory& channel) noexcept
    {
        channel.lowpass1 = channelOf (lanes.lowpass1, lane);
        channel.lowpass2 = channelOf (lanes.lowpass2, lane);
        static_cast<BiquadHistory<float>&> (channel.shelf) = channelOf (lanes.shelf, lane);
    }

    /** The filters over the frames of a chunk, in place in the channels or, for the colour
        pass, into `filtered`. Unused lanes filter silence through zero coefficients and are
        never stored. */
    template <bool stereo, bool colourOn>
    struct FilterKernel
    {
        FilterLanes& lanes;
        float* const* channels;
        Lanes* filtered;
        Lanes makeupGain;
        Lanes outputGain;

        VLRP_KERNEL_STEP Lanes input (int i) const noexcept { return sideBySide (channels[0][i], stereo ? channels[1][i] : 0.0f); }

        /** The shelf and the gains after the low-pass sections. */
        VLRP_KERNEL_STEP void finishFrame (int i, Lanes out2) noexcept
        {
            const Lanes g = lanes.shelf.processSample (out2) * makeupGain * outputGain;

            if constexpr (colourOn)
            {
                filtered[i] = g;
            }
            else
            {
                channels[0][i] = g[0];
                if constexpr (stereo)
                    channels[1][i] = g[1];
            }
        }

        VLRP_KERNEL_STEP void filterFrame (int i, const LowpassCoefficients<Lanes>& c) noexcept
        {
            finishFrame (i, c.filter (lanes.lowpass2, c.filter (lanes.lowpass1, input (i))));
        }

        /** Each frame through its own row's coefficients. */
        VLRP_KERNEL_STEP void filterVaryingChunk (int count, ChunkControl& chunk) noexcept
        {
            if constexpr (stereo)
                for (int lane = 0; lane < 2; ++lane)
                    if (chunk.steady[lane])
                        fillSteadyRows (lane, count, chunk);

            for (int i = 0; i < count; ++i)
                filterFrame (i, coefficientsOf (chunk.lowpass[i]));
        }

        /** With the same coefficients at every frame, the two low-pass sections side by side
            in one register of four lanes, the second two frames behind the first: its input,
            the first's output, is ready by then, so the frames' arithmetic overlaps as it did
            with a register for each. The first two frames run the first section alone, the
            last two the second. (With coefficients that change at every frame, putting each
            frame's beside those of two frames before costs more than it saves.) */
        VLRP_KERNEL_STEP void filterSteadyChunk (int count, const LowpassCoefficients<Lanes>& k) noexcept
        {
            if (count < 4)
            {
                for (int i = 0; i < count; ++i)
                    filterFrame (i, k);
                return;
            }

            Lanes older = k.filter (lanes.lowpass1, input (0));
            Lanes newer = k.filter (lanes.lowpass1, input (1));

            BiquadHistory<Lanes4> sections = bothSections();
            const LowpassCoefficients<Lanes4> c { joinPairs (k.b0, k.b0), joinPairs (k.b1, k.b1), joinPairs (k.b2, k.b2),
                                                  joinPairs (k.fb1, k.fb1), joinPairs (k.fb2, k.fb2) };
            for (int i = 2; i < count; ++i)
            {
                const Lanes4 out = c.filter (sections, joinPairs (input (i), older));
                older = newer;
                newer = lowPair (out);
                finishFrame (i - 2, highPair (out));
            }
            keepBothSections (sections);

            finishFrame (count - 2, k.filter (lanes.lowpass2, older));
            finishFrame (count - 1, k.filter (lanes.lowpass2, newer));
        }

        /** The first section's history in the low pair, the second's in the high. */
        VLRP_KERNEL_STEP BiquadHistory<Lanes4> bothSections() const noexcept
        {
            BiquadHistory<Lanes4> sections;
            sections.x1 = joinPairs (lanes.lowpass1.x1, lanes.lowpass2.x1);
            sections.x2 = joinPairs (lanes.lowpass1.x2, lanes.lowpass2.x2);
            sections.y1 = joinPairs (lanes.lowpass1.y1, lanes.lowpass2.y1);
            sections.y2 = joinPairs (lanes.lowpass1.y2, lanes.lowpass2.y2);
            return sections;
        }

        VLRP_KERNEL_STEP void keepBothSections (const BiquadHistory<Lanes4>& sections) noexcept
        {
            lanes.lowpass1.x1 = lowPair (sections.x1);
            lanes.lowpass1.x2 = lowPair (sections.x2);
            lanes.lowpass1.y1 = lowPair (sections.y1);
            lanes.lowpass1.y2 = lowPair (sections.y2);
            lanes.lowpass2.x1 = highPair (sections.x1);
            lanes.lowpass2.x2 = highPair (sections.x2);
            lanes.lowpass2.y1 = highPair (sections.y1);
            lanes.lowpass2.y2 = highPair (sections.y2);
        }

        /** The filter kernel: where neither lane's coefficients change in the chunk (at rest),
            they stay in registers for all of it. */
        VLRP_KERNEL_STEP void run (int count, ChunkControl& chunk) noexcept
        {
            if (chunk.steady[0] && (! stereo || chunk.steady[1]))
                filterSteadyChunk (count, coefficientsOf (chunk.lowpass[0]));
            else
                filterVaryingChunk (count, chunk);
        }
    };

    //==============================================================================
    /** The largest magnitude in each lane so far; a NaN is passed over, as the frame-by-frame
        chain's maximum passes it over, so the order of the values does not matter. */
    VLRP_KERNEL_STEP void meterLanes (Lanes4 values, Lanes4& peak) noexcept
    {
        const Lanes4 magnitude = absolute (values);
        peak = select (peak < magnitude, magnitude, peak);
    }

    /** The meter: the chunk's peak after the output gain, before the colour stages, into the
        block's, four values at a time; the padding is silence. A mono chain's silent lane
        holds 0 or NaN, neither of which moves a peak. */
    template <bool stereo, bool colourOn>
    VLRP_KERNEL_STEP void meterChunk (float* const* channels, const Lanes* filtered, int count, Lanes4& peak) noexcept
    {
        if constexpr (colourOn)
        {
            int i = 0;
            for (; i + 2 <= count; i += 2)
                meterLanes (twoFrames (filtered + i), peak);
            if (i < count)
                meterLanes (joinPairs (filtered[i], Lanes {}), peak);
        }
        else
        {
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
            {
                const float* const values = channels[c];
                int i = 0;
                for (; i + 4 <= count; i += 4)
                    meterLanes (loadLanes<Lanes4> (values + i), peak);
                for (; i < count; ++i)
                    meterLanes (Lanes4 { values[i], 0.0f, 0.0f, 0.0f }, peak);
            }
        }
    }

    /** The largest of the lanes' peaks (all at least 0, none NaN). */
    float peakOf (Lanes4 peak) noexcept { return std::max (std::max (peak[0], peak[1]), std::max (peak[2], peak[3])); }

#undef VLRP_KERNEL_STEP
} // namespace
} // namespace vlrp
