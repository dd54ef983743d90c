#include "ParameterText.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace vlrp::text
{
namespace
{
    struct Reading
    {
        double number;
        juce::String unit; // lower case, blanks trimmed
    };

    // A decimal number at the start of the trimmed text, and what follows it.
    std::optional<Reading> read (const juce::String& text)
    {
        // Example: " -1.5 KHz " is trimmed and gives the number -1.5 and the unit "khz".
        const auto trimmed = text.trim().toStdString();
        std::size_t i = 0;

        if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
            ++i;

        const auto isDigit = [&] (std::size_t at) { return at < trimmed.size() && trimmed[at] >= '0' && trimmed[at] <= '9'; };
        int digits = 0;

        while (isDigit (i))
            ++i, ++digits;

        if (i < trimmed.size() && trimmed[i] == '.')
        {
            ++i;
            while (isDigit (i))
                ++i, ++digits;
        }

        // Digits on either side of the point are enough: "5." and ".5" are read, "-" and "." are
        // not.
        if (digits == 0)
            return std::nullopt;

        // Only the prefix scanned above is converted, so an exponent is not taken as part of the
        // number: "1e3" leaves the unit "e3", which no table accepts.
        const auto number = std::strtod (trimmed.substr (0, i).c_str(), nullptr);
        // A very long run of digits overflows to infinity, which is refused here.
        if (! std::isfinite (number))
            return std::nullopt;

        return Reading { number, juce::String (trimmed.substr (i)).trim().toLowerCase() };
    }

    std::optional<float> scaled (const std::optional<Reading>& reading, std::initializer_list<std::pair<const char*, double>> units)
    {
        if (! reading)
            return std::nullopt;

        // The match is exact; a bare number has the unit "" and needs its own entry.
        for (const auto& [unit, factor] : units)
            if (reading->unit == unit)
                return static_cast<float> (reading->number * factor);

        return std::nullopt;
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

std::optional<float> textToCutoff (const juce::String& text)
{
    // Example: "2.5k" is 2.5 times 1000, so 2500 Hz.
    return scaled (read (text), { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } });
}

juce::String resonanceToText (float resonance)
{
    return oneDecimal (resonance * 100.0f);
}

std::optional<float> textToResonance (const juce::String& text)
{
    return scaled (read (text), { { "", 0.01 }, { "%", 0.01 } });
}

juce::String envelopeAmountToText (float amount)
{
    // Less than half a percent shows as OFF, which textToEnvelopeAmount() reads back as 0.
    if (amount < 0.005f)
        return "OFF";

    return juce::String (static_cast<double> (amount * 100.0f));
}

std::optional<float> textToEnvelopeAmount (const juce::String& text)
{
    // Tested before read(), which finds no digit in "OFF" and would give nothing.
    if (text.trim().equalsIgnoreCase ("OFF"))
        return 0.0f;

    return scaled (read (text), { { "", 0.01 }, { "%", 0.01 } });
}

juce::String decibelsToText (float dB)
{
    return oneDecimal (dB) + " dB";
}

std::optional<float> textToDecibels (const juce::String& text)
{
    return scaled (read (text), { { "", 1.0 }, { "db", 1.0 } });
}

} // namespace vlrp::text
