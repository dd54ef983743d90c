#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vtk::standalone
{
// The desktop application around the effect.
class LatticeStandaloneApp : public juce::JUCEApplication
{
public:
    LatticeStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Velour";
        options.filenameSuffix = ".settings";
        options.folderName = ".config/Velour";
        options.osxLibrarySubFolder = "Application Support";
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return "Velour"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::Colours::black, appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace vtk::standalone

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new vtk::standalone::LatticeStandaloneApp();
}
