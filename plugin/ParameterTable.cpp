#include "ParameterTable.h"

#include <cmath>

namespace vlrp::params
{
std::optional<std::size_t> indexOf (std::string_view id) noexcept
{
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        if (id == kParameters[i].id)
            return i;
    return std::nullopt;
}

const ParameterSpec* find (std::string_view id) noexcept
{
    const auto index = indexOf (id);
    return index ? &kParameters[*index] : nullptr;
}

float sanitised (const ParameterSpec& spec, float value) noexcept
{
    if (! std::isfinite (value))
        return spec.defaultValue;
    if (spec.isToggle())
        return value > 0.5f ? 1.0f : 0.0f;
    return value < spec.minimum ? spec.minimum : (value > spec.maximum ? spec.maximum : value);
}

juce::String valueToText (const ParameterSpec& spec, float value)
{
    if (spec.isToggle())
        return value > 0.5f ? "On" : "Off";
    return spec.toText (value);
}

std::optional<float> textToValue (const ParameterSpec& spec, const juce::String& text)
{
    if (! spec.isToggle())
        return spec.fromText (text);

    const auto word = text.trim().toLowerCase();
    for (const auto* on : { "on", "yes", "true", "1" })
        if (word == on)
            return 1.0f;
    for (const auto* off : { "off", "no", "false", "0" })
        if (word == off)
            return 0.0f;
    return std::nullopt;
}
} // namespace vlrp::params
