#pragma once

#include "StandaloneIncludes.h"

namespace vtk::standalone
{
// The "Audio" menu: one item that opens the audio and MIDI settings.
class AudioSettingsMenu : public juce::MenuBarModel
{
public:
    static constexpr int kAudioSettingsItemId = 1;

    explicit AudioSettingsMenu (juce::StandalonePluginHolder* holderToUse);
    ~AudioSettingsMenu() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    juce::StandalonePluginHolder* holder; // owned by the main window, which outlives this menu

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsMenu)
};
} // namespace vtk::standalone
