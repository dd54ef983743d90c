#include "ParameterText.h"

namespace vlrp::text
{
namespace
{
    // The framework's decimal parse: leading blanks skipped, stops at the first
    // character that cannot continue a number, nothing parsable gives 0.
    float parse (const juce::String& text)
    {
        return static_cast<float> (text.getDoubleValue());
    }

    juce::String oneDecimal (float value)
    {
        return juce::String (static_cast<double> (value), 1);
    }
} // namespace

juce::String cutoffToText (float hz)
{
    if (hz < 1000.0f)
        return oneDecimal (hz) + " Hz";

    return oneDecimal (hz / 1000.0f) + " KHz";
}

float textToCutoff (const juce::String& text)
{
    // The unit is stripped by length, not by matching: "1.2KHz" loses its last digit.
    if (text.contains ("KHz"))
        return parse (text.dropLastCharacters (4)) * 1000.0f;

    return parse (text.dropLastCharacters (3));
}

juce::String resonanceToText (float resonance)
{
    return oneDecimal (resonance * 100.0f);
}

float textToResonance (const juce::String& text)
{
    return parse (text) / 100.0f;
}

juce::String envelopeAmountToText (float amount)
{
    if (amount < 0.005f)
        return "OFF";

    return juce::String (static_cast<double> (amount * 100.0f));
}

float textToEnvelopeAmount (const juce::String& text)
{
    if (text.equalsIgnoreCase ("OFF"))
        return 0.0f;

    return parse (text) / 100.0f;
}

juce::String decibelsToText (float dB)
{
    return oneDecimal (dB) + " dB";
}

float textToDecibels (const juce::String& text)
{
    return parse (text.dropLastCharacters (3));
}
} // namespace vlrp::text
