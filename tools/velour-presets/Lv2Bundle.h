#pragma once

// The LV2 bundle's description, written from the parameter table and the factory bank:
// one function per file, each a whole Turtle document. A file another part of the
// plugin adds (its UI's) is one more entry in the manifest and one more file.
#include <juce_core/juce_core.h>

#include <vector>

namespace vlrp::bundle
{
struct Lv2Names
{
    juce::String uri;     // the plugin's: never change it
    juce::String binary;  // the plugin's file in the bundle
    int minorVersion = 0; // lv2:minorVersion, lv2:microVersion
    int microVersion = 0;
    juce::String stateKey; // the property the state blob is saved under
};

struct TurtleFile
{
    juce::String name;
    juce::String text;
};

/** manifest.ttl: the plugin, its factory presets, and any other parts' entries. */
juce::String manifestTtl (const Lv2Names& names, const juce::StringArray& moreEntries);

/** dsp.ttl: the plugin, its features and its ports. */
juce::String dspTtl (const Lv2Names& names);

/** presets.ttl: each factory preset as port values and as the processor's state. */
juce::String presetsTtl (const Lv2Names& names);

/** The manifest's entries for the plugin's panel: the plugin's link to it, its type and binary. */
juce::String uiManifestEntry (const Lv2Names& names);

/** ui.ttl: the panel, an X11 UI in the host's window (plugin/lv2/Lv2UiDescription). */
juce::String uiTtl (const Lv2Names& names);

/** Every file of the bundle's description. */
std::vector<TurtleFile> bundleFiles (const Lv2Names& names);

/** A number as Turtle reads it back to the same float. */
juce::String turtleNumber (float value);

/** A text as a Turtle string. */
juce::String turtleString (const juce::String& text);
} // namespace vlrp::bundle
