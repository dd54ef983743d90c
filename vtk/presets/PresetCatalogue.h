#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vtk::presets
{
// What an effect tells the app about its presets: who it is to VST3 hosts, its
// factory bank, and which saved states it can restore.
class PresetCatalogue
{
public:
    virtual ~PresetCatalogue() = default;

    // The VST3 component's class ID, 32 hex digits: what a .vstpreset names.
    virtual juce::String vst3ClassId() const = 0;

    // The per-user folder where VST3 hosts look for this effect's presets.
    virtual juce::File userPresetFolder() const = 0;

    virtual juce::StringArray factoryPresetNames() const = 0;
    virtual void applyFactoryPreset (int index) = 0;

    // The factory preset whose values the parameters hold now, or -1.
    virtual int matchingFactoryPreset() const = 0;

    virtual void resetToDefaults() = 0;

    virtual bool isRestorableState (const juce::MemoryBlock& state) const = 0;

    // The effect's state as a preset file holds it: what it sounds like, never the
    // size of its panel.
    virtual juce::MemoryBlock presetState() const = 0;
};

// The effect's catalogue, for the processor the app hosts; made by the effect.
std::unique_ptr<PresetCatalogue> createPresetCatalogue (juce::AudioProcessor&);

// Where VST3 hosts keep a person's own presets of a maker's product:
// ~/.vst3/presets/MAKER/PRODUCT on Linux, Documents\VST3 Presets\MAKER\PRODUCT on
// Windows, ~/Library/Audio/Presets/MAKER/PRODUCT on macOS.
juce::File userVst3PresetFolder (const juce::String& maker, const juce::String& product);
} // namespace vtk::presets
