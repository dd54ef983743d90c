#pragma once

#include "StandaloneIncludes.h"

namespace vtk::standalone
{
// A typed preset name as every platform's file systems take it, so that a preset
// folder can move between them: what Windows refuses is the strictest set of
// characters, its device names (CON, NUL, COM1...) are kept apart, and the name is
// cut to a length every file system holds, between two characters as a reader sees
// them (never between a letter and its accent).
struct PresetFileName
{
    juce::String name;              // "" when nothing is left
    bool droppedCharacters = false; // some characters cannot be in a file name
    bool cutForLength = false;      // too long: the end was cut
    juce::String deviceName;        // the Windows device name it was, if any ("CON")

    static PresetFileName from (const juce::String& typed);

    // What became of the typed name, in a few words ("" when it is kept as typed).
    juce::String whatChanged() const;

    static constexpr int kLongestNameInBytes = 200;
};
} // namespace vtk::standalone
