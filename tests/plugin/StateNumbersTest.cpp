// The numbers of a saved state read as the framework's reader has always read
// them, for every number states hold, and defined for any text a host hands over.
#include "plugin/PluginProcessor.h"
#include "plugin/StateNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
// How states were read before: the framework's reader, the whole text one number.
std::optional<double> frameworkReading (const juce::String& text)
{
    auto cursor = text.getCharPointer();
    const auto start = cursor.findEndOfWhitespace();
    const auto value = juce::CharacterFunctions::readDoubleValue (cursor);
    if (cursor == start || ! cursor.findEndOfWhitespace().isEmpty())
        return std::nullopt;
    return value;
}

[[maybe_unused]] std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

void expectSameReading (const juce::String& text)
{
    const auto before = frameworkReading (text);
    const auto now = vlrp::readStateNumber (text);
    ASSERT_EQ (now.has_value(), before.has_value()) << "\"" << text << "\"";
    if (! now.has_value())
        return;
    EXPECT_EQ (std::isnan (*now), std::isnan (*before)) << "\"" << text << "\"";
    if (std::isnan (*now))
        return;
#if JUCE_MINGW
    // There the framework's reader scales by MinGW's pow, which misses the correctly
    // rounded double by one bit for some texts; the reading here is the same on every
    // system. What a state restores is a parameter's float: that is the same.
    EXPECT_EQ (static_cast<float> (*now), static_cast<float> (*before)) << "\"" << text << "\": " << *now << " was " << *before;
#else
    EXPECT_EQ (bitsOf (*now), bitsOf (*before)) << "\"" << text << "\": " << *now << " was " << *before;
#endif
}

TEST (StateNumbers, ReadEveryNumberAsTheFrameworkDid)
{
    // As states have held them (written by the framework, by hand, by other tools).
    for (const char* text : { "500", "0.032", "-35", "1e3", " 12.5 ", "1.0000001", "20000", "-60", "0", "-0", "0.0", "1",
                              "0.15000000596046448", "1234.5", "6.5e-05", "+2", ".5", "5.", "-.5", "1E+3", "-1e-3",
                              "\t7\n", "0.10000000000000001", "123456789012345678", "3.4028234663852886e+38", "1e-300",
                              "2.2250738585072014e-308", "-6.5", "007", "1e39", "-1e39", "1e308", "1.7976931348623157e308", "1e-99999" })
    {
        expectSameReading (juce::String::fromUTF8 (text));
    }

    // Text around numbers that the reading refuses or makes not finite. MinGW builds of
    // the framework read these with an older reader of their own, which takes "1e",
    // "." or "-" for numbers; the reading here is the same on every system.
    for (const char* text : { "nan", "NaN", "-nan", "inf", "-inf", "Inf", "1e99999", "", " ", "abc", "900abc",
                              "+-5", "-+5", "--5", "- 5", "1e", "1e+", "1e-", "0x10", "1.5.3", ".", "-", "+", "e5",
                              "nance0.0", "infinity", "1 2", "1,5", "١٢" })
    {
#if JUCE_MINGW
        const auto value = vlrp::readStateNumber (juce::String::fromUTF8 (text));
        EXPECT_TRUE (! value.has_value() || ! std::isfinite (*value)) << text;
#else
        expectSameReading (juce::String::fromUTF8 (text));
#endif
    }

    // Every value a parameter can take, as the parameter tree writes it into a state.
    std::mt19937 random (2044);
    const std::pair<float, float> ranges[] = { { 20.0f, 20000.0f }, { 0.0f, 1.0f }, { -60.0f, 0.0f }, { -24.0f, 24.0f } };
    for (const auto& [low, high] : ranges)
    {
        std::uniform_real_distribution<float> values (low, high);
        for (int i = 0; i < 20000; ++i)
        {
            const auto value = values (random);
            expectSameReading (juce::var (value).toString());
            expectSameReading (juce::String (value));
            expectSameReading (juce::String (static_cast<double> (value), 3));
        }
    }
}

// Texts the framework's reader overflows a signed int on (found by the fuzzer): a
// long exponent, a long run of zeros before it. Read here without undefined
// behaviour (the address and undefined-behaviour tree runs this), and as the
// framework's reader meant them: too large is infinite, too small is zero.
TEST (StateNumbers, LongExponentsAndDigitRunsAreDefined)
{
    const auto digits = juce::String::repeatedString ("3", 100);
    const auto zeros = juce::String::repeatedString ("0", 400);
    const struct
    {
        juce::String text;
        std::optional<double> expected;
    } cases[] = {
        { "803E" + digits + "0.0", std::nullopt },
        { "803E" + digits, std::numeric_limits<double>::infinity() },
        { "-803E" + digits, -std::numeric_limits<double>::infinity() },
        { "803E-" + digits, 0.0 },
        { "1e" + zeros + "5", 1e5 },
        { "0." + zeros + "1", 0.0 },
        { "1" + zeros, std::numeric_limits<double>::infinity() },
        { "1" + zeros + "e-" + digits, 0.0 },
        { "1" + zeros + "e-400", 1.0 },
    };
    for (const auto& c : cases)
    {
        const auto value = vlrp::readStateNumber (c.text);
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << c.text;
        if (value.has_value())
        {
            EXPECT_EQ (*value, *c.expected) << c.text;
        }
    }

    // An integer attribute: the framework's reading, without its overflow on the
    // most negative int; what an int cannot hold is 0.
    for (const char* text : { "812", " 812", "812px", "-920", "", "abc", "+5", "0812", "-0", "2147483647", "-2147483648" })
        EXPECT_EQ (vlrp::readStateInteger (text), juce::String (text).getIntValue()) << text;
    for (const char* text : { "2147483648", "-2147483649", "99999999999", "-99999999999999999999999" })
        EXPECT_EQ (vlrp::readStateInteger (text), 0) << text;
}

// A state whose values are such texts restores as defaults or clamped values, and
// the parameter tree is left holding numbers, never text for its own reader.
TEST (StateNumbers, AStateLeavesOnlyNumbersInTheParameterTree)
{
    const auto digits = juce::String::repeatedString ("3", 100);
    const auto xml = "<Velour editorWidth=\"-2147483648\"><PARAM id=\"cutoff\" value=\"803E" + digits
                     + "0.0\"/><PARAM id=\"threshold\" value=\"-1e" + digits
                     + "\"/><PARAM id=\"resonance\" value=\"0." + juce::String::repeatedString ("0", 400) + "1\"/></Velour>";
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);

    vlrp::VelourAudioProcessor processor { nullptr, "" };
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    auto& tree = processor.getValueTreeState();
    EXPECT_EQ (tree.getRawParameterValue ("cutoff")->load(), 500.0f) << "the default";
    EXPECT_EQ (tree.getRawParameterValue ("threshold")->load(), -35.0f) << "the default";
    EXPECT_EQ (tree.getRawParameterValue ("resonance")->load(), 0.01f) << "zero, clamped into the range";
    EXPECT_EQ (processor.getEditorWidth(), 0);

    for (const auto& child : tree.state)
    {
        SCOPED_TRACE (child.getProperty ("id").toString());
        EXPECT_TRUE (child.getProperty ("value").isDouble());
    }
}
} // namespace
