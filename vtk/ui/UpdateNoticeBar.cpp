#include "vtk/ui/UpdateNoticeBar.h"

namespace vtk::ui
{
UpdateNoticeBar::UpdateNoticeBar (std::function<void()> onDownloadToUse, std::function<void()> onDismissToUse)
    : onDownload (std::move (onDownloadToUse)),
      onDismiss (std::move (onDismissToUse))
{
    setLookAndFeel (&barLookAndFeel);

    messageLabel.setJustificationType (juce::Justification::centredLeft);
    messageLabel.setFont (LatticeLookAndFeel::europa (14.0f));
    messageLabel.setColour (juce::Label::textColourId, LatticeLookAndFeel::kText);
    addAndMakeVisible (messageLabel);

    downloadButton.setButtonText ("Download");
    downloadButton.onClick = [this] {
        if (onDownload)
            onDownload();
    };
    // Nothing to download until the owner has an address.
    downloadButton.setEnabled (false);
    addAndMakeVisible (downloadButton);

    dismissButton.setButtonText ("x");
    dismissButton.onClick = [this] {
        if (onDismiss)
            onDismiss();
    };
    addAndMakeVisible (dismissButton);
}

UpdateNoticeBar::~UpdateNoticeBar()
{
    setLookAndFeel (nullptr);
}

void UpdateNoticeBar::paint (juce::Graphics& g)
{
    g.fillAll (LatticeLookAndFeel::kHeaderBg);

    // Centred on the top edge, so only its lower half lands inside the strip.
    g.setColour (LatticeLookAndFeel::kTextDim.withAlpha (static_cast<juce::uint8> (0x59)));
    g.drawLine (0.0f, 0.0f, static_cast<float> (getWidth()), 0.0f, 1.0f);
}

void UpdateNoticeBar::resized()
{
    const auto innerWidth = getWidth() - 16;
    const auto innerHeight = getHeight() - 4;

    if (innerWidth <= 0 || innerHeight <= 0)
        return;

    // Space is taken from the right, so as the strip narrows the message gives way first,
    // then Download, and the dismiss button last. removeFromRight never takes more than is left.
    juce::Rectangle<int> inner (8, 2, innerWidth, innerHeight);
    dismissButton.setBounds (inner.removeFromRight (20));
    inner.removeFromRight (4);
    downloadButton.setBounds (inner.removeFromRight (84));
    inner.removeFromRight (8);
    messageLabel.setBounds (inner);
}
} // namespace vtk::ui
