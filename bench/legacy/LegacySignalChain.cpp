#include "bench/legacy/LegacySignalChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

// The arithmetic is the stages' own, operation for operation, so every output bit is the
// same as running the stages frame by frame. What changes is the arrangement: a block is
// worked in chunks of frames, first the control path (smoothers, envelopes, cutoffs and
// coefficients, which never depend on the filter output), then the filters and colour
// stages with the two channels side by side in the lanes of one SSE register. Per-lane
// SSE arithmetic rounds exactly as the scalar arithmetic does.

namespace vlrp
{

namespace
{
    constexpr int chunkSize = 64;
    constexpr int numLevels = 4096;

    // The 12-bit stage's output for each level, by its own expression.
    const std::array<float, numLevels> quantiserLevels = []
    {
        std::array<float, numLevels> levels {};
        for (int level = 0; level < numLevels; ++level)
            levels[static_cast<std::size_t> (level)] = quantiserLevelValue (level);
        return levels;
    }();

    /** The control values of one chunk; lane 0 is channel 0, lane 1 channel 1. */
    struct alignas (16) ChunkControl
    {
        float cutoff[chunkSize];
        float resonance[chunkSize];
        float amount[chunkSize];
        alignas (16) float b0[chunkSize][4];
        alignas (16) float b1[chunkSize][4];
        alignas (16) float b2[chunkSize][4];
        alignas (16) float fb1[chunkSize][4];
        alignas (16) float fb2[chunkSize][4];
        alignas (16) float noise[chunkSize][4];
    };

    void fillSmoothed (LinearSmoother& smoother, float* values, int count) noexcept
    {
        if (! smoother.isSmoothing())
        {
            std::fill (values, values + count, smoother.getNextValue());
            return;
        }

        for (int i = 0; i < count; ++i)
            values[i] = smoother.getNextValue();
    }

    //==============================================================================
    using Vec = __m128;

    inline Vec lanes (float channel0, float channel1) noexcept { return _mm_setr_ps (channel0, channel1, 0.0f, 0.0f); }
    inline float lane0 (Vec v) noexcept { return _mm_cvtss_f32 (v); }
    inline float lane1 (Vec v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    inline Vec absolute (Vec v) noexcept
    {
        return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    }

    // v - v is 0 for a finite v and NaN for an infinity or a NaN.
    inline Vec nonFinite (Vec v) noexcept
    {
        const Vec d = _mm_sub_ps (v, v);
        return _mm_cmpunord_ps (d, d);
    }

    inline Vec finite (Vec v) noexcept
    {
        const Vec d = _mm_sub_ps (v, v);
        return _mm_cmpord_ps (d, d);
    }

    inline Vec select (Vec mask, Vec ifTrue, Vec ifFalse) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
    }

    struct History
    {
        Vec x1, x2, y1, y2;

        void shift (Vec x, Vec out) noexcept
        {
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = out;
        }

        // Shifts finite lanes; clears the history of the others.
        void shiftOrClear (Vec x, Vec out, Vec finiteLanes) noexcept
        {
            x2 = _mm_and_ps (x1, finiteLanes);
            x1 = _mm_and_ps (x, finiteLanes);
            y2 = _mm_and_ps (y1, finiteLanes);
            y1 = _mm_and_ps (out, finiteLanes);
        }
    };

    struct Coefficients
    {
        Vec b0, b1, b2, c1, c2;
    };

    // b0·x + b1·x1 + b2·x2 + fb1·y1 + fb2·y2, as LowpassSection::processSample adds it up.
    inline Vec lowpass (const History& h, Vec x, const Coefficients& c) noexcept
    {
        Vec sum = _mm_add_ps (_mm_mul_ps (c.b0, x), _mm_mul_ps (c.b1, h.x1));
        sum = _mm_add_ps (sum, _mm_mul_ps (c.b2, h.x2));
        sum = _mm_add_ps (sum, _mm_mul_ps (c.c1, h.y1));
        return _mm_add_ps (sum, _mm_mul_ps (c.c2, h.y2));
    }

    // b0·x + b1·x1 + b2·x2 - a1·y1 - a2·y2, as LowShelfSection::processSample does.
    inline Vec shelf (const History& h, Vec x, const Coefficients& c) noexcept
    {
        Vec sum = _mm_add_ps (_mm_mul_ps (c.b0, x), _mm_mul_ps (c.b1, h.x1));
        sum = _mm_add_ps (sum, _mm_mul_ps (c.b2, h.x2));
        sum = _mm_sub_ps (sum, _mm_mul_ps (c.c1, h.y1));
        return _mm_sub_ps (sum, _mm_mul_ps (c.c2, h.y2));
    }

    History historyOf (const LowpassSection& a, const LowpassSection& b) noexcept
    {
        return { lanes (a.x1, b.x1), lanes (a.x2, b.x2), lanes (a.y1, b.y1), lanes (a.y2, b.y2) };
    }

    History historyOf (const LowShelfSection& a, const LowShelfSection& b) noexcept
    {
        return { lanes (a.x1, b.x1), lanes (a.x2, b.x2), lanes (a.y1, b.y1), lanes (a.y2, b.y2) };
    }

    template <typename Section>
    void storeHistory (const History& h, Section& a, Section* b) noexcept
    {
        a.x1 = lane0 (h.x1);
        a.x2 = lane0 (h.x2);
        a.y1 = lane0 (h.y1);
        a.y2 = lane0 (h.y2);

        if (b != nullptr)
        {
            b->x1 = lane1 (h.x1);
            b->x2 = lane1 (h.x2);
            b->y1 = lane1 (h.y1);
            b->y2 = lane1 (h.y2);
        }
    }

    /** SaturationStage::processSample on both lanes; lanes beyond a knee, or not finite, take
        the stage itself. */
    inline Vec saturate (Vec x, const SaturationStage& stage) noexcept
    {
        const Vec v = _mm_mul_ps (_mm_set1_ps (SaturationStage::scale), x);

        // Not below or at the knee: beyond it, or NaN.
        const Vec outside = _mm_or_ps (_mm_cmpnle_ps (v, _mm_set1_ps (SaturationStage::positiveKnee)),
                                       _mm_cmpnge_ps (v, _mm_set1_ps (SaturationStage::negativeKnee)));

        if ((_mm_movemask_ps (outside) & 3) == 0)
            return _mm_mul_ps (v, _mm_set1_ps (SaturationStage::inverseScale));

        return lanes (stage.processSample (lane0 (x)), stage.processSample (lane1 (x)));
    }

    /** quantise12Bit on both lanes, its levels read from the table. */
    inline Vec quantise (Vec x) noexcept
    {
        const Vec half = _mm_set1_ps (0.5f);
        const Vec scaled = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (half, x), half), _mm_set1_ps (4095.0f));

        // Limited to 0..4095 before the truncation; a NaN takes the level that silence gives.
        const Vec limited = _mm_min_ps (_mm_max_ps (scaled, _mm_setzero_ps()), _mm_set1_ps (4095.0f));
        const __m128i isNaN = _mm_castps_si128 (_mm_cmpunord_ps (scaled, scaled));
        const __m128i level = _mm_or_si128 (_mm_and_si128 (isNaN, _mm_set1_epi32 (2047)),
                                            _mm_andnot_si128 (isNaN, _mm_cvttps_epi32 (limited)));

        const auto level0 = static_cast<std::size_t> (_mm_cvtsi128_si32 (level));
        const auto level1 = static_cast<std::size_t> (_mm_extract_epi16 (level, 2));
        return lanes (quantiserLevels[level0], quantiserLevels[level1]);
    }

    //==============================================================================
    /** The low-pass coefficient computations of one channel's chunk, gathered so that four
        at a time share each SSE division. Rows up to the next multiple of four are padding. */
    struct alignas (16) CoefficientUpdates
    {
        static constexpr int rows = chunkSize + 4;

        int frame[chunkSize];
        alignas (16) float cutoff[rows];
        alignas (16) float resonance[rows];
        alignas (16) float w0[rows];
        alignas (16) float q[rows];
        alignas (16) float sinW0[rows];
        alignas (16) float cosW0[rows];
        alignas (16) float b0[rows];
        alignas (16) float b1[rows];
        alignas (16) float fb1[rows];
        alignas (16) float fb2[rows];
    };

    inline Vec limitBelowAbove (Vec v, float low, float high) noexcept
    {
        // v < low ? low : (v > high ? high : v), a NaN staying NaN.
        const Vec lowV = _mm_set1_ps (low);
        const Vec highV = _mm_set1_ps (high);
        return select (_mm_cmplt_ps (v, lowV), lowV, select (_mm_cmpgt_ps (v, highV), highV, v));
    }

    /** LowpassSection::setCoefficients for every gathered row, operation for operation. */
    void computeCoefficients (CoefficientUpdates& u, int count, float sampleRate) noexcept
    {
        const int padded = (count + 3) & ~3;
        for (int m = count; m < padded; ++m)
        {
            u.cutoff[m] = u.cutoff[0];
            u.resonance[m] = u.resonance[0];
        }

        const Vec two = _mm_set1_ps (2.0f);
        const Vec one = _mm_set1_ps (1.0f);

        for (int m = 0; m < padded; m += 4)
        {
            // w limited to 0.001 ... 0.45 of the rate; Q = 30 x resonance limited to 0.1 ... 20.
            const Vec w = limitBelowAbove (_mm_div_ps (_mm_load_ps (u.cutoff + m), _mm_set1_ps (sampleRate)), 0.001f, 0.45f);
            _mm_store_ps (u.w0 + m, _mm_mul_ps (w, _mm_set1_ps (6.2831855f)));

            const Vec scaled = _mm_mul_ps (_mm_set1_ps (30.0f), _mm_load_ps (u.resonance + m));
            const Vec lowest = _mm_set1_ps (0.1f);
            const Vec highest = _mm_set1_ps (20.0f);
            _mm_store_ps (u.q + m, select (_mm_cmplt_ps (scaled, lowest), lowest,
                                           select (_mm_cmplt_ps (highest, scaled), highest, scaled)));
        }

        for (int m = 0; m < count; ++m)
            ::sincosf (u.w0[m], u.sinW0 + m, u.cosW0 + m);
        for (int m = count; m < padded; ++m)
            u.sinW0[m] = u.cosW0[m] = 0.0f;

        for (int m = 0; m < padded; m += 4)
        {
            const Vec sinW0 = _mm_load_ps (u.sinW0 + m);
            const Vec cosW0 = _mm_load_ps (u.cosW0 + m);
            const Vec alpha = _mm_div_ps (sinW0, _mm_mul_ps (two, _mm_load_ps (u.q + m)));
            const Vec a0 = _mm_add_ps (one, alpha);
            const Vec oneMinusCos = _mm_sub_ps (one, cosW0);
            const Vec negate = _mm_set1_ps (-0.0f);

            _mm_store_ps (u.b0 + m, _mm_div_ps (oneMinusCos, _mm_mul_ps (two, a0)));
            _mm_store_ps (u.b1 + m, _mm_div_ps (oneMinusCos, a0));
            _mm_store_ps (u.fb1 + m, _mm_div_ps (_mm_mul_ps (two, cosW0), a0));
            _mm_store_ps (u.fb2 + m, _mm_div_ps (_mm_xor_ps (_mm_sub_ps (one, alpha), negate), a0));
        }
    }

    /** One channel's envelope, modulated cutoff and low-pass coefficients for every frame of a
        chunk: FilterChannelStage::processSample without the filtering. */
    void computeControl (FilterChannelStage& stage, const float* input, int count, int lane,
                         float thresholdGain, ChunkControl& control) noexcept
    {
        auto envelope = stage.envelope;
        envelope.thresholdGain = thresholdGain;

        float lastCutoff = stage.lastCutoff;
        float lastResonance = stage.lastResonance;
        const float sampleRate = stage.sampleRate;
        CoefficientUpdates updates;
        int numUpdates = 0;

        for (int i = 0; i < count; ++i)
        {
            const float envelopeValue = envelope.next (input[i]);
            const float cutoffHz = control.cutoff[i];
            const float octaves = envelopeValue * control.amount[i] * 6.0f;
            const float modulatedCutoff = octaves == 0.0f ? cutoffHz : cutoffHz * ::exp2f (octaves);
            const float cutoff = modulatedCutoff < 20.0f ? 20.0f
                                                         : std::min (modulatedCutoff, 0.45f * sampleRate);
            const float resonance = control.resonance[i];

            // Exact comparison: any change, however small, and any NaN recomputes.
            if (cutoff != lastCutoff || resonance != lastResonance)
            {
                updates.frame[numUpdates] = i;
                updates.cutoff[numUpdates] = cutoff;
                updates.resonance[numUpdates] = resonance;
                ++numUpdates;
                lastCutoff = cutoff;
                lastResonance = resonance;
            }
        }

        if (numUpdates > 0)
            computeCoefficients (updates, numUpdates, sampleRate);

        // Each frame takes the coefficients of the latest update at or before it.
        LowpassSection coefficients = stage.lowpass1;

        for (int i = 0, next = 0; i < count; ++i)
        {
            if (next < numUpdates && updates.frame[next] == i)
            {
                coefficients.b0 = updates.b0[next];
                coefficients.b1 = updates.b1[next];
                coefficients.b2 = updates.b0[next];
                coefficients.fb1 = updates.fb1[next];
                coefficients.fb2 = updates.fb2[next];
                ++next;
            }

            control.b0[i][lane] = coefficients.b0;
            control.b1[i][lane] = coefficients.b1;
            control.b2[i][lane] = coefficients.b2;
            control.fb1[i][lane] = coefficients.fb1;
            control.fb2[i][lane] = coefficients.fb2;
        }

        stage.envelope = envelope;
        stage.lastCutoff = lastCutoff;
        stage.lastResonance = lastResonance;
        stage.lowpass1.copyCoefficientsFrom (coefficients);
        stage.lowpass2.copyCoefficientsFrom (coefficients);
        stage.coefficientUpdates += static_cast<std::uint64_t> (numUpdates);
    }

    /** The chain for one or two channels, chunk by chunk; the channel count and the colour
        switches are fixed per instantiation so that the frame loop tests none of them. */
    template <bool stereo, bool saturationOn, bool bit12On, bool noiseOn>
    float processChunks (LegacySignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept
    {
        float* const left = channels[0];
        float* const right = stereo ? channels[1] : nullptr;

        auto& stage0 = chain.filterChannels[0];
        auto& stage1 = chain.filterChannels[1];

        // Unused lanes filter silence through zero coefficients and are never stored; the
        // chunks only ever write the lanes in use.
        ChunkControl control;
        const auto rowBytes = sizeof (control.b0[0]) * static_cast<std::size_t> (std::min (chunkSize, numSamples));
        for (auto* rows : { control.b0, control.b1, control.b2, control.fb1, control.fb2, control.noise })
            std::memset (rows, 0, rowBytes);

        const LowpassSection idleLowpass {};
        LowShelfSection idleShelf;
        idleShelf.b0 = 0.0f;

        History section1 = historyOf (stage0.lowpass1, stereo ? stage1.lowpass1 : idleLowpass);
        History section2 = historyOf (stage0.lowpass2, stereo ? stage1.lowpass2 : idleLowpass);
        History shelfHistory = historyOf (stage0.shelf, stereo ? stage1.shelf : idleShelf);

        const auto& shelf1 = stereo ? stage1.shelf : idleShelf;
        const Coefficients shelfCoefficients { lanes (stage0.shelf.b0, shelf1.b0), lanes (stage0.shelf.b1, shelf1.b1),
                                               lanes (stage0.shelf.b2, shelf1.b2), lanes (stage0.shelf.a1, shelf1.a1),
                                               lanes (stage0.shelf.a2, shelf1.a2) };

        const Vec makeupGain = _mm_set1_ps (FilterChannelStage::makeupGain);
        const Vec outputGain = _mm_set1_ps (settings.outputGain);
        const Vec one = _mm_set1_ps (1.0f);
        const Vec minusOne = _mm_set1_ps (-1.0f);
        Vec peak = _mm_setzero_ps();

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min (chunkSize, numSamples - start);
            float* const in0 = left + start;
            float* const in1 = stereo ? right + start : nullptr;

            // Control path: everything that does not depend on the filter output.
            fillSmoothed (chain.cutoffSmoother, control.cutoff, count);
            fillSmoothed (chain.resonanceSmoother, control.resonance, count);
            fillSmoothed (chain.envelopeAmountSmoother, control.amount, count);

            if constexpr (noiseOn)
            {
                // Mono sum: one value for both channels; otherwise n0 is drawn before n1.
                const bool secondDraw = stereo && ! settings.monoSum;

                for (int i = 0; i < count; ++i)
                {
                    const float n0 = chain.noiseFloor.next();
                    control.noise[i][0] = n0;
                    control.noise[i][1] = secondDraw ? chain.noiseFloor.next() : n0;
                }
            }

            computeControl (stage0, in0, count, 0, settings.thresholdGain, control);
            if constexpr (stereo)
                computeControl (stage1, in1, count, 1, settings.thresholdGain, control);

            // Signal path: both channels at once.
            for (int i = 0; i < count; ++i)
            {
                const Vec x = lanes (in0[i], stereo ? in1[i] : 0.0f);
                const Coefficients c { _mm_load_ps (control.b0[i]), _mm_load_ps (control.b1[i]), _mm_load_ps (control.b2[i]),
                                       _mm_load_ps (control.fb1[i]), _mm_load_ps (control.fb2[i]) };

                Vec out1 = lowpass (section1, x, c);
                Vec out2 = lowpass (section2, out1, c);
                Vec out3 = shelf (shelfHistory, out2, shelfCoefficients);

                if ((_mm_movemask_ps (_mm_or_ps (_mm_or_ps (nonFinite (out1), nonFinite (out2)), nonFinite (out3))) & 3) == 0)
                {
                    section1.shift (x, out1);
                    section2.shift (out1, out2);
                    shelfHistory.shift (out2, out3);
                }
                else
                {
                    // A section with a non-finite result clears its history: the low-pass
                    // sections then give 0, the shelf passes its input on.
                    const Vec finite1 = finite (out1);
                    out1 = _mm_and_ps (out1, finite1);
                    section1.shiftOrClear (x, out1, finite1);

                    out2 = lowpass (section2, out1, c);
                    const Vec finite2 = finite (out2);
                    out2 = _mm_and_ps (out2, finite2);
                    section2.shiftOrClear (out1, out2, finite2);

                    out3 = shelf (shelfHistory, out2, shelfCoefficients);
                    const Vec finite3 = finite (out3);
                    shelfHistory.shiftOrClear (out2, out3, finite3);
                    out3 = select (finite3, out3, out2);
                }

                const Vec g = _mm_mul_ps (_mm_mul_ps (out3, makeupGain), outputGain);
                peak = _mm_max_ps (absolute (g), peak);

                Vec s = g;

                if constexpr (saturationOn)
                    s = saturate (s, chain.saturationStage);

                if constexpr (bit12On)
                    s = quantise (s);

                if constexpr (noiseOn)
                {
                    // Noise never pushes a sample past full scale, but rides on top of one
                    // already beyond it. Operand order keeps a NaN as the limit would.
                    const Vec t = _mm_add_ps (s, _mm_load_ps (control.noise[i]));
                    const Vec limited = _mm_min_ps (one, _mm_max_ps (minusOne, t));
                    s = select (_mm_cmple_ps (absolute (s), one), limited, t);
                }

                in0[i] = lane0 (s);
                if constexpr (stereo)
                    in1[i] = lane1 (s);
            }
        }

        storeHistory (section1, stage0.lowpass1, stereo ? &stage1.lowpass1 : nullptr);
        storeHistory (section2, stage0.lowpass2, stereo ? &stage1.lowpass2 : nullptr);
        storeHistory (shelfHistory, stage0.shelf, stereo ? &stage1.shelf : nullptr);

        return stereo ? std::max (lane0 (peak), lane1 (peak)) : lane0 (peak);
    }

    using ChunkProcess = float (*) (LegacySignalChain&, float* const*, int, const ChainSettings&) noexcept;

    // Indexed by saturation + 2 x 12-bit + 4 x noise + 8 x stereo.
    constexpr ChunkProcess chunkProcesses[] = {
        processChunks<false, false, false, false>, processChunks<false, true, false, false>,
        processChunks<false, false, true, false>, processChunks<false, true, true, false>,
        processChunks<false, false, false, true>, processChunks<false, true, false, true>,
        processChunks<false, false, true, true>, processChunks<false, true, true, true>,
        processChunks<true, false, false, false>, processChunks<true, true, false, false>,
        processChunks<true, false, true, false>, processChunks<true, true, true, false>,
        processChunks<true, false, false, true>, processChunks<true, true, false, true>,
        processChunks<true, false, true, true>, processChunks<true, true, true, true>,
    };
} // namespace

//==============================================================================
void LegacySignalChain::prepare (double sampleRate) noexcept
{
    for (auto& channel : filterChannels)
        channel.prepare (sampleRate);

    noiseFloor.rewind();

    // 20 ms ramps; the targets stay, so the first block after construction ramps
    // from the start values to the parameters in force.
    const auto rampLength = static_cast<int> (std::floor (0.02 * sampleRate));
    cutoffSmoother.reset (rampLength);
    resonanceSmoother.reset (rampLength);
    envelopeAmountSmoother.reset (rampLength);
}

void LegacySignalChain::reset() noexcept
{
    for (auto& channel : filterChannels)
        channel.reset();

    noiseFloor.rewind();
}

float LegacySignalChain::process (float* const* channels, int numChannels, int numSamples,
                            const ChainSettings& settings) noexcept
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

    if (numChannels == 1 || numChannels == 2)
    {
        const auto index = (settings.saturation ? 1 : 0) + (settings.bit12 ? 2 : 0) + (settings.noise ? 4 : 0)
                         + (numChannels == 2 ? 8 : 0);
        return chunkProcesses[index](*this, channels, numSamples, settings);
    }

    return processFrameByFrame (channels, numChannels, numSamples, settings);
}

// Any other channel count (none that the buses allow): every channel after the first
// shares the second filter, so the frames are taken strictly one after the other.
float LegacySignalChain::processFrameByFrame (float* const* channels, int numChannels, int numSamples,
                                        const ChainSettings& settings) noexcept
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

} // namespace vlrp
