// Loads the built Velour.lv2 through the framework's own LV2 hosting, which makes
// the plugin's control ports its parameters and lists a bundle's presets as
// programs: each factory preset restores the ten values the bank gives it; values
// set through the host's parameters make the processor's sound; and a state the host
// saves restores that sound and those values in another instance.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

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

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (bundleFolder), true, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, pluginUri);
    if (types.size() != 1)
        return nullptr;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (plugin != nullptr)
    {
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
    }
    return plugin;
}

juce::AudioProcessorParameter* hostParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// Loud bursts and quiet between them, through either processor in blocks of 512.
std::vector<float> soundOf (juce::AudioProcessor& processor)
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    uint32_t state = 777;
    for (int block = 0; block < 24; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const float level = (block / 4) % 2 == 0 ? 0.8f : 0.01f;
            buffer.setSample (0, i, level * (static_cast<float> (state >> 8) / 16777216.0f - 0.5f));
            buffer.setSample (1, i, level * std::sin (0.02f * static_cast<float> (block * 512 + i)));
        }
        processor.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            for (int channel = 0; channel < 2; ++channel)
                output.push_back (buffer.getSample (channel, i));
    }
    return output;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (HostedLv2, EveryFactoryPresetRestoresItsValues)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << "no plugin " << pluginUri << " in " << bundleFolder;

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

// Values at the ends of their ranges and switches, which the host's normalised values
// reach exactly: the port values the plugin is given are the processor's values.
TEST (HostedLv2, ValuesSetThroughTheHostMakeTheProcessorsSound)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const struct
    {
        const char* name;
        float normalised; // in the host's parameter
        const char* id;
        float value; // in the processor's units
    } settings[] = {
        { "Cutoff", 0.0f, "cutoff", 20.0f },
        { "Resonance", 1.0f, "resonance", 0.2f },
        { "Threshold", 0.0f, "threshold", -80.0f },
        { "Output Level", 1.0f, "outputLevel", 12.0f },
        { "12bit", 0.0f, "bit12", 0.0f },
        { "Mono Sum", 1.0f, "monoSum", 1.0f },
        { "Noise", 0.0f, "noise", 0.0f },
    };

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    vlrp::VelourAudioProcessor reference { nullptr, "" }, atDefaults { nullptr, "" };
    for (auto* processor : { &reference, &atDefaults })
    {
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
    }
    const auto defaults = soundOf (atDefaults);

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.name);
        auto* hosted = hostParameter (*plugin, setting.name);
        ASSERT_NE (hosted, nullptr) << "the host has no such parameter";
        hosted->setValueNotifyingHost (setting.normalised);
        EXPECT_NEAR (hostedValue (*hosted), setting.value, 1.0e-4f);
        auto* own = reference.getValueTreeState().getParameter (setting.id);
        own->setValueNotifyingHost (own->convertTo0to1 (setting.value));
    }

    const auto hostedSound = soundOf (*plugin);
    EXPECT_FALSE (sameBits (hostedSound, defaults)) << "the settings changed nothing";
    const auto expected = soundOf (reference);
    EXPECT_TRUE (sameBits (hostedSound, expected));
}

TEST (HostedLv2, AStateTheHostSavedRestoresTheSoundAndValues)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const std::pair<const char*, float> settings[] = { { "Cutoff", 1.0f }, { "Resonance", 1.0f }, { "Saturation", 0.0f }, { "Noise", 0.0f }, { "Attack", 0.0f } };
    for (auto* plugin : { first.get(), second.get() })
        hostParameter (*plugin, "Noise")->setValueNotifyingHost (0.0f);
    for (const auto& [name, normalised] : settings)
        hostParameter (*first, name)->setValueNotifyingHost (normalised);
    // The plugin takes in its ports at its next run.
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    silence.clear();
    first->processBlock (silence, midi);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    first->prepareToPlay (48000.0, 512);
    second->prepareToPlay (48000.0, 512);

    for (const auto& [name, normalised] : settings)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (hostParameter (*second, name)->getCurrentValueAsText(), hostParameter (*first, name)->getCurrentValueAsText());
    }
    EXPECT_TRUE (sameBits (soundOf (*second), soundOf (*first)));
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
