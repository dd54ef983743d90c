/*
 * Pins down three sound-colouring parts: a saturation curve, a 12-bit quantiser and a noise floor
 * read from a table. The saturation and quantiser tests treat their code as a function of one
 * sample and sweep it for limits, order and non-finite input. The noise tests depend on state:
 * default-constructed stages and nextInstanceSeed draw from one process-wide sequence, and a stage
 * steps a read index through its table. Expected constants are repeated here as plain numbers, so
 * changing one in a stage means changing it here too.
 */
#include "plugin/dsp/ColourStages.h"
#include "plugin/dsp/NoiseFloorStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>

namespace
{

using vlrp::NoiseFloorStage;
using vlrp::quantise12Bit;
using vlrp::SaturationStage;

constexpr float inf = std::numeric_limits<float>::infinity();

//==============================================================================
TEST (Saturation, PassesTheMiddleAndBendsTowardsAsymmetricLimits)
{
    // Both bounds are inclusive, so equal bounds demand exactly that float.
    struct Case
    {
        const char* name;
        float x;
        float lowest;
        float highest;
    };

    // Between the knees at -0.90625 and 0.884375 the output equals the input; beyond them it leans
    // towards -0.96875 and 0.946875. For 0.95 and -0.95, nextafter excludes the limit itself,
    // while at 100 and -100 the result may land on it.
    const Case cases[] = {
        { "0.5 unchanged", 0.5f, 0.5f, 0.5f },
        { "silence unchanged", 0.0f, 0.0f, 0.0f },
        { "positive knee unchanged", 0.884375f, 0.884375f, 0.884375f },
        { "negative knee unchanged", -0.90625f, -0.90625f, -0.90625f },
        { "0.95 bent below the limit", 0.95f, 0.9f, std::nextafter (0.946875f, 0.0f) },
        { "-0.95 bent above the limit", -0.95f, std::nextafter (-0.96875f, 0.0f), -0.92f },
        { "far beyond the positive knee", 100.0f, 0.946f, 0.946875f },
        { "far beyond the negative knee", -100.0f, -0.96875f, -0.968f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f },
        { "infinity", inf, 0.0f, 0.0f },
        { "minus infinity", -inf, 0.0f, 0.0f },
        { "finite but overflowing the working scale", 3.0e38f, 0.0f, 0.0f },
    };

    const SaturationStage saturation;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float y = saturation.processSample (c.x);
        // A NaN result would fail both comparisons, so it cannot slip through the bounds.
        EXPECT_GE (y, c.lowest);
        EXPECT_LE (y, c.highest);
    }
}

TEST (Saturation, ValueAndSlopeAreContinuousAtBothKnees)
{
    const SaturationStage saturation;
    const float knees[] = { 0.884375f, -0.90625f };
    const float h = 1.0e-3f;

    for (const float knee : knees)
    {
        SCOPED_TRACE (knee);

        // At the negative knee the bent side is this one, because knee - h lies further from zero;
        // at the positive knee it is knee + h.
        const float below = saturation.processSample (knee - h);
        const float at = saturation.processSample (knee);
        const float above = saturation.processSample (knee + h);

        // Slope 1 on both sides: the bend only shows in the second order.
        EXPECT_NEAR ((at - below) / h, 1.0f, 0.02f);
        EXPECT_NEAR ((above - at) / h, 1.0f, 0.02f);
    }
}

TEST (Saturation, IsMonotonicAndAddsNoGain)
{
    const SaturationStage saturation;
    float previous = saturation.processSample (-4.0f);

    for (int i = -4000; i <= 4000; ++i)
    {
        const float x = static_cast<float> (i) * 1.0e-3f;
        const float y = saturation.processSample (x);
        // Equal neighbours are allowed, because near the limits the curve is so flat that
        // different inputs can round to one output.
        ASSERT_GE (y, previous) << x;
        ASSERT_LE (std::abs (y), std::abs (x)) << x;
        previous = y;
    }
}

//==============================================================================
TEST (Quantise12Bit, MapsToFourThousandNinetySixLevels)
{
    struct Case
    {
        float x;
        float expected;
    };

    // The input maps to (x + 1) / 2 * 4095, loses its fraction and is mapped back. For 0.5 that is
    // 3071.25, so level 3071; for 0 it is 2047.5, so level 2047, which comes back as -1/4095.
    const Case cases[] = {
        { 1.0f, 1.0f },
        { -1.0f, -1.0f },
        { 0.0f, -1.0f / 4095.0f }, // truncation puts silence half a step low
        { 2.0f, 1.0f },
        { -2.0f, -1.0f },
        { 1.0e30f, 1.0f },
        { -1.0e30f, -1.0f },
        { inf, 1.0f },
        { -inf, -1.0f },
        { 0.5f, 3071.0f / 4095.0f * 2.0f - 1.0f },
        { -0.5f, 1023.0f / 4095.0f * 2.0f - 1.0f },
        { 2.0f / 4095.0f, 1.0f / 4095.0f },
        { std::numeric_limits<float>::quiet_NaN(), -1.0f / 4095.0f }, // as silence
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_NEAR (quantise12Bit (c.x), c.expected, 1.0e-6f);
    }
}

TEST (Quantise12Bit, SweepHitsEveryLevelInOrderWithinOneStep)
{
    std::set<float> levels;
    float previous = -2.0f;

    // One level spans about 98 of these steps, so none can be skipped. The top level is reached
    // only at exactly 1.0, which is why the loop includes 200000.
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = static_cast<float> (i) / 200000.0f;
        const float y = quantise12Bit (x);
        ASSERT_GE (y, previous) << x;
        // Truncation can be off by almost a whole step, so the bound is 2/4095 and not half of it.
        ASSERT_LE (std::abs (y - x), 2.0f / 4095.0f) << x;
        levels.insert (y);
        previous = y;
    }

    EXPECT_EQ (levels.size(), 4096u);
}

//==============================================================================
TEST (NoiseFloor, SeedsStepByTheGoldenRatioConstant)
{
    constexpr std::uint32_t multiplier = 2654435761u;

    // Inverse of the multiplier modulo 2^32, by Newton's iteration.
    std::uint32_t inverse = multiplier;

    // An odd number is its own inverse modulo 8, so the start has 3 correct bits. Each pass
    // doubles them: 6, 12, 24, 48, so five passes more than cover 32 bits.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - multiplier * inverse;

    ASSERT_EQ (multiplier * inverse, 1u);

    // These two calls and the default constructor must stay adjacent: each takes the next seed,
    // and another stage made in between would double a difference checked below.
    const std::uint32_t first = NoiseFloorStage::nextInstanceSeed();
    const std::uint32_t second = NoiseFloorStage::nextInstanceSeed();
    const auto stage = std::make_unique<NoiseFloorStage>();

    EXPECT_EQ (static_cast<std::uint32_t> (second - first), multiplier);
    EXPECT_EQ (static_cast<std::uint32_t> (stage->getSeed() - second), multiplier);

    // The rule: the n-th instance of a process (from 0) is seeded n * multiplier + 4242.
    // Undoing the multiplication must give the few instances this test program has
    // made so far; another offset or multiplier gives a count of billions.
    const std::uint32_t count = (first - 4242u) * inverse;
    EXPECT_LT (count, 1000u);
}

TEST (NoiseFloor, TableIsReproducibleForASeed)
{
    const auto a = std::make_unique<NoiseFloorStage> (4242u);
    const auto b = std::make_unique<NoiseFloorStage> (4242u);
    const auto other = std::make_unique<NoiseFloorStage> (4242u + 2654435761u);
    const auto counted = std::make_unique<NoiseFloorStage>();
    // Rebuilding from the reported seed must give the same table, so getSeed is enough to
    // reproduce an instance.
    const auto sameAsCounted = std::make_unique<NoiseFloorStage> (counted->getSeed());

    EXPECT_EQ (a->getSeed(), 4242u);
    EXPECT_EQ (a->getTable(), b->getTable());
    EXPECT_EQ (counted->getTable(), sameAsCounted->getTable());
    EXPECT_NE (a->getTable(), other->getTable());
}

TEST (NoiseFloor, TableHoldsStandardNormalValues)
{
    const std::uint32_t seeds[] = { 4242u, 4242u + 2654435761u, 123456789u };

    for (const auto seed : seeds)
    {
        SCOPED_TRACE (seed);

        const auto stage = std::make_unique<NoiseFloorStage> (seed);
        const auto& table = stage->getTable();

        double sum = 0.0;
        double sumOfSquares = 0.0;
        int withinOneSigma = 0;

        for (const float value : table)
        {
            ASSERT_TRUE (std::isfinite (value));
            // A normal value lies this far out less than once in ten billion draws.
            ASSERT_LT (std::abs (value), 6.5f);
            sum += value;
            sumOfSquares += static_cast<double> (value) * value;
            withinOneSigma += std::abs (value) < 1.0f ? 1 : 0;
        }

        const double n = static_cast<double> (table.size());
        const double mean = sum / n;
        const double deviation = std::sqrt (sumOfSquares / n - mean * mean);

        // Neighbours, including the two values of one polar pair, are independent.
        double lagProduct = 0.0;

        for (size_t i = 1; i < table.size(); ++i)
            lagProduct += (table[i - 1] - mean) * (table[i] - mean);

        // The n - 1 neighbour products are averaged and divided by the variance, giving a
        // correlation. Its standard error is 1 / sqrt (16384) = 0.0078, and six of those make
        // 0.047.
        const double lagCorrelation = lagProduct / (n - 1.0) / (deviation * deviation);
        EXPECT_NEAR (lagCorrelation, 0.0, 0.047);

        // Six standard errors for 16384 values.
        EXPECT_NEAR (mean, 0.0, 0.047);
        EXPECT_NEAR (deviation, 1.0, 0.033);
        EXPECT_NEAR (withinOneSigma / n, 0.6827, 0.022);
    }
}

TEST (NoiseFloor, NextReadsTheTableAtMinusSeventyFiveDbAndRewinds)
{
    const auto stage = std::make_unique<NoiseFloorStage> (4242u);
    const auto& table = stage->getTable();
    EXPECT_EQ (stage->getReadIndex(), 0u);

    double sumOfSquares = 0.0;

    for (size_t i = 0; i < NoiseFloorStage::tableSize; ++i)
    {
        const float value = stage->next();
        ASSERT_EQ (value, table[i] * 1.7783e-4f) << i;
        sumOfSquares += static_cast<double> (value) * value;
    }

    const double rms = std::sqrt (sumOfSquares / static_cast<double> (NoiseFloorStage::tableSize));
    // 1.7783e-4 is -75 dB. The table's own deviation may be off by 0.033, which is just under 0.3
    // dB.
    EXPECT_NEAR (20.0 * std::log10 (rms), -75.0, 0.3);

    // The index keeps counting past the table; only its low bits address it.
    EXPECT_EQ (stage->next(), table[0] * 1.7783e-4f);
    EXPECT_EQ (stage->next(), table[1] * 1.7783e-4f);
    EXPECT_EQ (stage->getReadIndex(), NoiseFloorStage::tableSize + 2);

    // Rewinding resets the index but keeps the table, so the same noise plays again from its first
    // value.
    stage->rewind();
    EXPECT_EQ (stage->getReadIndex(), 0u);
    EXPECT_EQ (stage->next(), table[0] * 1.7783e-4f);
    EXPECT_EQ (stage->getReadIndex(), 1u);
}

} // namespace
