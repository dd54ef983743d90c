#include "NativeChromeWindow.h"

namespace vtk::standalone
{
// The window builds the plugin holder itself: on the settings store (not owned),
// with the system's default devices, the processor's own buses deciding the
// channels, and MIDI inputs left closed.
NativeChromeWindow::NativeChromeWindow (const juce::String& title, juce::Colour backgroundColour,
                                        juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, false, {}, nullptr, {}, false)
{
    // The base sized the window for its own title bar; without it the editor
    // would grow into the freed space.
    keepContentSize ([this] { setUsingNativeTitleBar (true); });
    hideOptionsButton();

    Component::addChildComponent (noticeStrip);
    noticeStrip.onSettings = [this] { getPluginHolder()->showAudioSettingsDialog(); };
    noticeStrip.onChange = [this] {
        keepContentSize ([this] {
            noticeStripShown = noticeStrip.hasNotices();
            resized();
        });
    };
}

NativeChromeWindow::~NativeChromeWindow() = default;

void NativeChromeWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    // Every layout pass of the base places the button again.
    hideOptionsButton();

    const auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    noticeStrip.setBounds (border.getLeft(), border.getTop(), getWidth() - border.getLeftAndRight(),
                           noticeStripShown ? NoticeStrip::kHeight : 0);
}

juce::BorderSize<int> NativeChromeWindow::getContentComponentBorder()
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    if (noticeStripShown)
        border.setTop (border.getTop() + NoticeStrip::kHeight);
    return border;
}

void NativeChromeWindow::setMenuBarKeepingContentSize (juce::MenuBarModel* model)
{
    keepContentSize ([this, model] { setMenuBar (model); });
}

void NativeChromeWindow::keepContentSize (std::function<void()> change)
{
    auto* content = getContentComponent();
    const auto size = content != nullptr ? content->getBounds() : juce::Rectangle<int>();

    change();

    if (! size.isEmpty())
        setContentComponentSize (size.getWidth(), size.getHeight());
}

void NativeChromeWindow::hideOptionsButton()
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == "Options")
                button->setVisible (false);
}
} // namespace vtk::standalone
