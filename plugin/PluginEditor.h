#pragma once

#include "SSM2044LookAndFeel.h"
#include "vtk/ui/UpdateNoticeBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace vlrp
{
class VelourAudioProcessor;

// The front panel: the photographed hardware with invisible controls laid over its
// knobs and switches, lamps, a level meter and LCD readouts, scaled as one block.
class VelourAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer
{
public:
    // Widths of the panel in its own pixels: from half the design size up to twice
    // it (the artwork is drawn at twice the design size); it starts at 80 %.
    static constexpr int kDesignWidth = 920;
    static constexpr int kMinimumWidth = kDesignWidth / 2;
    static constexpr int kMaximumWidth = kDesignWidth * 2;
    static constexpr int kStartingWidth = 736;

    explicit VelourAudioProcessorEditor (VelourAudioProcessor&);
    ~VelourAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The control's title: the parameter's name, empty for an unknown ID.
    juce::String parameterName (const char* parameterId) const;
    void setUpKnob (juce::Slider&, const char* parameterId, std::unique_ptr<SliderAttachment>& slot);
    void setUpToggle (juce::ToggleButton&, const char* parameterId, std::unique_ptr<ButtonAttachment>& slot);
    void setUpValueLabel (juce::Label&);

    void updateValueLabels();
    void updateLeds();
    void updateVuMeter();

    void refreshUpdateBanner();
    bool wantsUpdateBanner() const;
    void applySizeLimits();

    int designHeight() const;

    VelourAudioProcessor& velourProcessor;

    SSM2044LookAndFeel panelLookAndFeel;

    juce::Slider cutoffKnob, resonanceKnob, envelopeAmountKnob, thresholdKnob, outputLevelKnob;
    juce::ToggleButton bypassToggle, bit12Toggle, monoSumToggle;
    juce::ImageComponent activeLed, bypassLed, bit12Led, monoSumLed;
    juce::Label cutoffReadout, resonanceReadout, envelopeAmountReadout, thresholdReadout;

    std::unique_ptr<SliderAttachment> cutoffAttachment, resonanceAttachment, envelopeAmountAttachment,
        thresholdAttachment, outputLevelAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment, bit12Attachment, monoSumAttachment;

    juce::Typeface::Ptr lcdTypeface;
    juce::Image panelImage, ledOnImage, vuGreenImage, vuYellowImage, vuRedImage;

    int lastVuCount = 0;
    std::array<juce::ImageComponent, 7> vuSegments;

    vtk::ui::UpdateNoticeBar updateBar;
    bool updateBarShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelourAudioProcessorEditor)
};
} // namespace vlrp
