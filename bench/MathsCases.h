#pragma once

#include "plugin/dsp/Lanes.h"

// The chain's maths functions as the benchmarks time them. The cases are compiled once for
// each build of the chain (MathsCases.cpp), so the same functions are timed as each build
// inlines them into its passes.
namespace maths_bench
{

struct FunctionCase
{
    const char* name;
    float low, high; // the range the chain gives the function
    float (*library) (float);
    float (*ours) (float);
    vlrp::Lanes (*ours2) (vlrp::Lanes);
    vlrp::Lanes4 (*ours4) (vlrp::Lanes4);
};

constexpr int numFunctionCases = 5;

} // namespace maths_bench

namespace vlrp::bench
{
/** This build's cases: an array of numFunctionCases. */
const maths_bench::FunctionCase* functionCases() noexcept;

/** The floor of the chain's maths at rest, as this build makes the calls: exp2 of a
    channel pair per frame (arguments two to a frame). Returns a sum to keep. */
float floorAtRest (const float* octaves, int frames) noexcept;

/** The floor with the envelope firing: exp, exp2 and sinCos of a pair per frame. */
float floorWorstCase (const float* release, const float* octaves, const float* omega, int frames) noexcept;
} // namespace vlrp::bench
