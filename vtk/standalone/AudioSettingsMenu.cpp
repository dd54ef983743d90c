/*
 * Supplies the menu bar's names, contents and reactions, passing the second menu on to the presets
 * object when there is one. Choices are routed by menu position first, so item IDs need to be
 * distinct only within one menu.
 */
#include "AudioSettingsMenu.h"

namespace vtk::standalone
{
AudioSettingsMenu::AudioSettingsMenu (juce::StandalonePluginHolder* holderToUse, PresetsMenu* presetsToUse)
    : holder (holderToUse),
      presets (presetsToUse)
{
}

AudioSettingsMenu::~AudioSettingsMenu() = default;

juce::StringArray AudioSettingsMenu::getMenuBarNames()
{
    // The order here must agree with kPresetsMenuIndex, which the other two methods use for
    // routing.
    if (presets != nullptr)
        return { "Audio", "Presets" };
    return { "Audio" };
}

juce::PopupMenu AudioSettingsMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    if (presets != nullptr && topLevelMenuIndex == kPresetsMenuIndex)
        return presets->getMenu();

    juce::PopupMenu menu;
    menu.addItem (kAudioSettingsItemId, "Audio/MIDI Settings...", true, false);
    return menu;
}

void AudioSettingsMenu::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (presets != nullptr && topLevelMenuIndex == kPresetsMenuIndex)
        presets->menuItemSelected (menuItemID);
    else if (menuItemID == kAudioSettingsItemId && holder != nullptr)
        holder->showAudioSettingsDialog();
}
} // namespace vtk::standalone
