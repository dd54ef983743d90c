// velour-presets: writes the factory bank into the built plugins, as the states
// the real processor saves. For the LV2 bundle its whole description (manifest.ttl,
// dsp.ttl and presets.ttl, from the parameter table); for VST3 one .vstpreset file
// per preset.
//
// usage: velour-presets --lv2 BUNDLE_DIR --uri URI | --vst3 OUT_DIR --class-id HEX32
#include "plugin/lv2/Lv2Ports.h"
#include "tools/velour-presets/FactoryPresetState.h"
#include "tools/velour-presets/Lv2Bundle.h"
#include "vtk/presets/VstPresetFile.h"

#include <cstdio>
#include <string>

#include "VelourVersion.h"

namespace
{
bool writeLv2 (const juce::File& bundle, const juce::String& uri)
{
    const auto version = juce::StringArray::fromTokens (vtk::update::kCurrentVersion, ".", "");
    const vlrp::bundle::Lv2Names names { uri, "libVelour.so", version[1].getIntValue(), version[2].getIntValue(),
                                         juce::String (vlrp::lv2::stateKeyOf (uri.toRawUTF8())) };
    for (const auto& file : vlrp::bundle::bundleFiles (names))
        if (! bundle.getChildFile (file.name).replaceWithText (file.text, false, false, "\n"))
            return false;
    return true;
}

bool writeVst3 (const juce::File& folder, const juce::String& classId)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789ABCDEF") || ! folder.createDirectory())
        return false;

    for (const auto& preset : vlrp::factoryPresets())
    {
        const auto file = vtk::presets::makeVstPreset (classId, vlrp::bundle::factoryPresetState (preset));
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
