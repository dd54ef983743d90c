#pragma once

// The LV2 bundle's description, written from the parameter table and the factory bank:
// each file a whole Turtle document.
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

/** Every file of the bundle's description. */
std::vector<TurtleFile> bundleFiles (const Lv2Names& names);
} // namespace vlrp::bundle
