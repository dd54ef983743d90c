#pragma once

#include "NoticeStrip.h"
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
    juce::BorderSize<int> getContentComponentBorder() override;

    // Shows the menu in the window's own menu bar, where the system has no
    // menu bar of its own; the editor keeps its size and the window grows.
    void setMenuBarKeepingContentSize (juce::MenuBarModel* model);

    // The app's own notices, in a strip between the menu bar and the effect; the
    // window grows while it shows.
    NoticeStrip& getNoticeStrip() noexcept { return noticeStrip; }

private:
    void hideOptionsButton();
    void keepContentSize (std::function<void()> change);

    NoticeStrip noticeStrip;
    bool noticeStripShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeChromeWindow)
};
} // namespace vtk::standalone
