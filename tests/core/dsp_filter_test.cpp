#include "plugin/dsp/FilterChannelStage.h"
#include "plugin/dsp/LinearSmoother.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using vlrp::FilterChannelStage;
using vlrp::LowpassSection;
using vlrp::LowShelfSection;

constexpr double pi = 3.14159265358979323846;
constexpr float neverTriggers = 10.0f; // a threshold gain no test signal reaches

// Q of the sections for a smoothed resonance value.
float resonanceForQ (double q)
{
    // The smoothed resonance is Q divided by 30, so Q = 3 is passed as 0.1.
    return static_cast<float> (q / 30.0);
}

double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** RMS gain in dB of a sine (frequency 0: a constant) through a per-sample process,
    measured over one second after one second of settling. */
template <typename Process>
double measureGainDb (Process&& process, double frequency, double sampleRate)
{
    // One second holds a whole number of periods for any whole frequency, so the RMS is not skewed
    // by a cut-off period. The settling second lets the start-up transient die away first.
    const int settle = static_cast<int> (sampleRate);
    const int measure = static_cast<int> (sampleRate);
    double inputEnergy = 0.0;
    double outputEnergy = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        const double phase = 2.0 * pi * frequency * n / sampleRate;
        // A sine of frequency 0 would be silent and make the energy ratio 0 / 0, so DC is measured
        // with a constant instead.
        const float x = static_cast<float> (frequency == 0.0 ? 0.25 : 0.25 * std::sin (phase));
        const float y = process (x);

        if (n >= settle)
        {
            inputEnergy += static_cast<double> (x) * x;
            outputEnergy += static_cast<double> (y) * y;
        }
    }

    // Both sums cover the same samples, so their count cancels and no division by it is needed.
    return toDb (std::sqrt (outputEnergy / inputEnergy));
}

double stageGainDb (double frequency, double sampleRate, float cutoff, float resonance)
{
    // A new stage for each measurement keeps the ringing of one tone out of the next.
    FilterChannelStage stage;
    stage.prepare (sampleRate);

    // An envelope amount of 0 and a threshold above the signal hold the cutoff still, so the
    // measured gain belongs to one fixed filter.
    return measureGainDb ([&] (float x) { return stage.processSample (x, cutoff, resonance, 0.0f, neverTriggers); },
                          frequency,
                          sampleRate);
}

// The stage is changed by the call: its history carries on from one render to the next. Outputs
// are comparable only between stages that start in the same state.
std::vector<float> render (FilterChannelStage& stage, const std::vector<float>& input, float cutoff, float resonance)
{
    std::vector<float> output;

    for (const float x : input)
        output.push_back (stage.processSample (x, cutoff, resonance, 0.0f, neverTriggers));

    return output;
}

// Two sines with a combined peak of at most 0.5, far below neverTriggers. The signal is the same
// on every call, which the exact comparisons rely on.
std::vector<float> testSignal (int length)
{
    std::vector<float> signal;

    for (int n = 0; n < length; ++n)
        signal.push_back (static_cast<float> (0.3 * std::sin (0.05 * n) + 0.2 * std::sin (0.71 * n + 1.0)));

    return signal;
}

//==============================================================================
TEST (FilterModel, LevelsAgainstTheCascadeTheShelfAndTheMakeupGain)
{
    // About 4.12 dB, which applies at every frequency and is therefore part of each expected level
    // below.
    const double makeupDb = toDb (1.60766);

    struct Case
    {
        const char* name;
        double sampleRate;
        double frequency;
        float cutoff;
        double q;
        double expectedDb;
        double toleranceDb;
    };

    // A cookbook low-pass has a gain of exactly Q at its cutoff, so the cascade has Q squared there.
    const Case cases[] = {
        { "DC: shelf +4 dB and makeup", 44100.0, 0.0, 5000.0f, 0.70710678, 4.0 + makeupDb, 0.03 },
        { "DC at 48 kHz", 48000.0, 0.0, 800.0f, 3.0, 4.0 + makeupDb, 0.03 },
        { "passband between shelf and cutoff", 44100.0, 1000.0, 10000.0f, 0.70710678, makeupDb, 0.1 },
        { "passband at 48 kHz", 48000.0, 2000.0, 15000.0f, 0.70710678, makeupDb, 0.1 },
        { "at the cutoff, Butterworth Q", 44100.0, 5000.0, 5000.0f, 0.70710678, makeupDb - 6.0206, 0.05 },
        { "at the cutoff, Q = 3", 44100.0, 2000.0, 2000.0f, 3.0, makeupDb + 19.0849, 0.05 },
        { "at the cutoff, Q = 0.15", 48000.0, 3000.0, 3000.0f, 0.15, makeupDb - 32.9638, 0.05 },
        { "an octave above, Butterworth Q", 44100.0, 2000.0, 1000.0f, 0.70710678, makeupDb - 24.6, 0.3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With Butterworth Q the two sections give 0.7071 squared = 0.5 at the cutoff, or -6.02
        // dB; Q = 3 gives 9, or +19.08 dB. An octave above, one Butterworth section is at 1 / sqrt
        // (17), or -12.3 dB, and two are at -24.6 dB.
        EXPECT_NEAR (stageGainDb (c.frequency, c.sampleRate, c.cutoff, resonanceForQ (c.q)), c.expectedDb, c.toleranceDb);
    }
}

TEST (FilterModel, FallsAtTwentyFourDbPerOctaveAboveTheCutoff)
{
    struct Case
    {
        double sampleRate;
        float cutoff;
        double lowerFrequency;
    };

    // Tones well below Nyquist, where the bilinear transform's own steepening stays small.
    const Case cases[] = {
        { 44100.0, 100.0f, 800.0 },
        { 44100.0, 250.0f, 1000.0 },
        { 48000.0, 200.0f, 800.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz at " << c.sampleRate);

        const float resonance = resonanceForQ (0.70710678);
        const double lower = stageGainDb (c.lowerFrequency, c.sampleRate, c.cutoff, resonance);
        const double upper = stageGainDb (2.0 * c.lowerFrequency, c.sampleRate, c.cutoff, resonance);

        // Subtracting two tones one octave apart cancels the makeup gain. Both tones lie at least
        // two octaves above the cutoff, where the slope has nearly reached its final value.
        EXPECT_NEAR (upper - lower, -24.0, 0.4);
    }
}

TEST (FilterModel, ResonancePeaksByAboutQSquaredOverThePassband)
{
    struct Case
    {
        // This is the parameter before resonanceTaper, unlike the smoothed value that the stage
        // takes. The expected peak of 7.04 dB for 0.1 corresponds to Q = 1.5, since 1.5 squared is
        // 2.25.
        float resonanceParameter;
        double expectedPeakDb;
    };

    // The parameter's top (0.2) gives Q = 3: about +19 dB at the cutoff.
    const Case cases[] = {
        { 0.2f, 19.08 },
        { 0.1f, 7.04 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resonanceParameter);

        // The reference is the same tone with the filter wide open, so the shelf and the
        // makeup gain cancel out.
        const float resonance = vlrp::resonanceTaper (c.resonanceParameter);
        // 19845 Hz is the highest cutoff the stage uses at 44.1 kHz, so a 2 kHz tone passes the
        // low-pass almost unchanged.
        const double open = stageGainDb (2000.0, 44100.0, 19845.0f, resonanceForQ (0.70710678));
        const double atCutoff = stageGainDb (2000.0, 44100.0, 2000.0f, resonance);

        EXPECT_NEAR (atCutoff - open, c.expectedPeakDb, 0.1);
    }
}

TEST (FilterModel, LowCutoffsShareTheFilterOfTheLowestEffectiveCutoff)
{
    struct Case
    {
        double sampleRate;
        float lowestEffective; // 0.001 of the rate
        std::vector<float> sameFilter;
        float differentFilter;
    };

    // The lowest effective cutoff scales with the rate: 44100 * 0.001 = 44.1 Hz. Zero and negative
    // requests end up at the same filter, while 45 Hz, just above the limit, must already differ.
    const Case cases[] = {
        { 44100.0, 44.1f, { 20.0f, 30.0f, 44.0f, 5.0f, 0.0f, -100.0f }, 45.0f },
        { 48000.0, 48.0f, { 20.0f, 44.1f, 47.9f }, 49.0f },
    };

    const auto input = testSignal (2000);
    const float resonance = resonanceForQ (2.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);

        FilterChannelStage reference;
        reference.prepare (c.sampleRate);
        const auto expected = render (reference, input, c.lowestEffective, resonance);

        for (const float cutoff : c.sameFilter)
        {
            SCOPED_TRACE (cutoff);
            FilterChannelStage stage;
            stage.prepare (c.sampleRate);
            EXPECT_EQ (render (stage, input, cutoff, resonance), expected);
            // Even for requests of 0 and -100 the remembered cutoff stays at 20 Hz or more.
            EXPECT_GE (stage.lastCutoff, 20.0f);
        }

        FilterChannelStage above;
        above.prepare (c.sampleRate);
        // The counterpart to the equal outputs: it shows that the test signal is sensitive enough
        // to reveal a slightly different cutoff.
        EXPECT_NE (render (above, input, c.differentFilter, resonance), expected);
    }
}

TEST (FilterModel, CutoffIsHeldAtFortyFivePercentOfTheRate)
{
    struct Case
    {
        double sampleRate;
        float ceiling;
        std::vector<float> above;
    };

    // The ceilings are 0.45 * 44100 = 19845 and 0.45 * 48000 = 21600. Requests above Nyquist are
    // held there as well.
    const Case cases[] = {
        { 44100.0, 19845.0f, { 20000.0f, 22050.0f, 1.0e6f } },
        { 48000.0, 21600.0f, { 21601.0f, 24000.0f } },
    };

    const auto input = testSignal (2000);
    const float resonance = resonanceForQ (1.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);

        FilterChannelStage reference;
        reference.prepare (c.sampleRate);
        const auto expected = render (reference, input, c.ceiling, resonance);
        EXPECT_EQ (reference.lastCutoff, c.ceiling);

        for (const float cutoff : c.above)
        {
            SCOPED_TRACE (cutoff);
            FilterChannelStage stage;
            stage.prepare (c.sampleRate);
            EXPECT_EQ (render (stage, input, cutoff, resonance), expected);
            // The cache stores the held cutoff and not the requested one, so moving the request
            // around above the ceiling leaves the stored value unchanged.
            EXPECT_EQ (stage.lastCutoff, c.ceiling);
        }

        FilterChannelStage below;
        below.prepare (c.sampleRate);
        EXPECT_NE (render (below, input, c.ceiling - 100.0f, resonance), expected);
    }
}

//==============================================================================
/** Runs the stage through 50 ms of silence and then a steady loud tone, and returns the
    highest cutoff it used. */
float highestSweptCutoff (FilterChannelStage& stage, float cutoff, float amount, int* sampleOfHighest = nullptr)
{
    const float thresholdGain = 0.1f;
    float highest = 0.0f;

    // Fills the quiet count so that the first loud sample fires. The stage must already be
    // prepared, since the loop length comes from its envelope.
    for (int n = 0; n < stage.envelope.holdSamples; ++n)
        stage.processSample (0.0f, cutoff, 0.016f, amount, thresholdGain);

    // At 44.1 kHz attack and release take 220 + 13230 samples, so 20000 leave the envelope idle
    // and the cutoff back at its base on return.
    for (int n = 0; n < 20000; ++n)
    {
        stage.processSample (0.5f, cutoff, 0.016f, amount, thresholdGain);

        // The strict comparison keeps the first sample that reached the highest cutoff, even when
        // the sweep sits at the ceiling for a while.
        if (stage.lastCutoff > highest)
        {
            highest = stage.lastCutoff;

            if (sampleOfHighest != nullptr)
                *sampleOfHighest = n;
        }
    }

    return highest;
}

TEST (FilterModel, EnvelopeSweepsTheCutoffByUpToSixOctaves)
{
    struct Case
    {
        float cutoff;
        float amount;
        float expectedHighest;
    };

    // The peak is cutoff * 2^(6 * amount): 100 Hz at amount 0.5 gives 100 * 8 = 800 Hz. For 311 Hz
    // at amount 1 the result would be 19904 Hz, so the ceiling of 19845 Hz takes over.
    const Case cases[] = {
        { 100.0f, 1.0f, 6400.0f },
        { 100.0f, 0.5f, 800.0f },
        { 1000.0f, 0.25f, 2828.4271f },
        { 100.0f, 0.0f, 100.0f },
        { 300.0f, 1.0f, 19200.0f },
        { 311.0f, 1.0f, 19845.0f }, // above 310 Hz the sweep meets the ceiling at 44.1 kHz
        { 5000.0f, 1.0f, 19845.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz, amount " << c.amount);

        FilterChannelStage stage;
        stage.prepare (44100.0);
        int sampleOfHighest = -1;
        EXPECT_FLOAT_EQ (highestSweptCutoff (stage, c.cutoff, c.amount, &sampleOfHighest), c.expectedHighest);

        // Without a sweep the highest value appears on the first sample, and at the ceiling it
        // appears before the envelope peaks, so the position is checked only for unclamped sweeps.
        if (c.amount > 0.0f && c.expectedHighest < 19845.0f)
        {
            EXPECT_EQ (sampleOfHighest, stage.envelope.attackSamples); // the envelope's peak
        }

        // After the envelope the filter sits at the base cutoff again, however long the tone lasts.
        EXPECT_EQ (stage.envelope.phase, vlrp::TriggerEnvelope::idle);
        EXPECT_EQ (stage.lastCutoff, c.cutoff);
    }
}

TEST (FilterModel, CutoffFollowsTheEnvelopeOnEverySample)
{
    // At 0.01 the whole sweep is just 0.06 octaves, from 150 Hz to about 156 Hz, so an update that
    // skipped small changes would show up here.
    const float amounts[] = { 1.0f, 0.3f, 0.01f };

    for (const float amount : amounts)
    {
        SCOPED_TRACE (amount);

        FilterChannelStage stage;
        stage.prepare (48000.0);
        const float cutoff = 150.0f;

        for (int n = 0; n < stage.envelope.holdSamples; ++n)
            stage.processSample (0.0f, cutoff, 0.016f, amount, 0.1f);

        // Long enough at 48 kHz for the 240 attack and 14400 release samples and the return to the
        // base cutoff.
        for (int n = 0; n < 15000; ++n)
        {
            stage.processSample (0.5f, cutoff, 0.016f, amount, 0.1f);

            // The envelope's value of this sample moves the cutoff by 6 * amount * value octaves.
            const double expected = cutoff * std::exp2 (6.0 * amount * stage.envelope.value);
            ASSERT_NEAR (stage.lastCutoff, expected, expected * 1.0e-6) << n;
        }
    }
}

TEST (FilterModel, EnvelopeAmountZeroNeverTouchesTheCoefficients)
{
    FilterChannelStage stage;
    stage.prepare (44100.0);
    highestSweptCutoff (stage, 700.0f, 0.0f);

    // The single update comes from the first sample after prepare. The envelope did run, but with
    // amount 0 it left the cutoff where it was.
    EXPECT_EQ (stage.coefficientUpdates, 1u);
}

TEST (FilterModel, RecomputesCoefficientsOnlyWhenCutoffOrResonanceChange)
{
    FilterChannelStage stage;
    stage.prepare (44100.0);
    const auto input = testSignal (4000);

    // Returns how many samples caused a recalculation. Each run reads the input from its start
    // again, but the stage and the smoother carry on from the previous run, so the order of the
    // checks below matters.
    auto run = [&] (int samples, vlrp::LinearSmoother& resonance, float cutoff) {
        const auto before = stage.coefficientUpdates;

        for (int n = 0; n < samples; ++n)
            stage.processSample (input[static_cast<size_t> (n)], cutoff, resonance.getNextValue(), 1.0f, neverTriggers);

        return stage.coefficientUpdates - before;
    };

    vlrp::LinearSmoother resonance (0.016f);
    // 882 samples are 20 ms at 44.1 kHz, the length of the ramp counted below.
    resonance.reset (882);

    EXPECT_EQ (run (1000, resonance, 1200.0f), 1u) << "static settings compute once";

    resonance.setTargetValue (vlrp::resonanceTaper (0.2f));
    // The smoother yields a new value on each ramp sample, so each one needs new coefficients;
    // once it rests on its target the updates stop.
    EXPECT_EQ (run (882, resonance, 1200.0f), 882u) << "every sample of the 20 ms ramp";
    EXPECT_EQ (run (2000, resonance, 1200.0f), 0u) << "none after the ramp";

    EXPECT_EQ (run (1, resonance, 1300.0f), 1u) << "a new cutoff";
    EXPECT_EQ (run (10, resonance, 1300.0f), 0u);

    stage.reset();
    EXPECT_EQ (run (10, resonance, 1300.0f), 0u) << "reset keeps the cache";

    // Coefficients depend on the sample rate, so prepare must force a recalculation even when
    // cutoff and resonance stay the same.
    stage.prepare (44100.0);
    EXPECT_EQ (run (10, resonance, 1300.0f), 1u) << "prepare invalidates the cache";
}

TEST (FilterModel, BothSectionsFilterWithTheChannelsCoefficients)
{
    // The stage's output is two sections in cascade, each with the coefficients the channel
    // worked out, then the shelf and the makeup gain.
    FilterChannelStage stage;
    stage.prepare (48000.0);
    LowpassSection first, second;
    auto shelf = stage.shelf;

    for (int n = 0; n < 64; ++n)
    {
        const float x = 0.1f * std::sin (0.3f * static_cast<float> (n));
        const float y = stage.processSample (x, 3333.0f, 0.05f, 0.0f, neverTriggers);

        first.copyCoefficientsFrom (stage.lowpass);
        second.copyCoefficientsFrom (stage.lowpass);
        ASSERT_EQ (y, shelf.processSample (second.processSample (first.processSample (x))) * FilterChannelStage::makeupGain) << n;
    }

    EXPECT_NE (stage.lowpass.b0, 0.0f);
    EXPECT_EQ (stage.coefficientUpdates, 1u);
}

TEST (FilterModel, PrepareAndResetClearTheirOwnParts)
{
    FilterChannelStage stage;
    stage.prepare (44100.0);
    highestSweptCutoff (stage, 500.0f, 1.0f);

    // Mid-release with history everywhere.
    for (int n = 0; n < stage.envelope.holdSamples; ++n)
        stage.processSample (0.0f, 500.0f, 0.016f, 1.0f, 0.1f);

    // 220 attack samples and then 780 of the release, so the envelope is caught while running.
    for (int n = 0; n < 1000; ++n)
        stage.processSample (0.5f, 500.0f, 0.016f, 1.0f, 0.1f);

    ASSERT_EQ (stage.envelope.phase, vlrp::TriggerEnvelope::release);
    // Without this, the later check that prepare leaves the shelf history alone would prove
    // nothing.
    ASSERT_NE (stage.shelf.y1, 0.0f);

    stage.prepare (48000.0);
    EXPECT_EQ (stage.sampleRate, 48000.0f);
    EXPECT_EQ (stage.shelf.sampleRate, 48000.0f);
    // A held cutoff is never negative, so -1 cannot match the next sample and the coefficients are
    // computed again.
    EXPECT_EQ (stage.lastCutoff, -1.0f);
    EXPECT_EQ (stage.lastResonance, -1.0f);
    EXPECT_EQ (stage.lowpass1.y1, 0.0f);
    EXPECT_EQ (stage.lowpass2.x1, 0.0f);
    EXPECT_NE (stage.shelf.y1, 0.0f) << "prepare leaves the shelf history";
    EXPECT_EQ (stage.envelope.phase, vlrp::TriggerEnvelope::release) << "prepare leaves the envelope running";
    EXPECT_EQ (stage.envelope.attackSamples, 240);

    // Puts fresh values into the histories and the cache, so that reset has something to clear and
    // lastCutoff something to keep.
    stage.processSample (0.5f, 500.0f, 0.016f, 1.0f, 0.1f);
    const float cutoff = stage.lastCutoff;
    stage.reset();

    for (const auto* section : { &stage.lowpass1, &stage.lowpass2 })
    {
        EXPECT_EQ (section->x1, 0.0f);
        EXPECT_EQ (section->x2, 0.0f);
        EXPECT_EQ (section->y1, 0.0f);
        EXPECT_EQ (section->y2, 0.0f);
    }

    EXPECT_EQ (stage.shelf.x1, 0.0f);
    EXPECT_EQ (stage.shelf.y1, 0.0f);
    EXPECT_EQ (stage.envelope.phase, vlrp::TriggerEnvelope::idle);
    EXPECT_EQ (stage.envelope.value, 0.0f);
    EXPECT_EQ (stage.lastCutoff, cutoff) << "reset keeps the coefficient cache";
}

//==============================================================================
TEST (FilterSections, NonFiniteResultsClearTheHistory)
{
    struct Case
    {
        const char* name;
        float input;
        bool poisonHistory; // make the feedback overflow with a finite input
    };

    const Case cases[] = {
        { "NaN input", std::numeric_limits<float>::quiet_NaN(), false },
        { "infinite input", std::numeric_limits<float>::infinity(), false },
        { "negative infinite input", -std::numeric_limits<float>::infinity(), false },
        { "overflowing feedback", 0.25f, true },
    };

    const auto after = testSignal (300);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LowpassSection lowpass;
        lowpass.setCoefficients (1000.0f, 44100.0f, resonanceForQ (2.0));
        LowShelfSection shelf;
        shelf.prepare (44100.0f);

        // Fills the histories with ordinary signal first, so the zeros checked later come from the
        // clearing and not from a fresh start.
        for (const float x : testSignal (100))
        {
            lowpass.processSample (x);
            shelf.processSample (x);
        }

        if (c.poisonHistory)
        {
            // The two feedback coefficients of these sections have opposite signs. With histories
            // of opposite sign both products push the same way, and their sum leaves the float
            // range although the input is only 0.25.
            lowpass.y1 = shelf.y1 = FLT_MAX;
            lowpass.y2 = shelf.y2 = -FLT_MAX;
        }

        // Low-pass sections fall silent for the sample; the shelf passes its input on.
        EXPECT_EQ (lowpass.processSample (c.input), 0.0f);
        const float shelfOut = shelf.processSample (c.input);
        // NaN never equals itself, so the case where NaN is passed through needs its own test.
        EXPECT_TRUE (shelfOut == c.input || (std::isnan (shelfOut) && std::isnan (c.input)));

        EXPECT_EQ (lowpass.x1, 0.0f);
        EXPECT_EQ (lowpass.x2, 0.0f);
        EXPECT_EQ (lowpass.y1, 0.0f);
        EXPECT_EQ (lowpass.y2, 0.0f);
        EXPECT_EQ (shelf.x1, 0.0f);
        EXPECT_EQ (shelf.x2, 0.0f);
        EXPECT_EQ (shelf.y1, 0.0f);
        EXPECT_EQ (shelf.y2, 0.0f);

        // The following samples are filtered as by a freshly cleared section.
        LowpassSection freshLowpass = lowpass;
        LowShelfSection freshShelf = shelf;

        for (const float x : after)
        {
            // The copies keep the coefficients along with the cleared history. A NaN left behind
            // would fail here too, because it compares unequal even to its own copy.
            ASSERT_EQ (lowpass.processSample (x), freshLowpass.processSample (x));
            ASSERT_EQ (shelf.processSample (x), freshShelf.processSample (x));
        }
    }
}

TEST (FilterSections, NanSampleThroughTheStageSilencesOnlyTheFirstSection)
{
    FilterChannelStage stage;
    stage.prepare (44100.0);
    const auto input = testSignal (2000);
    render (stage, input, 800.0f, 0.05f);

    // The first section answers the NaN with 0 and clears itself, so the second one receives an
    // ordinary 0 and its history stays finite.
    const float out = stage.processSample (std::numeric_limits<float>::quiet_NaN(), 800.0f, 0.05f, 0.0f, neverTriggers);
    EXPECT_TRUE (std::isfinite (out));
    EXPECT_EQ (stage.lowpass1.x1, 0.0f);
    EXPECT_EQ (stage.lowpass1.y1, 0.0f);
    EXPECT_NE (stage.lowpass2.y1, 0.0f) << "the second section keeps ringing from its own history";

    for (const float y : render (stage, input, 800.0f, 0.05f))
        ASSERT_TRUE (std::isfinite (y));

    // The first section has built up history again, so a single bad sample does not mute it for
    // good.
    EXPECT_NE (stage.lowpass1.y1, 0.0f);
}

TEST (FilterSections, LowShelfLevels)
{
    struct Case
    {
        double sampleRate;
        double frequency;
        double expectedDb;
        double toleranceDb;
    };

    // 90 Hz is the middle of the shelf, where half of the +4 dB remains; well above it the gain
    // returns to 0 dB. Checking 90 Hz at three rates shows that prepare adapts the coefficients to
    // the rate.
    const Case cases[] = {
        // Single-precision coefficients leave the DC gain a hundredth of a dB or so off +4.
        { 44100.0, 0.0, 4.0, 0.03 },
        { 44100.0, 90.0, 2.0, 0.05 },
        { 44100.0, 10000.0, 0.0, 0.05 },
        { 48000.0, 0.0, 4.0, 0.03 },
        { 48000.0, 90.0, 2.0, 0.05 },
        { 96000.0, 90.0, 2.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.sampleRate);

        LowShelfSection shelf;
        shelf.prepare (static_cast<float> (c.sampleRate));
        // The lambda captures the shelf by reference, so its history runs on through the settling
        // and the measured second.
        EXPECT_NEAR (measureGainDb ([&] (float x) { return shelf.processSample (x); }, c.frequency, c.sampleRate),
                     c.expectedDb,
                     c.toleranceDb);
    }
}

TEST (FilterSections, UnpreparedShelfPassesTheSignalUnchanged)
{
    LowShelfSection shelf;
    // A default rate is already set, yet the coefficients stay neutral until prepare is called.
    // The comparison below is exact, so not even rounding may alter a sample.
    EXPECT_EQ (shelf.sampleRate, 44100.0f);

    for (const float x : testSignal (500))
        ASSERT_EQ (shelf.processSample (x), x);
}

} // namespace
