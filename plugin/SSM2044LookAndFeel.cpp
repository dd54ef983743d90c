/*
 * Draws the moving parts over the photographed panel: knob pointers, label text and the resize
 * grip. JUCE calls the draw methods while it paints the matching component, so nothing here asks
 * for a repaint. The constructor sets fallback label colours, which drawLabel later looks up;
 * beyond those the methods keep no state between calls.
 */
#include "SSM2044LookAndFeel.h"

namespace vlrp
{
SSM2044LookAndFeel::SSM2044LookAndFeel()
{
    // A label that sets its own colour wins over these two in drawLabel's findColour lookup.
    setColour (juce::Label::textColourId, juce::Colours::white);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

SSM2044LookAndFeel::~SSM2044LookAndFeel() = default;

void SSM2044LookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool)
{
    // The photographed lever is the switch; its state shows on the lamps.
}

void SSM2044LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // The label's text editor shows the text during an edit; drawing it here too would double it.
    if (label.isBeingEdited())
        return;

    const auto alphaFactor = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    const auto ink = label.findColour (juce::Label::textColourId);
    // Scales the ink's own alpha instead of replacing it: 200 on a disabled label becomes 100.
    const auto alpha = juce::jmin (255, juce::roundToInt (static_cast<float> (ink.getAlpha()) * alphaFactor));

    g.setColour (ink.withAlpha (static_cast<juce::uint8> (alpha)));
    g.setFont (font);

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // At least one line, even when the area is lower than the font; a height of 30 with a 14 px
    // font gives 2.
    const auto maxLines = juce::jmax (1, static_cast<int> (static_cast<float> (textArea.getHeight()) / font.getHeight()));

    g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines,
                      label.getMinimumHorizontalScale());
}

void SSM2044LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float, float, juce::Slider&)
{
    const auto radius = static_cast<float> (juce::jmin (width, height)) * 0.5f;

    if (radius <= 0.0f)
        return;

    const auto centreX = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const auto centreY = static_cast<float> (y) + static_cast<float> (height) * 0.5f;

    // A 270 degree sweep centred on twelve o'clock, matching the photographed scale.
    constexpr auto startAngle = -2.3561945f;
    constexpr auto sweep = 4.712389f;
    // Clamps the position to the sweep: 0 gives -135 degrees, 0.5 points straight up, 1 gives
    // +135. The slider's own start and end angles are ignored.
    const auto angle = sliderPosProportional < 0.0f ? startAngle
                                                    : juce::jmin (sliderPosProportional, 1.0f) * sweep + startAngle;

    const auto dx = std::sin (angle);
    // Negated because y grows downwards, so angle 0 points up.
    const auto dy = -std::cos (angle);

    juce::Path pointer;
    pointer.startNewSubPath (centreX + 0.30f * radius * dx, centreY + 0.30f * radius * dy);
    pointer.lineTo (centreX + 0.82f * radius * dx, centreY + 0.82f * radius * dy);

    g.setColour (juce::Colours::white);
    // The width follows the knob, 3.6 px at radius 40, but stays at 2 px below a radius of about
    // 22.
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (0.09f * radius, 2.0f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

void SSM2044LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto alpha = isMouseDragging ? 0xD9 : (isMouseOver ? 0x99 : 0x4C);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (alpha)));

    // The corner is square, so both offsets come from the width.
    const auto width = static_cast<float> (w);
    const auto height = static_cast<float> (h);

    // Three parallel diagonals, longer as k grows.
    for (const auto k : { 0.18f, 0.36f, 0.54f })
        g.drawLine (width - k * width, height - 0.1f * width, 0.9f * width, height - k * width, 1.0f);
}
} // namespace vlrp
