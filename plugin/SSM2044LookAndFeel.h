#pragma once

#include "vtk/ui/LatticeLookAndFeel.h"

namespace vlrp
{
// The front panel's look: the photograph shows knobs, levers and dark lamps, so
// only the knob pointers, the LCD text and the resize grip are drawn.
class SSM2044LookAndFeel : public vtk::ui::LatticeLookAndFeel
{
public:
    // Ink of the LCD readouts.
    static inline const juce::Colour kLcdInk { 0xFF241D12 };

    SSM2044LookAndFeel();
    ~SSM2044LookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SSM2044LookAndFeel)
};
} // namespace vlrp
