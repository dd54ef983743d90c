// The built LV2 binary's entry point, as hosts call it, over the ways hosts pass the
// block lengths: the forms that hold a usable whole number make an instance, a host
// that names none gets the plugin's own maximum, the unreadable ones make none (null
// to the host), and nothing crashes. Runs of every length, from hosts with and
// without a bound, give the same sound, and no run allocates.
//
//   velour_lv2_instantiate_test PATH/TO/libVelour.so
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include "plugin/ParameterTable.h"
#include "plugin/lv2/Lv2Ports.h"
#include "tests/support/AllocationHooks.h"

#include "tests/support/Lv2TestLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
using vlrp::test::UridMap;

const LV2_Descriptor* descriptor() { return vlrp::test::lv2Descriptor(); }

// One option's value, as the host lays it out.
struct Value
{
    const char* type; // an atom type URI, or nullptr for a type nobody knows
    std::vector<unsigned char> bytes;
};

template <typename T>
Value as (const char* type, T value)
{
    std::vector<unsigned char> bytes (sizeof (T));
    std::memcpy (bytes.data(), &value, sizeof (T));
    return { type, bytes };
}

// Makes an instance the way a host does: URID map, bounded block lengths, options.
LV2_Handle instantiate (const std::vector<std::pair<const char*, Value>>& blockOptions, double rate = 48000.0,
                        bool withOptionsFeature = true)
{
    UridMap uridMap;
    std::vector<LV2_Options_Option> options;
    for (const auto& [key, value] : blockOptions)
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, uridMap.map (key), static_cast<uint32_t> (value.bytes.size()),
                             value.type != nullptr ? uridMap.map (value.type) : 0, value.bytes.data() });
    const float rateOption = 48000.0f;
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_PARAMETERS__sampleRate), sizeof (float),
                         uridMap.map (LV2_ATOM__Float), &rateOption });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    const LV2_Feature map { LV2_URID__map, &uridMap.feature };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    const LV2_Feature* features[] = { &map, &bounded, withOptionsFeature ? &optionsFeature : nullptr, nullptr };

    const auto* plugin = descriptor();
    return plugin->instantiate (plugin, rate, "/nowhere/", features);
}

constexpr auto maxBlock = LV2_BUF_SIZE__maxBlockLength;
constexpr auto minBlock = LV2_BUF_SIZE__minBlockLength;
constexpr auto nominalBlock = LV2_BUF_SIZE__nominalBlockLength;
constexpr auto atomInt = LV2_ATOM__Int;
constexpr auto atomLong = LV2_ATOM__Long;
constexpr auto atomFloat = LV2_ATOM__Float;
constexpr auto atomDouble = LV2_ATOM__Double;

TEST (Lv2Instantiate, ReadsTheBlockLengthInEveryFormHostsUse)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();

    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, Value>> options;
        bool makesAnInstance;
    } cases[] = {
        { "atom:Int, 4 bytes (the framework's own form)", { { maxBlock, as<int32_t> (atomInt, 512) } }, true },
        { "atom:Int, 8 bytes (Audacity)",
          { { minBlock, as<int64_t> (atomInt, 1) }, { maxBlock, as<int64_t> (atomInt, 8192) }, { nominalBlock, as<int64_t> (atomInt, 1024) } },
          true },
        { "atom:Long", { { maxBlock, as<int64_t> (atomLong, 4096) } }, true },
        { "atom:Float holding a whole number", { { maxBlock, as<float> (atomFloat, 1024.0f) } }, true },
        { "atom:Double holding a whole number", { { maxBlock, as<double> (atomDouble, 2048.0) } }, true },
        { "the largest block length taken", { { maxBlock, as<int32_t> (atomInt, 1 << 22) } }, true },
        { "an unreadable nominal length is left out", { { maxBlock, as<int32_t> (atomInt, 512) }, { nominalBlock, as<double> (atomDouble, 0.5) } }, true },
        { "missing: the plugin's own maximum", {}, true },
        { "only a nominal length", { { nominalBlock, as<int32_t> (atomInt, 512) } }, true },
        { "a type nobody knows", { { maxBlock, as<int32_t> (nullptr, 512) } }, false },
        { "a string", { { maxBlock, Value { LV2_ATOM__String, { '5', '1', '2', 0 } } } }, false },
        { "atom:Int of 2 bytes", { { maxBlock, as<int16_t> (atomInt, 512) } }, false },
        { "a fraction", { { maxBlock, as<float> (atomFloat, 511.5f) } }, false },
        { "not a number", { { maxBlock, as<double> (atomDouble, std::numeric_limits<double>::quiet_NaN()) } }, false },
        { "infinite", { { maxBlock, as<float> (atomFloat, std::numeric_limits<float>::infinity()) } }, false },
        { "zero", { { maxBlock, as<int32_t> (atomInt, 0) } }, false },
        { "negative", { { maxBlock, as<int64_t> (atomLong, -512) } }, false },
        { "huge", { { maxBlock, as<int64_t> (atomInt, int64_t { 1 } << 40) } }, false },
        { "just past the largest", { { maxBlock, as<int32_t> (atomInt, (1 << 22) + 1) } }, false },
        { "said twice", { { maxBlock, as<int32_t> (atomInt, 512) }, { maxBlock, as<int32_t> (atomInt, 1024) } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* instance = instantiate (c.options);
        EXPECT_EQ (instance != nullptr, c.makesAnInstance);
        if (instance != nullptr)
            descriptor()->cleanup (instance);
    }
}

TEST (Lv2Instantiate, RefusesRatesAndHostsItCannotServe)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();
    const std::vector<std::pair<const char*, Value>> options { { maxBlock, as<int32_t> (atomInt, 512) } };

    for (const double rate : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        SCOPED_TRACE (rate);
        EXPECT_EQ (instantiate (options, rate), nullptr);
    }

    // lv2apply offers no feature at all: the plugin runs, without a state.
    const LV2_Feature* nothing[] = { nullptr };
    if (auto* bare = descriptor()->instantiate (descriptor(), 48000.0, "/nowhere/", nothing))
        descriptor()->cleanup (bare);
    else
        ADD_FAILURE() << "no instance without a URID map";

    auto* instance = instantiate (options, 192000.0);
    EXPECT_NE (instance, nullptr);
    if (instance != nullptr)
        descriptor()->cleanup (instance);
}

// The plugin numbers its ports as every earlier Velour LV2 did, the parameters after
// them, and hosts are told that a URID map, options and bounded runs are welcome but
// not needed.
TEST (Lv2Instantiate, TheBundleDeclaresWhatTheEntryAssumes)
{
    const auto bundle = vlrp::test::lv2Binary.substr (0, vlrp::test::lv2Binary.find_last_of ('/') + 1);
    std::ifstream file (bundle + "dsp.ttl");
    ASSERT_TRUE (file.good()) << bundle << "dsp.ttl";
    std::string ttl;
    for (std::istreambuf_iterator<char> c (file), end; c != end; ++c)
        if (*c != '\r') // the framework writes Windows line ends
            ttl += *c;

    const std::pair<int, const char*> ports[] = { { 0, "audio_in_1" }, { 1, "audio_in_2" }, { 2, "audio_out_1" }, { 3, "audio_out_2" }, { 4, "in" }, { 5, "out" }, { 6, "latency" }, { 7, "freeWheeling" }, { 8, "enabled" }, { 9, "cutoff" }, { 13, "outputLevel" }, { 18, "noise" } };
    for (const auto& [index, symbol] : ports)
        EXPECT_NE (ttl.find ("lv2:index " + std::to_string (index) + " ;\n\t\tlv2:symbol \"" + symbol + "\""), std::string::npos)
            << "port " << index << " is not " << symbol;

    EXPECT_EQ (ttl.find ("lv2:requiredFeature"), std::string::npos);
    EXPECT_NE (ttl.find ("\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"),
               std::string::npos);
}
//==============================================================================
// Runs as a host does them: every port connected, events in and out, the instance
// activated. Allocations are counted on the thread that runs the instance only (the
// processor's update check has a thread of its own).

enum class HostKind
{
    boundedWithOptions,   // what the framework asks for: runs never past the maximum
    unboundedWithOptions, // a maximum, but no promise to keep to it
    noOptionsNoBound,     // lv2file: neither
};

class RunningInstance
{
public:
    RunningInstance (HostKind kind, int32_t maximum)
    {
        const int32_t maxValue = maximum;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, uridMap.map (maxBlock), sizeof (int32_t), uridMap.map (atomInt), &maxValue });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        const LV2_Feature map { LV2_URID__map, &uridMap.feature };
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        std::vector<const LV2_Feature*> features { &map };
        if (kind != HostKind::noOptionsNoBound)
            features.push_back (&optionsFeature);
        if (kind == HostKind::boundedWithOptions)
            features.push_back (&bounded);
        features.push_back (nullptr);

        const auto* plugin = descriptor();
        instance = plugin->instantiate (plugin, 48000.0, "/nowhere/", features.data());
        if (instance == nullptr)
            return;

        sequenceType = uridMap.map (LV2_ATOM__Sequence);
        plugin->activate (instance);
    }

    ~RunningInstance()
    {
        if (instance != nullptr)
        {
            descriptor()->deactivate (instance);
            descriptor()->cleanup (instance);
        }
    }

    RunningInstance (const RunningInstance&) = delete;
    RunningInstance& operator= (const RunningInstance&) = delete;

    bool made() const noexcept { return instance != nullptr; }

    /** Deactivated and activated again, as a host does when it stops and restarts the instance. */
    void restart()
    {
        descriptor()->deactivate (instance);
        descriptor()->activate (instance);
    }

    long mostAllocationsInARun = -1;
    long releasesInRuns = 0;

    /** The instance's output for the input, given to it in runs of the given lengths. */
    std::vector<float> process (const std::vector<float>& left, const std::vector<float>& right, const std::vector<uint32_t>& runs)
    {
        const auto* plugin = descriptor();
        std::vector<float> inL (left), inR (right), outL (left.size()), outR (left.size());
        std::vector<float> output;
        std::size_t done = 0;

        // The parameters at their defaults but for the noise floor: its seed differs
        // between instances of one process, and the instances here are held to the same
        // bits.
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i] = vlrp::params::kParameters[i].defaultValue;
        controls[vlrp::params::noiseIndex] = 0.0f;

        for (const auto frames : runs)
        {
            // Ports connected afresh for each run, at the run's place in the buffers, as
            // hosts with a ring of buffers do.
            void* const audio[] = { inL.data() + done, inR.data() + done, outL.data() + done, outR.data() + done };
            for (uint32_t port = 0; port < 4; ++port)
                plugin->connect_port (instance, port, audio[port]);

            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (eventsIn.data());
            in->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
            in->body = { 0, 0 };
            auto* out = reinterpret_cast<LV2_Atom*> (eventsOut.data());
            out->type = 0;
            out->size = static_cast<uint32_t> (eventsOut.size() - sizeof (LV2_Atom));
            plugin->connect_port (instance, vlrp::lv2::atomIn, in);
            plugin->connect_port (instance, vlrp::lv2::atomOut, out);
            plugin->connect_port (instance, vlrp::lv2::latency, &latency);
            plugin->connect_port (instance, vlrp::lv2::freeWheeling, &freeWheeling);
            plugin->connect_port (instance, vlrp::lv2::enabled, &enabled);
            for (std::size_t i = 0; i < controls.size(); ++i)
                plugin->connect_port (instance, vlrp::lv2::controlPortOf (i), &controls[i]);

            const auto counts = vlrp::test::countWhileWatching ([&] { plugin->run (instance, frames); });
            mostAllocationsInARun = std::max (mostAllocationsInARun, counts.allocations);
            releasesInRuns += counts.releases;

            // The host's event output holds a sequence again: an empty one.
            EXPECT_EQ (out->type, sequenceType);
            done += frames;
        }

        for (std::size_t i = 0; i < left.size(); ++i)
        {
            output.push_back (outL[i]);
            output.push_back (outR[i]);
        }
        return output;
    }

private:
    UridMap uridMap;
    std::vector<LV2_Options_Option> options;
    LV2_Handle instance = nullptr;
    LV2_URID sequenceType = 0;
    alignas (8) std::array<unsigned char, 16384> eventsIn {};
    alignas (8) std::array<unsigned char, 16384> eventsOut {};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::array<float, vlrp::params::kCount> controls {};
};

// Loud bursts that fire the envelope and quiet between them: every part of the chain moves.
void burstsInto (std::vector<float>& left, std::vector<float>& right, std::size_t frames)
{
    uint32_t state = 12345;
    for (std::size_t i = 0; i < frames; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float> (state >> 8) / static_cast<float> (1 << 24) - 0.5f;
        const float level = (i / 3000) % 2 == 0 ? 0.9f : 0.01f;
        left.push_back (noise * level);
        right.push_back (std::sin (0.01f * static_cast<float> (i)) * level);
    }
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (Lv2Runs, HostsThatPromiseNoBoundAreServedInPiecesWithTheSameSound)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();

    constexpr std::size_t frames = 3 * 4096 + 17;
    std::vector<float> left, right;
    burstsInto (left, right, frames);

    RunningInstance whole (HostKind::boundedWithOptions, 16384);
    ASSERT_TRUE (whole.made());
    const auto expected = whole.process (left, right, { frames });

    const struct
    {
        const char* name;
        HostKind kind;
        int32_t maximum;
        std::vector<uint32_t> runs;
    } cases[] = {
        { "no options, one long run (4096 by default)", HostKind::noOptionsNoBound, 0, { frames } },
        { "no options, runs of every length", HostKind::noOptionsNoBound, 0, { 8193, 1, 4095, 16 } },
        { "a maximum of 1000 but no promise", HostKind::unboundedWithOptions, 1000, { 2500, 9805 } },
        { "a bounded host within its maximum", HostKind::boundedWithOptions, 512, { 512, 300, 512, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<uint32_t> runs = c.runs;
        std::size_t given = 0;
        for (auto r : runs)
            given += r;
        // Bounded hosts keep to their maximum: the rest in runs of it.
        while (given < frames)
        {
            const auto next = static_cast<uint32_t> (std::min<std::size_t> (frames - given, c.maximum > 0 ? static_cast<std::size_t> (c.maximum) : frames));
            runs.push_back (next);
            given += next;
        }
        ASSERT_EQ (given, frames);

        RunningInstance instance (c.kind, c.maximum);
        ASSERT_TRUE (instance.made());
        EXPECT_TRUE (sameBits (instance.process (left, right, runs), expected));
        EXPECT_EQ (instance.mostAllocationsInARun, 0) << "a run allocated";
        EXPECT_EQ (instance.releasesInRuns, 0) << "a run released memory";
    }
}

// An instance that is activated again starts afresh, as the format asks of it: no filter
// tail, shelf history or envelope of what it heard before.
TEST (Lv2Runs, AnActivationAgainSoundsAsAFreshInstance)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();

    constexpr std::size_t frames = 2 * 4096;
    std::vector<float> left, right;
    burstsInto (left, right, frames);

    RunningInstance instance (HostKind::boundedWithOptions, 512);
    ASSERT_TRUE (instance.made());
    const std::vector<uint32_t> runs (frames / 512, 512);
    const auto first = instance.process (left, right, runs);
    instance.restart();
    EXPECT_TRUE (sameBits (instance.process (left, right, runs), first));
}

// Runs from 0 frames to far past any maximum, growing and shrinking at random, as hosts
// that promise no bound give them: every run is watched, none allocates, and the sound
// is that of runs of one steady length.
TEST (Lv2Runs, NoRunOfAnyLengthAllocates)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();

    std::vector<uint32_t> runs;
    std::size_t frames = 0;
    uint32_t state = 2024;
    const auto next = [&state] (uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    while (runs.size() < 40)
    {
        // Mostly short runs, now and then one of up to 100000 frames.
        const auto length = next (4) == 0 ? next (100001) : next (600);
        runs.push_back (length);
        frames += length;
    }
    std::vector<float> left, right;
    burstsInto (left, right, frames);

    const struct
    {
        const char* name;
        HostKind kind;
        int32_t maximum;
    } hosts[] = {
        { "no options, no bound", HostKind::noOptionsNoBound, 0 },
        { "a maximum of 1000 but no promise", HostKind::unboundedWithOptions, 1000 },
        { "a bounded host that breaks its promise", HostKind::boundedWithOptions, 512 },
    };

    RunningInstance steady (HostKind::boundedWithOptions, 512);
    ASSERT_TRUE (steady.made());
    const auto expected = steady.process (left, right, std::vector<uint32_t> (frames / 512, 512));

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        RunningInstance instance (host.kind, host.maximum);
        ASSERT_TRUE (instance.made());
        auto output = instance.process (left, right, runs);
        EXPECT_EQ (instance.mostAllocationsInARun, 0) << "a run allocated";
        EXPECT_EQ (instance.releasesInRuns, 0) << "a run released memory";
        // The steady runs stop short of the end by less than one run.
        const auto compared = static_cast<std::ptrdiff_t> (frames / 512 * 512 * 2);
        EXPECT_TRUE (std::equal (output.begin(), output.begin() + compared, expected.begin(),
                                 [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }));
    }
}

// The counting sees the plugin's own allocations: making an instance allocates.
TEST (Lv2Runs, TheAllocationCountSeesAnInstanceBeingMade)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();
    vlrp::test::resetAllocationCounts();
    vlrp::test::watchThisThread (true);
    RunningInstance instance (HostKind::boundedWithOptions, 512);
    vlrp::test::watchThisThread (false);
    ASSERT_TRUE (instance.made());
    EXPECT_GT (vlrp::test::allocationCounts().allocations, 0);
}
} // namespace

int main (int argc, char** argv)
{
    return vlrp::test::runLv2Tests (argc, argv, "velour_lv2_instantiate_test");
}
