#include "PresetsMenu.h"

#include "PresetFileName.h"
#include "vtk/presets/VstPresetFile.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace vtk::standalone
{
namespace
{
    // A preset is a few kilobytes even with a host's metadata; a file far larger
    // is not one, and is not read into memory to find that out.
    constexpr juce::int64 kLargestPresetFile = 1 << 20;

    // Windows and macOS dialogs are the system's own; on Linux the framework's
    // dialog needs no helper program and wears the app's look.
#if JUCE_WINDOWS || JUCE_MAC
    constexpr bool kUseNativeDialogs = true;
#else
    constexpr bool kUseNativeDialogs = false;
#endif

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // A link is followed to the file it names, so that the link stays and the file
    // it shares is the one replaced. A loop of links ends the search where it is.
    juce::File followLinks (const juce::File& file)
    {
        auto followed = file;
        for (int hop = 0; hop < 40 && followed.isSymbolicLink(); ++hop)
            followed = followed.getLinkedTarget();
        return followed;
    }

    // Read-only by its owner's own permission (root writes anything, so the rights
    // of the one saving do not tell).
    bool isReadOnly (const juce::File& file)
    {
#if JUCE_WINDOWS
        return file.existsAsFile() && ! file.hasWriteAccess();
#else
        struct stat info
        {
        };
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
#endif
    }

    // The replaced file's permissions go to the new one: a preset kept private stays so.
    void keepPermissions (const juce::File& from, const juce::File& to)
    {
#if JUCE_WINDOWS
        juce::ignoreUnused (from, to);
#else
        struct stat info
        {
        };
        if (stat (from.getFullPathName().toRawUTF8(), &info) == 0)
            chmod (to.getFullPathName().toRawUTF8(), info.st_mode & 07777);
#endif
    }

    // Written beside the target and renamed over it: a full disk or a quit
    // half-way leaves the old file, or none, never half of the new one.
    juce::String writeWhole (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        if (! target.getParentDirectory().isDirectory())
            return "the folder " + target.getParentDirectory().getFullPathName() + " does not exist";
        if (target.isDirectory())
            return "a folder of that name is in the way";

        const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk())
                return "the folder cannot be written (" + out.getStatus().getErrorMessage() + ")";

            out.write (bytes.getData(), bytes.getSize());
            out.flush();
            if (out.getStatus().failed())
                return "the disk is full or refuses the file (" + out.getStatus().getErrorMessage() + ")";
        }

        // A write the system cut short without an error (a full disk, a file size
        // limit) shows only in what reached the file.
        juce::MemoryBlock written;
        if (! temporary.getFile().loadFileAsData (written) || written != bytes)
            return "the disk is full or refuses the file (only part of it could be written)";

        if (target.existsAsFile())
            keepPermissions (target, temporary.getFile());
        if (! temporary.overwriteTargetFileWithTemporary())
            return "the file cannot be replaced";
        return {};
    }
} // namespace

// The command modifier is Cmd on macOS and Ctrl elsewhere.
const juce::KeyPress PresetsMenu::saveKey { 's', juce::ModifierKeys::commandModifier, 0 };
const juce::KeyPress PresetsMenu::loadKey { 'o', juce::ModifierKeys::commandModifier, 0 };

PresetsMenu::PresetsMenu (juce::AudioProcessor& processorToUse, std::unique_ptr<presets::PresetCatalogue> catalogueToUse,
                          std::function<void (const juce::String&)> tellToUse)
    : processor (processorToUse),
      catalogue (std::move (catalogueToUse)),
      tell (std::move (tellToUse))
{
    jassert (catalogue != nullptr);
}

PresetsMenu::~PresetsMenu() = default;

// Returning false for other keys lets them travel on to other handlers.
bool PresetsMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == saveKey)
        chooseFileToSave();
    else if (key == loadKey)
        chooseFileToLoad();
    else
        return false;
    return true;
}

juce::PopupMenu PresetsMenu::getMenu()
{
    juce::PopupMenu menu;

    menu.addSectionHeader ("Factory");
    const auto names = catalogue->factoryPresetNames();
    const auto matching = catalogue->matchingFactoryPreset();
    // The ID carries the index, which menuItemSelected recovers by subtracting the same base.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstFactoryItemId + i, names[i], true, i == matching);

    menu.addSectionHeader ("User");
    // The list is kept so that a choice loads the file that was shown, even if the folder changes
    // while the menu is open.
    userPresetsShown = findUserPresets();
    // The placeholder is disabled, and its ID lies just below the user range, so it can never
    // stand for a file.
    if (userPresetsShown.empty())
        menu.addItem (firstUserItemId - 1, "No presets saved yet", false, false);
    for (size_t i = 0; i < userPresetsShown.size(); ++i)
        menu.addItem (firstUserItemId + static_cast<int> (i), userPresetsShown[i].getFileNameWithoutExtension());

    menu.addSeparator();
    const auto withKey = [] (int id, const char* text, const juce::KeyPress& key) {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.shortcutKeyDescription = key.getTextDescriptionWithIcons();
        return item;
    };
    menu.addItem (withKey (saveItemId, "Save Preset...", saveKey));
    menu.addItem (withKey (loadItemId, "Load Preset...", loadKey));
    menu.addSeparator();
    menu.addItem (resetItemId, "Reset to Defaults");
    return menu;
}

void PresetsMenu::menuItemSelected (int itemId)
{
    // Both differences are taken for any ID; a negative or too large one fails the bounds checks
    // below.
    const auto factoryIndex = itemId - firstFactoryItemId;
    const auto userIndex = itemId - firstUserItemId;

    if (itemId == saveItemId)
        chooseFileToSave();
    else if (itemId == loadItemId)
        chooseFileToLoad();
    else if (itemId == resetItemId)
    {
        catalogue->resetToDefaults();
        tell ({});
    }
    else if (userIndex >= 0 && userIndex < static_cast<int> (userPresetsShown.size()))
        loadFrom (userPresetsShown[static_cast<size_t> (userIndex)]);
    else if (factoryIndex >= 0 && factoryIndex < catalogue->factoryPresetNames().size())
    {
        catalogue->applyFactoryPreset (factoryIndex);
        tell ({});
    }
}

// Looks in the folder itself, not in subfolders. Natural order puts "Pad 2" before "Pad 10", where
// plain text order would not.
std::vector<juce::File> PresetsMenu::findUserPresets() const
{
    auto files = getUserPresetFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, juce::String ("*") + kExtension);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName()) < 0;
    });
    return { files.begin(), files.end() };
}

void PresetsMenu::chooseFileToSave()
{
    // A second press before the dialog has the keyboard must not replace it.
    if (dialogOpen)
        return;

    const auto folder = getUserPresetFolder();
    folder.createDirectory();

    const auto matching = catalogue->matchingFactoryPreset();
    const auto name = matching >= 0 ? catalogue->factoryPresetNames()[matching] : juce::String ("My Preset");

    chooser = std::make_unique<juce::FileChooser> ("Save Preset", folder.getChildFile (name + kExtension),
                                                   juce::String ("*") + kExtension, kUseNativeDialogs);
    dialogOpen = true;
    // The framework's dialog would ask about the name as typed, before the extension
    // is added and the name mended: the question is asked here, about the file that
    // is written. A system's own dialog asks about its name; that one is not asked twice.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | (kUseNativeDialogs ? juce::FileBrowserComponent::warnAboutOverwriting : 0),
                          [this] (const juce::FileChooser& chosen) {
        dialogOpen = false;
        if (chosen.getResult() != juce::File())
            askThenSave (chosen.getResult(), kUseNativeDialogs);
    });
}

void PresetsMenu::chooseFileToLoad()
{
    if (dialogOpen)
        return;

    const auto folder = getUserPresetFolder();
    // Loading does not create the folder; until a preset has been saved, the dialog may start in
    // the home folder.
    const auto start = folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    chooser = std::make_unique<juce::FileChooser> ("Load Preset", start, juce::String ("*") + kExtension,
                                                   kUseNativeDialogs);
    dialogOpen = true;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& chosen) {
        dialogOpen = false;
        if (chosen.getResult() != juce::File())
            loadFrom (chosen.getResult());
    });
}

juce::String PresetsMenu::legalPresetName (const juce::String& name)
{
    return PresetFileName::from (name).name;
}

PresetsMenu::SavePlan PresetsMenu::planSave (const juce::File& chosen)
{
    SavePlan plan;
    plan.typed = chosen.hasFileExtension (kExtension) ? chosen.getFileNameWithoutExtension() : chosen.getFileName();
    const auto mended = PresetFileName::from (plan.typed);
    if (mended.name.isEmpty())
    {
        plan.refusal = "Could not save the preset: " + quoted (plan.typed) + " leaves nothing a file name can hold";
        return plan;
    }

    plan.target = chosen.getParentDirectory().getChildFile (mended.name + kExtension);
    plan.written = followLinks (plan.target);
    plan.whatChanged = mended.whatChanged();
    plan.replaces = plan.written.exists();
    if (plan.replaces && ! plan.written.isDirectory() && isReadOnly (plan.written))
        plan.refusal = "Could not save " + quoted (plan.target.getFileName()) + ": the preset there is read-only";
    return plan;
}

void PresetsMenu::askThenSave (const juce::File& chosen, bool dialogAskedAboutChosen)
{
    const auto plan = planSave (chosen);
    if (plan.refusal.isNotEmpty())
    {
        tell (plan.refusal);
        return;
    }
    if (! plan.replaces || plan.written.isDirectory() || (dialogAskedAboutChosen && plan.target == chosen && plan.written == plan.target))
    {
        saveTo (chosen);
        return;
    }

    auto question = "A preset named " + quoted (plan.target.getFileName()) + " is already there. Replace it?";
    if (plan.written != plan.target)
        question << "\n\nIt is a link: the file it points to, " << plan.written.getFullPathName() << ", is replaced.";
    if (plan.whatChanged.isNotEmpty())
        question << "\n\n(" << plan.whatChanged << ".)";

    dialogOpen = true;
    const std::weak_ptr<bool> stillHere = alive;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (kReplaceQuestionTitle)
                                      .withMessage (question)
                                      .withButton ("Replace")
                                      .withButton ("Cancel"),
                                  [this, stillHere, chosen] (int answer) {
        if (stillHere.expired())
            return;
        dialogOpen = false;
        if (answer == 1)
            saveTo (chosen);
    });
}

bool PresetsMenu::saveTo (const juce::File& chosen)
{
    const auto plan = planSave (chosen);
    if (plan.refusal.isNotEmpty())
    {
        tell (plan.refusal);
        return false;
    }

    if (const auto problem = writeWhole (plan.written, presets::makeVstPreset (catalogue->vst3ClassId(), catalogue->presetState()));
        problem.isNotEmpty())
    {
        tell ("Could not save " + quoted (plan.target.getFileName()) + ": " + problem);
        return false;
    }

    tell (plan.whatChanged.isEmpty() ? juce::String() : "Saved as " + quoted (plan.target.getFileName()) + ": " + plan.whatChanged);
    return true;
}

// The checks run from cheap to costly, and the processor is not touched until all have passed, so
// a refused file leaves the current sound as it was.
bool PresetsMenu::loadFrom (const juce::File& file)
{
    const auto refuse = [&] (const juce::String& why) {
        tell ("Could not load " + quoted (file.getFileName()) + ": " + why);
        return false;
    };

    // This must precede the existence check, which is also false for a folder and would give the
    // wrong reason.
    if (file.isDirectory())
        return refuse ("it is a folder");
    if (! file.existsAsFile())
        return refuse ("the file does not exist");
    // Exactly 1,048,576 bytes is still accepted.
    if (file.getSize() > kLargestPresetFile)
        return refuse ("it is too large to be a preset");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refuse ("the file cannot be read");

    // The class ID check keeps another plugin's state from reaching this processor.
    const auto reading = presets::readVstPreset (bytes, catalogue->vst3ClassId());
    if (! reading.isValid())
        return refuse (reading.problem);
    if (! catalogue->isRestorableState (reading.componentState))
        return refuse ("it is damaged (its settings cannot be read)");

    // The state is part of a file already limited in size, so it fits an int.
    processor.setStateInformation (reading.componentState.getData(), static_cast<int> (reading.componentState.getSize()));
    tell ({});
    return true;
}
} // namespace vtk::standalone
