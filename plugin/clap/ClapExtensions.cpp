#include "ClapExtensions.h"

#include "ClapPlugin.h"

#include <cstdio>
#include <cstring>

namespace vlrp::clap
{
namespace
{
    ClapPlugin& self (const clap_plugin_t* plugin) noexcept { return ClapPlugin::of (plugin); }

    void copyText (char* destination, std::size_t capacity, const char* text) noexcept
    {
        std::snprintf (destination, capacity, "%s", text);
    }

    // ---- audio ports: one main input and one main output, as many channels as chosen
    constexpr clap_id kStereoConfig = 2;
    constexpr clap_id kMonoConfig = 1;

    void describePort (clap_audio_port_info_t& info, clap_id id, const char* name, std::uint32_t channels) noexcept
    {
        info.id = id;
        copyText (info.name, sizeof (info.name), name);
        // Hosts pass audio only to ports flagged as main.
        info.flags = CLAP_AUDIO_PORT_IS_MAIN;
        info.channel_count = channels;
        info.port_type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
        info.in_place_pair = id;
    }

    const clap_plugin_audio_ports_t kAudioPorts {
        [] (const clap_plugin_t*, bool) -> std::uint32_t { return 1; },
        [] (const clap_plugin_t* p, std::uint32_t index, bool isInput, clap_audio_port_info_t* info) {
        if (index != 0 || info == nullptr)
            return false;
        describePort (*info, 0, isInput ? "Input" : "Output", self (p).channels());
        return true;
        },
        };

    bool describeConfig (clap_id id, clap_audio_ports_config_t& config) noexcept
    {
        if (id != kStereoConfig && id != kMonoConfig)
            return false;
        const auto channels = id == kStereoConfig ? 2u : 1u;
        config.id = id;
        copyText (config.name, sizeof (config.name), channels == 2 ? "Stereo" : "Mono");
        config.input_port_count = 1;
        config.output_port_count = 1;
        config.has_main_input = true;
        config.main_input_channel_count = channels;
        config.main_input_port_type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
        config.has_main_output = true;
        config.main_output_channel_count = channels;
        config.main_output_port_type = config.main_input_port_type;
        return true;
    }

    const clap_plugin_audio_ports_config_t kAudioPortsConfig {
        [] (const clap_plugin_t*) -> std::uint32_t { return 2; },
        [] (const clap_plugin_t*, std::uint32_t index, clap_audio_ports_config_t* config) {
        return config != nullptr && index < 2 && describeConfig (index == 0 ? kStereoConfig : kMonoConfig, *config);
        },
        [] (const clap_plugin_t* p, clap_id id) {
        return (id == kStereoConfig || id == kMonoConfig) && self (p).selectChannels (id == kStereoConfig ? 2u : 1u);
    },
        };

    // ---- params: the table's ten, their index as their ID
    const clap_plugin_params_t kParams {
        [] (const clap_plugin_t*) -> std::uint32_t { return static_cast<std::uint32_t> (params::kCount); },
        [] (const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
        if (index >= params::kCount || info == nullptr)
            return false;
        const auto& spec = params::kParameters[index];
        *info = {};
        info->id = index;
        info->flags = static_cast<clap_param_info_flags> (CLAP_PARAM_IS_AUTOMATABLE)
                      | (spec.isToggle() ? static_cast<clap_param_info_flags> (CLAP_PARAM_IS_STEPPED) : 0u);
        info->cookie = nullptr;
        copyText (info->name, sizeof (info->name), spec.name);
        copyText (info->module, sizeof (info->module), "");
        info->min_value = spec.minimum;
        info->max_value = spec.maximum;
        info->default_value = spec.defaultValue;
        return true;
        },
        [] (const clap_plugin_t* p, clap_id id, double* value) {
        return value != nullptr && self (p).parameterValue (id, *value);
    },
        [] (const clap_plugin_t*, clap_id id, double value, char* display, std::uint32_t size) {
        if (id >= params::kCount || display == nullptr || size == 0)
            return false;
        const auto& spec = params::kParameters[id];
        const auto text = params::valueToText (spec, params::sanitised (spec, static_cast<float> (value)));
        copyText (display, size, text.toRawUTF8());
        return true;
        },
        [] (const clap_plugin_t*, clap_id id, const char* display, double* value) {
        if (id >= params::kCount || display == nullptr || value == nullptr)
            return false;
        const auto read = params::textToValue (params::kParameters[id], juce::String::fromUTF8 (display));
        if (! read)
            return false;
        *value = params::sanitised (params::kParameters[id], *read);
        return true;
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        self (p).flush (in, out);
        },
        };

    // ---- state: the blob the VST3 and the app write
    const clap_plugin_state_t kState {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return self (p).save (stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return self (p).load (stream); },
    };

    // ---- latency: none; render: the same processing online and offline
    const clap_plugin_latency_t kLatency { [] (const clap_plugin_t*) -> std::uint32_t { return 0; } };

    const clap_plugin_render_t kRender {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t*, clap_plugin_render_mode mode) {
        return mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE;
        },
        };
} // namespace

const void* extensionFor (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;
    const struct
    {
        const char* id;
        const void* extension;
    } offered[] = {
        { CLAP_EXT_AUDIO_PORTS, &kAudioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &kAudioPortsConfig },
        { CLAP_EXT_PARAMS, &kParams },
        { CLAP_EXT_STATE, &kState },
        { CLAP_EXT_LATENCY, &kLatency },
        { CLAP_EXT_RENDER, &kRender },
        { CLAP_EXT_GUI, &kGui },
        { CLAP_EXT_TIMER_SUPPORT, &kTimerSupport },
    };
    for (const auto& extension : offered)
        if (std::strcmp (id, extension.id) == 0)
            return extension.extension;
    return nullptr;
}
} // namespace vlrp::clap
