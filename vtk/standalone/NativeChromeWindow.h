#pragma once

#include "StandaloneIncludes.h"

namespace vtk::standalone
{
// The framework's standalone window with the system's title bar and without its
// "Options" button, whose menu would offer state save, load and reset.
class NativeChromeWindow : public juce::StandaloneFilterWindow
{
public:
    NativeChromeWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings);
    ~NativeChromeWindow() override;

    void resized() override;

private:
    void hideOptionsButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeChromeWindow)
};
} // namespace vtk::standalone
