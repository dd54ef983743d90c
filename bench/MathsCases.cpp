/*
 * Puts each maths function of the chain beside its C library counterpart as plain function
 * pointers, and runs the chain's versions over whole arrays. The table pairs one library function
 * with the float, Lanes and Lanes4 instances of one template, so a caller can time all four alike.
 * The two floor loops instead call the maths directly on channel pairs and fold every result into
 * the value they return.
 */
#include "bench/MathsCases.h"

#include "plugin/dsp/Maths.h"

#include <cmath>

namespace vlrp::bench
{

namespace
{
    // Adding the two results fits the table's one-argument, one-result signature and leaves
    // neither unused.
    float librarySinCos (float x)
    {
        float s, c;
        ::sincosf (x, &s, &c);
        return s + c;
    }

    template <typename Value>
    Value oursSinCos (Value x)
    {
        Value s, c;
        maths::sinCos (x, s, c);
        return s + c;
    }

    // Out of line, as the table's pointers need them; each inlines the function it times.
    template <typename Value>
    Value oursExp (Value x)
    {
        return maths::exp (x);
    }

    template <typename Value>
    Value oursExp2 (Value x)
    {
        return maths::exp2 (x);
    }

    template <typename Value>
    Value oursExp10 (Value x)
    {
        return maths::exp10 (x);
    }

    template <typename Value>
    Value oursLog (Value x)
    {
        return maths::log (x);
    }

    // Entries follow FunctionCase's field order; a row left out would still compile, with null
    // pointers in its place.
    const maths_bench::FunctionCase cases[maths_bench::numFunctionCases] = {
        { "exp (release, saturation)", -3.0f, 0.0f, ::expf, oursExp<float>, oursExp<Lanes>, oursExp<Lanes4> },
        { "exp2 (cutoff sweep)", 0.0f, 6.0f, ::exp2f, oursExp2<float>, oursExp2<Lanes>, oursExp2<Lanes4> },
        { "exp10 (decibel gains)", -5.0f, 1.0f, ::exp10f, oursExp10<float>, oursExp10<Lanes>, oursExp10<Lanes4> },
        { "log (noise table)", 1.0e-4f, 1.0f, ::logf, oursLog<float>, oursLog<Lanes>, oursLog<Lanes4> },
        { "sinCos (coefficients)", 0.006f, 2.83f, librarySinCos, oursSinCos<float>, oursSinCos<Lanes>, oursSinCos<Lanes4> },
    };
} // namespace

const maths_bench::FunctionCase* functionCases() noexcept { return cases; }

namespace
{
    // Frame 3 reads values[6] and values[7], so the array must hold 2 * frames floats.
    Lanes pairAt (const float* values, int frame) noexcept { return Lanes { values[2 * frame], values[2 * frame + 1] }; }

    float sumOf (Lanes sum) noexcept { return sum[0] + sum[1]; }
} // namespace

float floorAtRest (const float* octaves, int frames) noexcept
{
    // Sums each channel in its own lane; zero frames give 0.
    Lanes sum {};
    for (int i = 0; i < frames; ++i)
        sum += maths::exp2 (pairAt (octaves, i));
    return sumOf (sum);
}

float floorWorstCase (const float* release, const float* octaves, const float* omega, int frames) noexcept
{
    Lanes sum {};
    for (int i = 0; i < frames; ++i)
    {
        Lanes s, c;
        sum += maths::exp (pairAt (release, i));
        sum += maths::exp2 (pairAt (octaves, i));
        maths::sinCos (pairAt (omega, i), s, c);
        sum += s + c;
    }
    return sumOf (sum);
}

} // namespace vlrp::bench
