// The block chain against its yardstick, the framework's ladder filter with its cutoff moved
// every frame, and the chain's maths functions against the C library's, each in one paired
// run: the engines take turns block by block in the same loop, so that the machine's
// drifting speed falls on all of them alike, and each round's ratios are reported as
// medians over the rounds.
//
//   velour_paired_bench [rounds [scenario or function name part]]
#include "bench/MathsCases.h"
#include "plugin/dsp/ChainBuild.h"
#include "plugin/dsp/FilterChannelStage.h"
#include "plugin/dsp/Maths.h"
#include "plugin/dsp/SignalChain.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// An envelope cycle: six quiet blocks (the 5 ms + 300 ms envelope ends and 50 ms of quiet
// follow), then 28 loud blocks within the envelope, of which only the loud ones are timed.
constexpr int kQuietBlocks = 6;
constexpr int kLoudBlocks = 28;

struct Scenario
{
    const char* name;
    int channels;
    bool colour;
    bool envelopeFiring;
    bool moveSettings;           // new settings every block: the smoothers ramp and the coefficients follow
    bool loudNowAndThen = false; // at rest, the threshold below the peaks of the noise: one
                                 // sample in fifty is loud, too often for the envelope to fire
    bool hostDefaults = false;   // the processor's default settings on noise peaking at -18 dBFS,
                                 // as a host's test track: most samples are loud, the envelope
                                 // never fires and the colour stages never bend
};

const Scenario scenarios[] = {
    { "stereo at rest, colour off", 2, false, false, false },
    { "stereo at rest, loud now and then", 2, false, false, false, true },
    { "stereo at rest, colour on", 2, true, false, false },
    { "stereo, envelope firing, colour off", 2, false, true, false },
    { "stereo, envelope firing, colour on", 2, true, true, false },
    { "stereo, settings moving every block", 2, true, false, true },
    { "mono at rest, colour off", 1, false, false, false },
    { "mono, envelope firing, colour on", 1, true, true, false },
    { "stereo, noise at -18 dBFS, defaults", 2, true, false, false, false, true },
};

using Channels = std::vector<std::vector<float>>;

/** Input for a whole cycle of blocks: steady noise at rest; silence, then loud noise, to fire. */
Channels makeInput (const Scenario& scenario, int blocks)
{
    std::mt19937 engine { 17 };
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const float amplitude = scenario.envelopeFiring ? 0.5f : scenario.hostDefaults ? 0.125893f
                                                                                   : 0.25f;
    Channels input (static_cast<size_t> (scenario.channels), std::vector<float> (static_cast<size_t> (blocks * kBlock)));

    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = scenario.envelopeFiring && i < static_cast<size_t> (kQuietBlocks * kBlock) ? 0.0f : amplitude * uniform (engine);

    return input;
}

vlrp::ChainSettings settingsFor (const Scenario& scenario, int block)
{
    vlrp::ChainSettings settings;

    if (scenario.hostDefaults)
    {
        // The parameters' defaults: 500 Hz, resonance 0.032, attack 1, threshold -35 dB, 0 dB out.
        settings.cutoff = 500.0f;
        settings.resonance = vlrp::resonanceTaper (0.032f);
        settings.envelopeAmount = 1.0f;
        settings.thresholdGain = 0.0177828f;
        settings.outputGain = 1.0f;
        settings.saturation = settings.bit12 = settings.noise = true;
        return settings;
    }

    // Below 310 Hz the envelope never lifts the cutoff to the ceiling at 0.45 x the rate,
    // so a running envelope moves the coefficients on every frame.
    settings.cutoff = scenario.moveSettings ? 300.0f + 40.0f * static_cast<float> (block % 7) : 300.0f;
    settings.resonance = vlrp::resonanceTaper (scenario.moveSettings ? 0.1f * static_cast<float> (block % 5) : 0.3f);
    // The noise at rest peaks at 0.25; above 0.245 lies one sample in fifty.
    settings.thresholdGain = scenario.envelopeFiring ? 0.0316228f : scenario.loudNowAndThen ? 0.245f
                                                                                            : 1.0f;
    settings.outputGain = scenario.colour ? 2.0f : 1.0f;
    settings.saturation = settings.bit12 = settings.noise = scenario.colour;
    return settings;
}

/** One engine: processes block b of the cycle in place. */
struct Engine
{
    std::string name;
    std::function<void (float* const*, int, int)> process;
    Channels buffer;
    double seconds = 0.0;
};

/** The framework's ladder filter, its protected per-sample steps opened up so that the
    cutoff can move on every frame without the overhead of one-frame blocks. */
struct ModulatedLadder : juce::dsp::LadderFilter<float>
{
    using LadderFilter::processSample;
    using LadderFilter::updateSmoothers;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Result
{
    std::vector<double> nsPerFrame;     // median per engine
    std::vector<double> ladderOverEach; // median of each round's ladder time over the engine's
};

/** The chain's builds this processor runs: the paired run times each. */
std::vector<vlrp::ChainBuild> buildsHere()
{
    std::vector<vlrp::ChainBuild> builds;
    for (const auto build : { vlrp::ChainBuild::baseline, vlrp::ChainBuild::avx2 })
        if (vlrp::canRunChainBuild (build))
            builds.push_back (build);
    return builds;
}

Result runScenario (const Scenario& scenario, int rounds)
{
    const int blocks = scenario.envelopeFiring ? kQuietBlocks + kLoudBlocks : 16;
    const auto input = makeInput (scenario, blocks);

    auto ladder = std::make_unique<ModulatedLadder>();
    ladder->setMode (juce::dsp::LadderFilterMode::LPF24);
    ladder->prepare ({ kRate, static_cast<juce::uint32> (kBlock), 2 });
    ladder->setResonance (0.3f);
    ladder->setDrive (1.0f);

    int block = 0;

    // A cutoff sweep like the envelope's, 300 Hz raised by up to six octaves, worked out
    // beforehand so that the ladder is timed alone.
    std::vector<float> cutoffs (static_cast<size_t> (blocks * kBlock));
    for (size_t i = 0; i < cutoffs.size(); ++i)
        cutoffs[i] = 300.0f * std::exp2 (6.0f * std::exp (-3.0f * static_cast<float> (i % 14400) / 14400.0f));

    std::vector<Engine> engines;
    engines.push_back ({ "ladder", [&] (float* const* c, int n, int b) {
                            for (int i = 0; i < kBlock; ++i)
                            {
                                ladder->setCutoffFrequencyHz (cutoffs[static_cast<size_t> (b * kBlock + i)]);
                                ladder->updateSmoothers();
                                for (int k = 0; k < n; ++k)
                                    c[k][i] = ladder->processSample (c[k][i], static_cast<size_t> (k));
                            }
                        },
                         {},
                         0.0 });

    // A chain for each build, the build put in use before each of its blocks.
    std::vector<std::unique_ptr<vlrp::SignalChain>> chains;
    for (const auto build : buildsHere())
    {
        auto& chain = chains.emplace_back (std::make_unique<vlrp::SignalChain> (4242u));
        chain->prepare (kRate);
        engines.push_back ({ vlrp::nameOf (build), [&scenario, build, chain = chain.get()] (float* const* c, int n, int b) {
                                vlrp::useChainBuild (build);
                                chain->process (c, n, kBlock, settingsFor (scenario, b));
                            },
                             {},
                             0.0 });
    }

    for (auto& engine : engines)
        engine.buffer.assign (static_cast<size_t> (scenario.channels), std::vector<float> (kBlock));

    Result result;
    std::vector<std::vector<double>> perRound (engines.size());
    std::vector<std::vector<double>> ratios (engines.size());
    const int firstTimed = scenario.envelopeFiring ? kQuietBlocks : 0;

    // Round 0 warms caches and ramps and is not counted.
    for (int round = 0; round <= rounds; ++round)
    {
        for (auto& engine : engines)
            engine.seconds = 0.0;

        for (block = 0; block < blocks; ++block)
        {
            // The engines take turns, starting with a different one each block.
            for (size_t turn = 0; turn < engines.size(); ++turn)
            {
                auto& engine = engines[(turn + static_cast<size_t> (block + round)) % engines.size()];
                std::vector<float*> pointers;
                for (size_t c = 0; c < engine.buffer.size(); ++c)
                {
                    std::memcpy (engine.buffer[c].data(), input[c].data() + block * kBlock, sizeof (float) * kBlock);
                    pointers.push_back (engine.buffer[c].data());
                }

                const auto start = std::chrono::steady_clock::now();
                engine.process (pointers.data(), scenario.channels, block);
                const auto end = std::chrono::steady_clock::now();

                if (block >= firstTimed)
                    engine.seconds += std::chrono::duration<double> (end - start).count();
            }
        }

        if (round == 0)
            continue;

        const double frames = static_cast<double> ((blocks - firstTimed) * kBlock);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            perRound[e].push_back (1.0e9 * engines[e].seconds / frames);
            ratios[e].push_back (engines[0].seconds / engines[e].seconds);
        }
    }

    for (size_t e = 0; e < engines.size(); ++e)
    {
        result.nsPerFrame.push_back (median (perRound[e]));
        result.ladderOverEach.push_back (median (ratios[e]));
    }

    return result;
}
} // namespace

//==============================================================================
// The maths functions: each engine works a block of arguments in the range the chain gives
// that function, one value at a time (the C library, our float form) or a lane-full at a
// time (Lanes, Lanes4).
/** ns per value of each engine and the ratio of the C library's time to each, medians. */
std::vector<std::pair<double, double>> runFunction (const maths_bench::FunctionCase& f, int rounds)
{
    // Arguments sweep the range up and down as the chain's do, one block a ramp: a
    // library whose branches follow the argument's size predicts them as it would there.
    constexpr int blocks = 16;
    std::vector<float> arguments (static_cast<size_t> (blocks * kBlock));
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const float phase = static_cast<float> (i % kBlock) / static_cast<float> (kBlock);
        const float ramp = (i / kBlock) % 2 == 0 ? phase : 1.0f - phase;
        arguments[i] = f.low + (f.high - f.low) * ramp;
    }

    std::vector<float> out (static_cast<size_t> (kBlock));
    const auto each = [&] (int block, auto&& function, auto lanes) {
        using Value = decltype (lanes);
        constexpr int n = static_cast<int> (sizeof (Value) / sizeof (float));
        const float* in = arguments.data() + block * kBlock;
        for (int i = 0; i < kBlock; i += n)
        {
            Value x;
            std::memcpy (&x, in + i, sizeof (x));
            const Value y = function (x);
            std::memcpy (out.data() + i, &y, sizeof (y));
        }
    };

    const std::vector<std::function<void (int)>> engines = {
        [&] (int b) { each (b, f.library, 0.0f); },
        [&] (int b) { each (b, f.ours, 0.0f); },
        [&] (int b) { each (b, f.ours2, vlrp::Lanes {}); },
        [&] (int b) { each (b, f.ours4, vlrp::Lanes4 {}); },
    };

    std::vector<std::vector<double>> perRound (engines.size()), ratios (engines.size());
    std::vector<double> seconds (engines.size());

    for (int round = 0; round <= rounds; ++round)
    {
        std::fill (seconds.begin(), seconds.end(), 0.0);
        for (int block = 0; block < blocks; ++block)
        {
            for (size_t turn = 0; turn < engines.size(); ++turn)
            {
                const size_t e = (turn + static_cast<size_t> (block + round)) % engines.size();
                const auto start = std::chrono::steady_clock::now();
                engines[e](block);
                seconds[e] += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            }
        }

        if (round == 0)
            continue;

        for (size_t e = 0; e < engines.size(); ++e)
        {
            perRound[e].push_back (1.0e9 * seconds[e] / (blocks * kBlock));
            ratios[e].push_back (seconds[0] / seconds[e]);
        }
    }

    std::vector<std::pair<double, double>> result;
    for (size_t e = 0; e < engines.size(); ++e)
        result.emplace_back (median (perRound[e]), median (ratios[e]));
    return result;
}

#if defined(VLRP_HAS_WIDE_BUILD)
// MathsCases.cpp compiled for the wide build.
namespace vlrp_avx2::bench
{
const maths_bench::FunctionCase* functionCases() noexcept;
}
#endif

/** The maths cases as a build inlines them. */
const maths_bench::FunctionCase* functionCasesOf (vlrp::ChainBuild build) noexcept
{
#if defined(VLRP_HAS_WIDE_BUILD)
    if (build == vlrp::ChainBuild::avx2)
        return vlrp_avx2::bench::functionCases();
#endif
    (void) build;
    return vlrp::bench::functionCases();
}

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 25;
    const auto builds = buildsHere();

    std::printf ("per frame at 48 kHz in blocks of 512; medians over %d rounds, engines taking turns block by block\n\n", rounds);
    std::printf ("%-38s %9s", "", "ladder ns");
    for (const auto build : builds)
        std::printf (" %9s %13s", (std::string (vlrp::nameOf (build)) + " ns").c_str(), "ladder/chain");
    std::printf ("\n");

    const std::string only = argc > 2 ? argv[2] : "";

    for (const auto& scenario : scenarios)
    {
        if (std::string (scenario.name).find (only) == std::string::npos)
            continue;

        const auto r = runScenario (scenario, rounds);
        std::printf ("%-38s %9.2f", scenario.name, r.nsPerFrame[0]);
        for (size_t e = 1; e < r.nsPerFrame.size(); ++e)
            std::printf (" %9.2f %13.3f", r.nsPerFrame[e], r.ladderOverEach[e]);
        std::printf ("\n");
    }

    std::printf ("\nladder/chain: how many times faster than the modulated ladder the chain runs, for each build\n"
                 "of the chain this processor runs (goals: at least 3 at rest with colour off, at least 1 with\n"
                 "the envelope firing and colour on on the AVX2 build).\n");

    std::printf ("\nmaths functions, ns per value (C library time / ours)\n");
    std::printf ("%-38s %9s %16s %16s %16s\n", "", "C library", "float", "Lanes", "Lanes4");
    for (const auto build : builds)
    {
        const auto* cases = functionCasesOf (build);
        for (int k = 0; k < maths_bench::numFunctionCases; ++k)
        {
            const auto& f = cases[k];
            const std::string name = std::string (f.name) + ", " + vlrp::nameOf (build);
            if (name.find (only) == std::string::npos)
                continue;

            const auto r = runFunction (f, rounds);
            std::printf ("%-38s %9.2f", name.c_str(), r[0].first);
            for (size_t e = 1; e < r.size(); ++e)
                std::printf (" %8.2f (%5.2f)", r[e].first, r[e].second);
            std::printf ("\n");
        }
    }
    return 0;
}
