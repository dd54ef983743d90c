#pragma once

#include "PresetsMenu.h"
#include "StandaloneIncludes.h"

namespace vtk::standalone
{
// The menu bar: "Audio", one item that opens the audio and MIDI settings, and,
// when the app has one, "Presets" after it.
class AudioSettingsMenu : public juce::MenuBarModel
{
public:
    static constexpr int kAudioSettingsItemId = 1;
    static constexpr int kPresetsMenuIndex = 1;

    explicit AudioSettingsMenu (juce::StandalonePluginHolder* holderToUse, PresetsMenu* presetsToUse = nullptr);
    ~AudioSettingsMenu() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    juce::StandalonePluginHolder* holder; // owned by the main window, which outlives this menu
    PresetsMenu* presets;                 // owned by the app, which deletes it after this menu

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsMenu)
};
} // namespace vtk::standalone
