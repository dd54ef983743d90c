#pragma once

#include <array>
#include <cstddef>

namespace vlrp
{

struct ChainSettings;
struct SignalChain;

/** The chain's hot code (the block passes and the maths they inline) is compiled twice on
    x86-64: for the baseline every such processor has, and for x86-64-v3 (AVX2), whose
    registers hold four doubles and whose three-operand forms save moves (bench/README.md:
    velour_paired_bench times both). Both give the same bits:
    every function is correctly rounded and no multiply-add is ever fused. The wide build
    runs where the processor and the system support it. */
enum class ChainBuild
{
    baseline,
    avx2
};

/** The switches a block pass is made for: the channel count and the colour stages. */
struct ChainSwitches
{
    bool stereo = false;
    bool saturation = false;
    bool bit12 = false;
    bool noise = false;
};

/** The pass for each set of switches: every set once. */
constexpr int numChainPasses = 16;

constexpr int passIndexOf (ChainSwitches on) noexcept
{
    return (on.saturation ? 1 : 0) + (on.bit12 ? 2 : 0) + (on.noise ? 4 : 0) + (on.stereo ? 8 : 0);
}

/** The switches of the pass at an index: the set that passIndexOf puts there. */
constexpr ChainSwitches switchesOfPass (int index) noexcept
{
    for (int bits = 0; bits < numChainPasses; ++bits)
    {
        const ChainSwitches on { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0 };
        if (passIndexOf (on) == index)
            return on;
    }
    return {};
}

/** One block pass: the chain for a channel count and a set of colour switches. */
using ChainPass = float (*) (SignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept;

using ChainPasses = std::array<ChainPass, numChainPasses>;

/** The passes of the build this file is compiled in, by passIndexOf. */
const ChainPasses& passesOfThisBuild() noexcept;

/** The sizes of the types a pass works on, as this build lays them out. The wide build's
    types are the baseline's compiled again under a namespace of their own (so that none of
    their inline code, compiled for AVX2, can stand in for the baseline's): they are other
    types, and a chain is handed across by a cast, sound only where both builds lay them out
    alike. Neither compiler sees the other build's types, so the two are compared when the
    program starts. */
std::size_t layoutOfThisBuild() noexcept;

/** The passes of the build in use: the widest this processor runs, unless the environment
    variable VELOUR_CHAIN_BUILD names "baseline" (for comparisons), chosen on first use. */
const ChainPasses& activeChainPasses() noexcept;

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
