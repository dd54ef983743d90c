#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace vlrp
{
// A starting point from the factory bank: a name, a line about it and a value
// for each of the ten parameters, in the parameter's own units.
struct FactoryPreset
{
    std::string name;
    std::string description;
    std::vector<std::pair<std::string, float>> values; // ID, value; switches 0 or 1
};

// The bank, in its order; read once from the table built into the program.
const std::vector<FactoryPreset>& factoryPresets();

// The preset of this name in any letter case, or null.
const FactoryPreset* findFactoryPreset (const std::string& name);

// Sets every parameter the preset names, as a host would.
void applyFactoryPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset);

// A name as a file or URI part: lower case, words joined by '-'.
std::string presetSlug (const std::string& name);
} // namespace vlrp
