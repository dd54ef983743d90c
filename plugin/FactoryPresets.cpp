#include "FactoryPresets.h"

#include "FactoryPresetsData.h"
#include "ParameterTable.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace vlrp
{
namespace
{
    std::string lowerCase (std::string text)
    {
        // std::tolower is undefined for negative values, hence the cast of a possibly signed char.
        for (auto& c : text)
            c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
        return text;
    }

    std::vector<FactoryPreset> readBank()
    {
        std::vector<FactoryPreset> bank;
        const auto json = nlohmann::json::parse (kFactoryPresetsJson);

        for (const auto& entry : json.at ("presets"))
        {
            FactoryPreset preset;
            preset.name = entry.at ("name").get<std::string>();
            preset.description = entry.at ("description").get<std::string>();

            const auto& values = entry.at ("values");
            for (const auto& spec : params::kParameters)
            {
                const auto* id = spec.id;
                const auto& value = values.at (id);
                preset.values.emplace_back (id, value.is_boolean() ? (value.get<bool>() ? 1.0f : 0.0f) : value.get<float>());
            }

            bank.push_back (std::move (preset));
        }

        return bank;
    }
} // namespace

const std::vector<FactoryPreset>& factoryPresets()
{
    static const auto bank = readBank();
    return bank;
}

const FactoryPreset* findFactoryPreset (const std::string& name)
{
    for (const auto& preset : factoryPresets())
        if (lowerCase (preset.name) == lowerCase (name))
            return &preset;
    return nullptr;
}

void applyFactoryPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    // The host call takes 0 to 1, so the stored units are converted first; an ID the tree lacks is
    // skipped.
    for (const auto& [id, value] : preset.values)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::string presetSlug (const std::string& name)
{
    // A run of other characters becomes one '-', with none at either end: "Deep  Bass #2!" gives
    // "deep-bass-2".
    std::string slug;
    for (const auto c : name)
    {
        if (std::isalnum (static_cast<unsigned char> (c)) != 0)
            slug += static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (! slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}
} // namespace vlrp
