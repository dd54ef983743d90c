#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vlrp
{
class VelourAudioProcessor;

// The front panel.
class VelourAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelourAudioProcessorEditor (VelourAudioProcessor&);
    ~VelourAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    VelourAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelourAudioProcessorEditor)
};
} // namespace vlrp
