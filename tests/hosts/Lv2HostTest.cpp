// Loads the built Velour.lv2 through the framework's own LV2 hosting, which lists
// a bundle's presets as programs, and checks that each factory preset restores
// the ten values the bank gives it.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
juce::String bundleFolder; // the folder that holds Velour.lv2
juce::String pluginUri;

// The preset's values by parameter name, as a processor holds them once applied
// (snapped to each parameter's grid).
std::map<juce::String, float> expectedValues (const vlrp::FactoryPreset& preset)
{
    vlrp::VelourAudioProcessor reference { nullptr, "" };
    vlrp::applyFactoryPreset (reference.getValueTreeState(), preset);
    std::map<juce::String, float> values;
    for (auto* parameter : reference.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getName (64)] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// The LV2 host orders the parameters its own way and shows plain numbers, or
// "On" and "Off" for switches.
float hostedValue (juce::AudioProcessorParameter& parameter)
{
    const auto text = parameter.getCurrentValueAsText();
    if (text == "On")
        return 1.0f;
    if (text == "Off")
        return 0.0f;
    return text.getFloatValue();
}

TEST (HostedLv2, EveryFactoryPresetRestoresItsValues)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (bundleFolder), true, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, pluginUri);
    ASSERT_EQ (types.size(), 1) << "no plugin " << pluginUri << " in " << bundleFolder;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    const auto& bank = vlrp::factoryPresets();
    ASSERT_EQ (plugin->getNumPrograms(), static_cast<int> (bank.size()));

    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        int program = -1;
        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            if (plugin->getProgramName (i) == juce::String (preset.name))
                program = i;
        ASSERT_GE (program, 0) << "the host does not list it";

        plugin->setCurrentProgram (program);

        // The plugin tells the host its new values from its audio callback, and
        // the host takes them in on its message thread.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        const auto expected = expectedValues (preset);
        std::set<juce::String> checked;
        for (auto* parameter : plugin->getParameters())
        {
            const auto found = expected.find (parameter->getName (64));
            if (found == expected.end())
                continue;
            EXPECT_NEAR (hostedValue (*parameter), found->second, std::abs (found->second) * 1.0e-4f + 1.0e-4f)
                << found->first;
            checked.insert (found->first);
        }
        EXPECT_EQ (checked.size(), 10u);
    }
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s FOLDER_WITH_Velour.lv2 URI\n", argv[0]);
        return 2;
    }
    bundleFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();
    pluginUri = argv[2];
    return RUN_ALL_TESTS();
}
