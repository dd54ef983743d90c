// The chain's own exponentials, logarithm, sine and cosine: correctly rounded (MPFR
// decides), the same bits in every lane as in the float form, in every flush-to-zero mode.
#include "plugin/dsp/Maths.h"
#include "tests/core/FloatingPointMode.h"
#include "tools/maths/CorrectlyRounded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace vlrp::maths::detail
{
// The function's name in test names and messages.
void PrintTo (Function function, std::ostream* out) { *out << reference::nameOf (function); }
} // namespace vlrp::maths::detail

namespace vlrp
{
namespace
{
    using maths::detail::bitCast;
    using maths::reference::correctlyRounded;
    using maths::reference::Function;
    using maths::reference::kAllFunctions;
    using maths::reference::nameOf;
    using maths::reference::ours;
    using maths::reference::sameResult;

    float fromBits (std::uint32_t bits) { return bitCast<float> (bits); }

    std::string describe (Function function, float x)
    {
        char text[96];
        std::snprintf (text, sizeof (text), "%s(%a)", nameOf (function), static_cast<double> (x));
        return text;
    }

    void expectCorrectlyRounded (Function function, float x)
    {
        const float got = ours (function, x);
        const float expected = correctlyRounded (function, x);
        EXPECT_TRUE (sameResult (got, expected)) << describe (function, x) << " gave " << got << " (" << std::hexfloat
                                                 << got << "), correctly rounded " << expected;
    }

    /** Where each function's result is neither 0, 1 nor infinite: the arguments that
        exercise its arithmetic. */
    std::pair<float, float> busyRangeOf (Function function)
    {
        switch (function)
        {
            case Function::exp:
                return { -104.0f, 89.0f };
            case Function::exp2:
                return { -150.0f, 128.0f };
            case Function::exp10:
                return { -45.0f, 39.0f };
            case Function::log:
                return { 0.0f, 1.0e6f };
            case Function::sin:
            case Function::cos:
                return { -100.0f, 100.0f };
        }
        return { 0.0f, 1.0f };
    }

    /** Every function of the lanes starting at a against the float form, lane by lane. */
    template <typename Value, typename Compare>
    void compareEveryFunction (const float* a, Compare&& compare)
    {
        Value x;
        std::memcpy (&x, a, sizeof (x));
        Value sine, cosine;
        maths::sinCos (x, sine, cosine);
        const Value results[] = { maths::exp (x), maths::exp2 (x), maths::exp10 (x), maths::log (x), sine, cosine };

        for (int lane = 0; lane < lanesIn<Value>; ++lane)
            for (std::size_t f = 0; f < std::size (kAllFunctions); ++f)
                compare (kAllFunctions[f], a[lane], results[f][lane], ours (kAllFunctions[f], a[lane]));
    }
} // namespace

// Each kept case is one the double value alone would round the wrong way: the table
// must hold MPFR's answer, and the function must give it.
TEST (Maths, KeptHardCasesGiveTheCorrectlyRoundedResult)
{
    for (const auto function : kAllFunctions)
    {
        std::uint32_t previous = 0;
        for (const auto& c : maths::reference::keptHardCases (function))
        {
            const float x = fromBits (c.argument);
            SCOPED_TRACE (describe (function, x));
            EXPECT_TRUE (previous < c.argument || previous == 0) << "kept cases must be sorted";
            previous = c.argument;

            EXPECT_TRUE (sameResult (fromBits (c.result), correctlyRounded (function, x)));
            expectCorrectlyRounded (function, x);

            double y = 0.0;
            ASSERT_TRUE (maths::detail::valueInDouble (function, x, y));
            EXPECT_FALSE (sameResult (static_cast<float> (y), fromBits (c.result))) << "a kept case that rounds right anyway";
            EXPECT_TRUE (maths::detail::nearHalfway<float> (y) || std::abs (static_cast<float> (y)) <= 0x1p-126f) << "a kept case the halfway test never looks up";
        }
    }
}

// A million arguments per function: half spread over every float (any sign, any
// exponent, NaN and subnormals among them), half over the range where the result is
// neither 0, 1 nor infinite.
// One test per function, each with its own draws: they run side by side, and a function's
// arguments do not depend on which others are checked.
class RandomArguments : public ::testing::TestWithParam<Function>
{
};

TEST_P (RandomArguments, AgreeWithMpfr)
{
    const Function function = GetParam();
    std::mt19937 engine { 20261217u + static_cast<unsigned> (function) };
    const auto [low, high] = busyRangeOf (function);
    std::uniform_real_distribution<float> busy (low, high);
    int failures = 0;

    for (int i = 0; i < 1000000 && failures < 10; ++i)
    {
        const float x = (i % 2 == 0) ? fromBits (static_cast<std::uint32_t> (engine())) : busy (engine);
        const float got = ours (function, x);
        const float expected = correctlyRounded (function, x);

        if (! sameResult (got, expected))
        {
            ++failures;
            ADD_FAILURE() << describe (function, x) << " gave " << std::hexfloat << got << ", correctly rounded " << expected;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Maths, RandomArguments, ::testing::ValuesIn (kAllFunctions));

TEST (Maths, SpecialArguments)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        Function function;
        float x, expected;
    };

    // The answers IEEE arithmetic fixes, whatever the rounding.
    const Case fixed[] = {
        { Function::exp, nan, nan },
        { Function::exp, inf, inf },
        { Function::exp, -inf, 0.0f },
        { Function::exp, 0.0f, 1.0f },
        { Function::exp, -0.0f, 1.0f },
        { Function::exp, 89.0f, inf },
        { Function::exp, -104.0f, 0.0f },
        { Function::exp2, nan, nan },
        { Function::exp2, inf, inf },
        { Function::exp2, -inf, 0.0f },
        { Function::exp2, 0.0f, 1.0f },
        { Function::exp2, 127.0f, 0x1p127f },
        { Function::exp2, 128.0f, inf },
        { Function::exp2, -149.0f, 0x1p-149f },
        { Function::exp2, -150.0f, 0.0f }, // exactly halfway between 0 and 2^-149: ties to even
        { Function::exp2, -126.0f, 0x1p-126f },
        { Function::exp10, nan, nan },
        { Function::exp10, inf, inf },
        { Function::exp10, -inf, 0.0f },
        { Function::exp10, 0.0f, 1.0f },
        { Function::exp10, 1.0f, 10.0f },
        { Function::exp10, 10.0f, 1.0e10f },
        { Function::exp10, 39.0f, inf },
        { Function::exp10, -46.0f, 0.0f },
        { Function::log, nan, nan },
        { Function::log, inf, inf },
        { Function::log, -inf, nan },
        { Function::log, 0.0f, -inf },
        { Function::log, -0.0f, -inf },
        { Function::log, -1.0f, nan },
        { Function::log, 1.0f, 0.0f },
        { Function::log, -0x1p-149f, nan },
        { Function::sin, nan, nan },
        { Function::sin, inf, nan },
        { Function::sin, -inf, nan },
        { Function::sin, 0.0f, 0.0f },
        { Function::sin, -0.0f, -0.0f },
        { Function::sin, 0x1p-149f, 0x1p-149f },
        { Function::sin, -0x1p-126f, -0x1p-126f },
        { Function::cos, nan, nan },
        { Function::cos, inf, nan },
        { Function::cos, -inf, nan },
        { Function::cos, 0.0f, 1.0f },
        { Function::cos, -0.0f, 1.0f },
        { Function::cos, 0x1p-149f, 1.0f },
    };

    for (const auto& c : fixed)
    {
        const float got = ours (c.function, c.x);
        EXPECT_TRUE (sameResult (got, c.expected)) << describe (c.function, c.x) << " gave " << std::hexfloat << got;
    }

    // The edges of each range, and the thresholds where results overflow to infinity or
    // underflow to subnormals and zero: MPFR decides.
    const float edges[] = {
        std::numeric_limits<float>::max(), std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
        fromBits (0x007fffff), // the largest subnormal
        0x1p23f, 0x1p24f, std::nextafter (0x1p23f, 0.0f), 3.14159274f, 3.14159250f, 1.57079637f, 6.28318548f,
        88.7228394f, 88.7228317f, 88.72283935546875f, -87.3365479f, -87.3365402f, -103.278931f, -103.972084f,
        -103.972076f, 128.0f, std::nextafter (128.0f, 0.0f), -126.0f, -149.0f, -149.5f, -150.0f,
        std::nextafter (-150.0f, 0.0f), 38.5318413f, 38.5318375f, -37.9297829f, -44.8534698f, -45.1544991f,
        1.0f, std::nextafter (1.0f, 0.0f), std::nextafter (1.0f, 2.0f), 0x1p-12f, 0x1p-25f, -0x1p-25f, 0x1p-24f
    };

    for (const auto function : kAllFunctions)
        for (const float edge : edges)
            for (const float x : { edge, -edge })
                expectCorrectlyRounded (function, x);
}

// Lanes, Lanes4 and the float form give the same bits for every argument, hard cases,
// subnormals, NaN and huge sine arguments among them, with flush-to-zero on or off.
TEST (Maths, EveryLaneGivesTheFloatFormsBits)
{
    std::mt19937 engine { 7 };
    std::vector<float> arguments;

    for (const auto function : kAllFunctions)
    {
        for (const auto& c : maths::reference::keptHardCases (function))
            arguments.push_back (fromBits (c.argument));
        const auto [low, high] = busyRangeOf (function);
        std::uniform_real_distribution<float> busy (low, high);
        for (int i = 0; i < 2000; ++i)
            arguments.push_back (busy (engine));
    }
    for (int i = 0; i < 20000; ++i)
        arguments.push_back (fromBits (static_cast<std::uint32_t> (engine())));
    for (const float x : { 0.0f, -0.0f, 0x1p-149f, -0x1p-140f, 1.0e-39f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 0x1p23f, 1.0e30f, -3.0e38f })
        arguments.push_back (x);
    while (arguments.size() % 4 != 0)
        arguments.push_back (1.0f);

    // Shuffled, so that special arguments share a lane-full with ordinary ones.
    std::shuffle (arguments.begin(), arguments.end(), engine);

    const auto savedMode = testing::fpmode::read();

    for (const auto mode : testing::fpmode::everyFlushMode())
    {
        SCOPED_TRACE (::testing::Message() << "floating-point mode bits " << mode);
        testing::fpmode::write ((savedMode & ~testing::fpmode::allFlushBits) | mode);
        int failures = 0;

        const auto compare = [&] (Function function, float x, float lane, float scalar) {
            if (! sameResult (lane, scalar) && ++failures <= 10)
                ADD_FAILURE() << describe (function, x) << ": lane " << std::hexfloat << lane << ", float " << scalar;
        };

        for (std::size_t i = 0; i < arguments.size(); i += 4)
        {
            compareEveryFunction<Lanes4> (arguments.data() + i, compare);
            compareEveryFunction<Lanes> (arguments.data() + i, compare);
        }
    }

    testing::fpmode::write (savedMode);
}

} // namespace vlrp
