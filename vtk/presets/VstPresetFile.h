#pragma once

#include <juce_core/juce_core.h>

namespace vtk::presets
{
// The VST3 preset file (.vstpreset): a header naming the component's class ID,
// the chunks, and a list saying where each chunk lies. Velour writes one chunk,
// the component state ("Comp"); hosts may add the controller state ("Cont") and
// metadata ("Info"), which are read past.
juce::MemoryBlock makeVstPreset (const juce::String& classId, const juce::MemoryBlock& componentState);

struct VstPresetReading
{
    juce::MemoryBlock componentState;
    juce::String problem; // empty when the file was read

    bool isValid() const noexcept { return problem.isEmpty(); }
};

// Reads a file's bytes; `problem` says in a few words why they are no preset of
// the component with this class ID (32 hex digits, compared without case).
VstPresetReading readVstPreset (const juce::MemoryBlock& file, const juce::String& classId);
} // namespace vtk::presets
