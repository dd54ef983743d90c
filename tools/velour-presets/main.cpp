// velour-presets: writes the factory bank into the built plugins, as the states
// the real processor saves. For the LV2 bundle a presets.ttl with the manifest
// entries (and the filter class hosts sort plugins by); for VST3 one .vstpreset
// file per preset.
//
// usage: velour-presets --lv2 BUNDLE_DIR --uri URI | --vst3 OUT_DIR --class-id HEX32
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "vtk/presets/VstPresetFile.h"

#include <cstdio>
#include <string>

namespace
{
juce::MemoryBlock stateOf (const vlrp::FactoryPreset& preset)
{
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    vlrp::applyFactoryPreset (processor.getValueTreeState(), preset);
    juce::MemoryBlock state;
    processor.getPresetStateInformation (state);
    return state;
}

juce::String turtleString (const std::string& text)
{
    return "\"" + juce::String::fromUTF8 (text.c_str()).replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Between these lines the manifest holds what this tool wrote; a second run
// replaces it.
const juce::String kManifestStart = "# factory presets, written by velour-presets";
const juce::String kManifestEnd = "# end of factory presets";

bool writeLv2 (const juce::File& bundle, const juce::String& uri)
{
    juce::String presets;
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    juce::String manifestEntries;
    manifestEntries << kManifestStart << "\n";

    for (const auto& preset : vlrp::factoryPresets())
    {
        // The framework's LV2 wrapper restores its state from this one string.
        const auto presetUri = uri + ":preset:" + vlrp::presetSlug (preset.name);
        presets << "<" << presetUri << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << uri << "> ;\n"
                << "\trdfs:label " << turtleString (preset.name) << " ;\n"
                << "\trdfs:comment " << turtleString (preset.description) << " ;\n"
                << "\tstate:state [\n"
                << "\t\t<" << uri << ":StateString> \"" << stateOf (preset).toBase64Encoding() << "\"\n"
                << "\t] .\n\n";

        manifestEntries << "<" << presetUri << ">\n"
                        << "\ta pset:Preset ;\n"
                        << "\tlv2:appliesTo <" << uri << "> ;\n"
                        << "\trdfs:seeAlso <presets.ttl> .\n\n";
    }
    manifestEntries << kManifestEnd << "\n";

    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = manifestFile.loadFileAsString();
    if (manifest.isEmpty())
        return false;

    // An earlier run's entries go; so does the framework's entry for the
    // processor's one unnamed program, which would show as a blank preset.
    if (manifest.contains (kManifestStart))
        manifest = manifest.upToFirstOccurrenceOf (kManifestStart, false, false)
                   + manifest.fromFirstOccurrenceOf (kManifestEnd + "\n", false, false);
    const auto unnamedProgram = "<" + uri + ":preset1>";
    if (manifest.contains (unnamedProgram))
    {
        const auto before = manifest.upToFirstOccurrenceOf (unnamedProgram, false, false);
        const auto after = manifest.fromFirstOccurrenceOf (unnamedProgram, false, false).fromFirstOccurrenceOf (" .\n", false, false);
        manifest = before + after.trimCharactersAtStart ("\n");
    }

    // Hosts list Velour among the filters, not under a plain "Plugin".
    const auto dspFile = bundle.getChildFile ("dsp.ttl");
    auto dsp = dspFile.loadFileAsString();
    const juce::String plainClass = "\ta lv2:Plugin ;\n";
    if (dsp.indexOf (plainClass) >= 0 && dsp.indexOf (plainClass) == dsp.lastIndexOf (plainClass))
        dsp = dsp.replace (plainClass, "\ta lv2:Plugin , lv2:LowpassPlugin ;\n");

    // The options and bounded runs the framework asks hosts for: Velour makes do without
    // them (a default maximum block length, longer runs cut up), so hosts that offer
    // neither, such as lv2file, can load it.
    const juce::String frameworkRequires = "\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n"
                                           "\t\tbufs:boundedBlockLength ;\n";
    const juce::String frameworkOptional = "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ;\n";
    const juce::String velourRequires = "\tlv2:requiredFeature\n\t\turid:map ;\n";
    if (dsp.contains (frameworkRequires) && dsp.contains (frameworkOptional))
        dsp = dsp.replace (frameworkRequires, velourRequires)
                  .replace (frameworkOptional, "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ,\n\t\topts:options ,\n"
                                               "\t\tbufs:boundedBlockLength ;\n");

    if (! dsp.contains ("lv2:LowpassPlugin") || ! dsp.contains (velourRequires))
    {
        std::fprintf (stderr, "velour-presets: %s does not declare the plugin as expected\n",
                      dspFile.getFullPathName().toRawUTF8());
        return false;
    }

    return bundle.getChildFile ("presets.ttl").replaceWithText (presets)
           && manifestFile.replaceWithText (manifest.trimEnd() + "\n\n" + manifestEntries)
           && dspFile.replaceWithText (dsp);
}

bool writeVst3 (const juce::File& folder, const juce::String& classId)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789ABCDEF") || ! folder.createDirectory())
        return false;

    for (const auto& preset : vlrp::factoryPresets())
    {
        const auto file = vtk::presets::makeVstPreset (classId, stateOf (preset));
        if (! folder.getChildFile (juce::String::fromUTF8 (preset.name.c_str()) + ".vstpreset")
                  .replaceWithData (file.getData(), file.getSize()))
            return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto valueAfter = [&] (const char* option) { return args[args.indexOf (option) + 1]; };
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    bool ok = false;

    if (args.contains ("--lv2") && args.contains ("--uri"))
        ok = writeLv2 (cwd.getChildFile (valueAfter ("--lv2")), valueAfter ("--uri"));
    else if (args.contains ("--vst3") && args.contains ("--class-id"))
        ok = writeVst3 (cwd.getChildFile (valueAfter ("--vst3")), valueAfter ("--class-id"));
    else
        std::fprintf (stderr, "usage: velour-presets --lv2 BUNDLE_DIR --uri URI | --vst3 OUT_DIR --class-id HEX32\n");

    if (! ok)
        std::fprintf (stderr, "velour-presets: could not write the presets\n");
    return ok ? 0 : 1;
}
