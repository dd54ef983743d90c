#include "AudioSettingsMenu.h"

namespace vtk::standalone
{
AudioSettingsMenu::AudioSettingsMenu (juce::StandalonePluginHolder* holderToUse) : holder (holderToUse) {}

AudioSettingsMenu::~AudioSettingsMenu() = default;

juce::StringArray AudioSettingsMenu::getMenuBarNames()
{
    return { "Audio" };
}

juce::PopupMenu AudioSettingsMenu::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu menu;
    menu.addItem (kAudioSettingsItemId, "Audio/MIDI Settings...", true, false);
    return menu;
}

void AudioSettingsMenu::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == kAudioSettingsItemId && holder != nullptr)
        holder->showAudioSettingsDialog();
}
} // namespace vtk::standalone
