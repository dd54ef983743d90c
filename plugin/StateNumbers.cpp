#include "StateNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vlrp
{
namespace
{
    constexpr auto kInfinity = std::numeric_limits<double>::infinity();

    // The framework's reading of a number, step for step (so that every number reads
    // to the very same double): at most 18 digits are kept, counted from the first
    // non-zero one before the point or from the point; digits past them before the
    // point raise the exponent; the kept text is then read as C reads it. Where the
    // framework's exponent overflows an int, this one stops growing far beyond any
    // double, which reads as infinity or zero as the framework meant it.
    // Returns the value and moves `text` past what was read; leaves `text` where
    // it was when nothing is a number.
    double readNumberAsTheFrameworkDoes (juce::CharPointer_UTF8& text)
    {
        constexpr int maxSignificantDigits = 17 + 1;
        constexpr long long farBeyondAnyDouble = 1'000'000'000;

        const auto start = text;
        std::string kept;
        bool isNegative = false;

        auto c = *text;
        if (c == '-' || c == '+')
        {
            isNegative = c == '-';
            if (isNegative)
                kept += '-';
            c = *++text;
        }

        const auto isLetters = [&text] (const char* word) {
            for (int i = 0; word[i] != 0; ++i)
                if (juce::CharacterFunctions::toLowerCase (text[i]) != static_cast<juce::juce_wchar> (word[i]))
                    return false;
            return true;
        };
        if (c == 'n' || c == 'N' || c == 'i' || c == 'I')
        {
            const bool isNan = c == 'n' || c == 'N';
            if (! isLetters (isNan ? "nan" : "inf"))
            {
                text = start;
                return 0.0;
            }
            text += 3;
            if (isNan)
                return std::numeric_limits<double>::quiet_NaN();
            return isNegative ? -kInfinity : kInfinity;
        }

        int significantDigits = 0;
        long long extraExponent = 0;
        bool pointFound = false, leadingZeros = false;
        for (;;)
        {
            if (text.isDigit())
            {
                const auto digit = static_cast<char> (text.getAndAdvance());
                if (significantDigits >= maxSignificantDigits)
                {
                    if (! pointFound)
                        extraExponent = std::min (farBeyondAnyDouble, extraExponent + 1);
                    continue;
                }
                if (! pointFound && significantDigits == 0 && digit == '0')
                {
                    leadingZeros = true;
                    continue;
                }
                kept += digit;
                ++significantDigits;
            }
            else if (! pointFound && *text == '.')
            {
                ++text;
                kept += '.';
                pointFound = true;
            }
            else
                break;
        }

        if (! leadingZeros && significantDigits == 0)
        {
            text = start;
            return 0.0;
        }

        long long exponent = extraExponent;
        if (*text == 'e' || *text == 'E')
        {
            const auto startOfExponent = text;
            bool positive = true;
            ++text;
            if (*text == '-' || *text == '+')
                positive = text.getAndAdvance() == '+';

            long long digits = 0;
            const auto startOfDigits = text;
            while (text.isDigit())
                digits = std::min (farBeyondAnyDouble, digits * 10 + (text.getAndAdvance() - '0'));
            if (text == startOfDigits)
                text = startOfExponent;

            exponent += positive ? digits : -digits;
        }

        if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
            return isNegative ? -0.0 : 0.0;
        if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
            return isNegative ? -kInfinity : kInfinity;
        if (exponent != 0)
            kept += "e" + std::to_string (exponent);

        // C's reading of the kept text: nothing it can read ("-", ".") is zero; a
        // value past the largest double is infinite, one below the smallest is zero.
        double value = 0.0;
        const auto [end, error] = std::from_chars (kept.data(), kept.data() + kept.size(), value, std::chars_format::general);
        juce::ignoreUnused (end);
        if (error == std::errc::invalid_argument)
            return 0.0;
        if (error == std::errc::result_out_of_range)
        {
            const auto firstDigit = kept.find_first_not_of ("-.0");
            const bool belowOne = firstDigit == std::string::npos || kept[firstDigit] == 'e'
                                  || std::strtol (kept.c_str() + kept.find_first_of ('e') + 1, nullptr, 10) < 0;
            if (belowOne)
                return isNegative ? -0.0 : 0.0;
            return isNegative ? -kInfinity : kInfinity;
        }
        return value;
    }
} // namespace

std::optional<double> readStateNumber (const juce::String& text)
{
    auto cursor = text.getCharPointer().findEndOfWhitespace();
    const auto start = cursor;
    const auto value = readNumberAsTheFrameworkDoes (cursor);
    if (cursor == start || ! cursor.findEndOfWhitespace().isEmpty())
        return std::nullopt;
    return value;
}

int readStateInteger (const juce::String& text)
{
    auto cursor = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *cursor == '-';
    if (negative || *cursor == '+')
        ++cursor;

    long long magnitude = 0;
    constexpr long long beyondAnyInt = static_cast<long long> (std::numeric_limits<int>::max()) + 2;
    for (auto c = *cursor; c >= '0' && c <= '9'; c = *++cursor)
        magnitude = std::min (beyondAnyInt, magnitude * 10 + (c - '0'));

    const auto value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int> (value);
}
} // namespace vlrp
