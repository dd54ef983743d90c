// The standalone window's chrome and its "Audio" menu, on a real (virtual) display.
#include "vtk/standalone/AudioSettingsMenu.h"
#include "vtk/standalone/NativeChromeWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// Opens real standalone windows on an X display and checks their title bar, the size of their
// editor and the menus of their menu bar. A test makes the window first and then a menu model from
// the window's plugin holder, so the menu is destroyed before the window it refers to. The
// window's settings live in a temporary file. Effects that arrive through the message queue are
// looked for only after pump has run the loop on the test's own thread.
struct StandaloneChrome : ::testing::Test
{
    // Declared first, so JUCE's message manager exists before the other members and is shut down
    // after them.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile settingsFile { ".settings" };
    // The fixture keeps ownership: tests hand out only settings.get(), and their windows, being
    // locals, end before this member does.
    std::unique_ptr<juce::PropertiesFile> settings;

    void SetUp() override
    {
        // A JUCE application ignores X protocol errors (a bare Xvfb without a window
        // manager lacks some window-manager atoms); a test program must say so itself.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        // A fatal failure in SetUp keeps the test body from running, so no window is made without
        // a display.
        ASSERT_FALSE (juce::Desktop::getInstance().getDisplays().displays.isEmpty());
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), options);
    }

    // Looks at direct children only and asks for the button's own visible flag, not whether it is
    // on screen. A button left visible is therefore found even while the window is still hidden.
    static int visibleOptionsButtons (juce::Component& window)
    {
        int count = 0;
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == "Options" && button->isVisible())
                    ++count;
        return count;
    }

    static void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
};

TEST_F (StandaloneChrome, WindowUsesTheNativeTitleBarAndNeverShowsOptions)
{
    vtk::standalone::NativeChromeWindow window ("Velour", juce::Colours::black, settings.get());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (visibleOptionsButtons (window), 0);

    window.setVisible (true);
    // A new size lays the children out again, which could bring a hidden button back. The widths
    // go up and then down: 500, 900, 736.
    for (auto size : { std::pair { 500, 300 }, std::pair { 900, 500 }, std::pair { 736, 400 } })
    {
        window.setSize (size.first, size.second);
        // Forces a layout even if the window already had this size, when setSize alone would do
        // nothing.
        window.resized();
        pump (20);
        EXPECT_EQ (visibleOptionsButtons (window), 0) << size.first << " x " << size.second;
    }

    ASSERT_NE (window.getAudioProcessor(), nullptr);
    EXPECT_EQ (window.getAudioProcessor()->getName(), "Velour");
}

TEST_F (StandaloneChrome, EditorStartsAtItsOwnSizeUnderTheMenuBar)
{
    vtk::standalone::NativeChromeWindow window ("Velour", juce::Colours::black, settings.get());
    vtk::standalone::AudioSettingsMenu menu (window.getPluginHolder());
    auto* editor = window.getAudioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (736, 337));

    // The bar takes height inside the window, so the window has to grow by as much for the editor
    // to stay 337 high.
    window.setMenuBarKeepingContentSize (&menu);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (736, 337));
    EXPECT_EQ (window.getWidth(), 736);
    // The menu is destroyed before the window, so it is taken off the bar while both still exist.
    window.setMenuBar (nullptr);
}

TEST_F (StandaloneChrome, AudioMenuHasOneItemThatOpensTheSettingsDialog)
{
    vtk::standalone::NativeChromeWindow window ("Velour", juce::Colours::black, settings.get());
    vtk::standalone::AudioSettingsMenu menu (window.getPluginHolder());

    EXPECT_EQ (menu.getMenuBarNames(), juce::StringArray { "Audio" });

    for (auto [index, name] : { std::pair { 0, "Audio" }, std::pair { 3, "" }, std::pair { -1, "Other" } })
    {
        SCOPED_TRACE (index);
        auto popup = menu.getMenuForIndex (index, name);
        ASSERT_EQ (popup.getNumItems(), 1);
        // The iterator starts before the first item: next has to succeed before getItem may be
        // called.
        juce::PopupMenu::MenuItemIterator items (popup);
        ASSERT_TRUE (items.next());
        const auto& item = items.getItem();
        EXPECT_EQ (item.itemID, 1);
        EXPECT_EQ (item.text, "Audio/MIDI Settings...");
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }

    auto& modal = *juce::ModalComponentManager::getInstance();
    // JUCE passes 0 when a menu is closed without a choice, so that ID in particular must open
    // nothing.
    menu.menuItemSelected (2, 0);
    menu.menuItemSelected (0, 0);
    pump (50);
    EXPECT_EQ (modal.getNumModalComponents(), 0) << "other IDs do nothing";

    menu.menuItemSelected (1, 0);
    pump (100);
    ASSERT_EQ (modal.getNumModalComponents(), 1);
    auto* dialog = modal.getModalComponent (0);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Audio/MIDI Settings");

    // The dialog is closed here because it would otherwise outlive the menu and the window, which
    // are locals of this test.
    modal.cancelAllModalComponents();
    pump (100);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
}
// With the app's presets the bar reads "Audio", "Presets"; each index has its own menu.
TEST_F (StandaloneChrome, PresetsMenuFollowsTheAudioMenu)
{
    vtk::standalone::NativeChromeWindow window ("Velour", juce::Colours::black, settings.get());
    auto& processor = *window.getAudioProcessor();
    // Declared between the window and the menu: it works on the window's processor, and the menu
    // is given a pointer to it.
    vtk::standalone::PresetsMenu presets (processor, vtk::presets::createPresetCatalogue (processor), [] (const juce::String&) {});
    vtk::standalone::AudioSettingsMenu menu (window.getPluginHolder(), &presets);

    EXPECT_EQ (menu.getMenuBarNames(), (juce::StringArray { "Audio", "Presets" }));
    EXPECT_EQ (menu.getMenuForIndex (0, "Audio").getNumItems(), 1);
    EXPECT_GT (menu.getMenuForIndex (1, "Presets").getNumItems(), 9);

    // The saved state is the witness: an ignored ID leaves its bytes equal, a loaded preset
    // changes them.
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);
    menu.menuItemSelected (vtk::standalone::PresetsMenu::firstFactoryItemId, 0); // the Audio menu has no such item
    processor.getStateInformation (after);
    EXPECT_EQ (after, before);
    menu.menuItemSelected (vtk::standalone::PresetsMenu::firstFactoryItemId, 1);
    processor.getStateInformation (after);
    EXPECT_NE (after, before);
}
} // namespace
