#pragma once

#include "plugin/dsp/Lanes.h"
#include "plugin/dsp/MathsTables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The lane forms are inlined wherever they are used, so that their constants, tables and
// results stay in registers across a caller's loop; compilers would call them otherwise.
#define VLRP_MATHS_INLINE [[gnu::always_inline]] inline

/** The chain's exponentials, logarithm, sine and cosine, correctly rounded: each returns
    the float nearest (ties to even) to the true value at its float argument, whatever the
    platform or C library. For a float, Lanes or Lanes4; every lane gets exactly the bits
    the float form gives.

    Each is worked in double precision to within a few units of the double's last place,
    then rounded once to float. Only when that double lies within a hair of a point halfway
    between two floats can the rounding go either way; those few arguments were found by
    checking every float against MPFR, and their results are kept in MathsHardCases.h.

    Where each function's path runs (all in detail below, the out-of-line parts in Maths.cpp):
    - exp, exp2, exp10: expOf, one template over the base (BaseE, Base2, Base10); normal
      results from expInDouble and roundOnce, the rest from expOutsideNormalRange.
    - log: log, with logInDouble and roundOnce; zero, negative, subnormal, infinite and NaN
      arguments in logSpecialCase.
    - sinCos: sinCosOf, with reduceToStep, sinCosOfStep and roundOnce's two halves for each
      result; tiny, huge and non-finite arguments in sinCosOutsideMainRange, which reduces
      huge ones with reduceLargeToStep.
    The lane core that all of them share: the double lanes (Wide), the constants, gather,
    roundToInteger and the halfway test with its kept hard cases (hardToRound, settle). A
    function's exactness argument is in the comments along its path. */
namespace vlrp::maths
{

namespace tables
{
    struct HardCase;
}

float exp (float x) noexcept;
float exp2 (float x) noexcept;
float exp10 (float x) noexcept;
float log (float x) noexcept;
void sinCos (float x, float& sine, float& cosine) noexcept;

template <typename Value>
Value exp (Value x) noexcept;
template <typename Value>
Value exp2 (Value x) noexcept;
template <typename Value>
Value exp10 (Value x) noexcept;
template <typename Value>
Value log (Value x) noexcept;
template <typename Value>
void sinCos (Value x, Value& sine, Value& cosine) noexcept;

//==============================================================================
namespace detail
{
    /** Doubles side by side, as many as the value type has floats, the same number of
        64-bit integers, and twice as many 32-bit words. Four lanes are worked as two pairs
        where registers hold two doubles, and need none of their own there. */
    template <typename Value>
    struct Wide
    {
        using Double = double;
        using Int = std::int64_t;
        using UInt = std::uint64_t;
        using Words = std::uint32_t;
    };

    template <>
    struct Wide<Lanes>
    {
        using Double = double __attribute__ ((vector_size (16)));
        using Int = std::int64_t __attribute__ ((vector_size (16)));
        using UInt = std::uint64_t __attribute__ ((vector_size (16)));
        using Words = std::int32_t __attribute__ ((vector_size (16)));
    };

#if defined(__AVX2__)
    /** With AVX2 four doubles fill a register: four lanes are worked as one. */
    constexpr bool fourLanesInOne = true;

    template <>
    struct Wide<Lanes4>
    {
        using Double = double __attribute__ ((vector_size (32)));
        using Int = std::int64_t __attribute__ ((vector_size (32)));
        using UInt = std::uint64_t __attribute__ ((vector_size (32)));
        using Words = std::int32_t __attribute__ ((vector_size (32)));
    };
#else
    constexpr bool fourLanesInOne = false;
#endif

    /** Whether the functions work a value of this type in one piece, else as two pairs:
        where two doubles fill a register (SSE2, NEON), four lanes need two registers anyway,
        and compilers keep pairs in registers where they would spill wider vectors. */
    template <typename Value>
    constexpr bool inOnePiece = lanesIn<Value> != 4 || fourLanesInOne;

    template <typename Value>
    using DoubleOf = typename Wide<Value>::Double;
    template <typename Value>
    using IntOf = typename Wide<Value>::Int;
    template <typename Value>
    using UIntOf = typename Wide<Value>::UInt;

    /** A float's bits as a signed integer, lane by lane: also the type of the whole numbers
        the functions work with (table indices, octaves), which all fit 32 bits. */
    template <typename Value>
    using BitsOf = std::conditional_t<isLanes<Value>, MaskOf<Value>, std::int32_t>;

    template <typename To, typename From>
    inline To bitCast (From from) noexcept
    {
        static_assert (sizeof (To) == sizeof (From));
        To to;
        std::memcpy (&to, &from, sizeof (to));
        return to;
    }

    template <typename Value>
    inline DoubleOf<Value> widen (Value x) noexcept
    {
        if constexpr (isLanes<Value>)
            return __builtin_convertvector(x, DoubleOf<Value>);
        else
            return static_cast<double> (x);
    }

    template <typename Value>
    inline Value narrow (DoubleOf<Value> y) noexcept
    {
        if constexpr (isLanes<Value>)
            return __builtin_convertvector(y, Value);
        else
            return static_cast<float> (y);
    }

    /** The constants of the functions' arithmetic; Maths.cpp lists each one's value, and the
        compiler holds that list to this one. */
    enum Constant : int
    {
        kShifter,
        kStepsPerNat,
        kNatsPerStepHi,
        kNatsPerStepLo,
        kStepsPerOctave,
        kOctavesPerStep,
        kLn2,
        kStepsPerDecade,
        kDecadesPerStepHi,
        kDecadesPerStepLo,
        kLn10,
        kOne,
        kHalf,
        kThird,
        kFifth,
        kSixth,
        kSeventh,
        kMinusHalf,
        kMinusQuarter,
        kMinusSixth,
        kMinusEighth,
        kOver24,
        kOver120,
        kLn2Hi,
        kLn2Lo,
        kStepsPerRadian,
        kRadiansPerStep1,
        kRadiansPerStep2,
        kRadiansPerStep3,
        kNumConstants
    };

    /** Each constant four times over, for loading a lane-full at once. They are defined in
        Maths.cpp, where no other file's optimiser sees their values: one that sees them
        builds each lane-full from a scalar at every use, two instructions where a load,
        often folded into the arithmetic, does. */
    alignas (32) extern const std::array<std::array<double, 4>, kNumConstants> kConstantLanes;

    template <typename Value>
    inline DoubleOf<Value> constant (Constant which) noexcept
    {
        DoubleOf<Value> lanes;
        std::memcpy (&lanes, kConstantLanes[static_cast<std::size_t> (which)].data(), sizeof (lanes));
        return lanes;
    }

    /** f (index) for every lane's index: table reads one lane at a time. */
    template <typename Value, typename Index, typename Read>
    VLRP_MATHS_INLINE auto gather (Index index, Read&& read) noexcept
    {
        if constexpr (isLanes<Value>)
        {
            using Element = decltype (read (std::size_t {}));
            std::conditional_t<std::is_same_v<Element, double>, DoubleOf<Value>, UIntOf<Value>> out {};
            for (int lane = 0; lane < lanesIn<Value>; ++lane)
                out[lane] = read (static_cast<std::size_t> (index[lane]));
            return out;
        }
        else
        {
            return read (static_cast<std::size_t> (index));
        }
    }

    /** Round to the nearest integer, ties to even, for |x| < 2^51, and that integer. */
    template <typename Value>
    VLRP_MATHS_INLINE DoubleOf<Value> roundToInteger (DoubleOf<Value> x, IntOf<Value>& integer) noexcept
    {
        // Adding 1.5 x 2^52 leaves no bits below the units: the addition rounds x to an
        // integer, which is then the difference of the sum's bits and the shifter's.
        const auto shifter = constant<Value> (kShifter);
        const auto sum = x + shifter;
        integer = bitCast<IntOf<Value>> (sum) - bitCast<IntOf<Value>> (shifter);
        return sum - shifter;
    }

    /** Where rounding y to float could go either way on an error of a few units of y's
        last place: y lies that close to a point halfway between two normal floats. As 32-bit
        words, two to a double, of which the low one (the first) holds the answer: a double
        has 29 bits more than a float, all in its low word, and halfway is 1 followed by 28
        zeros. */
    template <typename Value>
    VLRP_MATHS_INLINE auto nearHalfway (DoubleOf<Value> y) noexcept
    {
        constexpr std::int32_t dropped = 0x1fffffff;
        constexpr std::int32_t lowest = 0x10000000 - 512;

        if constexpr (isLanes<Value>)
        {
            const auto words = bitCast<typename Wide<Value>::Words> (y);
            return (((words & dropped) - lowest) & ~1023) == 0;
        }
        else
        {
            const auto word = static_cast<std::int32_t> (bitCast<std::uint64_t> (y) & 0xffffffffu);
            return (((word & dropped) - lowest) & ~1023) == 0;
        }
    }

    enum class Function
    {
        exp,
        exp2,
        exp10,
        log,
        sin,
        cos
    };

    /** The float nearest the true value at x, where y is the double worked out for it and
        lies near a halfway point or among the subnormals: the kept result when x is a hard
        case, else y rounded. */
    float settle (Function function, float x, double y) noexcept;

    /** The hard cases kept for a function, sorted by their arguments' bits. */
    struct KeptHardCases
    {
        const tables::HardCase* begin;
        const tables::HardCase* end;
    };

    KeptHardCases keptHardCases (Function function) noexcept;

    /** nearHalfway (y) where it counts: for lanes, only the low word of each double. */
    template <typename Value>
    VLRP_MATHS_INLINE auto hardToRound (DoubleOf<Value> y) noexcept
    {
        if constexpr (lanesIn<Value> == 4)
            return nearHalfway<Value> (y) & typename Wide<Value>::Words { -1, 0, -1, 0, -1, 0, -1, 0 };
        else if constexpr (isLanes<Value>)
            return nearHalfway<Value> (y) & typename Wide<Value>::Words { -1, 0, -1, 0 };
        else
            return nearHalfway<Value> (y);
    }

    /** Replaces the results that hardToRound marks with settled ones. */
    template <typename Value, typename Mask>
    inline void settleWhere (Mask hard, Function function, Value x, DoubleOf<Value> y, Value& result) noexcept
    {
        if constexpr (isLanes<Value>)
        {
            for (int lane = 0; lane < lanesIn<Value>; ++lane)
                if (hard[2 * lane])
                    result[lane] = settle (function, x[lane], y[lane]);
        }
        else if (hard)
        {
            result = settle (function, x, y);
        }
    }

    /** y rounded to float, for arguments whose results are normal floats. */
    template <typename Value>
    VLRP_MATHS_INLINE Value roundOnce (Function function, Value x, DoubleOf<Value> y) noexcept
    {
        auto result = narrow<Value> (y);
        const auto hard = hardToRound<Value> (y);

        if (anyOf (hard))
            settleWhere (hard, function, x, y, result);

        return result;
    }

    /** y rounded to float for any argument, subnormal results included. */
    float roundAnyOnce (Function function, float x, double y) noexcept;

    //==============================================================================
    /** b^x as b^x = 2^(k/128) e^s: k the nearest whole number of 128ths of an octave, s what
        is left in natural units. The reduction subtracts k times the step in two parts, the
        first short enough that its product with k is exact; for b = 2 one part is exact. */
    struct BaseE
    {
        static constexpr Function function = Function::exp;
        static constexpr Constant stepsPerUnit = kStepsPerNat; // 128 log2(b)
        static constexpr Constant unitsPerStepHi = kNatsPerStepHi;
        static constexpr Constant unitsPerStepLo = kNatsPerStepLo;
        static constexpr bool exactStep = false;                         // whether unitsPerStepHi is the whole step
        static constexpr bool natural = true;                            // whether b is e
        static constexpr float normalFrom = -87.0f, finiteBelow = 88.0f; // results normal and finite in between
        static constexpr float lowest = -120.0f, highest = 100.0f;       // beyond these the result is 0 or infinity
    };

    struct Base2
    {
        static constexpr Function function = Function::exp2;
        static constexpr Constant stepsPerUnit = kStepsPerOctave;
        static constexpr Constant unitsPerStepHi = kOctavesPerStep;
        static constexpr Constant natsPerUnit = kLn2;
        static constexpr bool exactStep = true;
        static constexpr bool natural = false;
        static constexpr float normalFrom = -125.0f, finiteBelow = 127.0f;
        static constexpr float lowest = -160.0f, highest = 160.0f;
    };

    struct Base10
    {
        static constexpr Function function = Function::exp10;
        static constexpr Constant stepsPerUnit = kStepsPerDecade;
        static constexpr Constant unitsPerStepHi = kDecadesPerStepHi;
        static constexpr Constant unitsPerStepLo = kDecadesPerStepLo;
        static constexpr Constant natsPerUnit = kLn10;
        static constexpr bool exactStep = false;
        static constexpr bool natural = false;
        static constexpr float normalFrom = -37.0f, finiteBelow = 38.0f;
        static constexpr float lowest = -50.0f, highest = 50.0f;
    };

    /** b^x in double precision, for lowest <= x <= highest. */
    template <typename Base, typename Value>
    VLRP_MATHS_INLINE DoubleOf<Value> expInDouble (Value x) noexcept
    {
        const auto c = constant<Value>;
        const auto xd = widen (x);

        IntOf<Value> k;
        const auto kd = roundToInteger<Value> (xd * c (Base::stepsPerUnit), k);

        DoubleOf<Value> s;
        if constexpr (Base::exactStep)
            s = (xd - kd * c (Base::unitsPerStepHi)) * c (Base::natsPerUnit);
        else if constexpr (Base::natural)
            s = (xd - kd * c (Base::unitsPerStepHi)) - kd * c (Base::unitsPerStepLo);
        else
            s = ((xd - kd * c (Base::unitsPerStepHi)) - kd * c (Base::unitsPerStepLo)) * c (Base::natsPerUnit);

        // e^s - 1 by its Taylor series, in Estrin's order for a short chain of dependent
        // operations: |s| <= ln 2 / 256, so the first term left out, s^6 / 6!, is below
        // 2^-60 of the result.
        const auto s2 = s * s;
        const auto expm1 = s + s2 * ((c (kHalf) + s * c (kSixth)) + s2 * (c (kOver24) + s * c (kOver120)));

        // 2^(k/128): the table's bits for k modulo 128, with the whole octaves of k added
        // to the exponent field.
        const auto stepBits = gather<Value> (k & (tables::kExpSteps - 1), [] (std::size_t j) { return tables::kExp2StepBits[j]; });
        const auto step = bitCast<DoubleOf<Value>> (stepBits + (bitCast<UIntOf<Value>> (k) << 45));

        return step + step * expm1;
    }

    /** b^x for arguments whose result is 0, subnormal, infinite or NaN, or close to those. */
    template <typename Base>
    float expOutsideNormalRange (float x) noexcept;

    template <typename Base, typename Value>
    VLRP_MATHS_INLINE Value expOf (Value x) noexcept
    {
        const auto constant = splat<Value>;

        if constexpr (! inOnePiece<Value>)
        {
            return joinPairs (expOf<Base> (lowPair (x)), expOf<Base> (highPair (x)));
        }
        else if (! allOf ((x > constant (Base::normalFrom)) & (x < constant (Base::finiteBelow))))
        {
            // Outside the range of normal, finite results; a NaN fails both comparisons.
            if constexpr (isLanes<Value>)
                return eachLane (x, [] (float value) { return expOf<Base> (value); });
            else
                return expOutsideNormalRange<Base> (x);
        }
        else
        {
            return roundOnce (Base::function, x, expInDouble<Base> (x));
        }
    }

    //==============================================================================
    /** True where x is a positive normal float; the others have their own answers. */
    template <typename Value>
    inline auto isPositiveNormal (Value x) noexcept
    {
        const auto bits = bitCast<BitsOf<Value>> (x);
        if constexpr (isLanes<Value>)
            return (bits >= 0x00800000) & (bits < 0x7f800000);
        else
            return bits >= 0x00800000 && bits < 0x7f800000;
    }

    /** ln x for positive normal x in double precision: x = 2^e m with m in [0.7, 1.4), m
        near an interval's c, ln x = e ln 2 - ln(1/c) + ln(1 + (m/c - 1)). m/c - 1 is exact
        because 1/c has 20 bits. */
    template <typename Value>
    VLRP_MATHS_INLINE DoubleOf<Value> logInDouble (Value x, int extraOctaves = 0) noexcept
    {
        const auto bits = bitCast<BitsOf<Value>> (x);
        const auto fromOffset = bits - static_cast<std::int32_t> (tables::kLogOffsetBits);
        const auto exponent = (fromOffset >> 23) + extraOctaves;
        const auto interval = (fromOffset >> 16) & 127;
        const auto mantissa = bitCast<Value> (bits - (fromOffset & static_cast<std::int32_t> (0xff800000)));

        DoubleOf<Value> e;
        if constexpr (isLanes<Value>)
            e = __builtin_convertvector(exponent, DoubleOf<Value>);
        else
            e = static_cast<double> (exponent);

        const auto index = interval;
        const auto inverse = gather<Value> (index, [] (std::size_t j) { return tables::kLogSteps[j].inverse; });
        const auto logHi = gather<Value> (index, [] (std::size_t j) { return tables::kLogSteps[j].logHi; });
        const auto logLo = gather<Value> (index, [] (std::size_t j) { return tables::kLogSteps[j].logLo; });

        const auto c = constant<Value>;
        const auto r = widen (mantissa) * inverse - c (kOne);

        // ln(1 + r) by its Taylor series in Estrin's order: |r| < 2^-7, so r^9/9 is below
        // 2^-59 of the result.
        const auto r2 = r * r;
        const auto r4 = r2 * r2;
        const auto log1p = r + r2 * (((c (kMinusHalf) + r * c (kThird)) + r2 * (c (kMinusQuarter) + r * c (kFifth))) + r4 * ((c (kMinusSixth) + r * c (kSeventh)) + r2 * c (kMinusEighth)));

        // e ln2hi + logHi is exact: both have their last bit at or above 2^-46.
        return (e * c (kLn2Hi) + logHi) + ((e * c (kLn2Lo) + logLo) + log1p);
    }

    //==============================================================================

    /** sin and cos of a + r, where a = j pi/512 and |r| <= pi/1024 (a little more after a
        rounded reduction), in double precision. */
    template <typename Value>
    VLRP_MATHS_INLINE void sinCosOfStep (IntOf<Value> j, DoubleOf<Value> r, DoubleOf<Value>& sine, DoubleOf<Value>& cosine) noexcept
    {
        const auto index = j & (tables::kAngleSteps - 1);
        const auto sa = gather<Value> (index, [] (std::size_t i) { return tables::kAngles[i].sine; });
        const auto ca = gather<Value> (index, [] (std::size_t i) { return tables::kAngles[i].cosine; });

        // Taylor series in Estrin's order; the first terms left out, r^7/7! and r^6/6!, are
        // below 2^-62 of sin r and 2^-59 of cos r. Scaled by the table's sine and cosine
        // (at most 1), that is a small fraction of the double's last place in the result, far
        // inside the halfway test's margin.
        const auto c = constant<Value>;
        const auto r2 = r * r;
        const auto sr = r + r * r2 * (c (kMinusSixth) + r2 * c (kOver120));
        const auto crMinus1 = r2 * (c (kMinusHalf) + r2 * c (kOver24));

        // The table value plus a small correction: one rounding on the large part.
        sine = sa + (sa * crMinus1 + ca * sr);
        cosine = ca + (ca * crMinus1 - sa * sr);
    }

    /** x = k pi/512 + r for |x| < 2^23, so |k| < 2^23 512/pi < 2^31: pi/512 in three parts,
        the first two of 22 bits, whose products with k (at most 31 bits) fit a double's 53
        and are exact. */
    template <typename Value>
    VLRP_MATHS_INLINE DoubleOf<Value> reduceToStep (Value x, IntOf<Value>& k) noexcept
    {
        const auto c = constant<Value>;
        const auto xd = widen (x);
        const auto kd = roundToInteger<Value> (xd * c (kStepsPerRadian), k);
        return ((xd - kd * c (kRadiansPerStep1)) - kd * c (kRadiansPerStep2)) - kd * c (kRadiansPerStep3);
    }

    /** The same for any finite |x| >= 2^23, from the bits of 1/(2 pi). */
    void reduceLargeToStep (float x, std::int64_t& k, double& r) noexcept;

    /** ln x for zero, negative, subnormal, infinite and NaN x. */
    float logSpecialCase (float x) noexcept;
    /** sin x and cos x for |x| < 2^-26, |x| >= 2^23, infinities and NaN. */
    void sinCosOutsideMainRange (float x, float& sine, float& cosine) noexcept;

    /** The double that the float form rounds for x, where its result comes from one (for
        the checks that find and keep the hard cases); false where x has an answer of its own. */
    bool valueInDouble (Function function, float x, double& y) noexcept;
} // namespace detail

//==============================================================================
template <typename Value>
VLRP_MATHS_INLINE Value exp (Value x) noexcept
{
    return detail::expOf<detail::BaseE> (x);
}

template <typename Value>
VLRP_MATHS_INLINE Value exp2 (Value x) noexcept
{
    return detail::expOf<detail::Base2> (x);
}

template <typename Value>
VLRP_MATHS_INLINE Value exp10 (Value x) noexcept
{
    return detail::expOf<detail::Base10> (x);
}

inline float exp (float x) noexcept { return exp<float> (x); }
inline float exp2 (float x) noexcept { return exp2<float> (x); }
inline float exp10 (float x) noexcept { return exp10<float> (x); }

template <typename Value>
VLRP_MATHS_INLINE Value log (Value x) noexcept
{
    if constexpr (! detail::inOnePiece<Value>)
        return joinPairs (log (lowPair (x)), log (highPair (x)));
    else if (! allOf (detail::isPositiveNormal (x)))
    {
        // Zero, negative, subnormal, infinite and NaN arguments have answers of their own.
        if constexpr (isLanes<Value>)
            return eachLane (x, [] (float value) { return log (value); });
        else
            return detail::logSpecialCase (x);
    }
    else
    {
        return detail::roundOnce (detail::Function::log, x, detail::logInDouble (x));
    }
}

inline float log (float x) noexcept { return log<float> (x); }

namespace detail
{
    /** sinCos for a float or lanes worked in one piece. */
    template <typename Value>
    VLRP_MATHS_INLINE void sinCosOf (Value x, Value& sine, Value& cosine) noexcept
    {
        const auto constant = splat<Value>;
        const auto magnitude = absolute (x);

        // Tiny, huge and non-finite arguments have paths of their own; a NaN fails both comparisons.
        if (! allOf ((magnitude >= constant (0x1p-26f)) & (magnitude < constant (0x1p23f))))
        {
            if constexpr (isLanes<Value>)
            {
                for (int lane = 0; lane < lanesIn<Value>; ++lane)
                {
                    float s, c;
                    sinCosOf (static_cast<float> (x[lane]), s, c);
                    sine[lane] = s;
                    cosine[lane] = c;
                }
            }
            else
            {
                sinCosOutsideMainRange (x, sine, cosine);
            }
            return;
        }

        IntOf<Value> k;
        const auto r = reduceToStep (x, k);

        DoubleOf<Value> s, c;
        sinCosOfStep<Value> (k, r, s, c);

        sine = narrow<Value> (s);
        cosine = narrow<Value> (c);
        const auto hardSine = hardToRound<Value> (s);
        const auto hardCosine = hardToRound<Value> (c);

        if (anyOf (hardSine | hardCosine))
        {
            settleWhere (hardSine, Function::sin, x, s, sine);
            settleWhere (hardCosine, Function::cos, x, c, cosine);
        }
    }
} // namespace detail

template <typename Value>
VLRP_MATHS_INLINE void sinCos (Value x, Value& sine, Value& cosine) noexcept
{
    if constexpr (! detail::inOnePiece<Value>)
    {
        Lanes lowSine, lowCosine, highSine, highCosine;
        detail::sinCosOf (lowPair (x), lowSine, lowCosine);
        detail::sinCosOf (highPair (x), highSine, highCosine);
        sine = joinPairs (lowSine, highSine);
        cosine = joinPairs (lowCosine, highCosine);
    }
    else
    {
        detail::sinCosOf (x, sine, cosine);
    }
}

inline void sinCos (float x, float& sine, float& cosine) noexcept { sinCos<float> (x, sine, cosine); }

} // namespace vlrp::maths

#undef VLRP_MATHS_INLINE
