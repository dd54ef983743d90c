#pragma once

#include "plugin/lv2/Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>

namespace vlrp::lv2
{
// The panel's side of the control ports. The host owns the ports' values: a value it
// sends (automation, its own controls, a preset) moves the panel's parameter, and a
// parameter moved on the panel is written to its port, so the host records and saves
// it and the next run does not put the port's old value back.
class PanelPorts : private juce::AudioProcessorListener
{
public:
    // write: hands the host a control port's new value, in the parameter's own units.
    // touch: tells the host a control was taken or let go (may be empty).
    using Write = std::function<void (std::uint32_t port, float value)>;
    using Touch = std::function<void (std::uint32_t port, bool grabbed)>;

    PanelPorts (juce::AudioProcessor&, Write, Touch);
    ~PanelPorts() override;

    // A control port's value from the host (its port_event); other ports are ignored.
    void portChanged (std::uint32_t port, float value);

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // A control taken or let go on the panel.
    void grab (int parameterIndex, bool grabbed);

    // The control port of the processor's parameter at this index, or nothing.
    std::optional<std::uint32_t> portOfProcessorIndex (int parameterIndex) const;

    juce::AudioProcessor& processor;
    Write write;
    Touch touch;

    std::array<juce::RangedAudioParameter*, params::kCount> parameters {};
    // The value each port had last, as the host sent it or the panel wrote it (NaN:
    // not known yet), so that a value is never sent back where it came from.
    std::array<float, params::kCount> portValues {};
    std::array<bool, params::kCount> held {}; // taken on the panel, not yet let go
    bool applyingHostValue = false;

    JUCE_DECLARE_NON_COPYABLE (PanelPorts)
};
} // namespace vlrp::lv2
