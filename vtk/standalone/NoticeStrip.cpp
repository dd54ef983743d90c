/*
 * Keeps at most one notice per topic and shows them joined on a single line with two buttons.
 * Setting a notice or dismissing them all changes the map and then goes through update(), which
 * refreshes the children and the strip's visibility before telling the owner, so the owner's
 * layout sees the finished state.
 */
#include "NoticeStrip.h"

namespace vtk::standalone
{
NoticeStrip::NoticeStrip()
{
    setOpaque (true);
    message.setColour (juce::Label::textColourId, juce::Colours::black);
    message.setMinimumHorizontalScale (0.8f);
    settingsButton.onClick = [this] { if (onSettings) onSettings(); };
    dismissButton.onClick = [this] {
        notices.clear();
        update();
    };
    addAndMakeVisible (message);
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (dismissButton);
    setVisible (false);
}

NoticeStrip::~NoticeStrip() = default;

// Unchanged text returns early, which spares the owner a new layout. Clearing a topic that has no
// notice is such a case, since both texts are empty.
void NoticeStrip::setNotice (Topic topic, const juce::String& text)
{
    const auto before = getNotice (topic);
    if (text == before)
        return;

    if (text.isEmpty())
        notices.erase (topic);
    else
        notices[topic] = text;

    update();
}

juce::String NoticeStrip::getNotice (Topic topic) const
{
    const auto found = notices.find (topic);
    return found != notices.end() ? found->second : juce::String();
}

juce::String NoticeStrip::getText() const
{
    juce::StringArray lines;
    // The map iterates in the enum's order, so the device's notice comes first whatever order they
    // were set in.
    for (const auto& [topic, text] : notices)
        lines.add (text);
    return lines.joinIntoString (". ");
}

void NoticeStrip::update()
{
    message.setText (getText(), juce::dontSendNotification);
    // "Settings..." helps with the device and the settings file, not with a preset.
    settingsButton.setVisible (std::any_of (notices.begin(), notices.end(),
                                            [] (const auto& notice) { return notice.first != Topic::presets; }));
    setVisible (hasNotices());
    if (onChange)
        onChange();
}

void NoticeStrip::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (juce::Colours::darkgoldenrod);
    // The strip is declared opaque, so the line and the remaining area together must cover all of
    // it.
    g.fillRect (area.removeFromBottom (1));
    g.setColour (juce::Colours::lightgoldenrodyellow);
    g.fillRect (area);
}

void NoticeStrip::resized()
{
    // The "Settings..." button sits where the muted-input notice has its own.
    auto area = getLocalBounds().reduced (5);
    // Each removal shrinks the area, so the label gets what the buttons leave. At a height of 30
    // the row is 20 high.
    settingsButton.setBounds (area.removeFromRight (70));
    area.removeFromRight (4);
    dismissButton.setBounds (area.removeFromRight (20));
    message.setBounds (area);
}
} // namespace vtk::standalone
