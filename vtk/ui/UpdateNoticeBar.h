#pragma once

#include "vtk/ui/LatticeLookAndFeel.h"

#include <functional>

namespace vtk::ui
{
// The thin strip that announces a newer version: a message, "Download" and "x".
// It knows nothing about updates; its owner sets the text, enables Download and decides when it shows.
class UpdateNoticeBar : public juce::Component
{
public:
    UpdateNoticeBar (std::function<void()> onDownload, std::function<void()> onDismiss);
    ~UpdateNoticeBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared first so that it outlives every child drawn with it.
    LatticeLookAndFeel barLookAndFeel;
    std::function<void()> onDownload;
    std::function<void()> onDismiss;

public:
    juce::Label messageLabel;
    juce::TextButton downloadButton;
    juce::TextButton dismissButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNoticeBar)
};
} // namespace vtk::ui
