#include "ClapPlugin.h"

#include "ClapExtensions.h"

#include <algorithm>
#include <cstring>

namespace vlrp::clap
{
namespace
{
    // No state Velour writes comes near this; a stream that runs on past it is not one.
    constexpr std::size_t kLongestState = 1 << 20;

    ClapPlugin& self (const clap_plugin_t* plugin) noexcept { return ClapPlugin::of (plugin); }

    const clap_plugin_t kPluginCalls {
        &kDescriptor,
        nullptr,
        [] (const clap_plugin_t* p) { return self (p).init(); },
        [] (const clap_plugin_t* p) { delete &self (p); },
        [] (const clap_plugin_t* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
        return self (p).activate (rate, minFrames, maxFrames);
        },
        [] (const clap_plugin_t* p) { self (p).deactivate(); },
        [] (const clap_plugin_t* p) { return self (p).startProcessing(); },
        [] (const clap_plugin_t* p) { self (p).stopProcessing(); },
        [] (const clap_plugin_t* p) { self (p).reset(); },
        [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p).process (process); },
        [] (const clap_plugin_t* p, const char* id) { return self (p).extension (id); },
        [] (const clap_plugin_t* p) { self (p).onMainThread(); },
        };
} // namespace

ClapPlugin::ClapPlugin (const clap_host_t* clapHost) : host (clapHost),
                                                       clapPlugin (kPluginCalls)
{
    clapPlugin.plugin_data = this;
}

ClapPlugin::~ClapPlugin()
{
    destroyGui();
    if (processor != nullptr)
        processor->removeListener (this);
    processor.reset();
}

bool ClapPlugin::init()
{
    const auto hostExtension = [this] (const char* id) { return host->get_extension (host, id); };
    hostParams = static_cast<const clap_host_params_t*> (hostExtension (CLAP_EXT_PARAMS));
    hostThreadCheck = static_cast<const clap_host_thread_check_t*> (hostExtension (CLAP_EXT_THREAD_CHECK));
    hostTimers = static_cast<const clap_host_timer_support_t*> (hostExtension (CLAP_EXT_TIMER_SUPPORT));
    hostGui = static_cast<const clap_host_gui_t*> (hostExtension (CLAP_EXT_GUI));
    hostState = static_cast<const clap_host_state_t*> (hostExtension (CLAP_EXT_STATE));

    processor.reset (static_cast<VelourAudioProcessor*> (createPluginFilter()));
    processor->addListener (this);
    auto& state = processor->getValueTreeState();
    for (std::size_t i = 0; i < params::kCount; ++i)
        parameters[i] = state.getParameter (params::kParameters[i].id);
    copyParametersToLive();
    return true;
}

bool ClapPlugin::onMainThreadNow() const noexcept
{
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread (host);
}

bool ClapPlugin::selectChannels (std::uint32_t count)
{
    if (active || (count != 1 && count != 2))
        return false;
    channelCount = count;
    return true;
}

bool ClapPlugin::activate (double sampleRate, std::uint32_t, std::uint32_t maxFrames)
{
    if (active || ! onMainThreadNow())
        return false;
    const auto channels = static_cast<int> (channelCount);
    const auto frames = static_cast<int> (std::min<std::uint32_t> (maxFrames, 1u << 24));
    processor->setPlayConfigDetails (channels, channels, sampleRate, frames);
    processor->prepareToPlay (sampleRate, frames);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    if (! active)
        return;
    processor->releaseResources();
    active = false;
    takeHostValues();
}

bool ClapPlugin::startProcessing() noexcept
{
    processing.store (true);
    return true;
}

void ClapPlugin::stopProcessing() noexcept
{
    processing.store (false);
}

void ClapPlugin::reset() noexcept
{
    if (active)
        processor->releaseResources(); // clears the chain's filters, envelopes and smoothers, keeping its rate
}

void ClapPlugin::applyEvent (const clap_event_header_t& event) noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE)
        return;
    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
    if (change.param_id >= params::kCount)
        return;
    const auto index = static_cast<std::size_t> (change.param_id);
    live[index].store (asHeld (index, change.value));
    setByHost[index].store (true);
    hostValuesWaiting.store (true);
}

float ClapPlugin::asHeld (std::size_t index, double value) const noexcept
{
    // The way there and back that a parameter's normalised value takes.
    const auto& parameter = *parameters[index];
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (params::sanitised (params::kParameters[index], static_cast<float> (value))));
}

void ClapPlugin::sendPanelChanges (const clap_output_events_t* out) noexcept
{
    PanelChange change {};
    while (panelChanges.pop (change))
    {
        if (out == nullptr)
            continue;
        if (change.kind == PanelChange::Kind::value)
        {
            clap_event_param_value_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = change.index;
            event.note_id = event.port_index = event.channel = event.key = -1;
            event.value = change.value;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            const auto type = change.kind == PanelChange::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                             : CLAP_EVENT_PARAM_GESTURE_END;
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, static_cast<std::uint16_t> (type), 0 };
            event.param_id = change.index;
            out->try_push (out, &event.header);
        }
    }
}

void ClapPlugin::processFrames (float* const* channelData, std::uint32_t start, std::uint32_t length) noexcept
{
    if (length == 0)
        return;
    VelourAudioProcessor::Values values;
    for (std::size_t i = 0; i < params::kCount; ++i)
        values[i] = live[i].load (std::memory_order_relaxed);
    // A view of the host's buffers: no copy, no allocation (up to 32 channels are held in place).
    juce::AudioBuffer<float> block (channelData, static_cast<int> (channelCount), static_cast<int> (start),
                                    static_cast<int> (length));
    processor->processBlock (block, values);
}

clap_process_status ClapPlugin::process (const clap_process_t* p) noexcept
{
    const auto frames = p->frames_count;
    const auto eventCount = p->in_events != nullptr ? p->in_events->size (p->in_events) : 0u;

    float* const* outputs = nullptr;
    if (p->audio_outputs_count > 0 && p->audio_outputs[0].data32 != nullptr
        && p->audio_outputs[0].channel_count >= channelCount)
    {
        outputs = p->audio_outputs[0].data32;
        const bool hasInput = p->audio_inputs_count > 0 && p->audio_inputs[0].data32 != nullptr
                              && p->audio_inputs[0].channel_count >= channelCount;
        for (std::uint32_t channel = 0; channel < channelCount; ++channel)
        {
            const float* input = hasInput ? p->audio_inputs[0].data32[channel] : nullptr;
            if (input == nullptr)
                std::fill (outputs[channel], outputs[channel] + frames, 0.0f);
            else if (input != outputs[channel])
                std::memmove (outputs[channel], input, frames * sizeof (float));
        }
    }

    // The block is cut at each event's frame, so that a value takes effect there.
    std::uint32_t done = 0;
    for (std::uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* event = p->in_events->get (p->in_events, i);
        if (event == nullptr)
            continue;
        const auto at = std::min (event->time, frames);
        if (at > done && outputs != nullptr)
            processFrames (outputs, done, at - done);
        done = std::max (done, at);
        applyEvent (*event);
    }
    if (outputs != nullptr)
        processFrames (outputs, done, frames - done);

    sendPanelChanges (p->out_events);
    if (hostValuesWaiting.load (std::memory_order_relaxed))
        host->request_callback (host);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    const auto count = in != nullptr ? in->size (in) : 0u;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const auto* event = in->get (in, i))
            applyEvent (*event);
    sendPanelChanges (out);
    // Called on the main thread while not processing: the parameters can follow at once.
    if (! active && onMainThreadNow())
        takeHostValues();
    else if (hostValuesWaiting.load (std::memory_order_relaxed))
        host->request_callback (host);
}

void ClapPlugin::onMainThread()
{
    takeHostValues();
}

void ClapPlugin::setParameterQuietly (std::size_t index, float value)
{
    const juce::ScopedValueSetter<bool> fromHost (quiet, true);
    parameters[index]->setValueNotifyingHost (parameters[index]->convertTo0to1 (value));
}

void ClapPlugin::takeHostValues()
{
    if (! hostValuesWaiting.exchange (false))
        return;
    for (std::size_t i = 0; i < params::kCount; ++i)
        if (setByHost[i].exchange (false))
            setParameterQuietly (i, live[i].load());
}

void ClapPlugin::copyParametersToLive() noexcept
{
    auto& state = processor->getValueTreeState();
    for (std::size_t i = 0; i < params::kCount; ++i)
        live[i].store (state.getRawParameterValue (params::kParameters[i].id)->load());
}

void ClapPlugin::panelChanged (const PanelChange& change)
{
    if (quiet)
        return;
    if (change.kind == PanelChange::Kind::value)
        live[change.index].store (static_cast<float> (change.value));
    panelChanges.push (change);
    if (! processing.load() && hostParams != nullptr)
        hostParams->request_flush (host);
    if (hostState != nullptr)
        hostState->mark_dirty (host);
}

void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (index < 0 || index >= static_cast<int> (params::kCount))
        return;
    const auto i = static_cast<std::size_t> (index);
    const auto plain = params::sanitised (params::kParameters[i], parameters[i]->convertFrom0to1 (newValue));
    panelChanged ({ PanelChange::Kind::value, static_cast<std::uint32_t> (index), plain });
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < static_cast<int> (params::kCount))
        panelChanged ({ PanelChange::Kind::gestureBegin, static_cast<std::uint32_t> (index), 0.0 });
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < static_cast<int> (params::kCount))
        panelChanged ({ PanelChange::Kind::gestureEnd, static_cast<std::uint32_t> (index), 0.0 });
}

bool ClapPlugin::parameterValue (clap_id id, double& value) const noexcept
{
    if (id >= params::kCount)
        return false;
    value = live[id].load();
    return true;
}

bool ClapPlugin::save (const clap_ostream_t* stream)
{
    if (stream == nullptr || ! onMainThreadNow())
        return false;
    takeHostValues();
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto* bytes = static_cast<const char*> (blob.getData());
    std::size_t written = 0;
    while (written < blob.getSize())
    {
        const auto n = stream->write (stream, bytes + written, blob.getSize() - written);
        if (n <= 0)
            return false;
        written += static_cast<std::size_t> (n);
    }
    return true;
}

bool ClapPlugin::load (const clap_istream_t* stream)
{
    if (stream == nullptr || ! onMainThreadNow())
        return false;
    juce::MemoryBlock blob;
    char chunk[4096];
    for (;;)
    {
        const auto n = stream->read (stream, chunk, sizeof (chunk));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (blob.getSize() + static_cast<std::size_t> (n) > kLongestState)
            return false;
        blob.append (chunk, static_cast<std::size_t> (n));
    }
    const auto size = static_cast<int> (blob.getSize());
    if (! VelourAudioProcessor::isRestorableState (blob.getData(), size))
        return false;

    takeHostValues();
    {
        const juce::ScopedValueSetter<bool> fromState (quiet, true);
        processor->setStateInformation (blob.getData(), size);
    }
    copyParametersToLive();
    if (hostParams != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

const void* ClapPlugin::extension (const char* id) const noexcept
{
    return extensionFor (id);
}
} // namespace vlrp::clap
