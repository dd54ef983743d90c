#pragma once

// The correctly rounded single-precision value of exp, exp2, exp10, log, sin and cos,
// from MPFR: the true value rounded to the nearest float, ties to even, subnormals
// and overflow included.

#include "plugin/dsp/Maths.h"
#include "plugin/dsp/MathsHardCases.h"

#include <mpfr.h>

#include <vector>

namespace vlrp::maths::reference
{

using detail::Function;

inline const char* nameOf (Function function)
{
    switch (function)
    {
        case Function::exp:
            return "exp";
        case Function::exp2:
            return "exp2";
        case Function::exp10:
            return "exp10";
        case Function::log:
            return "log";
        case Function::sin:
            return "sin";
        case Function::cos:
            return "cos";
    }
    return "?";
}

inline constexpr Function kAllFunctions[] = { Function::exp, Function::exp2, Function::exp10,
                                              Function::log, Function::sin, Function::cos };

/** MPFR's answer; safe to call from several threads at once. */
inline float correctlyRounded (Function function, float x)
{
    // A float's exponent range in MPFR's terms (0.1b x 2^e): 2^-149 is 0.1b x 2^-148.
    // These settings and the variables below belong to the calling thread.
    mpfr_set_emin (-148);
    mpfr_set_emax (128);

    mpfr_t in, out;
    mpfr_init2 (in, 24);
    mpfr_init2 (out, 24);
    mpfr_set_flt (in, x, MPFR_RNDN);

    int inexact = 0;
    switch (function)
    {
        case Function::exp:
            inexact = mpfr_exp (out, in, MPFR_RNDN);
            break;
        case Function::exp2:
            inexact = mpfr_exp2 (out, in, MPFR_RNDN);
            break;
        case Function::exp10:
            inexact = mpfr_exp10 (out, in, MPFR_RNDN);
            break;
        case Function::log:
            inexact = mpfr_log (out, in, MPFR_RNDN);
            break;
        case Function::sin:
            inexact = mpfr_sin (out, in, MPFR_RNDN);
            break;
        case Function::cos:
            inexact = mpfr_cos (out, in, MPFR_RNDN);
            break;
    }

    mpfr_subnormalize (out, inexact, MPFR_RNDN);
    const float result = mpfr_get_flt (out, MPFR_RNDN);
    mpfr_clear (in);
    mpfr_clear (out);
    return result;
}

/** The function under test, by name. */
inline float ours (Function function, float x)
{
    float s = 0.0f, c = 0.0f;
    switch (function)
    {
        case Function::exp:
            return maths::exp (x);
        case Function::exp2:
            return maths::exp2 (x);
        case Function::exp10:
            return maths::exp10 (x);
        case Function::log:
            return maths::log (x);
        case Function::sin:
            maths::sinCos (x, s, c);
            return s;
        case Function::cos:
            maths::sinCos (x, s, c);
            return c;
    }
    return 0.0f;
}

/** The hard cases kept for a function, in the order of their arguments' bits. */
inline std::vector<tables::HardCase> keptHardCases (Function function)
{
    const auto cases = detail::keptHardCases (function);
    return { cases.begin, cases.end };
}

/** Same bits, or both NaN. */
inline bool sameResult (float a, float b)
{
    if (a != a || b != b)
        return a != a && b != b;
    return detail::bitCast<std::uint32_t> (a) == detail::bitCast<std::uint32_t> (b);
}

} // namespace vlrp::maths::reference
