// Loads the built Velour.vst3 the way a host does, through the framework's VST3
// hosting, and checks what a host sees: parameters, texts, audio and state.
#include <juce_audio_processors/juce_audio_processors.h>

#include "../update/LoopbackFeedServer.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "vtk/presets/VstPresetFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
juce::String bundlePath;

// The built bundle, loaded as a host loads it; null when it does not load.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::AudioPluginFormatManager& formats, juce::String& error)
{
    if (formats.getNumFormats() == 0)
        formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, bundlePath);
    if (types.isEmpty())
        return nullptr;
    return formats.createPluginInstance (*types[0], 48000.0, 512, error);
}

struct HostedVelour : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::AudioPluginFormatManager formats;

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = loadBuiltPlugin (formats, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
};

TEST_F (HostedVelour, ShowsTenParametersPlusTheWrappersBypass)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr) << "could not load " << bundlePath;
    EXPECT_EQ (plugin->getName(), "Velour");

    const char* const names[] = { "Cutoff", "Resonance", "Attack", "Threshold", "Output Level",
                                  "Bypass", "12bit", "Mono Sum", "Saturation", "Noise" };
    const char* const texts[] = { "500.0 Hz", "3.2", "100", "-35.0 dB", "0.0 dB", "Off", "On", "Off", "On", "On" };

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 11);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (params[i]->getName (64), names[i]);
        EXPECT_EQ (params[i]->getCurrentValueAsText(), texts[i]);
    }
    // Velour declares no host bypass, so the VST3 wrapper adds its own after ours.
    EXPECT_EQ (params[10]->getName (64), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), params[10]);

    // The plugin's own text conversion answers the host.
    EXPECT_EQ (params[0]->getText (params[0]->getValueForText ("2.5 KHz"), 64), "2.5 KHz");
}

// What a person types into a host's parameter field, in order: an unreadable
// text leaves the value as it was.
TEST_F (HostedVelour, ReadsTypedValuesAsAPersonMeansThem)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const struct
    {
        int index;
        const char* typed;
        const char* shown;
    } steps[] = {
        { 0, "440Hz", "440.0 Hz" },
        { 0, "1.2KHz", "1.2 KHz" },
        { 0, "1.2 khz", "1.2 KHz" },
        { 0, "5000", "5.0 KHz" },
        { 0, "abc", "5.0 KHz" },
        { 0, "300 dB", "5.0 KHz" },
        { 0, " 440 hz ", "440.0 Hz" },
        { 4, "-6", "-6.0 dB" },
        { 4, "+3 dB", "3.0 dB" },
        { 3, "-20DB", "-20.0 dB" },
        { 1, "10%", "10.0" },
        { 2, "off", "OFF" },
        { 2, "50", "50" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.typed);
        auto* parameter = plugin->getParameters()[step.index];
        parameter->setValueNotifyingHost (parameter->getValueForText (step.typed));
        EXPECT_EQ (parameter->getCurrentValueAsText(), step.shown);
    }
}

TEST_F (HostedVelour, ProcessesAudioAndMovesStateToASecondInstance)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    auto* cutoff = first->getParameters()[0];
    cutoff->setValueNotifyingHost (cutoff->getValueForText ("1.2 KHz"));
    auto* monoSum = first->getParameters()[7];
    monoSum->setValueNotifyingHost (1.0f);

    first->setPlayConfigDetails (2, 2, 48000.0, 512);
    first->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    bool finite = true;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto x = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * float (block * 512 + i) / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        first->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && std::isfinite (buffer.getSample (ch, i));
                energy += buffer.getSample (ch, i) * buffer.getSample (ch, i);
            }
    }
    first->releaseResources();
    EXPECT_TRUE (finite);
    EXPECT_GT (energy, 0.0);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    EXPECT_EQ (second->getParameters()[0]->getCurrentValueAsText(), "1.2 KHz");
    EXPECT_EQ (second->getParameters()[7]->getCurrentValueAsText(), "On");
    EXPECT_EQ (second->getParameters()[3]->getCurrentValueAsText(), "-35.0 dB");
}
// What the framework's VST3 hosting stores for an instance whose component state
// is `blob`: the host side of a saved session.
juce::MemoryBlock hostStateAround (const juce::MemoryBlock& blob)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock hostBlob;
    juce::AudioProcessor::copyXmlToBinary (state, hostBlob);
    return hostBlob;
}

juce::MemoryBlock pluginBlob (const char* text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (std::strlen (text)));
    out.write (text, std::strlen (text));
    out.flush();
    return block;
}

// A session holding a damaged chunk must not hang the host when it is restored:
// the chunk is ignored and the instance keeps its values.
TEST_F (HostedVelour, IgnoresChunksThatWouldHangTheXmlReader)
{
    using namespace std::chrono_literals;
    juce::MemoryBlock fuzzFinding;
    {
        juce::MemoryOutputStream out (fuzzFinding, false);
        juce::Base64::convertFromBase64 (
            out, "VkMyIf///388P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVLlRGLTgiPz4gPFZlbG91cj48UEFSQU0gaWRjIj11dG9mZiIgdmFsdWU9Ijgw"
                 "MC4wIi8+PFBBHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHlJBTSBpZD0icmVzb25hbmNlIiA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5n"
                 "PSJVVEYtOCI/PiBWZWxvdXI+PFBBUkFNIGlkPSJjdXRvZmYiIHZhbHVlPSI4MDAuMCIvPjxQQVJBYE0gaWQ9InJlc29uYW5jZSIgPD94bWwgdmVy"
                 "c2lvbj0iMS4wIiBlbmNvZGluZz0iVVRGLTgiPz4gPE90aGVyZT0iMC4yNSIvPjxQQVJBTSBpZD0idGhyZXNob2xkIiB2YWx1ZT0iLTYwLjAiLz48"
                 "UHZhbHVlPSIwLjAiLz48L1ZlbG91cj4A");
    }

    const struct
    {
        const char* name;
        juce::MemoryBlock blob;
    } chunks[] = {
        { "instruction followed by text", pluginBlob ("<Velour><?x?>a</Velour>") },
        { "the fuzzer's finding", fuzzFinding },
    };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* cutoff = plugin->getParameters()[0];
    cutoff->setValueNotifyingHost (cutoff->getValueForText ("1.2 KHz"));

    for (const auto& chunk : chunks)
    {
        SCOPED_TRACE (chunk.name);
        const auto hostBlob = hostStateAround (chunk.blob);
        const auto before = std::chrono::steady_clock::now();
        plugin->setStateInformation (hostBlob.getData(), static_cast<int> (hostBlob.getSize()));
        EXPECT_LT (std::chrono::steady_clock::now() - before, 2000ms) << "a bound against a hang, not a speed target";
        EXPECT_EQ (cutoff->getCurrentValueAsText(), "1.2 KHz");
    }
}

// A test build of the plugin takes its update site from the environment (empty: none).
void setSiteBaseForTheNextPlugin (const std::string& base)
{
#ifdef _WIN32
    // The plugin reads the C runtime's copy of the environment, which it shares with the host.
    ::_putenv_s ("VELOUR_TEST_SITE_BASE", base.c_str());
#else
    if (base.empty())
        ::unsetenv ("VELOUR_TEST_SITE_BASE");
    else
        ::setenv ("VELOUR_TEST_SITE_BASE", base.c_str(), 1);
#endif
}

// A host that unloads the plugin while its update check waits on a server that
// has gone quiet must not wait for the server: the instance goes at once.
TEST_F (HostedVelour, UnloadsAtOnceWhileTheUpdateServerStalls)
{
    using namespace std::chrono_literals;
    LoopbackFeedServer server;
    server.serve ("/feeds/velour/versions.json", { 200, "{}", {}, 0, LoopbackFeedServer::Delivery::headersThenStall });
    setSiteBaseForTheNextPlugin (server.base());

    auto plugin = load();
    setSiteBaseForTheNextPlugin ({});
    ASSERT_NE (plugin, nullptr);

    // The request comes two seconds after loading; only a fault takes 30.
    const auto end = std::chrono::steady_clock::now() + 30000ms;
    while (server.requests().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (10ms);
    ASSERT_EQ (server.requests().size(), 1u) << "the test build must take the site from the environment";
    std::this_thread::sleep_for (300ms); // a moment into the stall, which never ends by itself

    // Without the cancel, the framework waits 12 s for the worker and then kills it;
    // a cancelled transfer ends in milliseconds, so 6 s is far from both even under
    // TSan, qemu and Wine.
    const auto before = std::chrono::steady_clock::now();
    plugin = nullptr;
    EXPECT_LT (std::chrono::steady_clock::now() - before, 6000ms);
}
// The values the committed state fixtures hold, set through the host as texts.
const struct
{
    int index;
    const char* text;
} kFixtureValues[] = {
    { 0, "1.2 KHz" },
    { 1, "15.0" },
    { 2, "25" },
    { 3, "-60.0 dB" },
    { 4, "-6.5 dB" },
    { 5, "On" },
    { 6, "Off" },
    { 7, "On" },
    { 8, "Off" },
    { 9, "Off" },
};

juce::File fixturesFolder;
juce::File presetsFolder;

// The preset file a host writes and loads through the instance's VST3 extensions.
struct VstPresetAccess : juce::ExtensionsVisitor
{
    const juce::MemoryBlock* toLoad = nullptr;
    juce::MemoryBlock saved;
    bool loaded = false;

    void visitVST3Client (const VST3Client& client) override
    {
        if (toLoad != nullptr)
            loaded = client.setPreset (*toLoad);
        else
            saved = client.getPreset();
    }
};

bool loadPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    VstPresetAccess access;
    access.toLoad = &file;
    plugin.getExtensions (access);
    return access.loaded;
}

juce::MemoryBlock savePreset (juce::AudioPluginInstance& plugin)
{
    VstPresetAccess access;
    plugin.getExtensions (access);
    return access.saved;
}

// Every factory preset file, loaded as a VST3 host loads a .vstpreset, gives the
// ten values of the bank.
TEST_F (HostedVelour, LoadsEveryFactoryPresetFile)
{
    const auto& bank = vlrp::factoryPresets();
    ASSERT_FALSE (bank.empty());

    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (presetsFolder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (file));

        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (loadPreset (*plugin, file));

        vlrp::VelourAudioProcessor reference { nullptr, "" };
        vlrp::applyFactoryPreset (reference.getValueTreeState(), preset);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (plugin->getParameters()[i]->getCurrentValueAsText(), reference.getParameters()[i]->getCurrentValueAsText())
                << preset.values[static_cast<size_t> (i)].first;
    }
}

juce::StringArray valueTexts (juce::AudioProcessor& processor)
{
    juce::StringArray texts;
    for (int i = 0; i < 10; ++i)
        texts.add (processor.getParameters()[i]->getCurrentValueAsText());
    return texts;
}

// The app saves and loads .vstpreset files of its own making: a host's preset
// opens in the app, and the app's in a host, with the same ten values.
TEST_F (HostedVelour, PresetsMoveBetweenAHostAndTheApp)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    for (const auto& value : kFixtureValues)
    {
        auto* parameter = plugin->getParameters()[value.index];
        parameter->setValueNotifyingHost (parameter->getValueForText (value.text));
    }

    const auto hostPreset = savePreset (*plugin);
    const auto reading = vtk::presets::readVstPreset (hostPreset, VELOUR_VST3_CLASS_ID);
    ASSERT_TRUE (reading.isValid()) << reading.problem;
    ASSERT_TRUE (vlrp::VelourAudioProcessor::isRestorableState (reading.componentState.getData(),
                                                                static_cast<int> (reading.componentState.getSize())));
    vlrp::VelourAudioProcessor app { nullptr, "" };
    app.setStateInformation (reading.componentState.getData(), static_cast<int> (reading.componentState.getSize()));
    EXPECT_EQ (valueTexts (app), valueTexts (*plugin));

    vlrp::applyFactoryPreset (app.getValueTreeState(), vlrp::factoryPresets().back());
    juce::MemoryBlock appState;
    app.getStateInformation (appState);
    auto second = load();
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (loadPreset (*second, vtk::presets::makeVstPreset (VELOUR_VST3_CLASS_ID, appState)));
    EXPECT_EQ (valueTexts (*second), valueTexts (app));
}

// A host that scales plugin windows (a display at 200 %) sets the VST3 content
// scale; the panel grows with it and reports the doubled size.
TEST_F (HostedVelour, EditorFollowsTheHostsContentScale)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (736, 337));

    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (1472, 674));

    editor->setScaleFactor (1.0f);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (736, 337));
}

// A session saved by an earlier version must open with the same values in every
// later one.
TEST_F (HostedVelour, RestoresAHostStateSavedByVersion1_0_1)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (fixturesFolder.getChildFile ("vst3-host-1.0.1.bin").loadFileAsData (saved));
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    for (const auto& value : kFixtureValues)
        EXPECT_EQ (plugin->getParameters()[value.index]->getCurrentValueAsText(), value.text) << value.index;
}

// The built plugin loaded as a host loads it, for the tools below that run outside
// the tests; `plugin` is null when it would not load.
struct LoadedOnce
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    LoadedOnce()
    {
        juce::String error;
        plugin = loadBuiltPlugin (formats, error);
    }
};

// Writes the fixtures from the plugin as built: the host's blob and the plugin's
// own blob inside it. Run once per released version, never to make a test pass.
int writeFixtures (const juce::File& folder)
{
    LoadedOnce loaded;
    auto& plugin = loaded.plugin;
    if (plugin == nullptr)
        return 1;

    for (const auto& value : kFixtureValues)
    {
        auto* parameter = plugin->getParameters()[value.index];
        parameter->setValueNotifyingHost (parameter->getValueForText (value.text));
    }

    juce::MemoryBlock hostBlob;
    plugin->getStateInformation (hostBlob);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), static_cast<int> (hostBlob.getSize()));
    juce::MemoryBlock pluginBlob;
    if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr
        || ! pluginBlob.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()))
        return 1;

    folder.createDirectory();
    return folder.getChildFile ("vst3-host-1.0.1.bin").replaceWithData (hostBlob.getData(), hostBlob.getSize())
                   && folder.getChildFile ("plugin-1.0.1.bin").replaceWithData (pluginBlob.getData(), pluginBlob.getSize())
               ? 0
               : 1;
}

// A preset file opened in a host and saved again by it, as a person moving a sound
// from the app to a host and back does; prints the values the host shows.
int resavePreset (const juce::File& in, const juce::File& out)
{
    LoadedOnce loaded;
    auto& plugin = loaded.plugin;
    juce::MemoryBlock preset;
    if (plugin == nullptr || ! in.loadFileAsData (preset) || ! loadPreset (*plugin, preset))
        return 1;

    for (int i = 0; i < 10; ++i)
        std::printf ("%s: %s\n", plugin->getParameters()[i]->getName (64).toRawUTF8(),
                     plugin->getParameters()[i]->getCurrentValueAsText().toRawUTF8());
    const auto saved = savePreset (*plugin);
    return ! saved.isEmpty() && out.replaceWithData (saved.getData(), saved.getSize()) ? 0 : 1;
}
} // namespace

// usage: velour_vst3_host_test BUNDLE FIXTURES PRESETS [gtest options]
//        velour_vst3_host_test BUNDLE FIXTURES PRESETS --write-fixtures
//        velour_vst3_host_test BUNDLE FIXTURES PRESETS --resave-preset IN.vstpreset OUT.vstpreset
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s path/to/Velour.vst3 path/to/state-fixtures path/to/vstpresets [--write-fixtures]\n",
                      argv[0]);
        return 2;
    }
    // The bundle folder, with any ".." resolved, as a host would find it.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    bundlePath = juce::File (cwd.getChildFile (juce::String::fromUTF8 (argv[1]))).getFullPathName();
    fixturesFolder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    presetsFolder = cwd.getChildFile (juce::String::fromUTF8 (argv[3]));

    if (argc > 4 && juce::String (argv[4]) == "--write-fixtures")
        return writeFixtures (fixturesFolder);
    if (argc > 6 && juce::String (argv[4]) == "--resave-preset")
        return resavePreset (cwd.getChildFile (juce::String::fromUTF8 (argv[5])), cwd.getChildFile (juce::String::fromUTF8 (argv[6])));

    return RUN_ALL_TESTS();
}
