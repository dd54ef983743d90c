#pragma once

#include "StandaloneIncludes.h"

#include "vtk/presets/PresetCatalogue.h"

#include <functional>
#include <memory>
#include <vector>

namespace vtk::standalone
{
// The "Presets" menu: the factory bank, the person's own presets (the .vstpreset
// files in the per-user VST3 preset folder, which every VST3 host lists too),
// saving and loading preset files, and a reset. What goes wrong is told through
// `tell` in a few words; an empty text clears the last notice. As a key listener
// of the main window it takes the save and open keys.
class PresetsMenu : public juce::KeyListener
{
public:
    enum ItemIds
    {
        saveItemId = 1,
        loadItemId,
        resetItemId,
        firstFactoryItemId = 100,
        firstUserItemId = 1000
    };

    PresetsMenu (juce::AudioProcessor&, std::unique_ptr<presets::PresetCatalogue>,
                 std::function<void (const juce::String&)> tell);
    ~PresetsMenu() override;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    // Built afresh each time: the user folder is read again.
    juce::PopupMenu getMenu();
    void menuItemSelected (int itemId);

    // The file dialogs; each ends in saveTo or loadFrom.
    void chooseFileToSave();
    void chooseFileToLoad();

    // Where a chosen name saves: the file named (the name mended where a file system
    // would refuse it, the extension added), the file written (a link followed), and
    // whether that replaces one; a refusal says why nothing can be saved there.
    struct SavePlan
    {
        juce::String typed;
        juce::File target, written;
        bool replaces = false;
        juce::String whatChanged, refusal;
    };
    static SavePlan planSave (const juce::File& chosen);

    // Saves to the chosen name, asking first when that replaces a preset (unless
    // the dialog the name came from has asked about that very file).
    void askThenSave (const juce::File& chosen, bool dialogAskedAboutChosen);

    // Write the current state where the chosen name saves, unasked; nothing is left
    // half-written, and a read-only preset is refused.
    bool saveTo (const juce::File&);

    // Restore the state from a preset file; a bad file changes nothing.
    bool loadFrom (const juce::File&);

    std::vector<juce::File> findUserPresets() const;
    juce::File getUserPresetFolder() const { return catalogue->userPresetFolder(); }

    // The keys that save and load, as the platform writes them.
    static const juce::KeyPress saveKey;
    static const juce::KeyPress loadKey;

    // A name as every platform's file systems take it ("" when nothing is left).
    static juce::String legalPresetName (const juce::String& name);

    static constexpr const char* kExtension = ".vstpreset";
    static constexpr const char* kReplaceQuestionTitle = "Replace Preset";

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<presets::PresetCatalogue> catalogue;
    std::function<void (const juce::String&)> tell;
    std::vector<juce::File> userPresetsShown;
    std::unique_ptr<juce::FileChooser> chooser;
    bool dialogOpen = false;
    // The question's answer comes later; it finds whether the menu is still there.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsMenu)
};
} // namespace vtk::standalone
