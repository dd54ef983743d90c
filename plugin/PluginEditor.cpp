#include "PluginEditor.h"

#include "PluginProcessor.h"

namespace vlrp
{
VelourAudioProcessorEditor::VelourAudioProcessorEditor (VelourAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setSize (736, 337);
}

VelourAudioProcessorEditor::~VelourAudioProcessorEditor() = default;

void VelourAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF2A2A2A));
}
} // namespace vlrp
