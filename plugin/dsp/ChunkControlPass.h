#pragma once

// The control pass of a chunk: the smoothers, the noise draws, each channel's envelope, swept
// cutoffs and low-pass coefficients, none of which depends on the filter output. Included by
// the block passes alone (plugin/dsp/ChainPasses.cpp, compiled once for each build).
#include "plugin/dsp/ChunkRows.h"
#include "plugin/dsp/SameBits.h"
#include "plugin/dsp/SignalChain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vlrp
{
namespace
{
    /** True where the smoother holds one value for all of them. */
    bool fillSmoothed (LinearSmoother& smoother, float* values, int count) noexcept
    {
        if (! smoother.isSmoothing())
        {
            std::fill (values, values + count, smoother.getNextValue());
            return true;
        }

        for (int i = 0; i < count; ++i)
            values[i] = smoother.getNextValue();
        return false;
    }

    /** The three smoothers' values at every frame. */
    void smoothSettings (SignalChain& chain, int count, ChunkControl& chunk) noexcept
    {
        const bool cutoffSettled = fillSmoothed (chain.cutoffSmoother, chunk.cutoff, count);
        const bool resonanceSettled = fillSmoothed (chain.resonanceSmoother, chunk.resonance, count);
        const bool amountSettled = fillSmoothed (chain.envelopeAmountSmoother, chunk.amount, count);
        chunk.settled = cutoffSettled && resonanceSettled && amountSettled;
    }

    /** Each frame's noise pair. Mono sum: one value for both channels; otherwise channel 0's
        is drawn before channel 1's, so the frames' pairs are the draws in a row. */
    template <bool stereo>
    void drawNoise (NoiseFloorStage& noiseFloor, int count, bool monoSum, ChunkControl& chunk) noexcept
    {
        if (stereo && ! monoSum)
        {
            static_assert (sizeof (chunk.noise) == 2 * chunkSize * sizeof (float));
            float draws[2 * chunkSize];
            noiseFloor.drawInto (draws, 2 * count);
            std::memcpy (chunk.noise, draws, sizeof (float) * 2 * static_cast<std::size_t> (count));
        }
        else
        {
            float draws[chunkSize];
            noiseFloor.drawInto (draws, count);
            for (int i = 0; i < count; ++i)
                chunk.noise[i] = sideBySide (draws[i], draws[i]);
        }
    }

    //==============================================================================
    /** The first and last samples at or above the threshold (a NaN among them), as the
        envelope compares them; -1 for none. */
    struct LoudSamples
    {
        int first = -1, last = -1;
    };

    bool isLoud (float x, float threshold) noexcept { return ! (std::abs (x) < threshold); }

    MaskOf<Lanes4> loudIn (const float* input, Lanes4 threshold) noexcept
    {
        return ~(absolute (loadLanes<Lanes4> (input)) < threshold);
    }

    /** The first lane-full of the first `whole` samples holding a loud one; -1 for none. Mostly
        none (quiet input), or one in the first few (a host's noise or music): four lane-fulls
        at a time find the first group holding one. */
    int firstLoudLaneFull (const float* input, int whole, Lanes4 limit) noexcept
    {
        constexpr int width = lanesIn<Lanes4>;
        int group = 0;
        for (; group + 4 * width <= whole; group += 4 * width)
            if (anyOf (loudIn (input + group, limit) | loudIn (input + group + width, limit)
                       | loudIn (input + group + 2 * width, limit) | loudIn (input + group + 3 * width, limit)))
                return group;

        for (int i = group; i < whole; i += width)
            if (anyOf (loudIn (input + i, limit)))
                return i;

        return -1;
    }

    /** The first lane-full holding a loud sample is found, then the last is looked for from the
        end; those samples within them one by one, and the few left over after the lane-fulls. */
    LoudSamples loudSamples (const float* input, int count, float threshold) noexcept
    {
        const Lanes4 limit = splat<Lanes4> (threshold);
        constexpr int width = lanesIn<Lanes4>;
        const int whole = count - count % width;

        LoudSamples loud;
        const int firstLoud = firstLoudLaneFull (input, whole, limit);
        if (firstLoud >= 0)
        {
            loud.first = firstLoud;
            while (! isLoud (input[loud.first], threshold))
                ++loud.first;

            // The scan stops at the latest at the lane-full holding the first.
            int lastLoud = whole - width;
            while (! anyOf (loudIn (input + lastLoud, limit)))
                lastLoud -= width;

            loud.last = lastLoud + width - 1;
            while (! isLoud (input[loud.last], threshold))
                --loud.last;
        }

        for (int i = whole; i < count; ++i)
        {
            if (isLoud (input[i], threshold))
            {
                loud.first = loud.first < 0 ? i : loud.first;
                loud.last = i;
            }
        }

        return loud;
    }

// The control pass's steps are inlined into it, as one function would be: out of line, a
// step's state could no longer stay in registers across its frame loop.
#define VLRP_CONTROL_STEP [[gnu::always_inline]] inline

    /** Whether an idle envelope stays idle through the chunk, counting the quiet if so: no
        sample is loud, or the first loud one comes before the hold is over and the chunk is
        too short to hold again after it (each loud sample starts the count anew). */
    VLRP_CONTROL_STEP bool staysIdle (TriggerEnvelope& envelope, const float* input, int count) noexcept
    {
        const auto loud = loudSamples (input, count, envelope.thresholdGain);
        constexpr auto most = std::numeric_limits<std::int32_t>::max();

        if (loud.first < 0)
            envelope.quietCount = envelope.quietCount > most - count ? most : envelope.quietCount + count;
        else if (envelope.holdSamples > count && std::int64_t { envelope.quietCount } + loud.first < envelope.holdSamples)
            envelope.quietCount = count - 1 - loud.last;
        else
            return false;

        return true;
    }

    /** Steps the envelope through the chunk: each frame's value, or in the release where the
        chain's curve does not hold it, the exponent whose exp is the value. True where any
        frame holds an exponent. */
    VLRP_CONTROL_STEP bool stepEnvelope (TriggerEnvelope& envelope, const float* input, int count, const SignalChain& chain,
                                         float* values, bool* isExponent) noexcept
    {
        const float* const curve = chain.releaseCurve.data();
        const bool curveFits = chain.releaseCurveLength == envelope.releaseSamples;
        bool anyExponent = false;

        for (int i = 0; i < count; ++i)
        {
            const auto step = envelope.step (input[i]);
            const bool fromCurve = curveFits && step.isExponent();
            values[i] = fromCurve ? curve[step.releasePosition] : step.valueOrExponent;
            isExponent[i] = step.isExponent() && ! fromCurve;
            anyExponent = anyExponent || isExponent[i];

            // A step in the release leaves the envelope's value to its caller.
            if (fromCurve && i == count - 1)
                envelope.value = values[i];
        }

        return anyExponent;
    }

    /** The exponentials of the frames holding exponents, a lane-full at a time. */
    VLRP_CONTROL_STEP void exponentiate (float* values, const bool* isExponent, int paddedCount) noexcept
    {
        for (int m = 0; m < paddedCount; m += batch)
        {
            const Lanes4 exponents = loadLanes<Lanes4> (values + m);
            const auto released = maskOf4 (isExponent + m);
            if (anyOf (released))
                storeLanes (values + m, select (released, maths::exp (exponents), exponents));
        }
    }

    /** Steps the envelope through the chunk's input and gives its value at every frame:
        the steps first, then the exponentials of the release (from the chain's curve where
        it has one). The envelope is left holding its last step's value; padding rows are 0.
        True where it stays idle, its value 0 throughout. */
    VLRP_CONTROL_STEP bool runEnvelope (TriggerEnvelope& envelope, const float* input, int count, const SignalChain& chain,
                                        float* values) noexcept
    {
        const int paddedCount = paddedLength (count);

        if (envelope.phase == TriggerEnvelope::idle && staysIdle (envelope, input, count))
        {
            std::fill (values, values + paddedCount, 0.0f);
            return true;
        }

        // A chunk inside the release, where the chain's curve holds it, only reads the
        // curve: the release times rise with the position, so the last one decides.
        if (envelope.phase == TriggerEnvelope::release && chain.releaseCurveLength == envelope.releaseSamples
            && envelope.releaseTime (envelope.position + count - 1) < 1.0f)
        {
            std::memcpy (values, chain.releaseCurve.data() + envelope.position, sizeof (float) * static_cast<size_t> (count));
            std::fill (values + count, values + paddedCount, 0.0f);
            envelope.position += count;
            envelope.value = values[count - 1];
            return false;
        }

        bool isExponent[rows];
        const bool anyExponent = stepEnvelope (envelope, input, count, chain, values, isExponent);
        std::fill (values + count, values + paddedCount, 0.0f);
        std::fill (isExponent + count, isExponent + paddedCount, false);

        if (anyExponent)
        {
            exponentiate (values, isExponent, paddedCount);
            if (isExponent[count - 1])
                envelope.value = values[count - 1];
        }

        return false;
    }

    //==============================================================================
    /** The cutoff the envelope sweeps to at every frame (padding rows repeat frame 0's). */
    VLRP_CONTROL_STEP void sweepCutoffs (const ChannelControl& state, const float* envelope, int count, ChunkControl& chunk,
                                         float* swept) noexcept
    {
        const int paddedCount = paddedLength (count);
        for (int i = count; i < paddedCount; ++i)
        {
            chunk.cutoff[i] = chunk.cutoff[0];
            chunk.amount[i] = chunk.amount[0];
        }

        for (int m = 0; m < paddedCount; m += batch)
            storeLanes (swept + m, state.sweptCutoff (loadLanes<Lanes4> (envelope + m), loadLanes<Lanes4> (chunk.cutoff + m),
                                                      loadLanes<Lanes4> (chunk.amount + m)));
    }

    /** Whether every value equals the first (so none is NaN). */
    bool allEqual (const float* values, int count) noexcept
    {
        // A sweep rarely ends where it began.
        if (! (values[count - 1] == values[0]))
            return false;

        bool same = values[0] == values[0];
        for (int i = 1; i < count; ++i)
            same = same & (values[i] == values[0]);
        return same;
    }

    /** Channel 0's starting point, for channel 1 to compare its own with. */
    VLRP_CONTROL_STEP void rememberFirstChannel (const ChannelControl& state, const float* envelope, const float* swept, int count,
                                                 FirstChannelControl& first) noexcept
    {
        std::memcpy (first.sweptCutoff, swept, sizeof (float) * static_cast<size_t> (count));
        std::memcpy (first.envelope, envelope, sizeof (float) * static_cast<size_t> (paddedLength (count)));
        first.start = state;
    }

    /** Whether channel 1's envelope ran as channel 0's did, at the same rate, so that its
        sweep is channel 0's. */
    VLRP_CONTROL_STEP bool envelopeRanAsFirst (const ChannelControl& state, const float* envelope, int count,
                                               const FirstChannelControl& first) noexcept
    {
        return sameBits (state.sampleRate, first.start.sampleRate)
               && std::memcmp (envelope, first.envelope, sizeof (float) * static_cast<size_t> (paddedLength (count))) == 0;
    }

    /** Channel 1 takes channel 0's coefficient rows and ends where channel 0 ended, where it
        sweeps alike from the same coefficients and targets. */
    VLRP_CONTROL_STEP bool takeFirstChannelsCoefficients (ChannelControl& state, const float* sweptCutoffs, int count,
                                                          const ChannelControl& first, ChunkControl& chunk) noexcept
    {
        const auto& start = chunk.first.start;
        if (std::memcmp (sweptCutoffs, chunk.first.sweptCutoff, sizeof (float) * static_cast<size_t> (count)) != 0
            || ! sameBits (state.lastCutoff, start.lastCutoff) || ! sameBits (state.lastResonance, start.lastResonance)
            || ! sameBits (state.lowpass, start.lowpass))
            return false;

        // Channel 0's control pass filled both lanes of its rows.
        chunk.steady[1] = chunk.steady[0];

        state.lastCutoff = first.lastCutoff;
        state.lastResonance = first.lastResonance;
        state.coefficientUpdates += first.coefficientUpdates - start.coefficientUpdates;
        state.lowpass = first.lowpass;
        return true;
    }

    //==============================================================================
    /** The frames of a chunk where the low-pass coefficients change, with their targets and,
        once worked out, their coefficients: gathered so that a lane-full is computed at a time. */
    struct CoefficientUpdates
    {
        int count;
        int frame[chunkSize];
        alignas (16) float cutoff[rows];
        alignas (16) float resonance[rows];
        alignas (16) float b0[rows], b1[rows], b2[rows], fb1[rows], fb2[rows];

        LowpassCoefficients<float> at (int n) const noexcept { return { b0[n], b1[n], b2[n], fb1[n], fb2[n] }; }
    };

    /** Records each frame whose swept cutoff or resonance differs from the present target;
        the channel takes each as its new target. */
    VLRP_CONTROL_STEP void findCoefficientUpdates (ChannelControl& state, const float* swept, const float* resonance, int count,
                                                   CoefficientUpdates& updates) noexcept
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            if (state.takeCoefficientTarget (swept[i], resonance[i]))
            {
                updates.frame[n] = i;
                updates.cutoff[n] = swept[i];
                updates.resonance[n] = resonance[i];
                ++n;
            }
        }

        for (int m = n; m % batch != 0; ++m)
        {
            updates.cutoff[m] = updates.cutoff[0];
            updates.resonance[m] = updates.resonance[0];
        }

        updates.count = n;
    }

    /** Every update's coefficients, in three passes so that the sines and cosines are worked
        a lane-full at a time and every row is stored long before it is loaded again. */
    VLRP_CONTROL_STEP void computeCoefficientUpdates (float sampleRate, CoefficientUpdates& updates) noexcept
    {
        alignas (16) float w0[rows], q[rows], sinW0[rows], cosW0[rows];
        const int n = updates.count;

        for (int m = 0; m < n; m += batch)
        {
            Lanes4 angle, quality;
            LowpassCoefficients<Lanes4>::angleAndQ (loadLanes<Lanes4> (updates.cutoff + m), sampleRate,
                                                    loadLanes<Lanes4> (updates.resonance + m), angle, quality);
            storeLanes (w0 + m, angle);
            storeLanes (q + m, quality);
        }

        // As many at a time as doubles fill a register: a pair, or four with AVX2.
        using Batch = std::conditional_t<maths::detail::fourLanesInOne, Lanes4, Lanes>;
        for (int m = 0; m < n; m += lanesIn<Batch>)
        {
            Batch sine, cosine;
            maths::sinCos (loadLanes<Batch> (w0 + m), sine, cosine);
            storeLanes (sinW0 + m, sine);
            storeLanes (cosW0 + m, cosine);
        }

        for (int m = 0; m < n; m += batch)
        {
            const auto c = LowpassCoefficients<Lanes4>::fromAngle (loadLanes<Lanes4> (sinW0 + m), loadLanes<Lanes4> (cosW0 + m),
                                                                   loadLanes<Lanes4> (q + m));
            storeLanes (updates.b0 + m, c.b0);
            storeLanes (updates.b1 + m, c.b1);
            storeLanes (updates.b2 + m, c.b2);
            storeLanes (updates.fb1 + m, c.fb1);
            storeLanes (updates.fb2 + m, c.fb2);
        }
    }

    /** A frame's coefficients into its row: in the channel's lane, or in both. */
    template <bool bothLanes>
    VLRP_CONTROL_STEP void setRow (LowpassRow& row, int lane, const LowpassCoefficients<float>& c) noexcept
    {
        const auto set = [&] (float (&pair)[2], float value) {
            if constexpr (bothLanes)
                pair[0] = pair[1] = value;
            else
                pair[lane] = value;
        };
        set (row.b0, c.b0);
        set (row.b1, c.b1);
        set (row.b2, c.b2);
        set (row.fb1, c.fb1);
        set (row.fb2, c.fb2);
    }

    /** Each frame's row takes, in the channel's lane (channel 0 of a pair: in both, for
        channel 1 to take where it sweeps alike), the coefficients of the latest update at or
        before it (before the first, those it started with). Returns the last frame's.
        Without updates only row 0 is written, and the lane is marked steady. */
    template <bool bothLanes>
    VLRP_CONTROL_STEP LowpassCoefficients<float> fillCoefficientRows (LowpassCoefficients<float> current, const CoefficientUpdates& updates,
                                                                      int count, int lane, ChunkControl& chunk) noexcept
    {
        const int numUpdates = updates.count;
        chunk.steady[lane] = numUpdates == 0;

        // An update at every frame (a sweep below the ceiling): each row is its frame's.
        if (numUpdates == count)
        {
            for (int i = 0; i < count; ++i)
                setRow<bothLanes> (chunk.lowpass[i], lane, updates.at (i));
            return updates.at (count - 1);
        }

        const int filledRows = numUpdates == 0 ? 1 : count;
        for (int i = 0, next = 0; i < filledRows; ++i)
        {
            if (next < numUpdates && updates.frame[next] == i)
                current = updates.at (next++);

            setRow<bothLanes> (chunk.lowpass[i], lane, current);
        }

        return current;
    }

    /** A channel's coefficient rows for its swept cutoffs: only the updates are worked out. */
    VLRP_CONTROL_STEP void computeCoefficientRows (ChannelControl& state, const float* swept, bool quiet, int count, int lane, bool stereo,
                                                   ChunkControl& chunk) noexcept
    {
        // Targets the same at every frame (an idle envelope, settled settings) can only
        // change at the first.
        // (A quiet envelope under settled smoothers sweeps every frame to the same cutoff.)
        const bool sameTargets = quiet && chunk.settled ? swept[0] == swept[0] && chunk.resonance[0] == chunk.resonance[0]
                                                        : allEqual (swept, count) && allEqual (chunk.resonance, count);

        CoefficientUpdates updates;
        findCoefficientUpdates (state, swept, chunk.resonance, sameTargets ? 1 : count, updates);
        computeCoefficientUpdates (state.sampleRate, updates);

        state.lowpass = stereo && lane == 0 ? fillCoefficientRows<true> (state.lowpass, updates, count, lane, chunk)
                                            : fillCoefficientRows<false> (state.lowpass, updates, count, lane, chunk);
    }

    /** One channel's envelope, swept cutoff and low-pass coefficients for every frame of a
        chunk, into its lane of the control rows: FilterChannelStage::processSample without
        the filtering. The steps work on a copy of the channel's control state that the
        compiler can keep in registers (the input could alias the original). */
    // GCC cannot see that the steps fill every row they later read (up to the padded count).
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    void computeControl (FilterChannelStage& channel, const float* input, int count, int lane, bool stereo,
                         float thresholdGain, const SignalChain& chain, ChunkControl& chunk) noexcept
    {
        ChannelControl state = channel.control();
        state.envelope.thresholdGain = thresholdGain;

        alignas (16) float envelope[rows];
        const bool quiet = runEnvelope (state.envelope, input, count, chain, envelope);

        // The cutoffs depend on the envelope, the rate and the common settings alone: where
        // the envelopes run alike (both fired by the same beat), the second channel's sweep
        // is the first's.
        alignas (16) float swept[rows];
        if (lane == 1 && envelopeRanAsFirst (state, envelope, count, chunk.first))
            std::memcpy (swept, chunk.first.sweptCutoff, sizeof (float) * static_cast<size_t> (count));
        else
            sweepCutoffs (state, envelope, count, chunk, swept);

        // Where both channels sweep alike (an idle envelope, moving settings), the second
        // needs no coefficients of its own.
        const bool tookFirstChannels = lane == 1 && takeFirstChannelsCoefficients (state, swept, count, chain.filterChannels[0], chunk);

        if (! tookFirstChannels)
        {
            if (stereo && lane == 0)
                rememberFirstChannel (state, envelope, swept, count, chunk.first);

            computeCoefficientRows (state, swept, quiet, count, lane, stereo, chunk);
        }

        channel.control() = state;
    }
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif

#undef VLRP_CONTROL_STEP

    /** The control pass: every control value of a chunk for one or two channels. */
    template <bool stereo, bool noiseOn>
    void controlPass (SignalChain& chain, float* const* inputs, int count, const ChainSettings& settings, ChunkControl& chunk) noexcept
    {
        smoothSettings (chain, count, chunk);

        if constexpr (noiseOn)
            drawNoise<stereo> (chain.noiseFloor, count, settings.monoSum, chunk);

        computeControl (chain.filterChannels[0], inputs[0], count, 0, stereo, settings.thresholdGain, chain, chunk);
        if constexpr (stereo)
            computeControl (chain.filterChannels[1], inputs[1], count, 1, stereo, settings.thresholdGain, chain, chunk);
    }
} // namespace
} // namespace vlrp
