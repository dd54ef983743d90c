/*
 * Builds the path of a maker's product folder below a per-user root picked at compile time for the
 * platform. It touches nothing on disk, so the folder it names may not exist yet.
 */
#include "PresetCatalogue.h"

namespace vtk::presets
{
juce::File userVst3PresetFolder (const juce::String& maker, const juce::String& product)
{
#if JUCE_WINDOWS
    const auto root = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
#elif JUCE_MAC
    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Presets");
#else
    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets");
#endif
    return root.getChildFile (maker).getChildFile (product);
}
} // namespace vtk::presets
