#pragma once

// The colour pass of a chunk: saturation, the 12-bit stage and the noise floor after the
// filters. Included by the block passes alone (plugin/dsp/ChainPasses.cpp, compiled once for
// each build).
#include "plugin/dsp/ChunkRows.h"
#include "plugin/dsp/SignalChain.h"

namespace vlrp
{
namespace
{
    /** The switched-on colour stages over two frames' channel pairs. */
    template <bool saturationOn, bool bit12On, bool noiseOn>
    [[gnu::always_inline]] inline Lanes4 colourTwoFrames (const SaturationStage& saturation, const Lanes* filtered, const Lanes* noise) noexcept
    {
        Lanes4 s = twoFrames (filtered);

        if constexpr (saturationOn)
            s = saturation.processSample (s);

        if constexpr (bit12On)
            s = quantise12Bit (s);

        if constexpr (noiseOn)
            s = addNoiseFloor (s, twoFrames (noise));

        return s;
    }

    /** The colour stages in a pass of their own, where their constants stay in registers, two
        frames at a time: no sample depends on another there. Four frames at a time, each
        channel's stored in one piece; an odd chunk's last pair is padded with silence, which
        is not stored. */
    template <bool stereo, bool saturationOn, bool bit12On, bool noiseOn>
    [[gnu::always_inline]] inline void colourPass (const SaturationStage& saturation, Lanes* filtered, ChunkControl& chunk, int count,
                                                   float* const* channels) noexcept
    {
        if (count % 2 != 0)
        {
            filtered[count] = Lanes {};
            chunk.noise[count] = Lanes {};
        }

        const auto colour = [&] (int i) {
            return colourTwoFrames<saturationOn, bit12On, noiseOn> (saturation, filtered + i, chunk.noise + i);
        };

        float* const out0 = channels[0];
        float* const out1 = stereo ? channels[1] : nullptr;

        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const Lanes4 first = colour (i);
            const Lanes4 second = colour (i + 2);
            storeLanes (out0 + i, firstChannelOf (first, second));
            if constexpr (stereo)
                storeLanes (out1 + i, secondChannelOf (first, second));
        }

        for (; i < count; i += 2)
        {
            const Lanes4 s = colour (i);

            out0[i] = s[0];
            if constexpr (stereo)
                out1[i] = s[1];

            if (i + 1 < count)
            {
                out0[i + 1] = s[2];
                if constexpr (stereo)
                    out1[i + 1] = s[3];
            }
        }
    }
} // namespace
} // namespace vlrp
