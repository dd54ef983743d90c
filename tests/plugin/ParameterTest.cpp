// The ten parameters as a host sees them: order, names, defaults, and the texts
// shown and typed back (parsed, clamped into the range, snapped to the interval).
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Looks the parameter up by ID and hands back a reference, so the tests need no null checks. An
// unknown ID throws, which GoogleTest reports as a failure of the running test.
juce::RangedAudioParameter& parameter (vlrp::VelourAudioProcessor& processor, const char* id)
{
    auto* p = processor.getValueTreeState().getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

// getValue() is the host's normalised position from 0 to 1; convertFrom0to1 maps it through the
// parameter's range and skew, so the result is in Hz, dB or the like.
float plainValue (juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

// GoogleTest builds a new fixture object for each TEST_F, so a test starts with a processor at its
// defaults and cannot see values another test has set.
struct Processor : ::testing::Test
{
    vlrp::VelourAudioProcessor processor { nullptr, "" };
};

TEST_F (Processor, ExposesTheTenParametersInOrderWithNamesAndDefaults)
{
    // defaultValue is in the parameter's own units and defaultText is what a user reads. The two
    // can differ in scale: a resonance of 0.032 is shown as 3.2, a hundred times as large.
    struct Expected
    {
        const char* id;
        const char* name;
        float defaultValue;
        const char* defaultText;
    };
    // Row i is compared with the host's parameter i, so moving, adding or removing a parameter in
    // the processor fails here. ID and displayed name are separate: envelopeAmount appears as
    // Attack.
    const Expected expected[] = {
        { "cutoff", "Cutoff", 500.0f, "500.0 Hz" },
        { "resonance", "Resonance", 0.032f, "3.2" },
        { "envelopeAmount", "Attack", 1.0f, "100" },
        { "threshold", "Threshold", -35.0f, "-35.0 dB" },
        { "outputLevel", "Output Level", 0.0f, "0.0 dB" },
        { "bypass", "Bypass", 0.0f, "Off" },
        { "bit12", "12bit", 1.0f, "On" },
        { "monoSum", "Mono Sum", 0.0f, "Off" },
        { "saturation", "Saturation", 1.0f, "On" },
        { "noise", "Noise", 1.0f, "On" },
    };

    const auto& params = processor.getParameters();
    // Has to stop the test on a mismatch, because the loop below indexes ten entries.
    ASSERT_EQ (params.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        // The processor's list holds base-class pointers, while the ID and the range conversion
        // belong to the derived class. The assertion keeps a failed cast from being dereferenced.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (64), e.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Checks the value the processor starts with, and the next line the default it declares to
        // the host; one could change without the other. The tolerance absorbs the trip to a
        // normalised float and back.
        EXPECT_NEAR (plainValue (*p), e.defaultValue, 1.0e-5f);
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue, 1.0e-5f);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
    }

    // The raw values the audio thread reads are in the parameters' own units.
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("cutoff")->load(), 500.0f);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("threshold")->load(), -35.0f);
}

// The expected points fit 20 + 19980 * position^(10/3). At 0.5 the power is about 0.099, which
// gives about 2002 Hz, so half the travel covers the lowest tenth of the range.
TEST_F (Processor, CutoffTravelFollowsItsSkew)
{
    auto& cutoff = parameter (processor, "cutoff");
    const struct
    {
        float position, hz;
    } cases[] = { { 0.0f, 20.0f }, { 0.25f, 217.0f }, { 0.5f, 2002.0f }, { 0.75f, 7678.0f }, { 1.0f, 20000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_NEAR (cutoff.convertFrom0to1 (c.position), c.hz, 1.0f);
    }
    // The inverse direction: (480 / 19980)^0.3 is about 0.327, the position of the 500 Hz default.
    EXPECT_NEAR (cutoff.convertTo0to1 (500.0f), 0.327f, 0.001f);
}

TEST_F (Processor, ShowsValuesAsText)
{
    // The 999.9 and 1000 rows pin the point where the text changes from Hz to KHz. For
    // envelopeAmount, zero is the word OFF, while 0.01 is already a whole number without decimals.
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        { "cutoff", 20.0f, "20.0 Hz" },
        { "cutoff", 440.0f, "440.0 Hz" },
        { "cutoff", 999.9f, "999.9 Hz" },
        { "cutoff", 1000.0f, "1.0 KHz" },
        { "cutoff", 1050.0f, "1.0 KHz" }, // 1050 / 1000 in single precision lies just below 1.05
        { "cutoff", 12345.0f, "12.3 KHz" },
        { "cutoff", 20000.0f, "20.0 KHz" },
        { "resonance", 0.01f, "1.0" },
        { "resonance", 0.2f, "20.0" },
        { "envelopeAmount", 0.0f, "OFF" },
        { "envelopeAmount", 0.01f, "1" },
        { "envelopeAmount", 0.42f, "42" },
        { "threshold", -80.0f, "-80.0 dB" },
        { "threshold", -24.0f, "-24.0 dB" },
        { "outputLevel", -48.0f, "-48.0 dB" },
        { "outputLevel", 12.0f, "12.0 dB" },
        { "bypass", 1.0f, "On" },
        { "bit12", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.value));
        auto& p = parameter (processor, c.id);
        // The setter takes a normalised position, so the plain value is converted first. Storing
        // it lets getCurrentValueAsText be checked as well as getText, which formats the value
        // passed to it.
        p.setValueNotifyingHost (p.convertTo0to1 (c.value));
        EXPECT_EQ (p.getCurrentValueAsText(), c.text);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 8), c.text) << "the host's length limit is ignored";
    }
}

TEST_F (Processor, ReadsTypedTextBackClampedAndSnapped)
{
    // Units are optional and their case does not matter; a k multiplies by 1000, so .5k is 500 Hz.
    // Resonance is typed in hundredths: 25 means 0.25 and is clamped to 0.2, and 0.5 means 0.005
    // and is raised to 0.01.
    const struct
    {
        const char* id;
        const char* text;
        float value;
    } cases[] = {
        { "cutoff", "2.5 KHz", 2500.0f },
        { "cutoff", "1.2 KHz", 1200.0f },
        { "cutoff", "440 Hz", 440.0f },
        { "cutoff", "440.0 Hz", 440.0f },
        { "cutoff", "440.04 Hz", 440.0f }, // snapped to the 0.1 Hz grid
        { "cutoff", "440Hz", 440.0f },
        { "cutoff", "440 hz", 440.0f },
        { "cutoff", "440", 440.0f },
        { "cutoff", "  440 Hz  ", 440.0f },
        { "cutoff", "1.2KHz", 1200.0f },
        { "cutoff", "1.2 khz", 1200.0f },
        { "cutoff", "1.2k", 1200.0f },
        { "cutoff", "1.2 K", 1200.0f },
        { "cutoff", "5000", 5000.0f },
        { "cutoff", ".5k", 500.0f },
        { "cutoff", "25 KHz", 20000.0f },
        { "cutoff", "-3 Hz", 20.0f },
        { "resonance", "10", 0.1f },
        { "resonance", "25", 0.2f },
        { "resonance", "3.2", 0.032f },
        { "resonance", "3.2 %", 0.032f },
        { "resonance", "3.2%", 0.032f },
        { "resonance", "0.5", 0.01f },
        { "envelopeAmount", "OFF", 0.0f },
        { "envelopeAmount", "off", 0.0f },
        { "envelopeAmount", " oFf ", 0.0f },
        { "envelopeAmount", "50", 0.5f },
        { "envelopeAmount", "50%", 0.5f },
        { "envelopeAmount", "100", 1.0f },
        { "threshold", "-20.0 dB", -20.0f },
        { "threshold", "-20 DB", -20.0f },
        { "threshold", "-20db", -20.0f },
        { "threshold", "-6", -10.0f }, // above the range: clamped
        { "threshold", "-95.0 dB", -80.0f },
        { "outputLevel", "+6.0 dB", 6.0f },
        { "outputLevel", "-6", -6.0f },
        { "outputLevel", "-6dB", -6.0f },
        { "outputLevel", "-100.0 dB", -48.0f },
        { "outputLevel", "  -3.5 dB", -3.5f },
        { "bypass", "On", 1.0f },
        { "bypass", "off", 0.0f },
        { "noise", "yes", 1.0f },
        { "noise", "false", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " '" + c.text + "'");
        auto& p = parameter (processor, c.id);
        // getValueForText returns a normalised position without setting the parameter, so one row
        // does not influence the next.
        const float value = p.convertFrom0to1 (p.getValueForText (c.text));
        // The relative part follows float precision at large values and the fixed part covers a
        // target of 0. At 440 Hz the allowance is about 0.0045, so 440.04 left unsnapped would
        // fail.
        EXPECT_NEAR (value, c.value, std::abs (c.value) * 1.0e-5f + 1.0e-4f);
    }
}

// A text that is no number, or a number in another unit, changes nothing; it
// does not send the parameter to the bottom of its range.
TEST_F (Processor, AnUnreadableTextLeavesTheParameterWhereItIs)
{
    // Each current value differs from both the default and the bottom of the range, so falling
    // back to either would show. The 1e3 row shows that exponents are not read: 1000 Hz would be a
    // failure.
    const struct
    {
        const char* id;
        float current;
        const char* text;
    } cases[] = {
        { "cutoff", 800.0f, "" },
        { "cutoff", 800.0f, "abc" },
        { "cutoff", 800.0f, "Hz" },
        { "cutoff", 800.0f, "440 dB" },
        { "cutoff", 800.0f, "1.2 MHz" },
        { "cutoff", 800.0f, "1e3" },
        { "resonance", 0.05f, "3.2 dB" },
        { "resonance", 0.05f, "high" },
        { "envelopeAmount", 0.4f, "abc" },
        { "envelopeAmount", 0.4f, "50 Hz" },
        { "threshold", -40.0f, "-20 Hz" },
        { "threshold", -40.0f, "-" },
        { "outputLevel", -3.0f, "loud" },
        { "outputLevel", -3.0f, "6 dB dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " '" + c.text + "'");
        auto& p = parameter (processor, c.id);
        // Must come before the parse, since the expected answer to an unreadable text is the
        // position the parameter holds now.
        p.setValueNotifyingHost (p.convertTo0to1 (c.current));
        const float value = p.convertFrom0to1 (p.getValueForText (c.text));
        EXPECT_NEAR (value, c.current, std::abs (c.current) * 1.0e-5f + 1.0e-4f);
    }
}

TEST_F (Processor, EveryShownTextReadsBackToItsValue)
{
    // What a host shows, typed back, gives the same value on the grid.
    // clang-format off
    const struct
    {
        const char* id;
        float value;
    } cases[] = { { "cutoff", 20.0f }, { "cutoff", 440.0f }, { "cutoff", 999.9f }, { "cutoff", 2500.0f },
                  { "cutoff", 20000.0f }, { "threshold", -35.0f }, { "threshold", -10.0f },
                  { "outputLevel", -47.9f }, { "outputLevel", 6.5f }, { "resonance", 0.032f },
                  { "resonance", 0.2f }, { "envelopeAmount", 0.0f }, { "envelopeAmount", 0.42f } };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.value));
        auto& p = parameter (processor, c.id);
        const auto text = p.getText (p.convertTo0to1 (c.value), 0);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (text)), c.value, std::abs (c.value) * 1.0e-5f + 1.0e-4f);
    }
}
// Formats without the framework's parameters (LV2 ports, CLAP params) describe and
// read values through the table: what they show and accept is what the host of the
// processor's own parameters shows and accepts.
TEST_F (Processor, TheTableSpeaksAsTheProcessorsParametersDo)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (static_cast<std::size_t> (params.size()), vlrp::params::kCount);

    const char* typed[] = { "1.2 kHz", "440 Hz", "-6 dB", "+3.5dB", "12", "50 %", "off", "On", "yes", "0", "1", "nonsense", "" };

    for (std::size_t i = 0; i < vlrp::params::kCount; ++i)
    {
        const auto& spec = vlrp::params::kParameters[i];
        SCOPED_TRACE (spec.id);
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (params[static_cast<int> (i)]);
        EXPECT_EQ (p.getParameterID(), spec.id);
        EXPECT_EQ (p.getName (64), spec.name);
        EXPECT_EQ (p.getNormalisableRange().start, spec.minimum);
        EXPECT_EQ (p.getNormalisableRange().end, spec.maximum);
        EXPECT_EQ (p.convertFrom0to1 (p.getDefaultValue()), spec.defaultValue);

        for (const float position : { 0.0f, 0.1f, 0.327f, 0.5f, 0.9f, 1.0f })
        {
            const auto value = p.convertFrom0to1 (position);
            EXPECT_EQ (vlrp::params::valueToText (spec, value), p.getText (position, 64)) << value;
        }

        for (const auto* text : typed)
        {
            const auto reading = vlrp::params::textToValue (spec, text);
            if (reading)
            {
                EXPECT_EQ (p.convertFrom0to1 (p.convertTo0to1 (*reading)), p.convertFrom0to1 (p.getValueForText (text))) << text;
            }
        }
    }

    EXPECT_EQ (vlrp::params::sanitised (vlrp::params::kParameters[vlrp::params::cutoffIndex], std::nanf ("")), 500.0f);
    EXPECT_EQ (vlrp::params::sanitised (vlrp::params::kParameters[vlrp::params::cutoffIndex], 1.0e9f), 20000.0f);
    EXPECT_EQ (vlrp::params::sanitised (vlrp::params::kParameters[vlrp::params::bit12Index], 0.7f), 1.0f);
}

} // namespace
