#pragma once

#include "PanelChangeQueue.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "plugin/formats/EmbeddedEditor.h"

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <memory>

namespace vlrp::clap
{
// The plugin's identity as CLAP hosts see and store it.
extern const clap_plugin_descriptor_t kDescriptor;

// One Velour instance as a CLAP host holds it: Velour's processor behind the plugin
// calls and the extensions (ports, params, state, gui, latency, render).
//
// The parameters have two sides. The audio thread processes with `live`, which the
// host's events inside a block change at their frames. The processor's parameters
// (the panel's and the state's side) follow on the message thread; what the panel
// changes goes to `live` at once and to the host as output events.
class ClapPlugin : private juce::AudioProcessorListener
{
public:
    explicit ClapPlugin (const clap_host_t* host);
    ~ClapPlugin() override;

    const clap_plugin_t* plugin() const noexcept { return &clapPlugin; }
    static ClapPlugin& of (const clap_plugin_t* plugin) noexcept
    {
        return *static_cast<ClapPlugin*> (plugin->plugin_data);
    }

    // The plugin calls.
    bool init();
    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    clap_process_status process (const clap_process_t* process) noexcept;
    const void* extension (const char* id) const noexcept;
    void onMainThread();

    // Ports: one main input and output, stereo or mono.
    std::uint32_t channels() const noexcept { return channelCount; }
    bool selectChannels (std::uint32_t count);

    // Params (ClapExtensions.cpp and here).
    bool parameterValue (clap_id id, double& value) const noexcept;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // State.
    bool save (const clap_ostream_t* stream);
    bool load (const clap_istream_t* stream);

    // Gui (ClapGui.cpp).
    bool createGui();
    void destroyGui();
    formats::EmbeddedEditor* gui() const noexcept { return editor.get(); }
    void onTimer (clap_id timer);

    bool onMainThreadNow() const noexcept;

private:
    // A host event read at its frame: a parameter's new value for the audio thread.
    void applyEvent (const clap_event_header_t& event) noexcept;
    void sendPanelChanges (const clap_output_events_t* out) noexcept;
    void processFrames (float* const* channelData, std::uint32_t start, std::uint32_t length) noexcept;
    // The values the host set while processing, onto the processor's parameters.
    void takeHostValues();
    void setParameterQuietly (std::size_t index, float value);
    void copyParametersToLive() noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void panelChanged (const PanelChange& change);

    const clap_host_t* host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_state_t* hostState = nullptr;
    clap_plugin_t clapPlugin;

    juce::SharedResourcePointer<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<VelourAudioProcessor> processor;
    std::unique_ptr<formats::EmbeddedEditor> editor;
    clap_id messageTimer = CLAP_INVALID_ID;

    // A value as the parameter itself would hold it, snapped to its grid: the host's
    // values are processed as the other formats process the same values.
    float asHeld (std::size_t index, double value) const noexcept;

    std::array<juce::RangedAudioParameter*, params::kCount> parameters {}; // the processor's, in table order
    std::array<std::atomic<float>, params::kCount> live {};
    std::array<std::atomic<bool>, params::kCount> setByHost {};
    std::atomic<bool> hostValuesWaiting { false };
    PanelChangeQueue panelChanges;
    bool quiet = false; // parameters set for the host or by a state: not the panel's changes

    std::uint32_t channelCount = 2;
    bool active = false;
    std::atomic<bool> processing { false };
};
} // namespace vlrp::clap
