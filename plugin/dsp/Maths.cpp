#include "plugin/dsp/Maths.h"

#include "plugin/dsp/MathsHardCases.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vlrp::maths::detail
{

namespace
{
    struct ConstantValue
    {
        Constant which;
        double value;
    };

    // In the enum's order: the checks below fail the build for a missing, extra or
    // misplaced value.
    constexpr ConstantValue kConstantValues[] = {
        // 1.5 x 2^52: added to a double of magnitude below 2^51, rounds it to an integer.
        { kShifter, 0x1.8p52 },
        { kStepsPerNat, tables::kStepsPerNat },
        { kNatsPerStepHi, tables::kNatsPerStepHi },
        { kNatsPerStepLo, tables::kNatsPerStepLo },
        { kStepsPerOctave, tables::kExpSteps },
        { kOctavesPerStep, 1.0 / tables::kExpSteps },
        { kLn2, tables::kLn2 },
        { kStepsPerDecade, tables::kStepsPerDecade },
        { kDecadesPerStepHi, tables::kDecadesPerStepHi },
        { kDecadesPerStepLo, tables::kDecadesPerStepLo },
        { kLn10, tables::kLn10 },
        { kOne, 1.0 },
        { kHalf, 1.0 / 2 },
        { kThird, 1.0 / 3 },
        { kFifth, 1.0 / 5 },
        { kSixth, 1.0 / 6 },
        { kSeventh, 1.0 / 7 },
        { kMinusHalf, -1.0 / 2 },
        { kMinusQuarter, -1.0 / 4 },
        { kMinusSixth, -1.0 / 6 },
        { kMinusEighth, -1.0 / 8 },
        { kOver24, 1.0 / 24 },
        { kOver120, 1.0 / 120 },
        { kLn2Hi, tables::kLn2Hi },
        { kLn2Lo, tables::kLn2Lo },
        { kStepsPerRadian, tables::kStepsPerRadian },
        { kRadiansPerStep1, tables::kRadiansPerStep1 },
        { kRadiansPerStep2, tables::kRadiansPerStep2 },
        { kRadiansPerStep3, tables::kRadiansPerStep3 },
    };

    static_assert (std::size (kConstantValues) == kNumConstants, "every constant needs its value");

    constexpr bool listedInEnumOrder() noexcept
    {
        for (std::size_t i = 0; i < std::size (kConstantValues); ++i)
            if (kConstantValues[i].which != static_cast<Constant> (i))
                return false;
        return true;
    }

    static_assert (listedInEnumOrder(), "the constants' values are listed in the enum's order");

    template <std::size_t n>
    KeptHardCases all (const std::array<tables::HardCase, n>& cases) noexcept
    {
        return { cases.data(), cases.data() + n };
    }

    // Each constant spread across four lanes, worked out by the compiler: nothing to do at
    // start-up, and nothing another file's start-up could read before it is ready.
    constexpr std::array<std::array<double, 4>, kNumConstants> spreadConstants() noexcept
    {
        std::array<std::array<double, 4>, kNumConstants> lanes {};
        for (std::size_t i = 0; i < lanes.size(); ++i)
            for (auto& lane : lanes[i])
                lane = kConstantValues[i].value;
        return lanes;
    }
} // namespace

alignas (32) constexpr std::array<std::array<double, 4>, kNumConstants> kConstantLanes = spreadConstants();

KeptHardCases keptHardCases (Function function) noexcept
{
    switch (function)
    {
        case Function::exp:
            return all (tables::kExpHardCases);
        case Function::exp2:
            return all (tables::kExp2HardCases);
        case Function::exp10:
            return all (tables::kExp10HardCases);
        case Function::log:
            return all (tables::kLogHardCases);
        case Function::sin:
            return all (tables::kSinHardCases);
        case Function::cos:
            return all (tables::kCosHardCases);
    }

    return { nullptr, nullptr };
}

float settle (Function function, float x, double y) noexcept
{
    const auto cases = keptHardCases (function);
    const auto argument = bitCast<std::uint32_t> (x);
    const auto found = std::lower_bound (cases.begin, cases.end, argument,
                                         [] (const tables::HardCase& c, std::uint32_t a) { return c.argument < a; });

    if (found != cases.end && found->argument == argument)
        return bitCast<float> (found->result);

    return static_cast<float> (y);
}

float roundAnyOnce (Function function, float x, double y) noexcept
{
    const auto rounded = static_cast<float> (y);

    // At most 2^-126 after rounding: y lies below the smallest normal float, where the
    // spacing of floats differs, or rounded up to it.
    if (nearHalfway<float> (y) || std::abs (rounded) <= 0x1p-126f)
        return settle (function, x, y);

    return rounded;
}

template <typename Base>
float expOutsideNormalRange (float x) noexcept
{
    if (std::isnan (x))
        return x + x;

    const float limited = std::min (std::max (x, Base::lowest), Base::highest);
    return roundAnyOnce (Base::function, x, expInDouble<Base> (limited));
}

template float expOutsideNormalRange<BaseE> (float) noexcept;
template float expOutsideNormalRange<Base2> (float) noexcept;
template float expOutsideNormalRange<Base10> (float) noexcept;

float logSpecialCase (float x) noexcept
{
    const auto bits = bitCast<std::uint32_t> (x);

    if ((bits & 0x7fffffffu) == 0)
        return -std::numeric_limits<float>::infinity();

    if (bits > 0x7f800000u && bits < 0x80000000u)
        return x + x; // NaN

    if (bits >= 0x80000000u)
        return std::numeric_limits<float>::quiet_NaN();

    if (bits == 0x7f800000u)
        return x;

    // Subnormal: x = bits 2^-149, and bits as a float is exact and normal. Worked from the
    // bits, so that a processor set to treat subnormal operands as zero reads the same.
    return roundAnyOnce (Function::log, x, logInDouble (static_cast<float> (bits), -149));
}

void reduceLargeToStep (float x, std::int64_t& k, double& r) noexcept
{
    // x = m 2^e with m a whole number of 24 bits and e >= 0. x/(2 pi) modulo 1 needs only
    // the bits of 1/(2 pi) from e + 1 on: those before give whole turns. 128 of them leave
    // an error below 2^-104 of a turn.
    const auto bits = bitCast<std::uint32_t> (x) & 0x7fffffffu;
    const auto m = static_cast<std::uint64_t> ((bits & 0x7fffffu) | 0x800000u);
    const auto e = static_cast<int> (bits >> 23) - 150;

    const auto word = [] (int i) { return tables::kInverseTwoPiBits[static_cast<std::size_t> (i)]; };
    const int first = e / 64;
    const int shift = e % 64;
    const auto hi = shift == 0 ? word (first) : (word (first) << shift) | (word (first + 1) >> (64 - shift));
    const auto lo = shift == 0 ? word (first + 1) : (word (first + 1) << shift) | (word (first + 2) >> (64 - shift));

    using Wide = unsigned __int128;
    const Wide turn = (static_cast<Wide> (m * hi) << 64) + static_cast<Wide> (m) * lo; // fraction of a turn, times 2^128

    // 1024 steps of pi/512 to the turn: the top 10 bits count them, the rest is the part
    // step left over, taken to the nearest step.
    static_assert (tables::kAngleSteps == 1024);
    k = static_cast<std::int64_t> (turn >> 118);
    const Wide rest = turn & ((Wide { 1 } << 118) - 1);
    __int128 signedRest = static_cast<__int128> (rest);

    if (rest >= (Wide { 1 } << 117))
    {
        ++k;
        signedRest -= static_cast<__int128> (Wide { 1 } << 118);
    }

    r = static_cast<double> (signedRest) * 0x1p-118 * tables::kRadiansPerStep;
}

void sinCosOutsideMainRange (float x, float& sine, float& cosine) noexcept
{
    if (! std::isfinite (x))
    {
        sine = cosine = x - x; // NaN for an infinity and for a NaN
        return;
    }

    // Below 2^-26, sin x lies within x^3/6 < 2^-52 |x| of x and cos x within 2^-53 of 1:
    // closer than any halfway point, so those are the correctly rounded results (zeros
    // and subnormals included).
    if (std::abs (x) < 0x1p-26f)
    {
        sine = x;
        cosine = 1.0f;
        return;
    }

    std::int64_t k = 0;
    double r = 0.0;
    reduceLargeToStep (x, k, r);

    double s = 0.0, c = 0.0;
    sinCosOfStep<float> (k, r, s, c);

    // sin is odd, cos even; the reduction took |x|.
    sine = roundAnyOnce (Function::sin, x, x < 0.0f ? -s : s);
    cosine = roundAnyOnce (Function::cos, x, c);
}

namespace
{
    template <typename Base>
    bool expValueInDouble (float x, double& y) noexcept
    {
        if (std::isnan (x))
            return false;

        y = expInDouble<Base> (std::min (std::max (x, Base::lowest), Base::highest));
        return true;
    }
} // namespace

bool valueInDouble (Function function, float x, double& y) noexcept
{
    switch (function)
    {
        case Function::exp:
            return expValueInDouble<BaseE> (x, y);
        case Function::exp2:
            return expValueInDouble<Base2> (x, y);
        case Function::exp10:
            return expValueInDouble<Base10> (x, y);
        case Function::log:
        {
            const auto bits = bitCast<std::uint32_t> (x);
            if (isPositiveNormal (x))
                y = logInDouble (x);
            else if (bits > 0 && bits < 0x00800000u)
                y = logInDouble (static_cast<float> (bits), -149);
            else
                return false;
            return true;
        }
        case Function::sin:
        case Function::cos:
        {
            if (! std::isfinite (x) || std::abs (x) < 0x1p-26f)
                return false;

            std::int64_t k = 0;
            double r = 0.0, s = 0.0, c = 0.0;
            if (std::abs (x) < 0x1p23f)
                r = reduceToStep (x, k);
            else
                reduceLargeToStep (x, k, r);

            sinCosOfStep<float> (k, r, s, c);
            y = function == Function::cos ? c : (std::abs (x) >= 0x1p23f && x < 0.0f ? -s : s);
            return true;
        }
    }

    return false;
}

} // namespace vlrp::maths::detail
