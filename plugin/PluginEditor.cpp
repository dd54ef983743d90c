/*
 * Shows the panel and keeps its knobs, lamps, readouts, level meter and update strip in step with
 * the processor. The controls are laid out in fixed design coordinates and share one transform
 * from placementFor(), which paint() also uses for the artwork. Attachments tie knobs and toggles
 * to the parameters, and their changes refresh readouts and lamps, while a timer polls the meter
 * level and the update state. updateBarShown sets the design height, so a change of it must be
 * followed by new size limits and a new layout.
 */
#include "PluginEditor.h"

#include "UpdateState.h"

#include "BinaryData.h"
#include "ParameterIds.h"
#include "ParameterText.h"
#include "PluginProcessor.h"

#include <cmath>

namespace vlrp
{
namespace
{
    const juce::Colour kStripInk { 0xFF2A2A2A };
    const juce::Colour kPlateFallback { 0xFF565769 };

    constexpr int kDesignWidth = VelourAudioProcessorEditor::kDesignWidth;
    constexpr int kPanelHeight = 421;
    // The scale at the maximum width; placement, height limits and the strip's resize all use it
    // as their upper bound.
    constexpr double kLargestScale = static_cast<double> (VelourAudioProcessorEditor::kMaximumWidth) / kDesignWidth;
    constexpr int kBannerHeight = 24;

    // Left edges of the meter lamps in design coordinates, lowest level first.
    constexpr std::array<int, 7> kVuSegmentX { 719, 742, 766, 790, 813, 837, 861 };

    // Where the design block sits in an editor of the given size: one uniform
    // scale, never above the artwork's own resolution, centred.
    struct Placement
    {
        double scale;
        int x0;
        int y0;
    };

    Placement placementFor (int width, int height, int designH)
    {
        // The smaller of the two ratios makes the whole block fit; an editor without area gets
        // 1.0, which avoids a zero scale.
        const auto scale = (width >= 1 && height >= 1)
                               ? juce::jmin (static_cast<double> (height) / static_cast<double> (designH),
                                             static_cast<double> (width) / static_cast<double> (kDesignWidth),
                                             kLargestScale)
                               : 1.0;

        // Half the editor less half the scaled block, in whole pixels: at height 500 and scale 1,
        // a block 421 high starts at 250 - 210 = 40.
        return { scale,
                 width / 2 - juce::roundToInt (kDesignWidth * scale) / 2,
                 height / 2 - juce::roundToInt (designH * scale) / 2 };
    }

    // The notice of the finished update check, or null while there is none.
    const UpdateNotice* publishedNotice()
    {
        // The notice pointer is read only after an acquire load has shown that the status has left
        // notChecked; keep that order.
        auto& state = updateState();
        return state.status.load (std::memory_order_acquire) != notChecked ? state.notice : nullptr;
    }

    juce::Image imageFrom (const char* data, int size)
    {
        // The cache can hand the same decoded image to several editors instead of decoding it for
        // each.
        return juce::ImageCache::getFromMemory (data, size);
    }
} // namespace

// Children, images and attachments are set up before setSize(), which runs resized() over them.
// The two strip callbacks look at the update state when clicked, so they work with a notice that
// arrives after construction.
VelourAudioProcessorEditor::VelourAudioProcessorEditor (VelourAudioProcessor& p)
    : AudioProcessorEditor (p),
      velourProcessor (p),
      updateBar ([] {
                     // Only addresses that passed the feed's rules are ever published.
                     if (const auto* notice = publishedNotice(); notice != nullptr && ! notice->downloadUrl.empty())
                         juce::URL (juce::String::fromUTF8 (notice->downloadUrl.c_str())).launchInDefaultBrowser(); },
                 [] { updateState().dismissed.store (true); })
{
    lcdTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::Graph35pix_ttf,
                                                           static_cast<size_t> (BinaryData::Graph35pix_ttfSize));
    panelImage = imageFrom (BinaryData::base_jpg, BinaryData::base_jpgSize);
    ledOnImage = imageFrom (BinaryData::ledon_png, BinaryData::ledon_pngSize);
    vuGreenImage = imageFrom (BinaryData::vuledgreen_png, BinaryData::vuledgreen_pngSize);
    vuYellowImage = imageFrom (BinaryData::vuledyellow_png, BinaryData::vuledyellow_pngSize);
    vuRedImage = imageFrom (BinaryData::vuledred_png, BinaryData::vuledred_pngSize);

    setLookAndFeel (&panelLookAndFeel);

    setUpKnob (cutoffKnob, ids::cutoff, cutoffAttachment);
    setUpKnob (resonanceKnob, ids::resonance, resonanceAttachment);
    setUpKnob (envelopeAmountKnob, ids::envelopeAmount, envelopeAmountAttachment);
    setUpKnob (thresholdKnob, ids::threshold, thresholdAttachment);
    setUpKnob (outputLevelKnob, ids::outputLevel, outputLevelAttachment);

    setUpToggle (bypassToggle, ids::bypass, bypassAttachment);
    setUpToggle (bit12Toggle, ids::bit12, bit12Attachment);
    setUpToggle (monoSumToggle, ids::monoSum, monoSumAttachment);

    // The lamps are for show only and let clicks through to whatever lies beneath.
    for (auto* led : { &bypassLed, &activeLed, &monoSumLed, &bit12Led })
    {
        led->setImagePlacement (juce::RectanglePlacement::stretchToFit);
        led->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*led);
    }

    for (auto* readout : { &cutoffReadout, &resonanceReadout, &envelopeAmountReadout, &thresholdReadout })
        setUpValueLabel (*readout);

    // The attachments have already set the knobs by now, so these handlers miss the initial
    // values; the updateValueLabels() call below fills them in.
    for (auto* knob : { &cutoffKnob, &resonanceKnob, &envelopeAmountKnob, &thresholdKnob })
        knob->onValueChange = [this] { updateValueLabels(); };

    for (auto& segment : vuSegments)
    {
        segment.setImagePlacement (juce::RectanglePlacement::stretchToFit);
        segment.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (segment);
    }

    // Added without being made visible; refreshUpdateBanner() shows it when there is something to
    // tell.
    addChildComponent (updateBar);

    // The size the panel was left at, from the state, else the starting size.
    const auto savedWidth = velourProcessor.getEditorWidth();
    // The saved width has to be fetched before setSize(), because resized() reports the new width
    // back to the processor.
    const auto width = savedWidth > 0 ? savedWidth : kStartingWidth;
    velourProcessor.editorShown (true);

    setResizable (true, true);
    applySizeLimits();
    // The height is that of the panel alone, since the strip is not shown yet;
    // refreshUpdateBanner() below enlarges the editor if it is wanted.
    setSize (width, juce::roundToInt (width * static_cast<double> (kPanelHeight) / kDesignWidth));

    updateValueLabels();
    updateLeds();
    refreshUpdateBanner();
    // About 30 ticks a second, started once everything the callback touches is ready.
    startTimer (33);
}

VelourAudioProcessorEditor::~VelourAudioProcessorEditor()
{
    // The timer stops first so that no tick reaches a half-destroyed editor. The look-and-feel
    // must be detached because it is a member and is destroyed before the component base that
    // refers to it.
    stopTimer();
    setLookAndFeel (nullptr);
    velourProcessor.editorShown (false);
}

juce::String VelourAudioProcessorEditor::parameterName (const char* parameterId) const
{
    const auto* parameter = velourProcessor.getValueTreeState().getParameter (parameterId);
    // An unknown ID gives an empty title instead of a null access; names are cut at 64 characters.
    return parameter != nullptr ? parameter->getName (64) : juce::String();
}

void VelourAudioProcessorEditor::setUpKnob (juce::Slider& knob, const char* parameterId,
                                            std::unique_ptr<SliderAttachment>& slot)
{
    auto& state = velourProcessor.getValueTreeState();
    knob.setTitle (parameterName (parameterId));

    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (knob);

    // The attachment gives the knob the parameter's range and current value, then carries changes
    // both ways. The slot keeps it alive; without it the knob would move nothing.
    slot = std::make_unique<SliderAttachment> (state, parameterId, knob);
}

void VelourAudioProcessorEditor::setUpToggle (juce::ToggleButton& toggle, const char* parameterId,
                                              std::unique_ptr<ButtonAttachment>& slot)
{
    auto& state = velourProcessor.getValueTreeState();
    toggle.setTitle (parameterName (parameterId));

    toggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (toggle);

    slot = std::make_unique<ButtonAttachment> (state, parameterId, toggle);

    // The attachment also flips the toggle on host automation and state restore,
    // which runs this too, so the lamps never lag the parameter.
    toggle.onClick = [this] { updateLeds(); };
}

void VelourAudioProcessorEditor::setUpValueLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, SSM2044LookAndFeel::kLcdInk);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setBorderSize (juce::BorderSize<int> (2));
    label.setInterceptsMouseClicks (false, false);

    // Without the typeface the label keeps its default font.
    if (lcdTypeface != nullptr)
    {
        const auto lcdFont = juce::Font (lcdTypeface).withHeight (14.0f);

        if (label.getFont() != lcdFont)
            label.setFont (lcdFont);
    }

    addAndMakeVisible (label);
}

int VelourAudioProcessorEditor::designHeight() const
{
    // 421 for the panel alone, 445 with the strip.
    return kPanelHeight + (updateBarShown ? kBannerHeight : 0);
}

void VelourAudioProcessorEditor::applySizeLimits()
{
    // The strip changes the block's shape, so the aspect ratio and both height limits come from
    // the current design height and go stale whenever updateBarShown changes.
    const auto designH = designHeight();

    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio (juce::jmax (0.0, static_cast<double> (kDesignWidth) / designH));

    setResizeLimits (kMinimumWidth, juce::roundToInt (designH * 0.5), kMaximumWidth,
                     juce::roundToInt (designH * kLargestScale));
}

void VelourAudioProcessorEditor::resized()
{
    // These bounds are in design coordinates whatever the editor's size; the transform at the end
    // does the scaling.
    cutoffKnob.setBounds (87, 150, 70, 70);
    resonanceKnob.setBounds (255, 150, 70, 70);
    envelopeAmountKnob.setBounds (535, 150, 70, 70);
    thresholdKnob.setBounds (698, 150, 70, 70);
    outputLevelKnob.setBounds (665, 19, 36, 36);

    cutoffReadout.setBounds (70, 287, 112, 28);
    resonanceReadout.setBounds (235, 287, 112, 28);
    envelopeAmountReadout.setBounds (516, 287, 112, 28);
    thresholdReadout.setBounds (678, 287, 112, 28);

    for (size_t i = 0; i < vuSegments.size(); ++i)
        vuSegments[i].setBounds (kVuSegmentX[i], 29, 15, 15);

    bypassToggle.setBounds (429, 360, 43, 43);
    monoSumToggle.setBounds (614, 360, 43, 43);
    bit12Toggle.setBounds (761, 360, 43, 43);

    bypassLed.setBounds (403, 374, 16, 16);
    activeLed.setBounds (485, 374, 16, 16);
    monoSumLed.setBounds (668, 374, 16, 16);
    bit12Led.setBounds (819, 374, 16, 16);

    if (updateBarShown)
        updateBar.setBounds (0, kPanelHeight, kDesignWidth, kBannerHeight);

    // A zero width, as before the first real layout, is not reported, so it cannot replace a
    // remembered one.
    if (getWidth() > 0)
        velourProcessor.editorResized (getWidth());

    const auto placement = placementFor (getWidth(), getHeight(), designHeight());
    const auto scale = static_cast<float> (placement.scale);
    // Maps x to scale * x + x0, and y likewise: at scale 2 with x0 = 10, a knob at 87 appears at
    // 184.
    const juce::AffineTransform transform (scale, 0.0f, static_cast<float> (placement.x0),
                                           0.0f, scale, static_cast<float> (placement.y0));

    // The framework keeps its resize corner in the editor's own pixels.
    for (auto* child : getChildren())
        if (child != resizableCorner.get())
            child->setTransform (transform);
}

void VelourAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto placement = placementFor (width, height, designHeight());

    // Fills the whole editor first, since the panel may leave margins around it and the strip's
    // area below it.
    g.fillAll (kStripInk);

    // Scales the panel's own height, not designHeight(), so the artwork is not stretched over the
    // strip.
    const auto panelHeight = (width < 1 || height < 1) ? kPanelHeight
                                                       : juce::roundToInt (kPanelHeight * placement.scale);
    const juce::Rectangle<float> panel (static_cast<float> (placement.x0), static_cast<float> (placement.y0),
                                        static_cast<float> (juce::roundToInt (kDesignWidth * placement.scale)),
                                        static_cast<float> (panelHeight));

    if (panelImage.isValid())
    {
        g.drawImage (panelImage, panel, juce::RectanglePlacement::stretchToFit, false);
    }
    else
    {
        g.setColour (kPlateFallback);
        g.fillRect (panel);
    }
}

void VelourAudioProcessorEditor::timerCallback()
{
    // Both calls are cheap when nothing has changed, as they compare with the last state before
    // touching components.
    updateVuMeter();
    refreshUpdateBanner();
}

void VelourAudioProcessorEditor::updateValueLabels()
{
    // The host's own value texts, so panel and host always agree.
    const auto valueOf = [] (const juce::Slider& knob) { return static_cast<float> (knob.getValue()); };

    cutoffReadout.setText (text::cutoffToText (valueOf (cutoffKnob)), juce::dontSendNotification);
    resonanceReadout.setText (text::resonanceToText (valueOf (resonanceKnob)), juce::dontSendNotification);
    envelopeAmountReadout.setText (text::envelopeAmountToText (valueOf (envelopeAmountKnob)),
                                   juce::dontSendNotification);
    thresholdReadout.setText (text::decibelsToText (valueOf (thresholdKnob)), juce::dontSendNotification);
}

void VelourAudioProcessorEditor::updateLeds()
{
    // An unlit lamp gets an empty image, so that the panel artwork shows through.
    const auto lampImage = [this] (bool lit) { return lit ? ledOnImage : juce::Image(); };
    const auto bypassOn = bypassToggle.getToggleState();

    // The active lamp is the inverse of the bypass lamp, so exactly one of the two is lit.
    activeLed.setImage (lampImage (! bypassOn));
    bypassLed.setImage (lampImage (bypassOn));
    bit12Led.setImage (lampImage (bit12Toggle.getToggleState()));
    monoSumLed.setImage (lampImage (monoSumToggle.getToggleState()));
}

void VelourAudioProcessorEditor::updateVuMeter()
{
    const auto bypassOn = bypassToggle.getToggleState();
    // Relaxed order is enough for a single number that guards no other data.
    const auto level = velourProcessor.meterLevel.load (std::memory_order_relaxed);

    int count = 0;

    // Also keeps zero away from the logarithm; silence leaves no lamp lit.
    if (level > 0.0f)
    {
        // Example: a level of 0.125 is about -18.1 dB, so 1 + int (29.9 / 36 * 3) = 3 lamps; 0.5
        // is about -6 dB, so 4 + int (6 / 9 * 2) = 5.
        const auto dB = juce::jmax (20.0f * std::log10 (level), -60.0f);

        // Lamps light at -48, -36, -24, -12, -7.5, -3 and 0 dBFS.
        if (bypassOn || dB < -48.0f)
            count = 0;
        else if (dB < -12.0f)
            count = juce::jlimit (0, 7, 1 + static_cast<int> ((dB + 48.0f) / 36.0f * 3.0f));
        else if (dB < -3.0f)
            count = juce::jlimit (0, 7, 4 + static_cast<int> ((dB + 12.0f) / 9.0f * 2.0f));
        else
            count = dB < 0.0f ? 6 : 7;
    }

    // Most ticks can end here, which spares setting the images and repainting them.
    if (count == lastVuCount)
        return;

    lastVuCount = count;

    for (size_t i = 0; i < vuSegments.size(); ++i)
    {
        // From the bottom: three green, two yellow, two red.
        const auto& litImage = i < 3 ? vuGreenImage : (i < 5 ? vuYellowImage : vuRedImage);
        vuSegments[i].setImage (count > static_cast<int> (i) ? litImage : juce::Image());
    }
}

bool VelourAudioProcessorEditor::wantsUpdateBanner() const
{
    // A dismissal takes effect at the next timer tick, which finds the strip no longer wanted.
    return updateState().status.load (std::memory_order_acquire) == available && ! updateState().dismissed.load();
}

void VelourAudioProcessorEditor::refreshUpdateBanner()
{
    const auto shown = wantsUpdateBanner();

    if (shown)
    {
        const auto text = "Update available: " + juce::String::fromUTF8 (publishedNotice()->latestVersion.c_str());
        // The text is compared first because this runs on each tick while the strip is shown.
        if (updateBar.messageLabel.getText() != text)
            updateBar.messageLabel.setText (text, juce::dontSendNotification);
    }

    // Only a change between shown and hidden goes further, so the editor is not resized on every
    // tick.
    if (shown == updateBarShown)
        return;

    // Must be set before the calls below, since designHeight(), applySizeLimits() and resized()
    // all depend on it.
    updateBarShown = shown;
    const auto* notice = publishedNotice();
    // Without a download address the strip still tells of the new version, but its button is
    // disabled.
    updateBar.downloadButton.setEnabled (notice != nullptr && ! notice->downloadUrl.empty());
    updateBar.setVisible (shown);

    // Keep the current scale while the design height grows or shrinks by the strip.
    const auto proportion = juce::jlimit (0.5, kLargestScale, getWidth() / static_cast<double> (kDesignWidth));
    // The width gives the scale and the height follows: at scale 1 the strip takes the editor from
    // 421 to 445 high.
    setSize (juce::roundToInt (kDesignWidth * proportion), juce::roundToInt (designHeight() * proportion));

    applySizeLimits();
    // setSize() lays out only when the size really changes, so this call makes sure that the strip
    // gets its bounds and the children their transform.
    resized();
    repaint();
}
} // namespace vlrp
