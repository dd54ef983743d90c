#include "plugin/dsp/ChainBuild.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

// In the wide build itself (its own tests link it alone) there is nothing to choose.
#if defined(VLRP_WIDE_BUILD)

namespace vlrp
{
const ChainPasses& activeChainPasses() noexcept { return passesOfThisBuild(); }
ChainBuild activeChainBuild() noexcept { return ChainBuild::avx2; }
bool canRunChainBuild (ChainBuild build) noexcept { return build == ChainBuild::avx2; }
bool useChainBuild (ChainBuild build) noexcept { return build == ChainBuild::avx2; }
} // namespace vlrp

#else

 #if defined(VLRP_HAS_WIDE_BUILD)
// The same sources compiled for x86-64-v3, with the namespace under another name so that
// none of their code can stand in for the baseline's.
namespace vlrp_avx2
{
struct SignalChain;
struct ChainSettings;
using ChainPass = float (*) (SignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept;
const std::array<ChainPass, vlrp::numChainPasses>& passesOfThisBuild() noexcept;
std::size_t layoutOfThisBuild() noexcept;
} // namespace vlrp_avx2
 #endif

namespace vlrp
{

namespace
{
    std::atomic<const ChainPasses*> active { nullptr };

 #if defined(VLRP_HAS_WIDE_BUILD)
    /** A wide pass for the baseline's chain: the same type under the wide build's name, laid
        out alike (processorRunsWideBuild compares the layouts before the build is used). */
    template <int index>
    float widePass (SignalChain& chain, float* const* channels, int numSamples, const ChainSettings& settings) noexcept
    {
        return vlrp_avx2::passesOfThisBuild()[index](reinterpret_cast<vlrp_avx2::SignalChain&> (chain), channels, numSamples,
                                                     reinterpret_cast<const vlrp_avx2::ChainSettings&> (settings));
    }

    template <int... index>
    constexpr ChainPasses widePassesFor (std::integer_sequence<int, index...>) noexcept
    {
        return { { widePass<index>... } };
    }

    constexpr ChainPasses widePasses = widePassesFor (std::make_integer_sequence<int, numChainPasses> {});
 #endif

    bool processorRunsWideBuild() noexcept
    {
 #if defined(VLRP_HAS_WIDE_BUILD)
        // The compiler's check also asks the system whether it saves the wide registers.
        __builtin_cpu_init();
  #if defined(__clang__)
        // Clang (the sanitizer builds) names no level, nor F16C, LZCNT and MOVBE, which every
        // processor with AVX2, FMA and BMI2 also has.
        const bool wide = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")
                          && __builtin_cpu_supports ("bmi") && __builtin_cpu_supports ("bmi2");
  #else
        const bool wide = __builtin_cpu_supports ("x86-64-v3");
  #endif
        return wide && vlrp_avx2::layoutOfThisBuild() == layoutOfThisBuild();
 #else
        return false;
 #endif
    }

    const ChainPasses* passesOf (ChainBuild build) noexcept
    {
 #if defined(VLRP_HAS_WIDE_BUILD)
        if (build == ChainBuild::avx2)
            return &widePasses;
 #endif
        (void) build;
        return &passesOfThisBuild();
    }

    ChainBuild preferredBuild() noexcept
    {
        const char* const named = std::getenv ("VELOUR_CHAIN_BUILD");
        const bool baselineAsked = named != nullptr && std::strcmp (named, "baseline") == 0;
        return processorRunsWideBuild() && ! baselineAsked ? ChainBuild::avx2 : ChainBuild::baseline;
    }
} // namespace

const ChainPasses& activeChainPasses() noexcept
{
    const ChainPasses* passes = active.load (std::memory_order_acquire);
    if (passes == nullptr)
    {
        // Any thread that gets here chooses the same; the first store stands.
        const ChainPasses* chosen = passesOf (preferredBuild());
        active.compare_exchange_strong (passes, chosen, std::memory_order_acq_rel);
        passes = active.load (std::memory_order_acquire);
    }
    return *passes;
}

ChainBuild activeChainBuild() noexcept
{
    return &activeChainPasses() == &passesOfThisBuild() ? ChainBuild::baseline : ChainBuild::avx2;
}

bool canRunChainBuild (ChainBuild build) noexcept { return build == ChainBuild::baseline || processorRunsWideBuild(); }

bool useChainBuild (ChainBuild build) noexcept
{
    if (! canRunChainBuild (build))
        return false;

    active.store (passesOf (build), std::memory_order_release);
    return true;
}

} // namespace vlrp

#endif

namespace vlrp
{
const char* nameOf (ChainBuild build) noexcept { return build == ChainBuild::avx2 ? "avx2" : "baseline"; }
} // namespace vlrp
