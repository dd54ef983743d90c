// The block chain in chunks against the same chain frame by frame: every output bit, every
// peak and every piece of state must agree, whatever the settings, block sizes and input.
#include "plugin/dsp/ChainBuild.h"
#include "plugin/dsp/SignalChain.h"
#include "tests/core/FloatingPointMode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using vlrp::ChainBuild;
using vlrp::ChainSettings;
using vlrp::SignalChain;

constexpr double pi = 3.14159265358979323846;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Comparing patterns is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals an
// identical NaN, which == would deny.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

/** Whether every part of two chains that carries from one block to the next holds the same
    bits: each channel's control state and filter history whole, the smoothers and the noise. */
::testing::AssertionResult sameState (const SignalChain& chain, const SignalChain& reference)
{
    for (size_t k = 0; k < chain.filterChannels.size(); ++k)
    {
        if (! (chain.filterChannels[k].control() == reference.filterChannels[k].control()))
            return ::testing::AssertionFailure() << "channel " << k << "'s control state differs";
        if (! (chain.filterChannels[k].history() == reference.filterChannels[k].history()))
            return ::testing::AssertionFailure() << "channel " << k << "'s filter history differs";
    }

    const auto smoothers = [] (const SignalChain& c) { return std::array { &c.cutoffSmoother, &c.resonanceSmoother, &c.envelopeAmountSmoother }; };
    for (size_t n = 0; n < 3; ++n)
    {
        const auto& a = *smoothers (chain)[n];
        const auto& b = *smoothers (reference)[n];
        if (bitsOf (a.getCurrentValue()) != bitsOf (b.getCurrentValue()) || bitsOf (a.getTargetValue()) != bitsOf (b.getTargetValue())
            || a.getStepsLeft() != b.getStepsLeft())
            return ::testing::AssertionFailure() << "smoother " << n << " differs";
    }

    if (chain.noiseFloor.getReadIndex() != reference.noiseFloor.getReadIndex())
        return ::testing::AssertionFailure() << "the noise read index differs";

    return ::testing::AssertionSuccess();
}

enum class Input
{
    burstsAfterQuiet,      // envelopes fire
    alikeThenApart,        // bursts the same on both channels for the first half, then not
    steadyNoise,           // envelopes stay idle
    clicksAboutAHoldApart, // lone loud samples and pairs, within a few samples of the hold apart
    nonFinite,             // NaN and infinities now and then
    overflowing,           // huge values that overflow the filter sections
    slowRamp,              // through every level of the 12-bit stage
};

// The seed is fixed, so the same arguments give the same signal. One engine serves the channels in
// turn: channel 1 continues where the draws of channel 0 stopped, which makes their random parts
// differ.
std::vector<std::vector<float>> makeInput (Input kind, int channels, int length, double rate)
{
    std::mt19937 engine { 17 };
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<std::vector<float>> signal (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (length)));

    for (int c = 0; c < channels; ++c)
    {
        std::vector<bool> clicks (static_cast<size_t> (length));
        // At 48 kHz the hold is 2400 samples, so successive clicks lie 2397 to 2404 apart, on both
        // sides of it. A second click follows 0 to 12 samples after the first; 0 leaves it alone.
        const int hold = static_cast<int> (0.05 * rate);
        std::uniform_int_distribution<int> gap (hold - 3, hold + 4), pairedAfter (0, 12);
        // The first click comes after a third of a gap, about sample 800 at 48 kHz. Other kinds of
        // input fail the loop condition at once and leave the clicks unset.
        for (int p = gap (engine) / 3; kind == Input::clicksAboutAHoldApart && p < length; p += gap (engine))
        {
            clicks[static_cast<size_t> (p)] = true;
            const int second = p + pairedAfter (engine);
            if (second < length)
                clicks[static_cast<size_t> (second)] = true;
        }

        auto& x = signal[static_cast<size_t> (c)];
        for (int i = 0; i < length; ++i)
        {
            const auto n = static_cast<size_t> (i);
            switch (kind)
            {
                case Input::burstsAfterQuiet:
                {
                    // 60 ms quiet, 150 ms loud; the channels slightly apart.
                    const int period = static_cast<int> (0.21 * rate);
                    // At 48 kHz the period is 10080 samples. Channel 0 turns loud at sample 2881
                    // and channel 1, 97 samples ahead, at 2784, so the two channels do not change
                    // level on the same frame.
                    const bool loud = (i + c * 97) % period > static_cast<int> (0.06 * rate);
                    x[n] = loud ? 0.7f * static_cast<float> (std::sin (2.0 * pi * 220.0 * i / rate)) + 0.2f * uniform (engine)
                                : 1e-4f * uniform (engine);
                    break;
                }
                case Input::alikeThenApart:
                {
                    const int period = static_cast<int> (0.21 * rate);
                    // In the first half neither the offset nor the noise depends on the channel,
                    // so both channels hold the same bits. The sine of 0.37 * i takes the place of
                    // the engine there, whose draws would differ between them.
                    const bool loud = (i + (i < length / 2 ? 0 : c * 97)) % period > static_cast<int> (0.06 * rate);
                    const float noise = i < length / 2 ? static_cast<float> (std::sin (0.37 * i)) : uniform (engine);
                    x[n] = loud ? 0.7f * static_cast<float> (std::sin (2.0 * pi * 220.0 * i / rate)) + 0.2f * noise : 1e-4f * noise;
                    break;
                }
                case Input::steadyNoise:
                    x[n] = 0.3f * uniform (engine);
                    break;
                case Input::clicksAboutAHoldApart:
                    // The clicks at 0.5 lie well above the thresholdGain of 0.0178 that colour()
                    // sets, and the noise of at most 0.01 lies below it.
                    x[n] = clicks[n] ? 0.5f : 0.01f * uniform (engine);
                    break;
                case Input::nonFinite:
                    // NaN falls on samples 5, 1002, 1999 and so on, infinity on 7, 1506, 3005. The
                    // infinities have opposite signs on the two channels, so a mono sum of them
                    // gives NaN.
                    x[n] = i % 997 == 5 ? nan : (i % 1499 == 7 ? (c == 0 ? inf : -inf) : 0.5f * uniform (engine));
                    break;
                case Input::overflowing:
                {
                    // Alternating extremes overflow the low-pass sections; a steady 1e38 passes
                    // them but overflows the shelf, whose gain below 90 Hz is above one.
                    const int segment = (i / 600) % 4;
                    x[n] = segment == 1   ? 3e38f * (i % 2 == 0 ? 1.0f : -1.0f)
                           : segment == 3 ? (c == 0 ? 1e38f : -1e38f)
                                          : 0.5f * uniform (engine);
                    break;
                }
                case Input::slowRamp:
                    // Rises from -0.55 to just under 0.55. The case that uses it has 240000
                    // samples, about 58 for each of 4096 levels.
                    x[n] = -0.55f + 1.1f * static_cast<float> (i) / static_cast<float> (length);
                    break;
            }
        }
    }

    return signal;
}

// One row of the test's table. The settings member is read only for the fixed kind; the other two
// draw new settings for every block. blockSizes is cycled through, so it must not be empty and
// must hold at least one size above 0, or the block loop would never advance.
struct Case
{
    const char* name;
    int channels;
    double rate;
    Input input;
    int seconds100; // length in hundredths of a second
    enum
    {
        fixed,
        random,
        extreme
    } settingsKind;
    ChainSettings settings; // the fixed settings
    bool flushDenormals;
    std::vector<int> blockSizes;
};

// The draws come in a fixed order from the caller's engine, so adding, removing or moving one
// changes all the settings that follow in a case.
ChainSettings randomSettings (std::mt19937& engine)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    ChainSettings s;
    // The cube favours low cutoffs: a draw of 0.5 gives 20 + 19980 * 0.125 = 2517.5.
    s.cutoff = 20.0f + 19980.0f * std::pow (unit (engine), 3.0f);
    s.resonance = vlrp::resonanceTaper (0.01f + 0.19f * unit (engine));
    s.envelopeAmount = unit (engine);
    // Drawn evenly in decibels, from -80 to -10. The output gain below runs from -48 to +12 dB, a
    // factor of about 0.004 to 4, so some blocks go beyond full scale.
    s.thresholdGain = std::pow (10.0f, (-80.0f + 70.0f * unit (engine)) / 20.0f);
    s.outputGain = std::pow (10.0f, (-48.0f + 60.0f * unit (engine)) / 20.0f);
    s.bit12 = unit (engine) < 0.5f;
    s.monoSum = unit (engine) < 0.3f;
    s.saturation = unit (engine) < 0.5f;
    s.noise = unit (engine) < 0.6f;
    return s;
}

/** Settings no parameter can produce: limits of w and Q, NaN and infinite values, gains that
    push the colour stages to their non-finite paths. The arrangement must not care. */
ChainSettings extremeSettings (std::mt19937& engine)
{
    auto pick = [&engine] (std::initializer_list<float> values) {
        std::uniform_int_distribution<size_t> index (0, values.size() - 1);
        return *(values.begin() + index (engine));
    };

    // Starts from ordinary settings and offers them again in each list, so an extreme value also
    // meets normal ones. The four switches stay as randomSettings drew them.
    auto s = randomSettings (engine);
    s.cutoff = pick ({ s.cutoff, nan, inf, -5.0f, 0.0f, 5.0f, 30.0f, 40.0f, 100000.0f });
    s.resonance = pick ({ s.resonance, nan, 0.0f, 0.001f, 0.5f, 1.0f, 100.0f, -1.0f });
    s.envelopeAmount = pick ({ s.envelopeAmount, nan, -1.0f, 5.0f, 0.0f });
    s.thresholdGain = pick ({ s.thresholdGain, 0.0f, nan, inf });
    // Listed twice, the ordinary gain is kept in two draws out of six; otherwise most blocks would
    // end up silent, huge or non-finite.
    s.outputGain = pick ({ s.outputGain, s.outputGain, 0.0f, 1e30f, inf, nan });
    return s;
}

// Fixed settings that differ in the colour stages, the gain and the mono sum; cutoff, resonance
// and envelope amount keep the defaults of ChainSettings. The thresholdGain of 0.0178 is about -35
// dB.
ChainSettings colour (bool saturation, bool bit12, bool noise, float outputGain = 1.0f, bool monoSum = false)
{
    ChainSettings s;
    s.saturation = saturation;
    s.bit12 = bit12;
    s.noise = noise;
    s.outputGain = outputGain;
    s.monoSum = monoSum;
    s.thresholdGain = 0.0178f;
    return s;
}

TEST (SignalChain, GivesTheReferenceOutputBitForBit)
{
    const std::vector<int> mixed { 512, 1, 0, 7, 64, 65, 1000, 333, 128 };
    const Case cases[] = {
        { "stereo, random settings every block", 2, 48000.0, Input::burstsAfterQuiet, 300, Case::random, {}, true, mixed },
        { "mono, random settings every block", 1, 44100.0, Input::burstsAfterQuiet, 300, Case::random, {}, true, mixed },
        { "stereo at rest, colour off", 2, 48000.0, Input::steadyNoise, 50, Case::fixed, colour (false, false, false), true, { 512 } },
        { "clicks about a hold apart", 2, 48000.0, Input::clicksAboutAHoldApart, 600, Case::fixed, colour (false, false, false), true, mixed },
        { "stereo, envelopes firing, colour on", 2, 48000.0, Input::burstsAfterQuiet, 100, Case::fixed, colour (true, true, true, 2.0f), true, { 512 } },
        { "beyond full scale, noise on", 2, 48000.0, Input::burstsAfterQuiet, 50, Case::fixed, colour (false, false, true, 4.0f), true, { 256 } },
        { "mono sum with noise", 2, 88200.0, Input::burstsAfterQuiet, 50, Case::fixed, colour (true, false, true, 1.0f, true), true, { 100 } },
        { "NaN and infinities in", 2, 48000.0, Input::nonFinite, 50, Case::random, {}, true, mixed },
        { "NaN and infinities in, mono", 1, 96000.0, Input::nonFinite, 50, Case::fixed, colour (true, true, true), true, { 512 } },
        { "overflowing sections", 2, 48000.0, Input::overflowing, 30, Case::random, {}, true, mixed },
        { "overflowing shelf", 2, 48000.0, Input::overflowing, 30, Case::fixed, colour (false, false, false), true, { 512 } },
        { "every 12-bit level", 1, 48000.0, Input::slowRamp, 500, Case::fixed, colour (false, true, false), true, { 4096 } },
        { "settings out of every range", 2, 48000.0, Input::burstsAfterQuiet, 100, Case::extreme, {}, true, mixed },
        { "settings out of every range, mono", 1, 22050.0, Input::nonFinite, 100, Case::extreme, {}, true, mixed },
        { "one-sample blocks at 96 kHz", 2, 96000.0, Input::burstsAfterQuiet, 20, Case::random, {}, true, { 1 } },
        { "channels alike, then apart", 2, 48000.0, Input::alikeThenApart, 200, Case::fixed, colour (true, true, true, 2.0f), true, mixed },
        { "channels alike, then apart, settings moving", 2, 44100.0, Input::alikeThenApart, 200, Case::random, {}, true, mixed },
        { "above 192 kHz: no release curve", 2, 384000.0, Input::burstsAfterQuiet, 60, Case::random, {}, true, mixed },
        { "1 kHz: a hold shorter than a chunk", 2, 1000.0, Input::burstsAfterQuiet, 3000, Case::random, {}, true, mixed },
        { "without flush to zero", 2, 44100.0, Input::burstsAfterQuiet, 100, Case::random, {}, false, mixed },
    };

    const auto buildInUse = vlrp::activeChainBuild();

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        namespace fpmode = vlrp::testing::fpmode;
        const auto originalMode = fpmode::read();
        if (testCase.flushDenormals)
            fpmode::write (originalMode | fpmode::allFlushBits);

        // A chain for every build this processor runs, each against the same reference.
        std::vector<std::pair<ChainBuild, std::unique_ptr<SignalChain>>> chains;
        for (const auto build : { ChainBuild::baseline, ChainBuild::avx2 })
            if (vlrp::canRunChainBuild (build))
                chains.emplace_back (build, std::make_unique<SignalChain> (4242u));

        auto reference = std::make_unique<SignalChain> (4242u);
        for (auto& [build, chain] : chains)
            chain->prepare (testCase.rate);
        reference->prepare (testCase.rate);

        const int length = static_cast<int> (testCase.rate * testCase.seconds100 / 100.0);
        const auto input = makeInput (testCase.input, testCase.channels, length, testCase.rate);
        std::vector<std::vector<std::vector<float>>> outputs (chains.size(), input);
        auto expected = input;

        std::mt19937 engine { 99 };
        std::set<std::uint32_t> distinctOutputs;
        int block = 0;

        for (int start = 0; start < length; ++block)
        {
            const int size = std::min (testCase.blockSizes[static_cast<size_t> (block) % testCase.blockSizes.size()], length - start);
            const auto settings = testCase.settingsKind == Case::random    ? randomSettings (engine)
                                  : testCase.settingsKind == Case::extreme ? extremeSettings (engine)
                                                                           : testCase.settings;

            std::vector<float*> expectedPointers;
            for (int c = 0; c < testCase.channels; ++c)
                expectedPointers.push_back (expected[static_cast<size_t> (c)].data() + start);

            const float expectedPeak = reference->processFrameByFrame (expectedPointers.data(), testCase.channels, size, settings);

            for (size_t k = 0; k < chains.size(); ++k)
            {
                const auto& [build, chain] = chains[k];
                SCOPED_TRACE (vlrp::nameOf (build));
                ASSERT_TRUE (vlrp::useChainBuild (build));

                std::vector<float*> outPointers;
                for (int c = 0; c < testCase.channels; ++c)
                    outPointers.push_back (outputs[k][static_cast<size_t> (c)].data() + start);

                const float peak = chain->process (outPointers.data(), testCase.channels, size, settings);

                ASSERT_EQ (bitsOf (peak), bitsOf (expectedPeak)) << "block " << block;
                for (int c = 0; c < testCase.channels; ++c)
                    for (int i = 0; i < size; ++i)
                        ASSERT_EQ (bitsOf (outPointers[static_cast<size_t> (c)][i]), bitsOf (expectedPointers[static_cast<size_t> (c)][i]))
                            << "channel " << c << ", sample " << start + i << ", block " << block;

                ASSERT_TRUE (sameState (*chain, *reference)) << "after block " << block;
            }

            for (int i = 0; i < size; ++i)
                distinctOutputs.insert (bitsOf (expectedPointers[0][i]));

            start += size;
        }

        fpmode::write (originalMode);

        if (testCase.input == Input::slowRamp)
        {
            EXPECT_EQ (distinctOutputs.size(), 4096u);
        }
    }

    vlrp::useChainBuild (buildInUse);
}

#if defined(__x86_64__) && defined(__GNUC__)
// A processor with AVX2 gets the wide build: it is linked, its types are laid out as the
// baseline's, and nothing but the environment's request turns it off.
TEST (SignalChain, TheWideBuildRunsWhereTheProcessorHasIt)
{
    __builtin_cpu_init();
 #if defined(__clang__)
    if (! __builtin_cpu_supports ("avx2"))
 #else
    if (! __builtin_cpu_supports ("x86-64-v3"))
 #endif
        GTEST_SKIP() << "this processor has no AVX2";

    EXPECT_TRUE (vlrp::canRunChainBuild (ChainBuild::avx2));
    if (std::getenv ("VELOUR_CHAIN_BUILD") == nullptr)
    {
        EXPECT_EQ (vlrp::activeChainBuild(), ChainBuild::avx2);
    }
}
#endif

TEST (SignalChain, ResetAndPrepareMatchTheStages)
{
    SignalChain chain { 1u };
    chain.prepare (48000.0);
    // 960 samples are 20 ms at 48 kHz.
    EXPECT_EQ (chain.cutoffSmoother.getRampLength(), 960);

    // Opposite constants would cancel in a mono sum; colour() leaves that off here, so both
    // channels carry signal into the filters.
    std::vector<float> left (4800, 0.5f), right (4800, -0.5f);
    float* channels[] = { left.data(), right.data() };
    chain.process (channels, 2, 4800, colour (true, true, true));
    // Proves that the chain has moved on from its start. Otherwise the checks after reset() would
    // pass on a chain that had never run.
    ASSERT_GT (chain.noiseFloor.getReadIndex(), 0u);

    chain.reset();
    EXPECT_EQ (chain.noiseFloor.getReadIndex(), 0u);
    for (const auto& stage : chain.filterChannels)
    {
        EXPECT_EQ (stage.lowpass1.y1, 0.0f);
        EXPECT_EQ (stage.shelf.y1, 0.0f);
        EXPECT_EQ (stage.envelope.phase, vlrp::TriggerEnvelope::idle);
    }
}

// A rate that is NaN, infinite or beyond a float must neither reach an undefined conversion
// (the sanitizer tree checks float casts) nor leave the chain giving anything but silence or
// a finite, filtered signal.
TEST (SignalChain, RatesNoHostShouldSendLeaveItSilentOrPassing)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    struct RateCase
    {
        const char* name;
        double rate;
        bool silent;
    };

    // Only NaN is held to exact silence. The value 3.5e38 lies just above the largest float, about
    // 3.4e38, yet is an ordinary double.
    const RateCase cases[] = {
        { "NaN", notANumber, true },
        { "infinity", infinity, false },
        { "minus infinity", -infinity, false },
        { "beyond a float", 1.0e300, false },
        { "just beyond a float", 3.5e38, false },
        { "zero", 0.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const bool colourOn : { false, true })
        {
            SignalChain chain { 7u };
            chain.prepare (c.rate);
            // A ramp length converted from an out-of-range rate could come out negative.
            EXPECT_GE (chain.cutoffSmoother.getRampLength(), 0);

            // Made at 48 kHz whatever the rate under test, because makeInput itself converts its
            // rate to integers. Of the 4096 samples, the first 2881 on channel 0 are quiet and the
            // rest loud.
            const auto input = makeInput (Input::burstsAfterQuiet, 2, 4096, 48000.0);
            auto output = input;
            float* channels[] = { output[0].data(), output[1].data() };
            const float peak = chain.process (channels, 2, 4096, colour (colourOn, colourOn, colourOn));

            EXPECT_TRUE (std::isfinite (peak));
            for (const auto& channel : output)
            {
                for (const float sample : channel)
                {
                    ASSERT_TRUE (std::isfinite (sample));
                    // A loose limit, as the input stays within 0.7 + 0.2 = 0.9: it catches a
                    // filter that runs away, not a small error in gain.
                    ASSERT_LE (std::abs (sample), 16.0f);
                    // With the colour stages on, the added noise makes the output nonzero even
                    // when nothing passes the filters, so exact silence is asked only without
                    // them.
                    if (c.silent && ! colourOn)
                    {
                        ASSERT_EQ (sample, 0.0f);
                    }
                }
            }
        }
    }
}
} // namespace
