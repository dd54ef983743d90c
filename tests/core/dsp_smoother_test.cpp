/*
 * Checks a value that moves to its target in equal steps over a set number of calls. The tests
 * construct a smoother at a start value, give it a ramp length with reset, set a target and then
 * draw values with getNextValue. That order matters: reset ends a running ramp, and a target set
 * before any length is reached at once. Between them the tests cover the straight line and its
 * exact end, targets too close to count, infinite and NaN targets, zero and negative lengths, and
 * calls made in mid-ramp.
 */
#include "plugin/dsp/LinearSmoother.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using vlrp::LinearSmoother;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// NaN differs from itself under ==, so a plain comparison would reject an expected NaN. The two
// signed zeros count as equal here.
bool sameFloat (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || a == b;
}

TEST (LinearSmoother, RampsLinearlyAndLandsExactlyOnTheTarget)
{
    struct Case
    {
        float start;
        float target;
        int length;
    };

    const Case cases[] = {
        { 0.0f, 1.0f, 4 },
        { 500.0f, 2000.0f, 882 },
        { 0.016f, 0.1f, 960 },
        { 1.0f, 0.0f, 882 },
        { -3.0f, 7.0f, 3 },
        { 0.1f, 0.7f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " -> " << c.target << " over " << c.length);

        LinearSmoother smoother (c.start);
        smoother.reset (c.length);
        smoother.setTargetValue (c.target);
        EXPECT_EQ (smoother.getStepsLeft(), c.length);
        EXPECT_EQ (smoother.getCurrentValue(), c.start);

        const double span = static_cast<double> (c.target) - static_cast<double> (c.start);
        // The tolerance grows with the span but stays at least 1e-5: 500 to 2000 allows 0.015,
        // while 0.016 to 0.1 allows 1e-5.
        const double tolerance = 1.0e-5 * std::max (1.0, std::abs (span));

        for (int i = 1; i <= c.length; ++i)
        {
            const float value = smoother.getNextValue();
            const double ideal = c.start + span * i / c.length;
            ASSERT_NEAR (value, ideal, tolerance) << "step " << i;
            ASSERT_EQ (smoother.getStepsLeft(), c.length - i);
        }

        // No tolerance here: rounding gathered over 882 steps may not leave the last value merely
        // near the target.
        EXPECT_EQ (smoother.getCurrentValue(), c.target);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (smoother.getNextValue(), c.target);
    }
}

TEST (LinearSmoother, IgnoresTargetsApproximatelyEqualToThePresentOne)
{
    struct Case
    {
        const char* name;
        float present;
        float requested;
        bool startsRamp;
    };

    // The margin is relative: one ulp at 1000, about 0.00006, is ignored, while 0.001 starts a
    // ramp. Near zero a relative margin would shrink to nothing, so there the limit lies between
    // FLT_MIN and twice that. The opposite extremes matter because their difference overflows a
    // float to infinity.
    const Case cases[] = {
        { "same value", 1.0f, 1.0f, false },
        { "one ulp above 1", 1.0f, std::nextafter (1.0f, 2.0f), false },
        { "one ulp below 1", 1.0f, std::nextafter (1.0f, 0.0f), false },
        { "one epsilon above 1", 1.0f, 1.0f + FLT_EPSILON, false },
        { "two epsilons above 1", 1.0f, 1.0f + 2.0f * FLT_EPSILON, true },
        { "one ulp above 1000", 1000.0f, std::nextafter (1000.0f, 2000.0f), false },
        { "tiny step at 1000", 1000.0f, 1000.001f, true },
        { "zero and smallest normal", 0.0f, FLT_MIN, false },
        { "zero and a denormal", 0.0f, FLT_MIN / 8.0f, false },
        { "zero and two smallest normals", 0.0f, 2.0f * FLT_MIN, true },
        { "signed zeros", 0.0f, -0.0f, false },
        { "opposite extremes", FLT_MAX, -FLT_MAX, true },
        { "infinity and infinity", inf, inf, false },
        { "infinity and the largest float", inf, FLT_MAX, true },
        { "finite to infinity", 1.0f, inf, true },
        { "infinity to minus infinity", inf, -inf, true },
        { "finite to NaN", 1.0f, nan, true },
        { "NaN to NaN", nan, nan, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LinearSmoother smoother (c.present);
        smoother.reset (10);
        smoother.setTargetValue (c.requested);

        if (c.startsRamp)
        {
            EXPECT_EQ (smoother.getStepsLeft(), 10);
            EXPECT_TRUE (sameFloat (smoother.getTargetValue(), c.requested));
        }
        else
        {
            // An ignored request is dropped, not stored: after asking for 1 plus one epsilon, the
            // target is still exactly 1.
            EXPECT_EQ (smoother.getStepsLeft(), 0);
            EXPECT_TRUE (sameFloat (smoother.getTargetValue(), c.present));
            EXPECT_TRUE (sameFloat (smoother.getNextValue(), c.present));
        }
    }
}

TEST (LinearSmoother, ReachesNonFiniteTargetsExactlyAtTheEndOfTheRamp)
{
    const float targets[] = { inf, -inf, nan };

    for (const float target : targets)
    {
        SCOPED_TRACE (target);

        LinearSmoother smoother (2.0f);
        smoother.reset (5);
        smoother.setTargetValue (target);

        float last = 0.0f;

        // Only the fifth value is compared, because a fraction of an infinite or NaN span gives no
        // line to hold the earlier ones to.
        for (int i = 0; i < 5; ++i)
            last = smoother.getNextValue();

        EXPECT_TRUE (sameFloat (last, target));
        EXPECT_EQ (smoother.getStepsLeft(), 0);
    }
}

TEST (LinearSmoother, RampLengthZeroJumpsToTheTarget)
{
    LinearSmoother constructed (3.0f);
    constructed.setTargetValue (5.0f);
    EXPECT_EQ (constructed.getCurrentValue(), 5.0f);
    EXPECT_EQ (constructed.getStepsLeft(), 0);
    EXPECT_EQ (constructed.getNextValue(), 5.0f);

    LinearSmoother prepared (3.0f);
    prepared.reset (0);
    prepared.setTargetValue (-7.5f);
    EXPECT_EQ (prepared.getCurrentValue(), -7.5f);
    EXPECT_EQ (prepared.getNextValue(), -7.5f);

    // A negative length acts like zero and must not show up as a negative count of steps left.
    LinearSmoother negative (1.0f);
    negative.reset (-4);
    negative.setTargetValue (2.0f);
    EXPECT_EQ (negative.getCurrentValue(), 2.0f);
    EXPECT_EQ (negative.getStepsLeft(), 0);
}

TEST (LinearSmoother, NewTargetStartsAFreshRampFromTheCurrentValue)
{
    LinearSmoother smoother (0.0f);
    smoother.reset (4);
    smoother.setTargetValue (1.0f);
    EXPECT_EQ (smoother.getNextValue(), 0.25f);
    EXPECT_EQ (smoother.getNextValue(), 0.5f);

    // Turning back at 0.5 takes the full four steps again, not the two that were left, so each
    // step is -0.125. These values are exact in binary, which allows EXPECT_EQ.
    smoother.setTargetValue (0.0f);
    EXPECT_EQ (smoother.getStepsLeft(), 4);

    const std::vector<float> expected { 0.375f, 0.25f, 0.125f, 0.0f, 0.0f };

    for (const float value : expected)
        EXPECT_EQ (smoother.getNextValue(), value);
}

TEST (LinearSmoother, ResetEndsARampAtThePresentTarget)
{
    LinearSmoother smoother (500.0f);
    smoother.reset (882);
    smoother.setTargetValue (1000.0f);
    // One step of 882 moves the value only to about 500.57, so the jump to 1000 made by reset is
    // plain to see.
    smoother.getNextValue();
    ASSERT_TRUE (smoother.isSmoothing());

    smoother.reset (960);
    EXPECT_EQ (smoother.getCurrentValue(), 1000.0f);
    EXPECT_EQ (smoother.getTargetValue(), 1000.0f);
    EXPECT_EQ (smoother.getStepsLeft(), 0);
    EXPECT_EQ (smoother.getNextValue(), 1000.0f);

    // The new length applies to the next ramp.
    smoother.setTargetValue (40.0f);
    EXPECT_EQ (smoother.getStepsLeft(), 960);
}

} // namespace
