#include "plugin/dsp/ChainBuild.h"
#include "plugin/dsp/Lanes.h"
#include "plugin/dsp/SignalChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

// A block is worked in chunks of frames: first the control path (smoothers, noise draws,
// envelopes, swept cutoffs and low-pass coefficients, none of which depends on the filter
// output), then the filters with the two channels side by side in the lanes of one
// register, then the colour stages the same way. Every stage runs its own code in either
// arrangement, and each lane rounds as a float does, so the output is bit for bit the
// frame-by-frame chain's.

namespace vlrp
{

namespace
{
    // A chunk's control pass costs about the same whatever its length where the envelope
    // rests; 128 frames halve that share of a block at rest against 64 (the frames' own
    // work is the same either way), for about 19 KB of the audio thread's stack.
    constexpr int chunkSize = 128;

    /** One frame's low-pass coefficients as plain floats, channel 0 then channel 1 in each
        pair, so that each channel's control pass writes its own. */
    struct LowpassRow
    {
        float b0[2], b1[2], b2[2], fb1[2], fb2[2];
    };

    LowpassCoefficients<Lanes> coefficientsOf (const LowpassRow& row) noexcept
    {
        return { loadLanes<Lanes> (row.b0), loadLanes<Lanes> (row.b1), loadLanes<Lanes> (row.b2), loadLanes<Lanes> (row.fb1), loadLanes<Lanes> (row.fb2) };
    }

    /** What channel 0's control pass started from and swept to, so that channel 1 can take
        its coefficient rows where it would work out the same ones: the same swept cutoffs
        (the resonance is common) from the same last targets and coefficients. */
    struct FirstChannelControl
    {
        float sweptCutoff[chunkSize];
        float envelope[chunkSize + lanesIn<Lanes4>];
        float sampleRate;
        float lastCutoff, lastResonance;
        LowpassCoefficients<float> coefficients;
        std::uint64_t coefficientUpdates;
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

    template <typename T>
    bool sameBits (const T& a, const T& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }

    /** Channel 1 takes channel 0's coefficient rows and ends where channel 0 ended. */
    bool takeFirstChannelsCoefficients (FilterChannelStage& stage, const float* sweptCutoffs, int count,
                                        const FilterChannelStage& first, ChunkControl& control) noexcept
    {
        const auto& start = control.first;
        if (std::memcmp (sweptCutoffs, start.sweptCutoff, sizeof (float) * static_cast<size_t> (count)) != 0
            || ! sameBits (stage.lastCutoff, start.lastCutoff) || ! sameBits (stage.lastResonance, start.lastResonance)
            || ! sameBits (static_cast<const LowpassCoefficients<float>&> (stage.lowpass1), start.coefficients))
            return false;

        // Channel 0's control pass filled both lanes of its rows.
        control.steady[1] = control.steady[0];

        stage.lastCutoff = first.lastCutoff;
        stage.lastResonance = first.lastResonance;
        stage.coefficientUpdates += first.coefficientUpdates - start.coefficientUpdates;
        stage.lowpass1.copyCoefficientsFrom (first.lowpass1);
        stage.lowpass2.copyCoefficientsFrom (first.lowpass1);
        return true;
    }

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

    /** The first and last samples at or above the threshold (a NaN among them), as the
        envelope compares them; -1 for none. */
    struct LoudSamples
    {
        int first = -1, last = -1;
    };

    LoudSamples loudSamples (const float* input, int count, float threshold) noexcept
    {
        const auto isLoud = [threshold] (float x) { return ! (std::abs (x) < threshold); };

        // Mostly none (quiet input), or one in the first few (a host's noise or music):
        // four lane-fulls at a time find the first group holding one, then the last
        // lane-full holding one is looked for from the end; those samples within them
        // one by one, and the few left over after the lane-fulls.
        const Lanes4 limit = splat<Lanes4> (threshold);
        constexpr int width = lanesIn<Lanes4>;
        const int whole = count - count % width;
        const auto loudIn = [input, limit] (int i) { return ~(absolute (loadLanes<Lanes4> (input + i)) < limit); };

        int firstLoud = -1;
        int group = 0;
        for (; group + 4 * width <= whole; group += 4 * width)
        {
            if (anyOf (loudIn (group) | loudIn (group + width) | loudIn (group + 2 * width) | loudIn (group + 3 * width)))
            {
                firstLoud = group;
                break;
            }
        }

        for (int i = group; firstLoud < 0 && i < whole; i += width)
            if (anyOf (loudIn (i)))
                firstLoud = i;

        LoudSamples loud;
        if (firstLoud >= 0)
        {
            loud.first = firstLoud;
            while (! isLoud (input[loud.first]))
                ++loud.first;

            // The scan stops at the latest at the lane-full holding the first.
            int lastLoud = whole - width;
            while (! anyOf (loudIn (lastLoud)))
                lastLoud -= width;

            loud.last = lastLoud + width - 1;
            while (! isLoud (input[loud.last]))
                --loud.last;
        }

        for (int i = whole; i < count; ++i)
        {
            if (isLoud (input[i]))
            {
                loud.first = loud.first < 0 ? i : loud.first;
                loud.last = i;
            }
        }

        return loud;
    }

    // The control pass works everything it can a lane-full of frames at a time; rows up to
    // the next whole lane-full are padding.
    constexpr int batch = lanesIn<Lanes4>;
    constexpr int rows = chunkSize + batch;

    int paddedLength (int count) noexcept { return (count + batch - 1) / batch * batch; }

// The control pass's steps are inlined into it, as one function would be: out of line, a
// step's state could no longer stay in registers across its frame loop.
#define VLRP_CONTROL_STEP [[gnu::always_inline]] inline

    /** Steps the envelope through the chunk's input and gives its value at every frame:
        the steps first, then the exponentials of the release (from the chain's curve where
        it has one). The envelope is left holding its last step's value; padding rows are 0.
        True where it stays idle, its value 0 throughout. */
    VLRP_CONTROL_STEP bool runEnvelope (TriggerEnvelope& envelope, const float* input, int count, const SignalChain& chain,
                                        float* values) noexcept
    {
        const int paddedCount = paddedLength (count);

        // An idle envelope that the chunk cannot wake only counts the quiet: no sample is
        // loud, or the first loud one comes before the hold is over and the chunk is too
        // short to hold again after it (each loud sample starts the count anew).
        if (envelope.phase == TriggerEnvelope::idle)
        {
            const auto loud = loudSamples (input, count, envelope.thresholdGain);
            constexpr auto most = std::numeric_limits<std::int32_t>::max();
            bool staysIdle = true;

            if (loud.first < 0)
                envelope.quietCount = envelope.quietCount > most - count ? most : envelope.quietCount + count;
            else if (envelope.holdSamples > count && std::int64_t { envelope.quietCount } + loud.first < envelope.holdSamples)
                envelope.quietCount = count - 1 - loud.last;
            else
                staysIdle = false;

            if (staysIdle)
            {
                std::fill (values, values + paddedCount, 0.0f);
                return true;
            }
        }
        const float* const curve = chain.releaseCurve.data();
        const bool curveFits = chain.releaseCurveLength == envelope.releaseSamples;

        // A chunk inside the release, where the chain's curve holds it, only reads the
        // curve: the release times rise with the position, so the last one decides.
        if (envelope.phase == TriggerEnvelope::release && curveFits && envelope.releaseTime (envelope.position + count - 1) < 1.0f)
        {
            std::memcpy (values, curve + envelope.position, sizeof (float) * static_cast<size_t> (count));
            std::fill (values + count, values + paddedCount, 0.0f);
            envelope.position += count;
            envelope.value = values[count - 1];
            return false;
        }

        bool isExponent[rows];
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

        for (int i = count; i < paddedCount; ++i)
        {
            values[i] = 0.0f;
            isExponent[i] = false;
        }

        if (anyExponent)
        {
            for (int m = 0; m < paddedCount; m += batch)
            {
                const Lanes4 exponents = loadLanes<Lanes4> (values + m);
                const auto released = maskOf4 (isExponent + m);
                if (anyOf (released))
                    storeLanes (values + m, select (released, maths::exp (exponents), exponents));
            }

            if (isExponent[count - 1])
                envelope.value = values[count - 1];
        }

        return false;
    }

    /** The cutoff the envelope sweeps to at every frame (padding rows repeat frame 0's). */
    VLRP_CONTROL_STEP void sweepCutoffs (const FilterChannelStage& stage, const float* envelope, int count, ChunkControl& control,
                                         float* swept) noexcept
    {
        const int paddedCount = paddedLength (count);
        for (int i = count; i < paddedCount; ++i)
        {
            control.cutoff[i] = control.cutoff[0];
            control.amount[i] = control.amount[0];
        }

        for (int m = 0; m < paddedCount; m += batch)
            storeLanes (swept + m, stage.sweptCutoff (loadLanes<Lanes4> (envelope + m), loadLanes<Lanes4> (control.cutoff + m), loadLanes<Lanes4> (control.amount + m)));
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
    VLRP_CONTROL_STEP void rememberFirstChannel (const FilterChannelStage& stage, const float* envelope, const float* swept, int count,
                                                 FirstChannelControl& first) noexcept
    {
        std::memcpy (first.sweptCutoff, swept, sizeof (float) * static_cast<size_t> (count));
        std::memcpy (first.envelope, envelope, sizeof (float) * static_cast<size_t> (paddedLength (count)));
        first.sampleRate = stage.sampleRate;
        first.lastCutoff = stage.lastCutoff;
        first.lastResonance = stage.lastResonance;
        first.coefficients = stage.lowpass1;
        first.coefficientUpdates = stage.coefficientUpdates;
    }

    /** The frames of a chunk where the low-pass coefficients change, with their targets and,
        once worked out, their coefficients: gathered so that a lane-full is computed at a time. */
    struct CoefficientUpdates
    {
        int count;
        int frame[chunkSize];
        alignas (16) float cutoff[rows];
        alignas (16) float resonance[rows];
        alignas (16) float b0[rows], b1[rows], b2[rows], fb1[rows], fb2[rows];
    };

    /** Records each frame whose swept cutoff or resonance differs from the present target;
        the stage takes each as its new target. */
    VLRP_CONTROL_STEP void findCoefficientUpdates (FilterChannelStage& stage, const float* swept, const float* resonance, int count,
                                                   CoefficientUpdates& updates) noexcept
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            if (stage.takeCoefficientTarget (swept[i], resonance[i]))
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
            LowpassCoefficients<Lanes4>::angleAndQ (loadLanes<Lanes4> (updates.cutoff + m), sampleRate, loadLanes<Lanes4> (updates.resonance + m), angle, quality);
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
            const auto c = LowpassCoefficients<Lanes4>::fromAngle (loadLanes<Lanes4> (sinW0 + m), loadLanes<Lanes4> (cosW0 + m), loadLanes<Lanes4> (q + m));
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
                                                                      int count, int lane, ChunkControl& control) noexcept
    {
        const int numUpdates = updates.count;
        control.steady[lane] = numUpdates == 0;

        // An update at every frame (a sweep below the ceiling): each row is its frame's.
        if (numUpdates == count)
        {
            for (int i = 0; i < count; ++i)
                setRow<bothLanes> (control.lowpass[i], lane, { updates.b0[i], updates.b1[i], updates.b2[i], updates.fb1[i], updates.fb2[i] });

            const int last = count - 1;
            return { updates.b0[last], updates.b1[last], updates.b2[last], updates.fb1[last], updates.fb2[last] };
        }

        const int filledRows = numUpdates == 0 ? 1 : count;
        for (int i = 0, next = 0; i < filledRows; ++i)
        {
            if (next < numUpdates && updates.frame[next] == i)
            {
                current = { updates.b0[next], updates.b1[next], updates.b2[next], updates.fb1[next], updates.fb2[next] };
                ++next;
            }

            setRow<bothLanes> (control.lowpass[i], lane, current);
        }

        return current;
    }

    /** A steady lane's row 0 copied to every frame, where the other lane's rows vary. */
    void fillSteadyRows (int lane, int count, ChunkControl& control) noexcept
    {
        const auto& first = control.lowpass[0];
        for (int i = 1; i < count; ++i)
        {
            auto& row = control.lowpass[i];
            row.b0[lane] = first.b0[lane];
            row.b1[lane] = first.b1[lane];
            row.b2[lane] = first.b2[lane];
            row.fb1[lane] = first.fb1[lane];
            row.fb2[lane] = first.fb2[lane];
        }
    }

    /** The copy of a channel that the control pass works on: what it reads and changes.
        (A copy of the whole channel is a block move, whose stores the loads after it
        wait for.) */
    VLRP_CONTROL_STEP FilterChannelStage controlCopyOf (const FilterChannelStage& channel) noexcept
    {
        FilterChannelStage stage;
        stage.envelope = channel.envelope;
        stage.sampleRate = channel.sampleRate;
        stage.lastCutoff = channel.lastCutoff;
        stage.lastResonance = channel.lastResonance;
        stage.coefficientUpdates = channel.coefficientUpdates;
        stage.lowpass1.copyCoefficientsFrom (channel.lowpass1);
        return stage;
    }

    /** Everything the control pass changes in a channel, from the copy it worked on: the
        one place its state goes back, so a field the pass comes to change belongs here.
        (Copying the whole channel back would also bring its filter histories, which the
        pass leaves alone, at a few percent of the chain's cost at rest.) */
    VLRP_CONTROL_STEP void keepControlState (const FilterChannelStage& stage, FilterChannelStage& channel) noexcept
    {
        channel.envelope = stage.envelope;
        channel.lastCutoff = stage.lastCutoff;
        channel.lastResonance = stage.lastResonance;
        channel.coefficientUpdates = stage.coefficientUpdates;
        channel.lowpass1.copyCoefficientsFrom (stage.lowpass1);
        channel.lowpass2.copyCoefficientsFrom (stage.lowpass1);
    }

    /** One channel's envelope, swept cutoff and low-pass coefficients for every frame of a
        chunk, into its lane of the control rows: FilterChannelStage::processSample without
        the filtering. The steps work on a copy of the channel that the compiler can keep in
        registers (the input could alias the original). */
    // GCC cannot see that the steps fill every row they later read (up to the padded count).
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    void computeControl (FilterChannelStage& channel, const float* input, int count, int lane, bool stereo,
                         float thresholdGain, const SignalChain& chain, ChunkControl& control) noexcept
    {
        FilterChannelStage stage = controlCopyOf (channel);
        stage.envelope.thresholdGain = thresholdGain;

        alignas (16) float envelope[rows];
        const bool quiet = runEnvelope (stage.envelope, input, count, chain, envelope);

        // The cutoffs depend on the envelope, the rate and the common settings alone: where
        // the envelopes run alike (both fired by the same beat), the second channel's sweep
        // is the first's.
        alignas (16) float swept[rows];
        const int paddedCount = paddedLength (count);
        if (lane == 1 && sameBits (stage.sampleRate, control.first.sampleRate)
            && std::memcmp (envelope, control.first.envelope, sizeof (float) * static_cast<size_t> (paddedCount)) == 0)
            std::memcpy (swept, control.first.sweptCutoff, sizeof (float) * static_cast<size_t> (count));
        else
            sweepCutoffs (stage, envelope, count, control, swept);

        // Where both channels sweep alike (an idle envelope, moving settings), the second
        // needs no coefficients of its own.
        const bool tookFirstChannels = lane == 1 && takeFirstChannelsCoefficients (stage, swept, count, chain.filterChannels[0], control);

        if (! tookFirstChannels)
        {
            if (stereo && lane == 0)
                rememberFirstChannel (stage, envelope, swept, count, control.first);

            // Targets the same at every frame (an idle envelope, settled settings) can only
            // change at the first.
            // (A quiet envelope under settled smoothers sweeps every frame to the same cutoff.)
            const bool sameTargets = quiet && control.settled ? swept[0] == swept[0] && control.resonance[0] == control.resonance[0]
                                                              : allEqual (swept, count) && allEqual (control.resonance, count);

            CoefficientUpdates updates;
            findCoefficientUpdates (stage, swept, control.resonance, sameTargets ? 1 : count, updates);
            computeCoefficientUpdates (stage.sampleRate, updates);

            const auto last = stereo && lane == 0 ? fillCoefficientRows<true> (stage.lowpass1, updates, count, lane, control)
                                                  : fillCoefficientRows<false> (stage.lowpass1, updates, count, lane, control);
            stage.lowpass1.copyCoefficientsFrom (last);
            stage.lowpass2.copyCoefficientsFrom (last);
        }

        keepControlState (stage, channel);
    }
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif

#undef VLRP_CONTROL_STEP

    //==============================================================================
    template <typename Section>
    void historyToLanes (const Section& channel0, const Section& channel1, LowpassSectionOf<Lanes>& lanes) noexcept
    {
        lanes.x1 = sideBySide (channel0.x1, channel1.x1);
        lanes.x2 = sideBySide (channel0.x2, channel1.x2);
        lanes.y1 = sideBySide (channel0.y1, channel1.y1);
        lanes.y2 = sideBySide (channel0.y2, channel1.y2);
    }

    LowShelfSectionOf<Lanes> shelfInLanes (const LowShelfSection& channel0, const LowShelfSection& channel1) noexcept
    {
        LowShelfSectionOf<Lanes> lanes;
        lanes.x1 = sideBySide (channel0.x1, channel1.x1);
        lanes.x2 = sideBySide (channel0.x2, channel1.x2);
        lanes.y1 = sideBySide (channel0.y1, channel1.y1);
        lanes.y2 = sideBySide (channel0.y2, channel1.y2);
        lanes.b0 = sideBySide (channel0.b0, channel1.b0);
        lanes.b1 = sideBySide (channel0.b1, channel1.b1);
        lanes.b2 = sideBySide (channel0.b2, channel1.b2);
        lanes.a1 = sideBySide (channel0.a1, channel1.a1);
        lanes.a2 = sideBySide (channel0.a2, channel1.a2);
        return lanes;
    }

    template <typename LaneSection, typename Section>
    void historyFromLanes (const LaneSection& lanes, Section& channel0, Section* channel1) noexcept
    {
        channel0.x1 = lanes.x1[0];
        channel0.x2 = lanes.x2[0];
        channel0.y1 = lanes.y1[0];
        channel0.y2 = lanes.y2[0];

        if (channel1 != nullptr)
        {
            channel1->x1 = lanes.x1[1];
            channel1->x2 = lanes.x2[1];
            channel1->y1 = lanes.y1[1];
            channel1->y2 = lanes.y2[1];
        }
    }

    /** The chain for one or two channels, chunk by chunk; the channel count and the colour
        switches are fixed per instantiation so that the frame loop tests none of them. */
    template <bool stereo, bool saturationOn, bool bit12On, bool noiseOn>
    float processChunks (SignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept
    {
        float* const left = channels[0];
        float* const right = stereo ? channels[1] : nullptr;

        auto& stage0 = chain.filterChannels[0];
        auto& stage1 = chain.filterChannels[1];

        // Unused lanes filter silence through zero coefficients and are never stored.
        FilterChannelStage silent;
        silent.shelf.b0 = 0.0f;
        const auto& other = stereo ? stage1 : silent;

        LowpassSectionOf<Lanes> lowpass1;
        LowpassSectionOf<Lanes> lowpass2;
        historyToLanes (stage0.lowpass1, other.lowpass1, lowpass1);
        historyToLanes (stage0.lowpass2, other.lowpass2, lowpass2);
        auto shelf = shelfInLanes (stage0.shelf, other.shelf);

        ChunkControl control;
        for (int i = 0; i < std::min (chunkSize, numSamples); ++i)
        {
            control.lowpass[i] = {};
            control.noise[i] = Lanes {};
        }

        const Lanes makeupGain = splat<Lanes> (FilterChannelStage::makeupGain);
        const Lanes outputGain = splat<Lanes> (settings.outputGain);
        Lanes peak {};

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min (chunkSize, numSamples - start);
            float* const in0 = left + start;
            float* const in1 = stereo ? right + start : nullptr;

            // Control path: everything that does not depend on the filter output.
            const bool cutoffSettled = fillSmoothed (chain.cutoffSmoother, control.cutoff, count);
            const bool resonanceSettled = fillSmoothed (chain.resonanceSmoother, control.resonance, count);
            const bool amountSettled = fillSmoothed (chain.envelopeAmountSmoother, control.amount, count);
            control.settled = cutoffSettled && resonanceSettled && amountSettled;

            if constexpr (noiseOn)
            {
                // Mono sum: one value for both channels; otherwise n0 is drawn before n1, so
                // the frames' pairs are the draws in a row.
                if (stereo && ! settings.monoSum)
                {
                    static_assert (sizeof (control.noise) == 2 * chunkSize * sizeof (float));
                    float draws[2 * chunkSize];
                    chain.noiseFloor.drawInto (draws, 2 * count);
                    std::memcpy (control.noise, draws, sizeof (float) * 2 * static_cast<std::size_t> (count));
                }
                else
                {
                    float draws[chunkSize];
                    chain.noiseFloor.drawInto (draws, count);
                    for (int i = 0; i < count; ++i)
                        control.noise[i] = sideBySide (draws[i], draws[i]);
                }
            }

            computeControl (stage0, in0, count, 0, stereo, settings.thresholdGain, chain, control);
            if constexpr (stereo)
                computeControl (stage1, in1, count, 1, stereo, settings.thresholdGain, chain, control);

            // Filters: both channels at once. Where neither lane's coefficients change in the
            // chunk (at rest), they stay in registers for all of it.
            constexpr bool colourOn = saturationOn || bit12On || noiseOn;
            Lanes filtered[colourOn ? chunkSize : 1];

            const auto input = [&] (int i) { return sideBySide (in0[i], stereo ? in1[i] : 0.0f); };

            const auto finishFrame = [&] (int i, Lanes out2) {
                const Lanes shelved = shelf.processSample (out2);
                const Lanes g = shelved * makeupGain * outputGain;

                const Lanes magnitude = absolute (g);
                peak = select (peak < magnitude, magnitude, peak);

                if constexpr (colourOn)
                {
                    filtered[i] = g;
                }
                else
                {
                    in0[i] = g[0];
                    if constexpr (stereo)
                        in1[i] = g[1];
                }
            };

            const auto filterFrame = [&] (int i, const LowpassCoefficients<Lanes>& c) {
                finishFrame (i, lowpass2.processSample (lowpass1.processSample (input (i), c), c));
            };

            // With the same coefficients at every frame, the two low-pass sections side by
            // side in one register of four lanes, the second two frames behind the first:
            // its input, the first's output, is ready by then, so the frames' arithmetic
            // overlaps as it did with a register for each. The first two frames run the
            // first section alone, the last two the second. (With coefficients that change
            // at every frame, putting each frame's beside those of two frames before costs
            // more than it saves.)
            const auto filterSteadyChunk = [&] (const LowpassCoefficients<Lanes>& coefficients) {
                if (count < 4)
                {
                    for (int i = 0; i < count; ++i)
                        filterFrame (i, coefficients);
                    return;
                }

                Lanes older = lowpass1.processSample (input (0), coefficients);
                Lanes newer = lowpass1.processSample (input (1), coefficients);

                LowpassSectionOf<Lanes4> sections;
                sections.x1 = joinPairs (lowpass1.x1, lowpass2.x1);
                sections.x2 = joinPairs (lowpass1.x2, lowpass2.x2);
                sections.y1 = joinPairs (lowpass1.y1, lowpass2.y1);
                sections.y2 = joinPairs (lowpass1.y2, lowpass2.y2);

                const auto& k = coefficients;
                const LowpassCoefficients<Lanes4> c { joinPairs (k.b0, k.b0), joinPairs (k.b1, k.b1), joinPairs (k.b2, k.b2),
                                                      joinPairs (k.fb1, k.fb1), joinPairs (k.fb2, k.fb2) };
                for (int i = 2; i < count; ++i)
                {
                    const Lanes4 out = sections.processSample (joinPairs (input (i), older), c);
                    older = newer;
                    newer = lowPair (out);
                    finishFrame (i - 2, highPair (out));
                }

                lowpass1.x1 = lowPair (sections.x1);
                lowpass1.x2 = lowPair (sections.x2);
                lowpass1.y1 = lowPair (sections.y1);
                lowpass1.y2 = lowPair (sections.y2);
                lowpass2.x1 = highPair (sections.x1);
                lowpass2.x2 = highPair (sections.x2);
                lowpass2.y1 = highPair (sections.y1);
                lowpass2.y2 = highPair (sections.y2);

                finishFrame (count - 2, lowpass2.processSample (older, coefficients));
                finishFrame (count - 1, lowpass2.processSample (newer, coefficients));
            };

            if (control.steady[0] && (! stereo || control.steady[1]))
            {
                filterSteadyChunk (coefficientsOf (control.lowpass[0]));
            }
            else
            {
                if constexpr (stereo)
                    for (int lane = 0; lane < 2; ++lane)
                        if (control.steady[lane])
                            fillSteadyRows (lane, count, control);

                for (int i = 0; i < count; ++i)
                    filterFrame (i, coefficientsOf (control.lowpass[i]));
            }

            // Colour stages in a pass of their own, where their constants stay in registers,
            // two frames at a time: no sample depends on another there. An odd chunk's
            // last pair is padded with silence, which is not stored.
            if constexpr (colourOn)
            {
                if (count % 2 != 0)
                {
                    filtered[count] = Lanes {};
                    control.noise[count] = Lanes {};
                }

                const auto colour = [&] (int i) {
                    Lanes4 s = twoFrames (filtered + i);

                    if constexpr (saturationOn)
                        s = chain.saturationStage.processSample (s);

                    if constexpr (bit12On)
                        s = quantise12Bit (s);

                    if constexpr (noiseOn)
                        s = addNoiseFloor (s, twoFrames (control.noise + i));

                    return s;
                };

                // Four frames at a time, each channel's stored in one piece.
                int i = 0;
                for (; i + 4 <= count; i += 4)
                {
                    const Lanes4 first = colour (i);
                    const Lanes4 second = colour (i + 2);
                    storeLanes (in0 + i, firstChannelOf (first, second));
                    if constexpr (stereo)
                        storeLanes (in1 + i, secondChannelOf (first, second));
                }

                for (; i < count; i += 2)
                {
                    const Lanes4 s = colour (i);

                    in0[i] = s[0];
                    if constexpr (stereo)
                        in1[i] = s[1];

                    if (i + 1 < count)
                    {
                        in0[i + 1] = s[2];
                        if constexpr (stereo)
                            in1[i + 1] = s[3];
                    }
                }
            }
        }

        historyFromLanes (lowpass1, stage0.lowpass1, stereo ? &stage1.lowpass1 : nullptr);
        historyFromLanes (lowpass2, stage0.lowpass2, stereo ? &stage1.lowpass2 : nullptr);
        historyFromLanes (shelf, stage0.shelf, stereo ? &stage1.shelf : nullptr);

        return stereo ? std::max (peak[0], peak[1]) : peak[0];
    }

    template <bool stereo, bool saturationOn, bool bit12On, bool noiseOn>
    float chainPass (void* chain, float* const* channels, int numSamples, const void* settings) noexcept
    {
        return processChunks<stereo, saturationOn, bit12On, noiseOn> (*static_cast<SignalChain*> (chain), channels, numSamples,
                                                                      *static_cast<const ChainSettings*> (settings));
    }

    // Indexed by saturation + 2 x 12-bit + 4 x noise + 8 x stereo.
    constexpr ChainPass chainPasses[numChainPasses] = {
        chainPass<false, false, false, false>,
        chainPass<false, true, false, false>,
        chainPass<false, false, true, false>,
        chainPass<false, true, true, false>,
        chainPass<false, false, false, true>,
        chainPass<false, true, false, true>,
        chainPass<false, false, true, true>,
        chainPass<false, true, true, true>,
        chainPass<true, false, false, false>,
        chainPass<true, true, false, false>,
        chainPass<true, false, true, false>,
        chainPass<true, true, true, false>,
        chainPass<true, false, false, true>,
        chainPass<true, true, false, true>,
        chainPass<true, false, true, true>,
        chainPass<true, true, true, true>,
    };
} // namespace

//==============================================================================
const ChainPass* passesOfThisBuild() noexcept { return chainPasses; }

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
