#pragma once

#include <cstddef>

namespace vlrp
{

struct ChainSettings;
struct SignalChain;

/** The chain's hot code (the block passes and the maths they inline) is compiled twice on
    x86-64: for the baseline every such processor has, and for x86-64-v3 (AVX2), whose
    registers hold four doubles and whose three-operand forms save moves (a tenth to a
    quarter off the chain's time with the envelope firing). Both give the same bits:
    every function is correctly rounded and no multiply-add is ever fused. The wide build
    runs where the processor and the system support it. */
enum class ChainBuild
{
    baseline,
    avx2
};

/** One block pass: the chain for a channel count and a set of colour switches. The chain
    and settings are passed untyped because each build has the types under its own name;
    their layouts are the same (layoutOfThisBuild). */
using ChainPass = float (*) (void* chain, float* const* channels, int numSamples, const void* settings) noexcept;

/** Indexed by saturation + 2 x 12-bit + 4 x noise + 8 x stereo. */
constexpr int numChainPasses = 16;

/** The passes of the build this file is compiled in. */
const ChainPass* passesOfThisBuild() noexcept;

/** The sizes of the types a pass works on, as this build lays them out: a pass of one
    build may only be handed the other's chain if the two agree. */
std::size_t layoutOfThisBuild() noexcept;

/** The passes of the build in use: the widest this processor runs, unless the environment
    variable VELOUR_CHAIN_BUILD names "baseline" (for comparisons), chosen on first use. */
const ChainPass* activeChainPasses() noexcept;

/** The build in use. */
ChainBuild activeChainBuild() noexcept;

/** Whether this program has the build and this processor and system can run it. */
bool canRunChainBuild (ChainBuild build) noexcept;

/** Puts a build in use from now on (benchmarks and tests); false, and nothing changed,
    for a build that cannot run here. Never while a chain is processing. */
bool useChainBuild (ChainBuild build) noexcept;

/** "baseline" or "avx2". */
const char* nameOf (ChainBuild build) noexcept;

} // namespace vlrp
