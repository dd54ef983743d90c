/*
 * Drives a triggered attack and release envelope one sample at a time and checks its output, phase
 * and counters. A trigger needs enough quiet samples first and then a loud one; from there the
 * envelope rises in a line, falls exponentially and returns to idle, ignoring its input on the
 * way. The tests share small helpers that prepare an envelope, feed it and try to fire it. They
 * read and sometimes set the public fields directly, so those fields are part of what is tested.
 * Lengths are counted in samples, which is why many expected numbers belong to 44.1 kHz.
 */
#include "plugin/dsp/TriggerEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using vlrp::TriggerEnvelope;

constexpr float loud = 0.5f;
constexpr float threshold = 0.1f;

// The quiet count starts at zero, so a prepared envelope still needs a full hold of silence before
// it can fire.
TriggerEnvelope preparedEnvelope (double sampleRate)
{
    TriggerEnvelope envelope;
    envelope.prepare (sampleRate);
    envelope.thresholdGain = threshold;
    return envelope;
}

void feed (TriggerEnvelope& envelope, float x, int samples)
{
    for (int n = 0; n < samples; ++n)
        envelope.next (x);
}

/** Feeds a loud sample after exactly `quietSamples` of silence and reports whether it fired. */
bool triggersAfterQuiet (TriggerEnvelope& envelope, int quietSamples)
{
    feed (envelope, 0.0f, quietSamples);
    envelope.next (loud);
    // The phase is tested because the trigger sample itself returns 0. The answer means something
    // only if the envelope was idle before the loud sample; one that is still running would also
    // count as fired.
    return envelope.phase != TriggerEnvelope::idle;
}

TEST (TriggerEnvelope, LengthsFollowTheSampleRate)
{
    constexpr auto longest = std::numeric_limits<std::int32_t>::max();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        double sampleRate;
        std::int32_t attack, release, hold;
    };

    // The lengths are 5 ms, 300 ms and 50 ms with the fraction dropped: at 44100 Hz an attack of
    // 220.5 becomes 220. At 1.0e10 Hz the release would be 3 billion samples, so it is held at the
    // largest 32-bit count, while attack and hold still fit.
    const Case cases[] = {
        { 44100.0, 220, 13230, 2205 },
        { 48000.0, 240, 14400, 2400 },
        { 88200.0, 441, 26460, 4410 },
        { 96000.0, 480, 28800, 4800 },
        { 22050.0, 110, 6615, 1102 },
        // Rates no host should send: at least one sample, at most the largest count.
        { notANumber, 1, 1, 1 },
        { infinity, longest, longest, longest },
        { -infinity, 1, 1, 1 },
        { 1.0e300, longest, longest, longest },
        { 1.0e10, 50000000, longest, 500000000 },
        { 0.0, 1, 1, 1 },
        { -48000.0, 1, 1, 1 },
        { 100.0, 1, 30, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);

        TriggerEnvelope envelope;
        envelope.prepare (c.sampleRate);
        EXPECT_EQ (envelope.attackSamples, c.attack);
        EXPECT_EQ (envelope.releaseSamples, c.release);
        EXPECT_EQ (envelope.holdSamples, c.hold);
    }
}

TEST (TriggerEnvelope, TimelineOfOneTrigger)
{
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);

        auto envelope = preparedEnvelope (sampleRate);
        const int attack = envelope.attackSamples;
        const int release = envelope.releaseSamples;
        // Exactly one hold of silence, so that the first loud sample below is the trigger and
        // index 0 of the recorded values.
        feed (envelope, 0.0f, envelope.holdSamples);

        // A steady tone: the envelope runs once and the tone never fires it again.
        std::vector<float> values;
        std::vector<std::int32_t> phases;

        // The tone goes on for almost three holds after the envelope ends, which would expose a
        // second trigger.
        for (int n = 0; n < attack + release + 3 * envelope.holdSamples; ++n)
        {
            values.push_back (envelope.next (loud));
            // Read after next, so this is the phase the sample leaves behind. At index attack the
            // value is still the peak of 1 but the phase is already release.
            phases.push_back (envelope.phase);
        }

        for (int p = 0; p < attack; ++p)
            ASSERT_FLOAT_EQ (values[static_cast<size_t> (p)], static_cast<float> (p) / static_cast<float> (attack)) << p;

        EXPECT_EQ (values[0], 0.0f);
        EXPECT_EQ (values[static_cast<size_t> (attack)], 1.0f);
        EXPECT_EQ (phases[static_cast<size_t> (attack)], TriggerEnvelope::release);

        for (int k = 1; k < release; ++k)
            ASSERT_NEAR (values[static_cast<size_t> (attack + k)], std::exp (-3.0 * k / release), 1.0e-6) << k;

        // The release ends at about exp (-3) and not near zero; the following sample drops the
        // rest of the way to 0.
        EXPECT_NEAR (values[static_cast<size_t> (attack + release - 1)], 0.0498, 0.0001);

        // Active for A + R + 1 samples: the last of them steps to 0 and back to idle.
        EXPECT_EQ (values[static_cast<size_t> (attack + release)], 0.0f);

        for (size_t n = 0; n < phases.size(); ++n)
        {
            const bool active = n < static_cast<size_t> (attack + release);
            ASSERT_EQ (phases[n] != TriggerEnvelope::idle, active) << n;

            if (! active)
            {
                ASSERT_EQ (values[n], 0.0f) << n;
            }
        }
    }
}

TEST (TriggerEnvelope, NeedsFiftyMillisecondsOfQuietBeforeATrigger)
{
    struct Case
    {
        const char* name;
        int quietSamples;
        bool fires;
    };

    const Case cases[] = {
        { "loud from the very first sample", 0, false },
        { "one sample short of the hold", 2204, false },
        { "exactly the hold", 2205, true },
        { "longer than the hold", 5000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto fresh = preparedEnvelope (44100.0);
        EXPECT_EQ (triggersAfterQuiet (fresh, c.quietSamples), c.fires);

        // Reset in the middle of a release needs the same quiet again.
        auto wasRunning = preparedEnvelope (44100.0);
        ASSERT_TRUE (triggersAfterQuiet (wasRunning, 3000));
        // The attack takes 220 samples at this rate, so 1000 more samples end well inside the
        // release.
        feed (wasRunning, loud, 1000);
        wasRunning.reset();
        EXPECT_EQ (wasRunning.phase, TriggerEnvelope::idle);
        EXPECT_EQ (wasRunning.value, 0.0f);
        EXPECT_EQ (triggersAfterQuiet (wasRunning, c.quietSamples), c.fires);
    }
}

TEST (TriggerEnvelope, ALoudSampleBeforeTheHoldRestartsTheCount)
{
    auto envelope = preparedEnvelope (44100.0);
    EXPECT_FALSE (triggersAfterQuiet (envelope, 2000));
    EXPECT_EQ (envelope.quietCount, 0);
    // The two stretches of quiet add up to 4000 samples, more than the hold of 2205. It must still
    // not fire, because the loud sample between them set the count back to 0.
    EXPECT_FALSE (triggersAfterQuiet (envelope, 2000));
    EXPECT_TRUE (triggersAfterQuiet (envelope, 2205));
}

TEST (TriggerEnvelope, WhatCountsAsLoud)
{
    struct Case
    {
        const char* name;
        float x;
        bool loud;
    };

    // The magnitude is compared and equality counts as loud. NaN is loud as well, so it fires and
    // clears the quiet count like a real signal.
    const Case cases[] = {
        { "just below the threshold", std::nextafter (threshold, 0.0f), false },
        { "at the threshold", threshold, true },
        { "negative beyond the threshold", -0.2f, true },
        { "negative within the threshold", -0.05f, false },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), true },
        { "infinity", -std::numeric_limits<float>::infinity(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto envelope = preparedEnvelope (44100.0);
        feed (envelope, 0.0f, envelope.holdSamples);
        EXPECT_EQ (envelope.next (c.x), 0.0f) << "the trigger sample itself is 0";
        EXPECT_EQ (envelope.phase == TriggerEnvelope::attack, c.loud);
        // A quiet sample keeps counting past the hold, so the count here is 2205 + 1.
        EXPECT_EQ (envelope.quietCount, c.loud ? 0 : envelope.holdSamples + 1);
    }
}

TEST (TriggerEnvelope, IgnoresTheInputWhileRunning)
{
    auto steady = preparedEnvelope (44100.0);
    auto bursty = preparedEnvelope (44100.0);
    feed (steady, 0.0f, steady.holdSamples);
    feed (bursty, 0.0f, bursty.holdSamples);

    // The extra 1 is the sample that steps back to idle, so both envelopes finish exactly at the
    // end of the loop.
    const int active = steady.attackSamples + steady.releaseSamples + 1;

    // Bursts separated by more than the hold, all inside the attack and release.
    for (int n = 0; n < active; ++n)
    {
        // Apart from the one at 100, bursts are 3000 samples apart. The 2999 quiet samples between
        // them exceed the hold of 2205, so a running envelope that listened to its input would
        // restart.
        const bool burst = n == 0 || n % 3000 == 0 || n == 100;
        const float a = steady.next (loud);
        const float b = bursty.next (burst ? loud : 0.0f);
        ASSERT_EQ (a, b) << n;
        ASSERT_EQ (bursty.quietCount, 0) << n;
    }

    ASSERT_EQ (bursty.phase, TriggerEnvelope::idle);

    // Quiet during the release did not count towards the next trigger.
    EXPECT_FALSE (triggersAfterQuiet (bursty, 0));
    EXPECT_FALSE (triggersAfterQuiet (bursty, bursty.holdSamples - 1));
    EXPECT_TRUE (triggersAfterQuiet (bursty, bursty.holdSamples));
}

TEST (TriggerEnvelope, RateChangeDuringReleaseKeepsThePosition)
{
    struct Case
    {
        double newRate;
        int samplesIntoRelease;
        int expectedSamplesLeft; // release steps still to come, the one that returns to idle included
    };

    // The position is kept in samples and only the length changes. At 48 kHz the release has 14400
    // samples, so from position 5000 there are 9400 to go plus the step to idle.
    const Case cases[] = {
        { 48000.0, 5000, 14400 - 5000 + 1 },
        { 96000.0, 13000, 28800 - 13000 + 1 },
        { 22050.0, 5000, 6615 - 5000 + 1 },
        { 22050.0, 10000, 1 }, // already past the new length: the next step ends it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.newRate << " after " << c.samplesIntoRelease);

        auto envelope = preparedEnvelope (44100.0);
        ASSERT_TRUE (triggersAfterQuiet (envelope, envelope.holdSamples));
        // The trigger was already the first attack sample, hence the - 1: the attack's remaining
        // samples and then samplesIntoRelease steps of the release.
        feed (envelope, loud, envelope.attackSamples + c.samplesIntoRelease - 1);
        ASSERT_EQ (envelope.phase, TriggerEnvelope::release);
        ASSERT_EQ (envelope.position, c.samplesIntoRelease);

        envelope.prepare (c.newRate);
        EXPECT_EQ (envelope.phase, TriggerEnvelope::release);
        EXPECT_EQ (envelope.position, c.samplesIntoRelease);

        const float value = envelope.next (loud);

        if (c.expectedSamplesLeft > 1)
        {
            EXPECT_NEAR (value, std::exp (-3.0 * c.samplesIntoRelease / envelope.releaseSamples), 1.0e-6);
        }

        // Starts at 1 because the call to next above was already a step after the rate change.
        int steps = 1;

        while (envelope.phase != TriggerEnvelope::idle && steps < 100000)
        {
            envelope.next (loud);
            ++steps;
        }

        EXPECT_EQ (steps, c.expectedSamplesLeft);
    }
}

TEST (TriggerEnvelope, QuietCountStopsAtTheLargestInt)
{
    auto envelope = preparedEnvelope (44100.0);
    // Setting the count directly avoids feeding two billion samples. The first of the three quiet
    // samples reaches the maximum and the other two must leave it there; a count that wrapped to a
    // negative number would block the trigger checked last.
    envelope.quietCount = std::numeric_limits<std::int32_t>::max() - 1;
    feed (envelope, 0.0f, 3);
    EXPECT_EQ (envelope.quietCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE (triggersAfterQuiet (envelope, 0));
}

} // namespace
