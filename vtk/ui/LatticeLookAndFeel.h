/*
 * Declares the look that JUCE calls back into whenever a widget that uses it is measured or
 * painted. Colours and fonts are static, so a component can use them without an instance, as
 * UpdateNoticeBar does for its label and background. An instance is needed only for the drawing
 * overrides. Components refer to it without owning it, so it must outlive them or be detached
 * first with setLookAndFeel (nullptr).
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vtk::ui
{
// The house style for the framework's standard widgets: a dark, flat palette with one blue accent
// and two condensed faces compiled into the program.
class LatticeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Values are written as alpha, red, green, blue; the leading FF makes each colour opaque.
    static inline const juce::Colour kBackground { 0xFF1E1E1E };
    static inline const juce::Colour kPanel { 0xFF333333 };
    static inline const juce::Colour kAccent { 0xFF2796DD };
    static inline const juce::Colour kText { 0xFFCCCCCC };
    static inline const juce::Colour kTextDim { 0xFF888888 };
    static inline const juce::Colour kHeaderBg { 0xFF262626 };

    LatticeLookAndFeel();
    ~LatticeLookAndFeel() override;

    // Process-wide, created once on first use; null when the embedded font could not be loaded.
    static const juce::Typeface::Ptr& regularTypeface();
    static const juce::Typeface::Ptr& boldTypeface();

    static juce::Font europa (float height);
    static juce::Font europaBold (float height);
    // Both typeface getters can return null, so a null pointer is a possible argument here.
    static juce::Font fontFrom (const juce::Typeface::Ptr& typeface, float height);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    // JUCE reads the result from idealWidth and idealHeight, so both must be set on every path.
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // The text of a combo box is a child Label, which is placed here and not painted by
    // drawComboBox.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeLookAndFeel)
};
} // namespace vtk::ui
