// What one block of the processor costs, per stereo frame at 48 kHz in 512-frame blocks,
// next to two yardsticks: the framework's ladder filter with its cutoff moved every sample,
// and the bare transcendental calls the chain cannot avoid.
#include "bench/MathsCases.h"
#include "plugin/PluginProcessor.h"
#include "plugin/dsp/ChainBuild.h"
#include "plugin/dsp/Maths.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#if defined(VLRP_HAS_WIDE_BUILD)
// bench/MathsCases.cpp compiled for the chain's wide build.
namespace vlrp_avx2::bench
{
float floorAtRest (const float* octaves, int frames) noexcept;
float floorWorstCase (const float* release, const float* octaves, const float* omega, int frames) noexcept;
} // namespace vlrp_avx2::bench
#endif

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChannels = 2;

// With the envelope running, a cycle of six quiet blocks (the 5 ms + 300 ms envelope ends
// and 50 ms of quiet follow) and 28 loud blocks, all within the envelope: only those are timed.
constexpr int kQuietBlocks = 6;
constexpr int kLoudBlocks = 28;

// Time this thread has run: other programs sharing the cores do not inflate it.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

juce::AudioBuffer<float> noise (int length, float amplitude, unsigned seed)
{
    std::mt19937 engine { seed };
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (kChannels, length);
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, uniform (engine));
    return buffer;
}

void setParameter (vlrp::VelourAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void copyBlock (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int block)
{
    for (int c = 0; c < kChannels; ++c)
        destination.copyFrom (c, 0, source, c, block * kBlock, kBlock);
}

struct Scenario
{
    bool colourStages;
    bool envelopeFiring;
};

void prepareProcessor (vlrp::VelourAudioProcessor& processor, const Scenario& scenario)
{
    for (auto* id : { "saturation", "bit12", "noise" })
        setParameter (processor, id, scenario.colourStages ? 1.0f : 0.0f);

    // Below 310 Hz the envelope never lifts the cutoff to the ceiling at 0.45 x the rate,
    // so a running envelope moves the coefficients on every sample.
    setParameter (processor, "cutoff", 300.0f);
    setParameter (processor, "outputLevel", scenario.colourStages ? 6.0f : 0.0f);
    processor.setRateAndBufferSizeDetails (kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
}

/** Steady noise at rest: loud enough never to be quiet for 50 ms, so the envelope stays idle. */
void processAtRest (benchmark::State& state, const Scenario& scenario)
{
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    prepareProcessor (processor, scenario);

    const int blocks = 16;
    const auto input = noise (blocks * kBlock, 0.25f, 1);
    juce::AudioBuffer<float> buffer (kChannels, kBlock);
    juce::MidiBuffer midi;

    // Past the first block's ramps.
    for (int b = 0; b < blocks; ++b)
    {
        copyBlock (buffer, input, b);
        processor.processBlock (buffer, midi);
    }

    int block = 0;
    for (auto _ : state)
    {
        copyBlock (buffer, input, block);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % blocks;
    }

    state.counters["frames"] = kBlock;
}

/** Quiet, then loud noise: both envelopes fire together; only blocks within them are timed. */
void processEnvelopeFiring (benchmark::State& state, const Scenario& scenario)
{
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    setParameter (processor, "threshold", -30.0f);
    prepareProcessor (processor, scenario);

    auto input = noise ((kQuietBlocks + kLoudBlocks) * kBlock, 0.5f, 2);
    for (int c = 0; c < kChannels; ++c)
        input.clear (c, 0, kQuietBlocks * kBlock);

    juce::AudioBuffer<float> buffer (kChannels, kBlock);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int b = 0; b < kQuietBlocks; ++b)
        {
            copyBlock (buffer, input, b);
            processor.processBlock (buffer, midi);
        }

        // The input copy is timed as in the other benchmarks.
        const double start = threadSeconds();
        for (int b = kQuietBlocks; b < kQuietBlocks + kLoudBlocks; ++b)
        {
            copyBlock (buffer, input, b);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetIterationTime (threadSeconds() - start);
    }

    state.counters["frames"] = kLoudBlocks * kBlock;
}

void BM_ChainAtRest (benchmark::State& state) { processAtRest (state, { false, false }); }
void BM_ChainColourAtRest (benchmark::State& state) { processAtRest (state, { true, false }); }
void BM_ChainWorstCase (benchmark::State& state) { processEnvelopeFiring (state, { true, true }); }

//==============================================================================
/** The framework's ladder filter, its protected per-sample steps opened up so that the
    cutoff can move on every frame without the overhead of one-frame blocks. */
struct ModulatedLadder : juce::dsp::LadderFilter<float>
{
    using LadderFilter::processSample;
    using LadderFilter::updateSmoothers;
};

/** A cutoff sweep like the envelope's: 300 Hz raised by up to six octaves. */
std::vector<float> sweptCutoffs (int length)
{
    std::vector<float> cutoffs (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        const float v = std::exp (-3.0f * static_cast<float> (i % 14400) / 14400.0f);
        cutoffs[static_cast<size_t> (i)] = 300.0f * std::exp2 (6.0f * v);
    }
    return cutoffs;
}

void BM_LadderModulated (benchmark::State& state)
{
    ModulatedLadder ladder;
    ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
    ladder.prepare ({ kRate, static_cast<juce::uint32> (kBlock), static_cast<juce::uint32> (kChannels) });
    ladder.setResonance (0.3f);
    ladder.setDrive (1.0f);

    const int blocks = 16;
    const auto input = noise (blocks * kBlock, 0.25f, 1);
    const auto cutoffs = sweptCutoffs (blocks * kBlock);
    juce::AudioBuffer<float> buffer (kChannels, kBlock);

    int block = 0;
    for (auto _ : state)
    {
        copyBlock (buffer, input, block);
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        const auto* cutoff = cutoffs.data() + block * kBlock;

        for (int i = 0; i < kBlock; ++i)
        {
            ladder.setCutoffFrequencyHz (cutoff[i]);
            ladder.updateSmoothers();
            left[i] = ladder.processSample (left[i], 0);
            right[i] = ladder.processSample (right[i], 1);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % blocks;
    }

    state.counters["frames"] = kBlock;
}

//==============================================================================
// The calls alone, with arguments in the ranges the chain gives them, in its order.
struct CallArguments
{
    std::vector<float> release; // -3t for the envelope's release, 0 to -3
    std::vector<float> octaves; // the cutoff sweep, 0 to 6 octaves
    std::vector<float> omega;   // 2 pi fc / rate, 0.006 to 2.83

    CallArguments()
    {
        std::mt19937 engine { 3 };
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int i = 0; i < 2 * kBlock; ++i)
        {
            release.push_back (-3.0f * unit (engine));
            octaves.push_back (6.0f * unit (engine));
            omega.push_back (0.006f + 2.82f * unit (engine));
        }
    }
};

void BM_FloorAtRest (benchmark::State& state)
{
    const CallArguments args;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < kBlock; ++i)
            for (size_t c = 0; c < kChannels; ++c)
                sum += ::exp2f (args.octaves[2 * i + c]);
        benchmark::DoNotOptimize (sum);
    }
    state.counters["frames"] = kBlock;
}

void BM_FloorWorstCase (benchmark::State& state)
{
    const CallArguments args;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < kBlock; ++i)
        {
            for (size_t c = 0; c < kChannels; ++c)
            {
                float s = 0.0f, co = 0.0f;
                sum += ::expf (args.release[2 * i + c]);
                sum += ::exp2f (args.octaves[2 * i + c]);
                ::sincosf (args.omega[2 * i + c], &s, &co);
                sum += s + co;
            }
        }
        benchmark::DoNotOptimize (sum);
    }
    state.counters["frames"] = kBlock;
}

// The same calls to the chain's own functions, a channel pair at a time as the chain
// makes them, once for each build of the chain this processor runs.
struct FloorKernels
{
    float (*atRest) (const float*, int) noexcept;
    float (*worstCase) (const float*, const float*, const float*, int) noexcept;
};

FloorKernels floorKernelsOf (vlrp::ChainBuild build) noexcept
{
#if defined(VLRP_HAS_WIDE_BUILD)
    if (build == vlrp::ChainBuild::avx2)
        return { vlrp_avx2::bench::floorAtRest, vlrp_avx2::bench::floorWorstCase };
#endif
    (void) build;
    return { vlrp::bench::floorAtRest, vlrp::bench::floorWorstCase };
}

void floorAtRestOwn (benchmark::State& state, vlrp::ChainBuild build)
{
    const CallArguments args;
    const auto kernels = floorKernelsOf (build);
    for (auto _ : state)
        benchmark::DoNotOptimize (kernels.atRest (args.octaves.data(), kBlock));
    state.counters["frames"] = kBlock;
}

void floorWorstCaseOwn (benchmark::State& state, vlrp::ChainBuild build)
{
    const CallArguments args;
    const auto kernels = floorKernelsOf (build);
    for (auto _ : state)
        benchmark::DoNotOptimize (kernels.worstCase (args.release.data(), args.octaves.data(), args.omega.data(), kBlock));
    state.counters["frames"] = kBlock;
}

BENCHMARK (BM_ChainAtRest);
BENCHMARK (BM_ChainColourAtRest);
BENCHMARK (BM_ChainWorstCase)->UseManualTime();
BENCHMARK (BM_LadderModulated);
BENCHMARK (BM_FloorAtRest);
BENCHMARK (BM_FloorWorstCase);

//==============================================================================
/** The console report of every repetition with ns per stereo frame added; keeps the fastest
    repetition of each benchmark for the summary, the one least disturbed by other programs. */
class FrameReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nsPerFrame;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        std::vector<Run> repetitions;
        for (auto run : runs)
        {
            const auto frames = run.counters.find ("frames");
            if (run.run_type != Run::RT_Iteration || run.error_occurred || frames == run.counters.end())
                continue;

            // Processor time: the manual thread time where a benchmark measured it itself.
            const bool manual = run.run_name.time_type == "manual_time";
            const double seconds = (manual ? run.real_accumulated_time : run.cpu_accumulated_time)
                                   / static_cast<double> (run.iterations);
            const double ns = 1.0e9 * seconds / frames->second.value;
            run.counters.erase (frames);
            run.counters["ns/frame"] = benchmark::Counter (ns);

            const auto& name = run.run_name.function_name;
            const auto known = nsPerFrame.find (name);
            nsPerFrame[name] = known == nsPerFrame.end() ? ns : std::min (known->second, ns);
            repetitions.push_back (run);
        }

        if (! repetitions.empty())
            ConsoleReporter::ReportRuns (repetitions);
    }
};

void printSummary (const std::map<std::string, double>& ns)
{
    auto find = [&] (const char* name) { const auto it = ns.find (name); return it == ns.end() ? 0.0 : it->second; };
    const double ladder = find ("BM_LadderModulated");
    const double floorAtRest = find ("BM_FloorAtRest");
    const double floorWorst = find ("BM_FloorWorstCase");

    struct Row
    {
        const char* name;
        const char* label;
        double floor;
    };
    const Row rows[] = {
        { "BM_ChainAtRest", "chain at rest, colour off", floorAtRest },
        { "BM_ChainColourAtRest", "chain at rest, colour on", floorAtRest },
        { "BM_ChainWorstCase", "chain, envelope firing, colour on", floorWorst },
        { "BM_LadderModulated", "juce LadderFilter LPF24, modulated", 0.0 },
        { "BM_FloorAtRest", "floor: 2 x exp2f", 0.0 },
        { "BM_FloorWorstCase", "floor: 2 x (expf, exp2f, sincosf)", 0.0 },
        { "BM_FloorAtRestOwn/baseline", "floor, own, baseline: exp2 on a pair", 0.0 },
        { "BM_FloorWorstCaseOwn/baseline", "floor, own, baseline: exp, exp2, sinCos", 0.0 },
        { "BM_FloorAtRestOwn/avx2", "floor, own, avx2: exp2 on a pair", 0.0 },
        { "BM_FloorWorstCaseOwn/avx2", "floor, own, avx2: exp, exp2, sinCos", 0.0 },
    };

    std::printf ("\nfastest repetition of each, per stereo frame at 48 kHz in blocks of 512\n");
    std::printf ("%-38s %12s %14s %12s\n", "", "ns/frame", "x ladder time", "x floor");
    for (const auto& row : rows)
    {
        const double value = find (row.name);
        if (value <= 0.0)
            continue;
        std::printf ("%-38s %12.2f %14.2f", row.label, value, ladder > 0.0 ? value / ladder : 0.0);
        if (row.floor > 0.0)
            std::printf (" %12.2f", value / row.floor);
        std::printf ("\n");
    }

    if (ladder > 0.0)
    {
        const double atRest = find ("BM_ChainAtRest");
        const double worst = find ("BM_ChainWorstCase");
        if (atRest > 0.0)
            std::printf ("\nat rest: %.2fx faster than the ladder (goal at least 2x): %s\n",
                         ladder / atRest, ladder / atRest >= 2.0 ? "met" : "MISSED");
        if (worst > 0.0)
            std::printf ("worst case: %.2fx the ladder's time (goal at most 1.5x): %s\n",
                         worst / ladder, worst / ladder <= 1.5 ? "met" : "MISSED");
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Repetitions in random order across the benchmarks, so that the ratios of one run
    // compare figures taken under the same conditions; flags given later override these.
    std::vector<char*> arguments { argv[0] };
    std::string defaults[] = { "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                               "--benchmark_min_time=0.1" };
    for (auto& flag : defaults)
        arguments.push_back (flag.data());
    for (int i = 1; i < argc; ++i)
        arguments.push_back (argv[i]);
    int count = static_cast<int> (arguments.size());

    // The chain's own maths for every build this processor runs.
    for (const auto build : { vlrp::ChainBuild::baseline, vlrp::ChainBuild::avx2 })
    {
        if (! vlrp::canRunChainBuild (build))
            continue;
        const std::string name = vlrp::nameOf (build);
        benchmark::RegisterBenchmark (("BM_FloorAtRestOwn/" + name).c_str(), floorAtRestOwn, build);
        benchmark::RegisterBenchmark (("BM_FloorWorstCaseOwn/" + name).c_str(), floorWorstCaseOwn, build);
    }

    benchmark::Initialize (&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    printSummary (reporter.nsPerFrame);
    return 0;
}
