#pragma once

#include "AudioDeviceFallback.h"
#include "AudioSettingsMenu.h"
#include "NativeChromeWindow.h"
#include "QuitSignals.h"

#include "vtk/ui/LatticeLookAndFeel.h"

namespace vtk::standalone
{
// The desktop application: the house look, the settings file, the main window
// hosting the effect, the "Audio" and "Presets" menus, and an orderly quit.
class LatticeStandaloneApp : public juce::JUCEApplication
{
public:
    LatticeStandaloneApp();
    ~LatticeStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // Where the settings live: ~/.config/Velour/Velour.settings on Linux.
    static juce::PropertiesFile::Options settingsOptions();

private:
    void notify (NoticeStrip::Topic topic, const juce::String& text);

    vtk::ui::LatticeLookAndFeel lookAndFeel;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<NativeChromeWindow> mainWindow;
    std::unique_ptr<PresetsMenu> presetsMenu;
    std::unique_ptr<AudioSettingsMenu> menuModel;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<AudioDeviceNoticeKeeper> deviceNoticeKeeper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeStandaloneApp)
};
} // namespace vtk::standalone
