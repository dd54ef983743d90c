// A small CLAP host of our own: loads the built Velour.clap through clap_entry, as any
// CLAP host does, and checks what a host meets: the factory, the ports, the parameters
// and their texts, the audio against Velour's own processor, events at their frames,
// the state, and the panel in a window of the host's.
#include "../plugin/HostileStates.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#if VELOUR_COUNT_ALLOCATIONS
 #include "tests/support/AllocationHooks.h"
#endif

#include <clap/clap.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <X11/Xlib.h>
 #include <dlfcn.h>
#endif

namespace
{
std::string clapPath;
std::string fixturesFolder;
constexpr double kRate = 48000.0;
constexpr std::uint32_t kMaxFrames = 4096;
#ifdef _WIN32
const char* const kOurWindowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const kOurWindowApi = CLAP_WINDOW_API_X11;
#endif

// ---- the binary, loaded once as hosts load it
struct LoadedBinary
{
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

    LoadedBinary()
    {
#ifdef _WIN32
        auto* module = ::LoadLibraryA (clapPath.c_str());
        auto* symbol = module != nullptr ? reinterpret_cast<void*> (::GetProcAddress (module, "clap_entry")) : nullptr;
#else
        auto* module = ::dlopen (clapPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* symbol = module != nullptr ? ::dlsym (module, "clap_entry") : nullptr;
#endif
        entry = static_cast<const clap_plugin_entry_t*> (symbol);
        if (entry != nullptr && entry->init (clapPath.c_str()))
            factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }
};

LoadedBinary& binary()
{
    static LoadedBinary loaded;
    return loaded;
}

// ---- the host's side: what a plugin may ask of it, and what it asked
struct TestHost
{
    clap_host_t host {};
    bool flushRequested = false;
    bool callsFromMainThread = true; // what the host's thread check answers
    bool callbackRequested = false;
    int rescans = 0;
    std::vector<clap_id> timers;

    static TestHost& of (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }

    TestHost()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "Velour test host";
        host.vendor = "Velour";
        host.url = "";
        host.version = "1";
        host.get_extension = [] (const clap_host_t*, const char* extensionId) -> const void* {
            static const clap_host_thread_check_t threadCheck {
                [] (const clap_host_t* h) { return of (h).callsFromMainThread; },
                [] (const clap_host_t* h) { return ! of (h).callsFromMainThread; },
            };
            static const clap_host_params_t params {
                [] (const clap_host_t* h, clap_param_rescan_flags) { ++of (h).rescans; },
                [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
                [] (const clap_host_t* h) { of (h).flushRequested = true; },
            };
            static const clap_host_timer_support_t timerSupport {
                [] (const clap_host_t* h, std::uint32_t, clap_id* id) {
                *id = static_cast<clap_id> (of (h).timers.size() + 1);
                of (h).timers.push_back (*id);
                return true;
                },
                [] (const clap_host_t* h, clap_id id) {
                auto& list = of (h).timers;
                list.erase (std::remove (list.begin(), list.end(), id), list.end());
                return true;
            },
                };
            if (std::strcmp (extensionId, CLAP_EXT_THREAD_CHECK) == 0)
                return &threadCheck;
            if (std::strcmp (extensionId, CLAP_EXT_PARAMS) == 0)
                return &params;
            if (std::strcmp (extensionId, CLAP_EXT_TIMER_SUPPORT) == 0)
                return &timerSupport;
            return nullptr;
        };
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t* h) { of (h).callbackRequested = true; };
    }
};

// ---- events in and out
struct InputEvents
{
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list { this, [] (const clap_input_events_t* l) { return static_cast<std::uint32_t> (static_cast<InputEvents*> (l->ctx)->events.size()); },
                               [] (const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
                                   return &static_cast<InputEvents*> (l->ctx)->events[i].header;
                               } };

    void add (std::uint32_t frame, std::size_t index, double value)
    {
        clap_event_param_value_t event {};
        event.header = { sizeof (event), frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = static_cast<clap_id> (index);
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = value;
        events.push_back (event);
    }
};

struct OutputEvents
{
    std::vector<std::uint16_t> types;
    std::vector<clap_event_param_value_t> values;
    clap_output_events_t list { this, [] (const clap_output_events_t* l, const clap_event_header_t* e) {
                                   auto& self = *static_cast<OutputEvents*> (l->ctx);
                                   self.types.push_back (e->type);
                                   if (e->type == CLAP_EVENT_PARAM_VALUE)
                                       self.values.push_back (*reinterpret_cast<const clap_event_param_value_t*> (e));
                                   return true;
                               } };
};

// ---- one plugin instance
struct Instance
{
    TestHost testHost;
    const clap_plugin_t* plugin = nullptr;
    bool active = false;

    Instance()
    {
        auto* factory = binary().factory;
        if (factory == nullptr || factory->get_plugin_count (factory) != 1)
            return;
        plugin = factory->create_plugin (factory, &testHost.host, factory->get_plugin_descriptor (factory, 0)->id);
        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }
    }

    ~Instance()
    {
        if (plugin == nullptr)
            return;
        if (active)
        {
            plugin->stop_processing (plugin);
            plugin->deactivate (plugin);
        }
        plugin->destroy (plugin);
    }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_params_t& params() const { return *extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }

    double value (std::size_t index) const
    {
        double v = -1.0;
        params().get_value (plugin, static_cast<clap_id> (index), &v);
        return v;
    }

    std::vector<double> values() const
    {
        std::vector<double> all;
        for (std::size_t i = 0; i < vlrp::params::kCount; ++i)
            all.push_back (value (i));
        return all;
    }

    // Values set by the host while the plugin is not processing.
    void flush (InputEvents& in)
    {
        OutputEvents out;
        params().flush (plugin, &in.list, &out.list);
    }

    void start (std::uint32_t channels = 2)
    {
        if (channels == 1)
            extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG)->select (plugin, 1);
        ASSERT_TRUE (plugin->activate (plugin, kRate, 1, kMaxFrames));
        ASSERT_TRUE (plugin->start_processing (plugin));
        active = true;
    }
};

// ---- signals
using Signal = std::vector<std::vector<float>>; // channel, frame

// Tones with a loud burst that fires the envelope, and a quiet tail.
Signal testInput (int channels, int frames)
{
    Signal signal (static_cast<std::size_t> (channels), std::vector<float> (static_cast<std::size_t> (frames)));
    juce::Random random (7);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / kRate;
        const float burst = (i > frames / 3 && i < frames / 2) ? 0.8f : 0.1f;
        for (int c = 0; c < channels; ++c)
            signal[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] =
                burst * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 53.0 * c) * t))
                + 0.05f * (random.nextFloat() - 0.5f);
    }
    return signal;
}

// The noise floor's seed is drawn per instance from a count the process keeps: the
// plugin's binary and this program each keep their own, so the audio is compared with
// the noise floor off.
struct Change
{
    std::uint32_t frame;
    std::size_t index;
    float value;
};

// The plugin's output in blocks of blockSize, each change an event at its frame.
Signal throughPlugin (Instance& instance, const Signal& input, std::uint32_t blockSize,
                      const std::vector<Change>& changes = {})
{
    const auto channels = static_cast<std::uint32_t> (input.size());
    const auto frames = static_cast<std::uint32_t> (input[0].size());
    Signal output (input.size(), std::vector<float> (frames));
    std::vector<float*> in (channels), out (channels);
    std::vector<std::vector<float>> inBlock (channels, std::vector<float> (blockSize));
    for (std::uint32_t start = 0; start < frames; start += blockSize)
    {
        const auto length = std::min (blockSize, frames - start);
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            std::copy_n (input[c].begin() + start, length, inBlock[c].begin());
            in[c] = inBlock[c].data();
            out[c] = output[c].data() + start;
        }
        InputEvents events;
        for (const auto& change : changes)
            if (change.frame >= start && change.frame < start + length)
                events.add (change.frame - start, change.index, change.value);
        OutputEvents outEvents;
        clap_audio_buffer_t inBuffer { in.data(), nullptr, channels, 0, 0 };
        clap_audio_buffer_t outBuffer { out.data(), nullptr, channels, 0, 0 };
        clap_process_t process {};
        process.steady_time = start;
        process.frames_count = length;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = &events.list;
        process.out_events = &outEvents.list;
        instance.plugin->process (instance.plugin, &process);
    }
    return output;
}

// Velour's own processor, as the renderer runs it: blocks of blockSize, each change
// set on the parameter before its frame's block.
Signal throughProcessor (const Signal& input, int blockSize, const std::vector<Change>& settings,
                         const std::vector<Change>& changes = {})
{
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    const auto set = [&processor] (const Change& change) {
        auto* parameter = processor.getValueTreeState().getParameter (vlrp::params::kParameters[change.index].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (change.value));
    };
    for (const auto& setting : settings)
        set (setting);
    const auto channels = static_cast<int> (input.size());
    const auto frames = static_cast<int> (input[0].size());
    processor.setPlayConfigDetails (channels, channels, kRate, blockSize);
    processor.prepareToPlay (kRate, blockSize);
    Signal output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < frames; start += blockSize)
    {
        for (const auto& change : changes)
            if (static_cast<int> (change.frame) >= start && static_cast<int> (change.frame) < start + blockSize)
                set (change);
        std::vector<float*> pointers;
        for (auto& channel : output)
            pointers.push_back (channel.data() + start);
        juce::AudioBuffer<float> block (pointers.data(), channels, std::min (blockSize, frames - start));
        processor.processBlock (block, midi);
    }
    return output;
}

// Empty when both are the same bit for bit; else where they part.
std::string firstDifference (const Signal& actual, const Signal& expected)
{
    for (std::size_t c = 0; c < expected.size(); ++c)
        for (std::size_t i = 0; i < expected[c].size(); ++i)
            if (std::memcmp (&actual[c][i], &expected[c][i], sizeof (float)) != 0)
                return "channel " + std::to_string (c) + ", frame " + std::to_string (i) + ": "
                       + std::to_string (actual[c][i]) + " where " + std::to_string (expected[c][i]);
    return {};
}

struct ClapHost : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
};

TEST_F (ClapHost, FindsOnePluginWithItsDescriptorAndMainPorts)
{
    ASSERT_NE (binary().entry, nullptr) << "no clap_entry in " << clapPath;
    EXPECT_TRUE (clap_version_is_compatible (binary().entry->clap_version));
    ASSERT_NE (binary().factory, nullptr);
    ASSERT_EQ (binary().factory->get_plugin_count (binary().factory), 1u);

    const auto* descriptor = binary().factory->get_plugin_descriptor (binary().factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, "example.velour.velour");
    EXPECT_STREQ (descriptor->name, "Velour");
    EXPECT_STREQ (descriptor->version, VELOUR_VERSION_STRING);
    std::vector<std::string> features;
    for (auto* const* f = descriptor->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "filter", "stereo", "mono" }));

    TestHost otherHost;
    EXPECT_EQ (binary().factory->create_plugin (binary().factory, &otherHost.host, "example.other"), nullptr);

    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    const auto* ports = instance.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = instance.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (instance.plugin), 2u);

    const struct
    {
        std::uint32_t channels;
        const char* portType;
    } layouts[] = { { 2, CLAP_PORT_STEREO }, { 1, CLAP_PORT_MONO } };
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.portType);
        ASSERT_TRUE (configs->select (instance.plugin, layout.channels == 2 ? 2 : 1));
        for (const bool isInput : { true, false })
        {
            ASSERT_EQ (ports->count (instance.plugin, isInput), 1u);
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports->get (instance.plugin, 0, isInput, &info));
            EXPECT_EQ (info.channel_count, layout.channels);
            EXPECT_STREQ (info.port_type, layout.portType);
            // A host passes audio only to main ports.
            EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        }
    }
    EXPECT_FALSE (configs->select (instance.plugin, 7));

    const auto* latency = instance.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (instance.plugin), 0u);
    const auto* render = instance.extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    ASSERT_NE (render, nullptr);
    EXPECT_FALSE (render->has_hard_realtime_requirement (instance.plugin));
    EXPECT_TRUE (render->set (instance.plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (instance.plugin, CLAP_RENDER_REALTIME));
}

TEST_F (ClapHost, ShowsTheTablesParametersAndTheirTexts)
{
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    const auto& params = instance.params();
    ASSERT_EQ (params.count (instance.plugin), vlrp::params::kCount);

    const char* const defaultTexts[] = { "500.0 Hz", "3.2", "100", "-35.0 dB", "0.0 dB", "Off", "On", "Off", "On", "On" };
    for (std::uint32_t i = 0; i < vlrp::params::kCount; ++i)
    {
        const auto& spec = vlrp::params::kParameters[i];
        SCOPED_TRACE (spec.name);
        clap_param_info_t info {};
        ASSERT_TRUE (params.get_info (instance.plugin, i, &info));
        EXPECT_EQ (info.id, i);
        EXPECT_STREQ (info.name, spec.name);
        EXPECT_EQ (info.min_value, spec.minimum);
        EXPECT_EQ (info.max_value, spec.maximum);
        EXPECT_EQ (info.default_value, spec.defaultValue);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, spec.isToggle());
        EXPECT_EQ (instance.value (i), spec.defaultValue);

        char text[CLAP_NAME_SIZE] {};
        ASSERT_TRUE (params.value_to_text (instance.plugin, i, spec.defaultValue, text, sizeof (text)));
        EXPECT_STREQ (text, defaultTexts[i]);
    }
    clap_param_info_t info {};
    EXPECT_FALSE (params.get_info (instance.plugin, vlrp::params::kCount, &info));

    // Every parameter's texts read back as the values they show, across its range.
    for (std::uint32_t i = 0; i < vlrp::params::kCount; ++i)
    {
        const auto& spec = vlrp::params::kParameters[i];
        for (const double position : { 0.0, 0.1, 0.37, 0.5, 0.82, 1.0 })
        {
            const auto value = spec.minimum + position * (spec.maximum - spec.minimum);
            SCOPED_TRACE (std::string (spec.name) + " at " + std::to_string (value));
            char shown[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (params.value_to_text (instance.plugin, i, value, shown, sizeof (shown)));
            double read = -1.0;
            ASSERT_TRUE (params.text_to_value (instance.plugin, i, shown, &read));
            char again[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (params.value_to_text (instance.plugin, i, read, again, sizeof (again)));
            EXPECT_STREQ (again, shown);
            EXPECT_EQ (juce::String (shown), vlrp::params::valueToText (spec, vlrp::params::sanitised (spec, float (value))));
        }
    }

    // What a person types, read as the other formats read it; nothing for no value.
    const struct
    {
        std::size_t index;
        const char* typed;
        bool reads;
        double value;
    } typed[] = {
        { 0, "1.2 kHz", true, 1200.0 },
        { 0, "440Hz", true, 440.0 },
        { 0, "abc", false, 0.0 },
        { 4, "-6 dB", true, -6.0 },
        { 3, "-20DB", true, -20.0 },
        { 2, "off", true, 0.0 },
        { 5, "On", true, 1.0 },
        { 7, "Off", true, 0.0 },
        { 0, "300 dB", false, 0.0 },
    };
    for (const auto& t : typed)
    {
        SCOPED_TRACE (t.typed);
        double value = -1.0;
        EXPECT_EQ (params.text_to_value (instance.plugin, static_cast<clap_id> (t.index), t.typed, &value), t.reads);
        if (t.reads)
        {
            EXPECT_NEAR (value, t.value, 1.0e-4);
        }
    }
}

TEST_F (ClapHost, ProcessesAsVelourItselfAtEveryBlockSize)
{
    const std::vector<Change> settings { { 0, vlrp::params::cutoffIndex, 1200.0f },
                                         { 0, vlrp::params::resonanceIndex, 0.15f },
                                         { 0, vlrp::params::thresholdIndex, -40.0f },
                                         { 0, vlrp::params::noiseIndex, 0.0f } };
    for (const int channels : { 2, 1 })
    {
        const auto input = testInput (channels, 24000);
        const auto expected = throughProcessor (input, 512, settings);
        for (const std::uint32_t blockSize : { 1u, 7u, 512u, 4096u })
        {
            SCOPED_TRACE ("channels " + std::to_string (channels) + ", block " + std::to_string (blockSize));
            Instance instance;
            ASSERT_NE (instance.plugin, nullptr);
            InputEvents values;
            for (const auto& s : settings)
                values.add (0, s.index, s.value);
            instance.flush (values);
            instance.start (static_cast<std::uint32_t> (channels));
            EXPECT_EQ (firstDifference (throughPlugin (instance, input, blockSize), expected), "");
        }
    }
}

// Values inside a block take effect at their frames: as if each frame were its own block.
TEST_F (ClapHost, TakesEventsAtTheirFrames)
{
    const auto input = testInput (2, 12000);
    const std::vector<Change> changes {
        { 5, vlrp::params::cutoffIndex, 2500.0f },
        { 700, vlrp::params::resonanceIndex, 0.18f },
        { 701, vlrp::params::outputLevelIndex, -9.0f },
        { 4100, vlrp::params::bit12Index, 0.0f },
        { 4100, vlrp::params::cutoffIndex, 300.0f },
        { 6001, vlrp::params::bypassIndex, 1.0f },
        { 6500, vlrp::params::bypassIndex, 0.0f },
        { 9000, vlrp::params::monoSumIndex, 1.0f },
    };
    const std::vector<Change> noNoise { { 0, vlrp::params::noiseIndex, 0.0f } };
    const auto expected = throughProcessor (input, 1, noNoise, changes);
    for (const std::uint32_t blockSize : { 1u, 7u, 512u, 4096u })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        Instance instance;
        ASSERT_NE (instance.plugin, nullptr);
        InputEvents values;
        values.add (0, vlrp::params::noiseIndex, 0.0);
        instance.flush (values);
        instance.start();
        EXPECT_EQ (firstDifference (throughPlugin (instance, input, blockSize, changes), expected), "");
        // The plugin shows the host's last values.
        EXPECT_FLOAT_EQ (static_cast<float> (instance.value (vlrp::params::cutoffIndex)), 300.0f);
        EXPECT_EQ (instance.value (vlrp::params::monoSumIndex), 1.0);
        EXPECT_TRUE (instance.testHost.callbackRequested);
    }
}

// ---- state through the host's streams
struct MemoryStreams
{
    std::vector<char> bytes;
    std::size_t readAt = 0;
    std::int64_t failAfter = -1; // a read error once this much has been read

    clap_ostream_t out { this, [] (const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t {
                            auto& self = *static_cast<MemoryStreams*> (s->ctx);
                            const auto* b = static_cast<const char*> (data);
                            // Hosts may take a little at a time.
                            const auto n = std::min<std::uint64_t> (size, 100);
                            self.bytes.insert (self.bytes.end(), b, b + n);
                            return static_cast<std::int64_t> (n);
                        } };
    clap_istream_t in { this, [] (const clap_istream_t* s, void* data, std::uint64_t size) -> std::int64_t {
                           auto& self = *static_cast<MemoryStreams*> (s->ctx);
                           if (self.failAfter >= 0 && static_cast<std::int64_t> (self.readAt) >= self.failAfter)
                               return -1;
                           const auto n = std::min<std::uint64_t> ({ size, 77, self.bytes.size() - self.readAt });
                           std::memcpy (data, self.bytes.data() + self.readAt, n);
                           self.readAt += n;
                           return static_cast<std::int64_t> (n);
                       } };
};

MemoryStreams streamOf (const void* data, std::size_t size)
{
    MemoryStreams s;
    s.bytes.assign (static_cast<const char*> (data), static_cast<const char*> (data) + size);
    return s;
}

TEST_F (ClapHost, SavesTheProcessorsStateAndLoadsItIntoAnotherInstance)
{
    const std::vector<Change> settings { { 0, 0, 1234.5f }, { 0, 1, 0.15f }, { 0, 2, 0.25f }, { 0, 3, -60.0f }, { 0, 4, -6.5f }, { 0, 5, 1.0f }, { 0, 6, 0.0f }, { 0, 7, 1.0f }, { 0, 8, 0.0f }, { 0, 9, 0.0f } };
    Instance first;
    ASSERT_NE (first.plugin, nullptr);
    InputEvents values;
    for (const auto& s : settings)
        values.add (0, s.index, s.value);
    first.flush (values);
    const auto* state = first.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);
    MemoryStreams saved;
    ASSERT_TRUE (state->save (first.plugin, &saved.out));

    // The blob is the processor's own, as the VST3 and the app save it.
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    for (const auto& s : settings)
    {
        auto* parameter = processor.getValueTreeState().getParameter (vlrp::params::kParameters[s.index].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (s.value));
    }
    juce::MemoryBlock expected;
    processor.getStateInformation (expected);
    EXPECT_EQ (juce::MemoryBlock (saved.bytes.data(), saved.bytes.size()), expected);

    Instance second;
    ASSERT_NE (second.plugin, nullptr);
    ASSERT_TRUE (state->load (second.plugin, &saved.in));
    for (std::size_t i = 0; i < vlrp::params::kCount; ++i)
        EXPECT_FLOAT_EQ (static_cast<float> (second.value (i)), static_cast<float> (first.value (i))) << i;
    EXPECT_EQ (second.testHost.rescans, 1);

    // The app's state of 1.0.1 loads too.
    juce::MemoryBlock from101;
    ASSERT_TRUE (juce::File (fixturesFolder).getChildFile ("plugin-1.0.1.bin").loadFileAsData (from101));
    auto stream101 = streamOf (from101.getData(), from101.getSize());
    Instance third;
    ASSERT_TRUE (state->load (third.plugin, &stream101.in));
    EXPECT_NEAR (third.value (0), 1200.0, 1.0e-3);
    EXPECT_EQ (third.value (5), 1.0);
}

TEST_F (ClapHost, RefusesStreamsThatAreNotVelourStates)
{
    auto cases = vlrp::test::hostileStates();
    {
        juce::MemoryBlock good;
        vlrp::VelourAudioProcessor processor { nullptr, "" };
        processor.getStateInformation (good);
        cases.push_back ({ "a good state after a read error", good });
        juce::MemoryBlock endless (good);
        endless.ensureSize (4 << 20, true);
        cases.push_back ({ "a state followed by megabytes of zeros", endless });
    }

    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    InputEvents values;
    values.add (0, vlrp::params::cutoffIndex, 700.0);
    instance.flush (values);
    const auto before = instance.values();
    const auto* state = instance.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto stream = streamOf (c.blob.getData(), c.blob.getSize());
        if (std::strcmp (c.name, "a good state after a read error") == 0)
            stream.failAfter = 10;
        EXPECT_FALSE (state->load (instance.plugin, &stream.in));
        EXPECT_EQ (instance.values(), before);
    }
}

// What must run on the main thread refuses to run where the host's thread check says
// the call comes from elsewhere.
TEST_F (ClapHost, KeepsMainThreadCallsToTheMainThread)
{
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    instance.testHost.callsFromMainThread = false;
    MemoryStreams stream;
    const auto* state = instance.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    EXPECT_FALSE (state->save (instance.plugin, &stream.out));
    EXPECT_FALSE (state->load (instance.plugin, &stream.in));
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    EXPECT_FALSE (gui->create (instance.plugin, kOurWindowApi, false));
    EXPECT_FALSE (instance.plugin->activate (instance.plugin, kRate, 1, kMaxFrames));

    instance.testHost.callsFromMainThread = true;
    EXPECT_TRUE (state->save (instance.plugin, &stream.out));
    EXPECT_FALSE (stream.bytes.empty());
}

#if VELOUR_COUNT_ALLOCATIONS
TEST_F (ClapHost, ProcessAllocatesNothing)
{
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    instance.start();
    const auto input = testInput (2, 8192);
    const std::vector<Change> changes { { 3, 0, 900.0f }, { 1000, 5, 1.0f }, { 1500, 5, 0.0f }, { 5000, 7, 1.0f } };
    // Warmed up once, as a host runs a plugin before it records.
    throughPlugin (instance, input, 512, changes);

    // The pieces of the block are made before watching: only the plugin's process counts.
    const auto channels = 2u;
    std::vector<std::vector<float>> in (channels, std::vector<float> (512)), out (channels, std::vector<float> (512));
    std::vector<float*> inPointers { in[0].data(), in[1].data() }, outPointers { out[0].data(), out[1].data() };
    InputEvents events;
    events.add (10, 0, 1500.0);
    events.add (300, 3, -50.0);
    OutputEvents outEvents;
    outEvents.types.reserve (64);
    clap_audio_buffer_t inBuffer { inPointers.data(), nullptr, channels, 0, 0 };
    clap_audio_buffer_t outBuffer { outPointers.data(), nullptr, channels, 0, 0 };
    clap_process_t process {};
    process.frames_count = 512;
    process.audio_inputs = &inBuffer;
    process.audio_outputs = &outBuffer;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = &events.list;
    process.out_events = &outEvents.list;
    for (std::size_t c = 0; c < channels; ++c)
        std::copy_n (input[c].begin(), 512, in[c].begin());

    const auto counts = vlrp::test::countWhileWatching ([&] {
        for (int block = 0; block < 50; ++block)
            instance.plugin->process (instance.plugin, &process);
    });
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);
}
#endif

// ---- the panel in a window of the host's
#ifdef _WIN32
struct HostWindow
{
    HWND window = nullptr;
    HostWindow()
    {
        WNDCLASSA windowClass {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA (nullptr);
        windowClass.lpszClassName = "VelourClapTestHost";
        RegisterClassA (&windowClass);
        window = CreateWindowA ("VelourClapTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    }
    ~HostWindow() { DestroyWindow (window); }
    bool valid() const { return window != nullptr; }
    clap_window_t clapWindow() const
    {
        clap_window_t w {};
        w.api = CLAP_WINDOW_API_WIN32;
        w.win32 = window;
        return w;
    }
    void pump()
    {
        MSG message;
        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }
    }
    // A click as Windows delivers it, to the window the plugin put into ours, at a place of it.
    bool clickInside (int x, int y)
    {
        auto* panel = GetWindow (window, GW_CHILD);
        if (panel == nullptr)
            return false;
        const auto at = MAKELPARAM (x, y);
        SendMessageA (panel, WM_MOUSEMOVE, 0, at);
        SendMessageA (panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA (panel, WM_LBUTTONUP, 0, at);
        pump();
        return true;
    }

    int children()
    {
        int count = 0;
        EnumChildWindows (
            window,
            [] (HWND, LPARAM counter) {
            ++*reinterpret_cast<int*> (counter);
            return TRUE;
            },
            reinterpret_cast<LPARAM> (&count));
        return count;
    }
};
#else
int xErrors = 0;

struct HostWindow
{
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;
    HostWindow()
    {
        if (display == nullptr)
            return;
        // Hosts keep an X error from ending the process (Qt and GTK each install a handler
        // that logs it); here every error is counted, and none is expected.
        XSetErrorHandler ([] (Display*, XErrorEvent* error) {
            std::fprintf (stderr, "X error %d on request %d\n", error->error_code, error->request_code);
            ++xErrors;
            return 0;
        });
        // A desktop's window manager and its toolkits have made these atoms; on a bare X
        // server the framework, which asks only for existing ones, would send atom 0.
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 700, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    bool valid() const { return display != nullptr; }
    clap_window_t clapWindow() const
    {
        clap_window_t w {};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        return w;
    }
    void pump() { XSync (display, False); }

    // A click as X delivers it, to the window the plugin put into ours, at a place of it.
    bool clickInside (int x, int y)
    {
        XSync (display, False);
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &list, &count) == 0 || count == 0)
            return false;
        const auto panel = list[0];
        XFree (list);
        for (const int type : { MotionNotify, ButtonPress, ButtonRelease })
        {
            XEvent event {};
            // The fields a button and a motion event share lie at the same places.
            auto& e = event.xbutton;
            e.type = type;
            e.send_event = True;
            e.display = display;
            e.window = panel;
            e.root = root;
            e.x = e.x_root = x;
            e.y = e.y_root = y;
            e.same_screen = True;
            if (type == MotionNotify)
                event.xmotion.is_hint = NotifyNormal;
            else
                e.button = Button1;
            if (type == ButtonRelease)
                e.state = Button1Mask;
            const long mask = type == MotionNotify  ? PointerMotionMask
                              : type == ButtonPress ? ButtonPressMask
                                                    : ButtonReleaseMask;
            XSendEvent (display, panel, True, mask, &event);
            XSync (display, False);
        }
        return true;
    }
    int children()
    {
        XSync (display, False);
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &list, &count) == 0)
            return -1;
        if (list != nullptr)
            XFree (list);
        return static_cast<int> (count);
    }
};
#endif

void runTimers (Instance& instance, HostWindow& window)
{
    const auto* timers = instance.extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    for (int i = 0; i < 5; ++i)
    {
        window.pump();
        for (const auto id : instance.testHost.timers)
            timers->on_timer (instance.plugin, id);
    }
}

TEST_F (ClapHost, ShowsThePanelInTheHostsWindowAgainAndAgain)
{
    HostWindow window;
    ASSERT_TRUE (window.valid()) << "no display";
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, kOurWindowApi, false));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, kOurWindowApi, true));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WAYLAND, false));

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const double scale = round % 3 == 2 ? 1.5 : 1.0;
        ASSERT_TRUE (gui->create (instance.plugin, kOurWindowApi, false));
        EXPECT_TRUE (gui->set_scale (instance.plugin, scale));
        const auto hostWindow = window.clapWindow();
        ASSERT_TRUE (gui->set_parent (instance.plugin, &hostWindow));
        EXPECT_TRUE (gui->show (instance.plugin));
        runTimers (instance, window);
        EXPECT_EQ (window.children(), 1);

        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->can_resize (instance.plugin));
        ASSERT_TRUE (gui->get_resize_hints (instance.plugin, &hints));
        EXPECT_TRUE (hints.preserve_aspect_ratio);

        if (round == 0)
        {
            // A switch flipped on the panel: the host is asked to flush, and learns of the
            // touch and the new value, in that order, so that automation records it.
            instance.testHost.flushRequested = false;
            ASSERT_TRUE (window.clickInside (508, 303));
            runTimers (instance, window);
            EXPECT_EQ (instance.value (vlrp::params::monoSumIndex), 1.0);
            EXPECT_TRUE (instance.testHost.flushRequested);
            InputEvents none;
            OutputEvents told;
            instance.params().flush (instance.plugin, &none.list, &told.list);
            EXPECT_EQ (told.types, (std::vector<std::uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                                 CLAP_EVENT_PARAM_GESTURE_END }));
            ASSERT_EQ (told.values.size(), 1u);
            EXPECT_EQ (told.values[0].param_id, vlrp::params::monoSumIndex);
            EXPECT_EQ (told.values[0].value, 1.0);
        }
        const auto aspect = static_cast<double> (hints.aspect_ratio_width) / hints.aspect_ratio_height;

        // 50 % to 200 % of the design width (920), times the host's scale, the aspect kept.
        const struct
        {
            std::uint32_t width, height;
            double expectedWidth;
        } asks[] = {
            { 100, 100, 460 },
            { 10000, 10000, 1840 },
            { 920, 10000, 920 },
            { 700, 2000, 700 },
        };
        for (const auto& ask : asks)
        {
            std::uint32_t width = static_cast<std::uint32_t> (ask.width * scale),
                          height = static_cast<std::uint32_t> (ask.height * scale);
            ASSERT_TRUE (gui->adjust_size (instance.plugin, &width, &height));
            EXPECT_NEAR (width, ask.expectedWidth * scale, 1.0) << ask.width;
            EXPECT_NEAR (height, width / aspect, 2.0) << ask.width;
            ASSERT_TRUE (gui->set_size (instance.plugin, width, height));
            runTimers (instance, window);
            std::uint32_t shownWidth = 0, shownHeight = 0;
            ASSERT_TRUE (gui->get_size (instance.plugin, &shownWidth, &shownHeight));
            EXPECT_NEAR (shownWidth, width, 1.0);
            EXPECT_NEAR (shownHeight, height, 1.0);
        }

        EXPECT_TRUE (gui->hide (instance.plugin));
        gui->destroy (instance.plugin);
        runTimers (instance, window);
        EXPECT_EQ (window.children(), 0);
        EXPECT_TRUE (instance.testHost.timers.empty());
    }
#ifndef _WIN32
    EXPECT_EQ (xErrors, 0);
#endif
}
} // namespace

// usage: velour_clap_host_test PATH/TO/Velour.clap STATE_FIXTURES [gtest options]
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s path/to/Velour.clap path/to/state-fixtures\n", argv[0]);
        return 2;
    }
    clapPath = argv[1];
    fixturesFolder = argv[2];
    const auto status = RUN_ALL_TESTS();
    if (binary().entry != nullptr)
        binary().entry->deinit();
    return status;
}
