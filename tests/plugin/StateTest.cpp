// The saved state blob, restoring it, the bad blobs that must change nothing,
// the bus layouts and the fixed answers to the host.
#include "HostileStates.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using vlrp::VelourAudioProcessor;

// In the processor's parameter order. The value lists and the saved children below are matched to
// it by index, so the order matters as much as the names.
const char* const kIds[] = { "cutoff", "resonance", "envelopeAmount", "threshold", "outputLevel",
                             "bypass", "bit12", "monoSum", "saturation", "noise" };

// Reads the plain value the audio thread uses, not the normalised one. The ID must be one of kIds,
// since the result is dereferenced directly.
float valueOf (VelourAudioProcessor& p, const char* id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

// Goes through the normalised range as a host would, so the stored value is the one the
// parameter's range permits.
void set (VelourAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.getValueTreeState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Puts the values in kIds order, so two processors, or one before and after a restore, can be
// compared as whole vectors.
std::vector<float> allValues (VelourAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* id : kIds)
        values.push_back (valueOf (p, id));
    return values;
}

// Builds a blob with the framework's own wrapper. The text is parsed first, so just XML that the
// framework reads can come through here; damaged texts are wrapped by hand further down. The
// exception marks a mistake in the test's text.
juce::MemoryBlock blobFromXml (const char* xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    if (xml == nullptr)
        throw std::runtime_error ("bad fixture");
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Hands over the bytes as a host does, with the size as an int.
void restore (VelourAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Each of the ten values differs from its default, so a parameter lost on the way to or from a
// blob cannot pass unnoticed.
void setNonDefaults (VelourAudioProcessor& p)
{
    set (p, "cutoff", 1234.5f);
    set (p, "resonance", 0.15f);
    set (p, "envelopeAmount", 0.25f);
    set (p, "threshold", -60.0f);
    set (p, "outputLevel", -6.5f);
    set (p, "bypass", 1.0f);
    set (p, "bit12", 0.0f);
    set (p, "monoSum", 1.0f);
    set (p, "saturation", 0.0f);
    set (p, "noise", 0.0f);
}

TEST (State, RoundTripsBetweenTwoProcessors)
{
    VelourAudioProcessor source { nullptr, "" }, target { nullptr, "" };
    setNonDefaults (source);

    // The target starts at defaults and the source holds none, so equal vectors mean that all ten
    // values travelled.
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    restore (target, blob);

    EXPECT_EQ (allValues (target), allValues (source));
    EXPECT_FLOAT_EQ (valueOf (target, "cutoff"), 1234.5f);
    EXPECT_FLOAT_EQ (valueOf (target, "monoSum"), 1.0f);

    // A fresh processor's state brings every parameter back to its default.
    VelourAudioProcessor fresh { nullptr, "" };
    juce::MemoryBlock defaults;
    fresh.getStateInformation (defaults);
    // The target still holds the non-default values here. It can return to the defaults because
    // the state spells them out; a state that left them out would leave the old values standing,
    // as unlisted parameters keep theirs.
    restore (target, defaults);
    EXPECT_EQ (allValues (target), allValues (fresh));
}

TEST (State, BlobIsTheFrameworksBinaryXmlWrapper)
{
    VelourAudioProcessor processor { nullptr, "" };
    juce::MemoryBlock blob;
    // The block already holds 35 bytes, so saving that appended instead of replacing would put
    // this text where the header is checked.
    blob.append ("stale content that must be replaced", 35);
    processor.getStateInformation (blob);

    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    const auto size = blob.getSize();
    // The wrapper costs nine bytes: four of magic number, four of length and a closing zero. More
    // than nine means there is some text, and the indexing below stays inside the block.
    ASSERT_GT (size, 9u);
    // These four bytes are 0x21324356 stored lowest byte first, the same number the hand-made
    // blobs below begin with.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The stored length counts the text alone, without the eight header bytes and the closing
    // zero.
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String xmlText (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), length);
    // The declaration is followed by a blank, not a line break: the whole document is on one line.
    EXPECT_TRUE (xmlText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Velour"));
    EXPECT_FALSE (xmlText.containsChar ('\n'));

    const auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Velour");
    ASSERT_EQ (xml->getNumChildElements(), 10);

    // Compared as numbers, so the exact digits in which a float such as 0.032 is written do not
    // matter.
    const char* const values[] = { "500.0", "0.032", "1.0", "-35.0", "0.0", "0.0", "1.0", "0.0", "1.0", "1.0" };
    for (int i = 0; i < 10; ++i)
    {
        auto* child = xml->getChildElement (i);
        SCOPED_TRACE (kIds[i]);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), juce::String (kIds[i]));
        EXPECT_NEAR (child->getDoubleAttribute ("value"), juce::String (values[i]).getDoubleValue(), 1.0e-6);
    }
}

TEST (State, PartialStateSetsOnlyWhatItListsAndSavesAllTenAfterwards)
{
    VelourAudioProcessor processor { nullptr, "" };
    // Moved off its default of -35 first, so that keeping the value can be told from resetting it.
    set (processor, "threshold", -50.0f);

    // Four entries: two ordinary ones, an ID the processor does not have, which must be passed
    // over, and an output level of 99, which must become the range's top of 12.
    restore (processor, blobFromXml (R"(<Velour><PARAM id="cutoff" value="800"/><PARAM id="bit12" value="0"/>)"
                                     R"(<PARAM id="stranger" value="3"/><PARAM id="outputLevel" value="99"/></Velour>)"));

    EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 800.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "bit12"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "outputLevel"), 12.0f) << "out-of-range values are clamped";
    EXPECT_FLOAT_EQ (valueOf (processor, "threshold"), -50.0f) << "unlisted parameters keep their value";
    EXPECT_FLOAT_EQ (valueOf (processor, "resonance"), 0.032f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // The partial state must not shrink what is saved next: the six parameters it did not name
    // still have to be written, or a later restore would depend on what was set before.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    for (auto* id : kIds)
        EXPECT_NE (xml->getChildByAttribute ("id", id), nullptr) << id;
}

// A value the parameter cannot take never reaches it: text the framework reads as
// not-a-number or infinite keeps the default, a finite number outside the range is
// clamped, and the rest of the state loads all the same.
TEST (State, ValuesThatAreNotFiniteNumbersInRangeKeepTheDefaultOrAreClamped)
{
    // 1e39 is finite as a double but too large for a float, so it must be clamped to 20000 and not
    // be taken for infinity, while 1e99999 overflows a double too and gives the default. Trailing
    // letters, as in 900abc, make the whole text unreadable, but blanks around a number are
    // accepted.
    const struct
    {
        const char* text;
        float expectedCutoff;
    } cases[] = {
        { "nan", 500.0f },
        { "NaN", 500.0f },
        { "nance0.0", 500.0f }, // found by the fuzzer
        { "-nan", 500.0f },
        { "inf", 500.0f },
        { "-inf", 500.0f },
        { "1e99999", 500.0f },
        { "", 500.0f },
        { "abc", 500.0f },
        { "900abc", 500.0f },
        { "1e39", 20000.0f },
        { "-1e39", 20.0f },
        { "99999", 20000.0f },
        { "0", 20.0f },
        { " 900 ", 900.0f },
        { "9e2", 900.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("cutoff=\"") + c.text + "\"");
        VelourAudioProcessor processor { nullptr, "" };
        // 700 is neither the default nor an expected result, so an untouched parameter, a reset
        // one and a loaded one can be told apart.
        set (processor, "cutoff", 700.0f);
        // The threshold comes after the odd cutoff, which shows that loading goes on past it.
        const auto xml = juce::String (R"(<Velour><PARAM id="cutoff" value=")") + c.text
                         + R"("/><PARAM id="threshold" value="-20"/></Velour>)";
        restore (processor, blobFromXml (xml.toRawUTF8()));

        EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), c.expectedCutoff);
        EXPECT_FLOAT_EQ (valueOf (processor, "threshold"), -20.0f) << "the rest of the state loads";
        const auto normalised = processor.getValueTreeState().getParameter ("cutoff")->getValue();
        // A NaN fails both comparisons, so this catches it as well as a position outside the
        // range.
        EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << normalised;
    }

    // A PARAM without a value takes the default too, as it always did.
    VelourAudioProcessor processor { nullptr, "" };
    set (processor, "cutoff", 700.0f);
    // Being listed without a value differs from not being listed: the first resets the parameter
    // to 500, the second would have left it at 700.
    restore (processor, blobFromXml (R"(<Velour><PARAM id="cutoff"/></Velour>)"));
    EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 500.0f);
}

TEST (State, AcceptsTheRootNameInAnyCase)
{
    VelourAudioProcessor processor { nullptr, "" };
    // An all-lowercase root must load just as the mixed-case name that the processor writes.
    restore (processor, blobFromXml (R"(<velour><PARAM id="cutoff" value="900"/></velour>)"));
    EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 900.0f);
}

TEST (State, IgnoresBlobsThatAreNotOurs)
{
    const auto cases = vlrp::test::hostileStates();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelourAudioProcessor processor { nullptr, "" };
        set (processor, "cutoff", 700.0f);
        const auto before = allValues (processor);
        restore (processor, c.blob);
        EXPECT_EQ (allValues (processor), before);
    }

    // Garbage of every length up to a little past the header changes nothing either.
    VelourAudioProcessor processor { nullptr, "" };
    const auto before = allValues (processor);
    juce::Random random (42);
    for (int size = 0; size < 64; ++size)
    {
        juce::MemoryBlock junk (static_cast<size_t> (size));
        random.fillBitsRandomly (junk.getData(), junk.getSize());
        restore (processor, junk);
    }
    EXPECT_EQ (allValues (processor), before);
}

// Comments, the XML declaration with any encoding named, and blanks between
// elements are all well-formed XML: a state that has them loads as any other.
TEST (State, LoadsWellFormedStatesWithCommentsAndInstructions)
{
    // The second text names an encoding other than the one the processor writes, and the third has
    // line breaks and tabs between its elements.
    const char* const texts[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?><Velour><!-- saved --><PARAM id="cutoff" value="900"/></Velour>)",
        R"(<?xml version="1.0" encoding="ISO-8859-1"?><Velour><PARAM id="cutoff" value="900"/></Velour>)",
        "<Velour>\n  <PARAM id=\"cutoff\" value=\"900\"/>\r\n\t<PARAM id=\"threshold\" value=\"-20.0\"/>\n</Velour>\n",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        VelourAudioProcessor processor { nullptr, "" };
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // Unlike rawText above, the length here includes the closing zero, so a zero at the end of
        // the counted text must be accepted too.
        out.writeInt (static_cast<int> (std::strlen (text) + 1));
        out.write (text, std::strlen (text) + 1);
        out.flush();
        restore (processor, block);
        EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 900.0f);
    }
}

// A state saved by an earlier version restores to the same ten values in every
// later one. The blob was written by the plugin as built at that version.
TEST (State, RestoresAStateSavedByVersion1_0_1)
{
    juce::MemoryBlock saved;
    // A missing file stops the test here; without that, an empty block would be restored and the
    // mismatched values would point at the wrong cause.
    ASSERT_TRUE (juce::File (VELOUR_STATE_FIXTURES).getChildFile ("plugin-1.0.1.bin").loadFileAsData (saved));
    VelourAudioProcessor processor { nullptr, "" };
    restore (processor, saved);
    // In kIds order. None of the ten is a default, so a value that failed to load shows up under
    // its own ID.
    const std::vector<float> expected { 1200.0f, 0.15f, 0.25f, -60.0f, -6.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    const auto values = allValues (processor);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (values[i], expected[i], 1.0e-5f) << kIds[i];
}

// The panel's size rides in the state as one attribute of the root, written only
// when the panel was resized: states at the starting size are as 1.0.1 wrote them,
// and 1.0.1, which hands the whole tree to the framework, ignores the attribute.
TEST (State, PanelWidthTravelsInTheStateAndOlderVersionsIgnoreIt)
{
    VelourAudioProcessor resized { nullptr, "" };
    juce::MemoryBlock atStartingSize;
    resized.getStateInformation (atStartingSize);
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (atStartingSize.getData(), static_cast<int> (atStartingSize.getSize()))
                      ->hasAttribute ("editorWidth"));

    setNonDefaults (resized);
    resized.editorResized (1380);
    juce::MemoryBlock saved;
    resized.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("editorWidth"), 1380);

    VelourAudioProcessor now { nullptr, "" };
    restore (now, saved);
    EXPECT_EQ (now.getEditorWidth(), 1380);
    EXPECT_EQ (allValues (now), allValues (resized));

    // How 1.0.1 restores: the framework's tree from the XML, as it stands.
    VelourAudioProcessor older { nullptr, "" };
    older.getValueTreeState().replaceState (juce::ValueTree::fromXml (*xml));
    EXPECT_EQ (allValues (older), allValues (resized));

    // A state without a size (one of 1.0.1, a preset) loads its values and leaves the
    // panel's size as it is: a fresh instance at the starting size, a resized one as resized.
    juce::MemoryBlock from101;
    ASSERT_TRUE (juce::File (VELOUR_STATE_FIXTURES).getChildFile ("plugin-1.0.1.bin").loadFileAsData (from101));
    VelourAudioProcessor fresh { nullptr, "" };
    restore (fresh, from101);
    EXPECT_EQ (fresh.getEditorWidth(), 0);
    restore (now, from101);
    EXPECT_EQ (now.getEditorWidth(), 1380);
    EXPECT_EQ (allValues (now), allValues (fresh));

    // A preset of a resized panel holds its values, not its size.
    juce::MemoryBlock preset;
    resized.getPresetStateInformation (preset);
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (preset.getData(), static_cast<int> (preset.getSize()))
                      ->hasAttribute ("editorWidth"));
    VelourAudioProcessor other { nullptr, "" };
    other.editorResized (1000);
    restore (other, preset);
    EXPECT_EQ (other.getEditorWidth(), 1000);
    EXPECT_EQ (allValues (other), allValues (resized));

    for (const auto* width : { "abc", "", "0", "459", "1841", "-920", "99999999999", "736" })
    {
        SCOPED_TRACE (width);
        auto odd = std::make_unique<juce::XmlElement> (*xml);
        odd->setAttribute ("editorWidth", width);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*odd, blob);
        VelourAudioProcessor p { nullptr, "" };
        p.editorResized (1000);
        restore (p, blob);
        EXPECT_EQ (p.getEditorWidth(), 0) << "the starting size";
        EXPECT_EQ (allValues (p), allValues (resized)) << "the values still load";
    }
}

TEST (Buses, AcceptsMatchingMonoOrStereoOnly)
{
    using Set = juce::AudioChannelSet;
    VelourAudioProcessor processor { nullptr, "" };

    // Quad and 5.1 have equal input and output and are refused for their channel count, whereas
    // the mixed mono and stereo rows are refused for not matching. A disabled bus counts as a
    // mismatch as well.
    const struct
    {
        const char* name;
        Set input, output;
        bool accepted;
    } cases[] = {
        { "mono - mono", Set::mono(), Set::mono(), true },
        { "stereo - stereo", Set::stereo(), Set::stereo(), true },
        { "stereo - mono", Set::stereo(), Set::mono(), false },
        { "mono - stereo", Set::mono(), Set::stereo(), false },
        { "no input", Set::disabled(), Set::stereo(), false },
        { "no output", Set::stereo(), Set::disabled(), false },
        { "quad", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // Asks whether the layout would do without applying it, so the rows do not affect each
        // other and the checks after the loop still see the layout the processor was built with,
        // stereo in and out.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (FixedAnswers, AreWhatHostsExpect)
{
    VelourAudioProcessor processor { nullptr, "" };
    EXPECT_EQ (processor.getName(), "Velour");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // The processor does have a parameter called bypass, but it does not present it as the host's
    // bypass control; a host sees an ordinary switch.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // With a single program, selecting another and renaming the first must both have no effect:
    // the index stays 0 and the name stays empty.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Indexes outside the one program, -1 included, must give an empty name too.
    for (int index : { 0, 1, -1 })
        EXPECT_EQ (processor.getProgramName (index), "");
}
} // namespace
