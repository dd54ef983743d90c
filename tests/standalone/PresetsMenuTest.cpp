// The app's "Presets" menu against real files in a private HOME: the factory bank
// and its tick, the person's own folder, saving and loading .vstpreset files, and
// every bad file or failing disk refused with its message and no change.
#include "vtk/presets/VstPresetFile.h"
#include "vtk/standalone/PresetsMenu.h"

#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using vtk::standalone::PresetsMenu;

// Each test drives the menu as a user would, by item ID or by file, and judges the outcome from
// the processor's state and from lastNotice. The menu is declared last so that it is destroyed
// before the processor it was given.
struct PresetsMenuTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile home;
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    // Starts as a text no notice uses, so a later check for an empty string proves that the menu
    // really reported success with an empty notice.
    juce::String lastNotice = "(none)";
    std::unique_ptr<PresetsMenu> menu;

    void SetUp() override
    {
        ASSERT_TRUE (home.getFile().createDirectory());
        // HOME has to change before the catalogue and the menu are built, so that the folders they
        // derive from it lie in the private one and not in the real home.
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        menu = std::make_unique<PresetsMenu> (processor, vtk::presets::createPresetCatalogue (processor),
                                              [this] (const juce::String& text) { lastNotice = text; });
    }

    void TearDown() override
    {
        // Gives write permission back to the whole tree, in case a test stopped while a folder was
        // still read-only.
        home.getFile().setReadOnly (false, true);
    }

    // Where the menu looks for the user's presets under HOME. The folder is not made here: a test
    // that saves into it has to create it first.
    juce::File userFolder() const
    {
        return home.getFile().getChildFile (".vst3/presets/Velour/Velour");
    }

    // The full serialised state, so comparing two of these blocks shows whether a refused action
    // changed anything the processor stores.
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Takes the value in the parameter's own units, such as 2345 for the cutoff, and converts it
    // to the 0 to 1 range that setValueNotifyingHost expects. valueOf reads back in the same own
    // units.
    void set (const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float valueOf (const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    struct Entry
    {
        juce::String text;
        int id;
        bool enabled, ticked;
    };

    // Asks the menu to build itself again on every call, so ticks and user presets reflect the
    // present moment. Separators and section headers are dropped, but disabled items stay, which
    // lets a test see the placeholder for an empty folder.
    std::vector<Entry> entries()
    {
        std::vector<Entry> found;
        auto popup = menu->getMenu();
        for (juce::PopupMenu::MenuItemIterator items (popup); items.next();)
        {
            const auto& item = items.getItem();
            if (! item.isSeparator && ! item.isSectionHeader)
                found.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked });
        }
        return found;
    }

    std::vector<juce::String> ticked()
    {
        std::vector<juce::String> names;
        for (const auto& entry : entries())
            if (entry.ticked)
                names.push_back (entry.text);
        return names;
    }

    // Gives 0 when no item has that text. Selecting 0 does nothing, so a missing item shows up as
    // a failed check on the values that follow.
    int idOf (const juce::String& text)
    {
        for (const auto& entry : entries())
            if (entry.text == text)
                return entry.id;
        return 0;
    }
};

// The length comes from strlen, so the terminating zero is not part of the bytes.
juce::MemoryBlock bytesOf (const char* text)
{
    return { text, std::strlen (text) };
}

TEST_F (PresetsMenuTest, FactoryBankInItsOrderWithATickWhileTheValuesAreThePresets)
{
    const auto& bank = vlrp::factoryPresets();
    const auto items = entries();
    // Besides the bank there must be at least the placeholder for an empty user folder and the
    // three commands at the end, hence the 4.
    ASSERT_GE (items.size(), bank.size() + 4);
    for (size_t i = 0; i < bank.size(); ++i)
        EXPECT_EQ (items[i].text, juce::String (bank[i].name));

    EXPECT_EQ (items[bank.size()].text, "No presets saved yet");
    EXPECT_FALSE (items[bank.size()].enabled);
    // Matched from the end of the list, so the check holds whatever stands between the placeholder
    // and these commands.
    const std::vector<juce::String> tail { "Save Preset...", "Load Preset...", "Reset to Defaults" };
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ (items[items.size() - tail.size() + i].text, tail[i]);

    EXPECT_TRUE (ticked().empty()) << "the defaults are none of the presets";

    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        menu->menuItemSelected (idOf (preset.name));
        // The tolerance is a thousandth of the value, but never less than 0.001: a value of 2000
        // may be off by 2, a value of 0.2 by 0.001. This absorbs the rounding of the trip through
        // the 0 to 1 range.
        for (const auto& [id, value] : preset.values)
            EXPECT_NEAR (valueOf (id.c_str()), value, 1.0e-3f * std::max (1.0f, std::abs (value))) << id;
        EXPECT_EQ (ticked(), std::vector<juce::String> { juce::String (preset.name) });
    }

    // The last preset of the bank is still loaded here, so a change of one per cent to a single
    // parameter is enough to take its tick away.
    set ("cutoff", valueOf ("cutoff") * 1.01f);
    EXPECT_TRUE (ticked().empty()) << "a turned knob is no preset any more";

    menu->menuItemSelected (PresetsMenu::resetItemId);
    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (32);

    const auto before = state();
    // No user preset exists in this test, so IDs from 1000 up have nothing to stand for either. 0
    // is also what a JUCE popup gives when it is closed without a choice.
    for (const int unknown : { 0, 4, 99, 100 + static_cast<int> (bank.size()), 999, 1000, -1 })
        menu->menuItemSelected (unknown);
    EXPECT_EQ (state(), before) << "other IDs do nothing";
}

TEST_F (PresetsMenuTest, SavedPresetIsAVst3PresetListedUnderUserAndLoadsBack)
{
    set ("cutoff", 2345.0f);
    set ("resonance", 7.5f);
    set ("bit12", 0.0f);
    const auto saved = state();

    ASSERT_TRUE (userFolder().createDirectory()); // as the save dialog does
    ASSERT_TRUE (menu->saveTo (userFolder().getChildFile ("My Sound")));
    EXPECT_EQ (lastNotice, "");
    // The name was given without an extension; saveTo adds it.
    const auto file = userFolder().getChildFile ("My Sound.vstpreset");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Reads the file with the preset reader and not through the menu, so a mistake shared by the
    // menu's saving and loading could not hide.
    const auto reading = vtk::presets::readVstPreset (bytes, VELOUR_VST3_CLASS_ID);
    ASSERT_TRUE (reading.isValid()) << reading.problem;
    EXPECT_EQ (reading.componentState, saved);

    // Listed afresh each time the menu opens, in name order.
    ASSERT_TRUE (userFolder().getChildFile ("Another.vstpreset").replaceWithData (bytes.getData(), bytes.getSize()));
    // Only files with the preset extension may be listed, so this one must not appear. "Another"
    // was written after "My Sound" but has to come first.
    ASSERT_TRUE (userFolder().getChildFile ("notes.txt").replaceWithText ("not a preset"));
    std::vector<juce::String> user;
    for (const auto& entry : entries())
        if (entry.id >= PresetsMenu::firstUserItemId)
            user.push_back (entry.text);
    EXPECT_EQ (user, (std::vector<juce::String> { "Another", "My Sound" }));

    menu->menuItemSelected (PresetsMenu::resetItemId);
    // Proves that the reset moved away from the saved state; without it the load below could pass
    // by doing nothing.
    EXPECT_NE (state(), saved);
    menu->menuItemSelected (idOf ("My Sound"));
    EXPECT_EQ (state(), saved);

    menu->menuItemSelected (PresetsMenu::resetItemId);
    ASSERT_TRUE (menu->loadFrom (file));
    EXPECT_EQ (state(), saved);

    // Saving over a preset replaces it whole.
    set ("cutoff", 99.0f);
    ASSERT_TRUE (menu->saveTo (file));
    menu->menuItemSelected (PresetsMenu::resetItemId);
    ASSERT_TRUE (menu->loadFrom (file));
    EXPECT_NEAR (valueOf ("cutoff"), 99.0f, 1.0e-3f);
}

// A host's preset carries the framework's private data after the state and may
// carry the controller's state and metadata as further chunks.
TEST_F (PresetsMenuTest, LoadsPresetsAsHostsWriteThem)
{
    set ("cutoff", 3000.0f);
    auto componentState = state();
    const char trailer[] = "\0\0\0\0\0\0\0\0<private data>JUCEPrivateData";
    // sizeof counts the literal's closing zero as well, and the explicit size is needed because
    // the text begins with zero bytes that would end a C string at once.
    componentState.append (trailer, sizeof (trailer));

    juce::MemoryBlock file;
    juce::MemoryOutputStream out (file, false);
    out.write ("VST3", 4);
    out.writeInt (1);
    // The class ID is written in lower case on purpose: the reader has to accept it in either
    // case.
    out.write (juce::String (VELOUR_VST3_CLASS_ID).toLowerCase().toRawUTF8(), 32);
    // The header takes 4 + 4 + 32 + 8 = 48 bytes: the mark, the version, the class ID and the
    // position of the chunk list. The state starts at 48, the controller's 6 bytes follow it, and
    // the list comes after those.
    const auto controllerAt = 48 + static_cast<juce::int64> (componentState.getSize());
    out.writeInt64 (controllerAt + 6);
    out.write (componentState.getData(), componentState.getSize());
    out.write ("ctrl!!", 6);
    out.write ("List", 4);
    out.writeInt (2);
    // Each list entry is a 4-byte name, an 8-byte offset and an 8-byte size. The controller's
    // entry stands first, so a reader that simply took the first entry would load the wrong chunk.
    out.write ("Cont", 4);
    out.writeInt64 (controllerAt);
    out.writeInt64 (6);
    out.write ("Comp", 4);
    out.writeInt64 (48);
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    // The stream reserves more memory than it has written; flushing trims the block to its true
    // size before the bytes go to disk.
    out.flush();

    const auto path = home.getFile().getChildFile ("from a host.vstpreset");
    ASSERT_TRUE (path.replaceWithData (file.getData(), file.getSize()));
    menu->menuItemSelected (PresetsMenu::resetItemId);
    ASSERT_TRUE (menu->loadFrom (path)) << lastNotice;
    EXPECT_NEAR (valueOf ("cutoff"), 3000.0f, 1.0e-2f);
}

TEST_F (PresetsMenuTest, BadFilesAreRefusedWithTheirMessageAndChangeNothing)
{
    set ("cutoff", 1500.0f);
    const auto good = vtk::presets::makeVstPreset (VELOUR_VST3_CLASS_ID, state());
    // Works on a copy, so each case damages one thing in an otherwise good preset.
    const auto withBytes = [&good] (std::function<void (char*)> change) {
        auto copy = good;
        change (static_cast<char*> (copy.getData()));
        return copy;
    };
    const auto cut = [&good] (size_t size) { return juce::MemoryBlock (good.getData(), size); };
    // A preset with the right class ID and a well-formed state that belongs to something else, so
    // it passes the container checks and must be refused by the state itself.
    const auto foreignState = [] {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherPlugin"), blob);
        return vtk::presets::makeVstPreset (VELOUR_VST3_CLASS_ID, blob);
    };

    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* message;
    };
    // The offsets follow the file layout: class ID at 8, list position at 40, state at 48, and the
    // settings' list entry in the last 20 bytes with its offset at size - 16. Cutting at 40 loses
    // the list position itself, while cutting at 120 keeps it but leaves it pointing past the end.
    // Setting the entry's second offset byte to 0x7f turns 48 (0x30) into 0x7f30, or 32560, beyond
    // the end of the file.
    const Case cases[] = {
        { "empty.vstpreset", {}, "it is not a VST3 preset" },
        { "notes.vstpreset", bytesOf ("These are my notes about the mix, not a preset at all."), "it is not a VST3 preset" },
        { "song.wav", bytesOf ("RIFF\x24\0\0\0WAVEfmt "), "it is not a VST3 preset" },
        { "other plugin.vstpreset", withBytes ([] (char* b) { std::memcpy (b + 8, "565354414D4E61706F6C6C6F00000000", 32); }),
          "it is a preset of another plugin" },
        { "cut in the header.vstpreset", cut (40), "it is not a VST3 preset" },
        { "cut in the state.vstpreset", cut (120), "it is damaged (no list of chunks)" },
        { "cut in the list.vstpreset", cut (good.getSize() - 10), "it is damaged (its list of chunks is cut short)" },
        { "list elsewhere.vstpreset", withBytes ([] (char* b) { b[40] = 0x7f; }), "it is damaged (no list of chunks)" },
        { "state outside.vstpreset",
          withBytes ([size = good.getSize()] (char* b) { b[size - 16 + 1] = 0x7f; }),
          "it is damaged (its settings lie outside the file)" },
        { "no settings.vstpreset", withBytes ([size = good.getSize()] (char* b) { std::memcpy (b + size - 20, "Cont", 4); }),
          "it is damaged (it holds no settings)" },
        { "garbled state.vstpreset", withBytes ([] (char* b) { std::memset (b + 56, 'x', 40); }),
          "it is damaged (its settings cannot be read)" },
        { "another plugin's state.vstpreset", foreignState(), "it is damaged (its settings cannot be read)" },
    };

    const auto before = state();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = home.getFile().getChildFile (c.fileName);
        ASSERT_TRUE (file.create()); // an empty file stays, where replaceWithData would delete it
        if (! c.bytes.isEmpty())
        {
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        }
        // Cleared for each case, so the message checked below has to come from this load.
        lastNotice = {};
        EXPECT_FALSE (menu->loadFrom (file));
        EXPECT_EQ (lastNotice, "Could not load \"" + juce::String (c.fileName) + "\": " + c.message);
        EXPECT_EQ (state(), before);
    }

    // Files that are not there to be read as presets.
    const auto folder = home.getFile().getChildFile ("a folder.vstpreset");
    ASSERT_TRUE (folder.createDirectory());
    const auto large = home.getFile().getChildFile ("large.vstpreset");
    {
        // A good preset followed by 2 MiB of zeros, so it is the size and not the content that
        // gets it refused. The inner scope closes the stream, and so writes everything out, before
        // the file is loaded.
        juce::FileOutputStream out (large);
        out.write (good.getData(), good.getSize());
        out.writeRepeatedByte (0, 2 << 20);
    }
    std::vector<std::pair<juce::File, juce::String>> others {
        { folder, "it is a folder" },
        { home.getFile().getChildFile ("gone.vstpreset"), "the file does not exist" },
        { large, "it is too large to be a preset" },
    };
    if (geteuid() != 0) // the superuser reads any file
    {
        const auto locked = home.getFile().getChildFile ("locked.vstpreset");
        ASSERT_TRUE (locked.replaceWithData (good.getData(), good.getSize()));
        ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
        others.push_back ({ locked, "the file cannot be read" });
    }
    for (const auto& [file, message] : others)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (menu->loadFrom (file));
        EXPECT_EQ (lastNotice, "Could not load \"" + file.getFileName() + "\": " + message);
        EXPECT_EQ (state(), before);
    }

    // The next good load clears the notice.
    const auto fine = home.getFile().getChildFile ("fine.vstpreset");
    ASSERT_TRUE (fine.replaceWithData (good.getData(), good.getSize()));
    EXPECT_TRUE (menu->loadFrom (fine));
    EXPECT_EQ (lastNotice, "");
}

TEST_F (PresetsMenuTest, NamesAreMendedOrRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Drum Pump", "Drum Pump" },
        { "Bass: low?", "Bass low" },
        { "a<b>c|d*e\"f\\g", "abcdefg" },
        { ".hidden", "hidden" },
        { "trailing dots. . .", "trailing dots" },
        { "tab\there", "tabhere" },
        { "Grüße – 低音", "Grüße – 低音" },
        { "???", "" },
        { "  ", "" },
    };
    for (const auto& [typed, kept] : cases)
    {
        EXPECT_EQ (PresetsMenu::legalPresetName (juce::String::fromUTF8 (typed)), juce::String::fromUTF8 (kept)) << typed;
    }

    // Windows' device names, whatever their case and whatever follows the first dot.
    const std::pair<const char*, const char*> devices[] = {
        { "CON", "CON_" },
        { "nul", "nul_" },
        { "Com1", "Com1_" },
        { "LPT9.old", "LPT9_.old" },
        { "aux .mix", "aux_ .mix" },
        { "COM²", "COM²_" },
        { "CONOUT$", "CONOUT$_" },
        { "Console", "Console" },
        { "COM10", "COM10" },
        { "my CON", "my CON" },
    };
    for (const auto& [typed, kept] : devices)
    {
        EXPECT_EQ (PresetsMenu::legalPresetName (juce::String::fromUTF8 (typed)), juce::String::fromUTF8 (kept)) << typed;
    }

    // Cut for length between characters as a reader sees them: never a letter from its
    // accent, half an emoji sequence or half a flag.
    const std::pair<juce::String, juce::String> longNames[] = {
        { juce::String::repeatedString ("低音", 200), juce::String::repeatedString ("低音", 33) },
        { juce::String::repeatedString ("a", 199) + juce::String::fromUTF8 ("e\xcc\x81"), juce::String::repeatedString ("a", 199) },
        { juce::String::repeatedString ("a", 198) + juce::String::fromUTF8 ("e\xcc\x81x"), juce::String::repeatedString ("a", 198) },
        { juce::String::repeatedString ("a", 190) + juce::String::fromUTF8 ("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac"),
          juce::String::repeatedString ("a", 190) },
        { juce::String::repeatedString ("a", 193) + juce::String::fromUTF8 ("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"),
          juce::String::repeatedString ("a", 193) },
    };
    for (const auto& [typed, kept] : longNames)
    {
        const auto name = PresetsMenu::legalPresetName (typed);
        EXPECT_EQ (name, kept) << typed;
        EXPECT_LE (name.getNumBytesAsUTF8(), 200u);
    }

    ASSERT_TRUE (userFolder().createDirectory());
    ASSERT_TRUE (menu->saveTo (userFolder().getChildFile ("Bass: low?.vstpreset")));
    EXPECT_TRUE (userFolder().getChildFile ("Bass low.vstpreset").existsAsFile());
    EXPECT_EQ (lastNotice, "Saved as \"Bass low.vstpreset\": a file name cannot hold some of the characters typed");

    EXPECT_FALSE (menu->saveTo (userFolder().getChildFile ("???")));
    EXPECT_EQ (lastNotice, "Could not save the preset: \"???\" leaves nothing a file name can hold");

    ASSERT_TRUE (menu->saveTo (userFolder().getChildFile ("nul")));
    EXPECT_TRUE (userFolder().getChildFile ("nul_.vstpreset").existsAsFile());
    EXPECT_EQ (lastNotice, "Saved as \"nul_.vstpreset\": Windows keeps the name \"nul\" for a device");

    ASSERT_TRUE (menu->saveTo (userFolder().getChildFile (juce::String::repeatedString ("Long ", 50).trimEnd())));
    EXPECT_EQ (lastNotice, "Saved as \"" + juce::String::repeatedString ("Long ", 40).trimEnd()
                               + ".vstpreset\": the name was cut to the 200 bytes a file name holds");
}

// A preset the app saves holds the values, not the panel's size; loading one leaves
// the panel as it is.
TEST_F (PresetsMenuTest, PresetsLeaveThePanelSizeAlone)
{
    ASSERT_TRUE (userFolder().createDirectory());
    processor.editorResized (1380);
    set ("cutoff", 1500.0f);
    const auto file = userFolder().getChildFile ("Wide.vstpreset");
    ASSERT_TRUE (menu->saveTo (file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto reading = vtk::presets::readVstPreset (bytes, VELOUR_VST3_CLASS_ID);
    ASSERT_TRUE (reading.isValid());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (reading.componentState.getData(),
                                                             static_cast<int> (reading.componentState.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("editorWidth"));

    processor.editorResized (1100);
    set ("cutoff", 500.0f);
    EXPECT_TRUE (menu->loadFrom (file));
    EXPECT_NEAR (valueOf ("cutoff"), 1500.0f, 0.5f);
    EXPECT_EQ (processor.getEditorWidth(), 1100);

    menu->menuItemSelected (PresetsMenu::firstFactoryItemId + 1);
    EXPECT_EQ (processor.getEditorWidth(), 1100);
}

// Every way of typing an existing preset's name is seen to replace it, so that the
// question is asked; a link is followed, and a read-only preset is refused as it is.
TEST_F (PresetsMenuTest, ReplacingAPresetIsSeenWhateverWasTyped)
{
    ASSERT_TRUE (userFolder().createDirectory());
    const auto bass = userFolder().getChildFile ("Bass.vstpreset");
    ASSERT_TRUE (menu->saveTo (bass));
    for (const char* typed : { "Bass", "Bass.vstpreset", "Bass?", "Bass.", " Bass", "Bass.VSTPRESET", "Bass. . ." })
    {
        const auto plan = PresetsMenu::planSave (userFolder().getChildFile (typed));
        EXPECT_EQ (plan.target, bass) << typed;
        EXPECT_TRUE (plan.replaces) << typed;
        EXPECT_EQ (plan.refusal, "") << typed;
    }
    EXPECT_FALSE (PresetsMenu::planSave (userFolder().getChildFile ("Bass 2")).replaces);

    // A link to a preset kept elsewhere: the link stays, the file it names is replaced.
    const auto shared = home.getFile().getChildFile ("shared/Lead.vstpreset");
    ASSERT_TRUE (shared.getParentDirectory().createDirectory());
    ASSERT_TRUE (shared.replaceWithText ("old"));
    const auto link = userFolder().getChildFile ("Lead.vstpreset");
    ASSERT_TRUE (shared.createSymbolicLink (link, true));
    const auto plan = PresetsMenu::planSave (userFolder().getChildFile ("Lead"));
    EXPECT_TRUE (plan.replaces);
    EXPECT_EQ (plan.written, shared);
    set ("cutoff", 1234.0f);
    ASSERT_TRUE (menu->saveTo (userFolder().getChildFile ("Lead")));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), shared);
    set ("cutoff", 500.0f);
    EXPECT_TRUE (menu->loadFrom (link));
    EXPECT_NEAR (valueOf ("cutoff"), 1234.0f, 0.5f);

    // A read-only preset is refused, left as it was and still read-only (even for root).
    ASSERT_EQ (chmod (bass.getFullPathName().toRawUTF8(), 0444), 0);
    juce::MemoryBlock before;
    ASSERT_TRUE (bass.loadFileAsData (before));
    set ("cutoff", 4321.0f);
    EXPECT_FALSE (menu->saveTo (userFolder().getChildFile ("Bass?")));
    EXPECT_EQ (lastNotice, "Could not save \"Bass.vstpreset\": the preset there is read-only");
    juce::MemoryBlock after;
    ASSERT_TRUE (bass.loadFileAsData (after));
    EXPECT_EQ (after, before);
    struct stat info
    {
    };
    ASSERT_EQ (stat (bass.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0444u);

    // A replaced preset keeps its permissions.
    ASSERT_EQ (chmod (bass.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (menu->saveTo (bass));
    ASSERT_EQ (stat (bass.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

// A save that fails leaves what was there: no half-written preset, no stray file.
TEST_F (PresetsMenuTest, FailedSavesAreToldAndLeaveNothingHalfWritten)
{
    ASSERT_TRUE (userFolder().createDirectory());
    const auto existing = userFolder().getChildFile ("Keep Me.vstpreset");
    set ("cutoff", 800.0f);
    ASSERT_TRUE (menu->saveTo (existing));
    juce::MemoryBlock original;
    ASSERT_TRUE (existing.loadFileAsData (original));
    // Differs from the value in the saved file, so if a failing save did get through, the
    // comparison with the original bytes would show it.
    set ("cutoff", 5000.0f);

    // Lists everything in the folder, so a temporary file left behind by a failed save is noticed.
    // The names are sorted because a directory gives them in no fixed order.
    const auto folderContents = [this] {
        juce::StringArray names;
        for (const auto& f : userFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                          juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    };
    const auto contentsBefore = folderContents();

    // The disk fills up part-way through the write.
    {
        // Going over the file size limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored the write fails with an error instead, much as on a full disk.
        struct sigaction ignore
        {
        }, previous {};
        ignore.sa_handler = SIG_IGN;
        sigaction (SIGXFSZ, &ignore, &previous);
        rlimit limit {}, saved {};
        getrlimit (RLIMIT_FSIZE, &saved);
        limit = saved;
        // Only the soft limit drops, to 100 bytes, which is less than a whole preset. The hard
        // limit stays as it was, because an ordinary user could not raise it again afterwards.
        limit.rlim_cur = 100;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);

        EXPECT_FALSE (menu->saveTo (existing));

        // The limit applies to the whole process, so it is lifted before anything else is written,
        // and before the signal gets its old handling back.
        setrlimit (RLIMIT_FSIZE, &saved);
        sigaction (SIGXFSZ, &previous, nullptr);
    }
    EXPECT_TRUE (lastNotice.startsWith ("Could not save \"Keep Me.vstpreset\": the disk is full or refuses the file")) << lastNotice;
    juce::MemoryBlock after;
    ASSERT_TRUE (existing.loadFileAsData (after));
    EXPECT_EQ (after, original);
    EXPECT_EQ (folderContents(), contentsBefore);

    // A folder nobody may write to.
    const auto unwritable = geteuid() == 0 ? juce::File ("/proc/self") : userFolder();
    if (geteuid() != 0)
    {
        ASSERT_TRUE (userFolder().setReadOnly (true));
    }
    EXPECT_FALSE (menu->saveTo (unwritable.getChildFile ("New One")));
    // Only the start is compared, since the reason in the brackets can differ between the two
    // folders.
    EXPECT_TRUE (lastNotice.startsWith ("Could not save \"New One.vstpreset\": the folder cannot be written (")) << lastNotice;
    EXPECT_FALSE (unwritable.getChildFile ("New One.vstpreset").exists());
    // Made writable again at once, so the remaining checks do not depend on the lock.
    userFolder().setReadOnly (false);

    // A missing folder is reported and not created, and the message names the file with the
    // extension already added.
    EXPECT_FALSE (menu->saveTo (home.getFile().getChildFile ("no such folder/x")));
    EXPECT_EQ (lastNotice, "Could not save \"x.vstpreset\": the folder " + home.getFile().getChildFile ("no such folder").getFullPathName()
                               + " does not exist");
    EXPECT_EQ (folderContents(), contentsBefore);
}
} // namespace
