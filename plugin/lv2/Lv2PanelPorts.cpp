#include "Lv2PanelPorts.h"

#include <cmath>
#include <limits>

namespace vlrp::lv2
{
PanelPorts::PanelPorts (juce::AudioProcessor& processorToMirror, Write writeToHost, Touch touchOnHost)
    : processor (processorToMirror),
      write (std::move (writeToHost)),
      touch (std::move (touchOnHost))
{
    const auto& all = processor.getParameters();

    for (std::size_t i = 0; i < params::kCount; ++i)
        for (auto* candidate : all)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (candidate);
                ranged != nullptr && ranged->paramID == params::kParameters[i].id)
                parameters[i] = ranged;

    portValues.fill (std::numeric_limits<float>::quiet_NaN());
    processor.addListener (this);
}

PanelPorts::~PanelPorts()
{
    processor.removeListener (this);
}

void PanelPorts::portChanged (std::uint32_t port, float value)
{
    if (! isControlPort (port))
        return;

    const auto index = parameterOf (port);
    auto* parameter = parameters[index];
    const auto sanitised = params::sanitised (params::kParameters[index], value);
    portValues[index] = sanitised;

    // A control held on the panel follows the hand: the host's echoes of what the panel
    // wrote a moment ago would pull it back.
    if (parameter == nullptr || held[index])
        return;

    // Sent on even when the parameter holds the value already: with instance access
    // the run before this one may have set it, without telling the panel.
    const juce::ScopedValueSetter<bool> fromHost (applyingHostValue, true);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (sanitised));
}

std::optional<std::uint32_t> PanelPorts::portOfProcessorIndex (int parameterIndex) const
{
    for (std::size_t i = 0; i < params::kCount; ++i)
        if (parameters[i] != nullptr && parameters[i]->getParameterIndex() == parameterIndex)
            return controlPortOf (i);

    return std::nullopt;
}

void PanelPorts::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Only the panel's own changes go to the host: the audio thread sets the same
    // parameters from the ports it reads, and a host's value is not sent back.
    if (applyingHostValue || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto port = portOfProcessorIndex (parameterIndex);

    if (! port.has_value())
        return;

    const auto index = parameterOf (*port);
    const auto value = params::sanitised (params::kParameters[index], parameters[index]->convertFrom0to1 (newValue));

    if (value == portValues[index])
        return;

    portValues[index] = value;
    write (*port, value);
}

void PanelPorts::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    grab (parameterIndex, true);
}

void PanelPorts::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    grab (parameterIndex, false);
}

void PanelPorts::grab (int parameterIndex, bool grabbed)
{
    const auto port = portOfProcessorIndex (parameterIndex);

    if (! port.has_value() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    held[parameterOf (*port)] = grabbed;

    if (touch)
        touch (*port, grabbed);
}
} // namespace vlrp::lv2
