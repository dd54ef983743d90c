#pragma once

// A factory preset as the state the real processor saves for it, in every format's
// bank alike: a preset carries no panel size.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

namespace vlrp::bundle
{
inline juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    VelourAudioProcessor processor { nullptr, "" };
    applyFactoryPreset (processor.getValueTreeState(), preset);
    juce::MemoryBlock state;
    processor.getPresetStateInformation (state);
    return state;
}
} // namespace vlrp::bundle
