/*
 * Runs the desktop application from launch to exit. Start-up installs the look and the quit
 * signals, checks the settings file, builds the window, opens an audio device and attaches the
 * menus, showing the window last. Later steps borrow from earlier ones, the menus from the
 * window's plugin holder for instance, so shutdown detaches and destroys the borrowers first. A
 * quit request saves the state at once, then quits or, if a dialog had to be closed, tries again
 * shortly after.
 */
#include "VtkStandaloneApp.h"

#include "SettingsFileCheck.h"

namespace vtk::standalone
{
// Feeds both appProperties and the check in initialise, so the file examined there is the one
// opened afterwards.
juce::PropertiesFile::Options LatticeStandaloneApp::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Velour";
    options.filenameSuffix = ".settings";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = ".config/Velour";
#else
    options.folderName = "";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A changed value may wait three seconds in memory, which is why both quit paths call
    // saveIfNeeded.
    options.millisecondsBeforeSaving = 3000;
    // Must stay XML: setAsideUnreadableSettings accepts nothing else and would move a binary file
    // aside at the next start.
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

LatticeStandaloneApp::LatticeStandaloneApp()
{
    appProperties.setStorageParameters (settingsOptions());
}

LatticeStandaloneApp::~LatticeStandaloneApp() = default;

const juce::String LatticeStandaloneApp::getApplicationName()
{
    return "Velour";
}

const juce::String LatticeStandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

bool LatticeStandaloneApp::moreThanOneInstanceAllowed()
{
    return true;
}

void LatticeStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void LatticeStandaloneApp::initialise (const juce::String&)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

    // Comes before the display check, so a run without a window can still be ended by a signal.
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    // From here on mainWindow and the menus stay null, hence the null tests in shutdown and
    // systemRequestedQuit.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    // Before the framework reads the file: it must never hang on it.
    const bool settingsWereReset = setAsideUnreadableSettings (settingsOptions().getDefaultFile());

    const auto title = getApplicationName();
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto background = defaultLook.isColourSpecified (juce::ResizableWindow::backgroundColourId)
                                ? defaultLook.findColour (juce::ResizableWindow::backgroundColourId)
                                : juce::Colours::black;

    mainWindow = std::make_unique<NativeChromeWindow> (title, background, appProperties.getUserSettings());

    // Held back until now because notify writes to the strip inside the window.
    if (settingsWereReset)
        notify (NoticeStrip::Topic::settingsFile, kSettingsResetNotice);

    auto& devices = mainWindow->getPluginHolder()->deviceManager;
    // Null when no setup has been saved, as on a first run; openAnAudioDevice then gets a null
    // pointer.
    const auto savedSetup = appProperties.getUserSettings()->getXmlValue ("audioSetup");
    const auto outcome = openAnAudioDevice (devices, savedSetup.get());
    notify (NoticeStrip::Topic::audioDevice, outcome.notice());
    // Clears the strip directly, since notify ignores an empty text.
    deviceNoticeKeeper = std::make_unique<AudioDeviceNoticeKeeper> (devices, outcome, [this] {
        if (mainWindow != nullptr)
            mainWindow->getNoticeStrip().setNotice (NoticeStrip::Topic::audioDevice, {});
    });
    // Without a catalogue there is no presets menu, and AudioSettingsMenu is handed a null pointer
    // in its place.
    if (auto catalogue = presets::createPresetCatalogue (*mainWindow->getPluginHolder()->processor))
    {
        presetsMenu = std::make_unique<PresetsMenu> (*mainWindow->getPluginHolder()->processor, std::move (catalogue),
                                                     [this] (const juce::String& text) {
            if (text.isEmpty())
                mainWindow->getNoticeStrip().setNotice (NoticeStrip::Topic::presets, {});
            else
                notify (NoticeStrip::Topic::presets, text);
        });
        mainWindow->addKeyListener (presetsMenu.get());
    }
    menuModel = std::make_unique<AudioSettingsMenu> (mainWindow->getPluginHolder(), presetsMenu.get());

#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (menuModel.get(), nullptr, {});
#else
    // No system-wide menu bar here: the window carries its own.
    mainWindow->setMenuBarKeepingContentSize (menuModel.get());
#endif

    mainWindow->setVisible (true);
}

// A text that is not empty needs mainWindow to exist; an empty one leaves the current notice
// standing.
void LatticeStandaloneApp::notify (NoticeStrip::Topic topic, const juce::String& text)
{
    if (text.isEmpty())
        return;

    // In the window, and on the terminal or in the session's log.
    mainWindow->getNoticeStrip().setNotice (topic, text);
    juce::Logger::writeToLog (getApplicationName() + ": " + text);
}

void LatticeStandaloneApp::shutdown()
{
#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (nullptr);
#else
    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);
#endif

    // The menu bar has let go of the model by now. The model goes before the presets menu and
    // plugin holder it was given, and the key listener is removed while window and listener both
    // still exist.
    menuModel = nullptr;
    if (mainWindow != nullptr && presetsMenu != nullptr)
        mainWindow->removeKeyListener (presetsMenu.get());
    presetsMenu = nullptr;
    deviceNoticeKeeper = nullptr;
    mainWindow = nullptr;
    quitSignals = nullptr;

    // The look is a member of this object, so the desktop must drop its pointer before the
    // application is destroyed.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    appProperties.saveIfNeeded();
}

void LatticeStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();
    // Written now: at log-off Windows may end the process before the quit completes.
    appProperties.saveIfNeeded();

    // Open dialogs close first; the state is saved once more when the retry comes.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The retry runs this whole method again and reaches quit() once no modal component is
        // left. It looks the application up anew because that may have gone within the 100 ms.
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}
} // namespace vtk::standalone

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new vtk::standalone::LatticeStandaloneApp();
}
