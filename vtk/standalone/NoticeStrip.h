#pragma once

#include "StandaloneIncludes.h"

#include <map>

namespace vtk::standalone
{
// The app's own notices (the audio device, the settings file), in a strip of the
// same look as the framework's muted-input notice, with the same "Settings..."
// button and an "x" that puts the strip away.
class NoticeStrip : public juce::Component
{
public:
    static constexpr int kHeight = 30;

    enum class Topic
    {
        audioDevice,
        settingsFile,
        presets
    };

    NoticeStrip();
    ~NoticeStrip() override;

    // An empty text removes the topic's notice.
    void setNotice (Topic topic, const juce::String& text);
    juce::String getNotice (Topic topic) const;
    bool hasNotices() const noexcept { return ! notices.empty(); }

    // The whole line as shown.
    juce::String getText() const;

    std::function<void()> onSettings;
    std::function<void()> onChange; // the set of notices changed

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void update();

    std::map<Topic, juce::String> notices;
    juce::Label message;
    juce::TextButton settingsButton { "Settings..." };
    juce::TextButton dismissButton { "x" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeStrip)
};
} // namespace vtk::standalone
