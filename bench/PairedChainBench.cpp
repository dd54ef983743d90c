// The block chain against its yardstick, the framework's ladder filter with its cutoff moved
// every frame, in one paired run: the engines take turns block by block in the same loop, so
// that the machine's drifting speed falls on all of them alike, and each round's ratios are
// reported as medians over the rounds.
//
//   velour_paired_bench [rounds [scenario name part]]
#include "plugin/dsp/FilterChannelStage.h"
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
    bool moveSettings; // new settings every block: the smoothers ramp and the coefficients follow
};

const Scenario scenarios[] = {
    { "stereo at rest, colour off", 2, false, false, false },
    { "stereo at rest, colour on", 2, true, false, false },
    { "stereo, envelope firing, colour off", 2, false, true, false },
    { "stereo, envelope firing, colour on", 2, true, true, false },
    { "stereo, settings moving every block", 2, true, false, true },
    { "mono at rest, colour off", 1, false, false, false },
    { "mono, envelope firing, colour on", 1, true, true, false },
};

using Channels = std::vector<std::vector<float>>;

/** Input for a whole cycle of blocks: steady noise at rest; silence, then loud noise, to fire. */
Channels makeInput (const Scenario& scenario, int blocks)
{
    std::mt19937 engine { 17 };
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const float amplitude = scenario.envelopeFiring ? 0.5f : 0.25f;
    Channels input (static_cast<size_t> (scenario.channels), std::vector<float> (static_cast<size_t> (blocks * kBlock)));

    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = scenario.envelopeFiring && i < static_cast<size_t> (kQuietBlocks * kBlock) ? 0.0f : amplitude * uniform (engine);

    return input;
}

vlrp::ChainSettings settingsFor (const Scenario& scenario, int block)
{
    vlrp::ChainSettings settings;

    // Below 310 Hz the envelope never lifts the cutoff to the ceiling at 0.45 x the rate,
    // so a running envelope moves the coefficients on every frame.
    settings.cutoff = scenario.moveSettings ? 300.0f + 40.0f * static_cast<float> (block % 7) : 300.0f;
    settings.resonance = vlrp::resonanceTaper (scenario.moveSettings ? 0.1f * static_cast<float> (block % 5) : 0.3f);
    settings.thresholdGain = scenario.envelopeFiring ? 0.0316228f : 1.0f;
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
    std::vector<double> nsPerFrame;   // median per engine
    std::vector<double> ratioToFirst; // median of each round's ratio to engine 0
};

Result runScenario (const Scenario& scenario, int rounds)
{
    const int blocks = scenario.envelopeFiring ? kQuietBlocks + kLoudBlocks : 16;
    const auto input = makeInput (scenario, blocks);

    auto chain = std::make_unique<vlrp::SignalChain> (4242u);
    chain->prepare (kRate);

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
    engines.push_back ({ "chain", [&] (float* const* c, int n, int b) { chain->process (c, n, kBlock, settingsFor (scenario, b)); }, {}, 0.0 });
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
            ratios[e].push_back (engines[e].seconds / engines[0].seconds);
        }
    }

    for (size_t e = 0; e < engines.size(); ++e)
    {
        result.nsPerFrame.push_back (median (perRound[e]));
        result.ratioToFirst.push_back (median (ratios[e]));
    }

    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 25;

    std::printf ("per frame at 48 kHz in blocks of 512; medians over %d rounds, engines taking turns block by block\n\n", rounds);
    std::printf ("%-38s %9s %9s %13s\n", "", "chain ns", "ladder ns", "ladder/chain");

    const std::string only = argc > 2 ? argv[2] : "";

    for (const auto& scenario : scenarios)
    {
        if (std::string (scenario.name).find (only) == std::string::npos)
            continue;

        const auto r = runScenario (scenario, rounds);
        std::printf ("%-38s %9.2f %9.2f %13.3f\n", scenario.name, r.nsPerFrame[0], r.nsPerFrame[1], r.ratioToFirst[1]);
    }

    std::printf ("\nladder/chain: how many times faster than the modulated ladder the chain runs (goals: at least 2\n"
                 "at rest with colour off, at least 0.67 with the envelope firing and colour on).\n");
    return 0;
}
