/*
 * Turns version text into numbers and pre-release identifiers by cutting it from the right: build
 * metadata first, then the pre-release part, then the three core numbers. Each cut shortens the
 * text for the next step, so the order matters. For "1.2.3-rc.1+b5", "b5" is checked and dropped,
 * "rc" and "1" are kept, and 1, 2 and 3 remain.
 */
#include "vtk/update/Semver.h"

#include "vtk/util/SplitDots.h"

#include <algorithm>

namespace vtk::update
{

namespace
{
    // Up to 18 digits always fit in 64 bits unsigned.
    constexpr std::size_t kMaxCoreDigits = 18;

    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isIdentifierChar (char c) { return isDigit (c) || isAsciiLetter (c) || c == '-'; }

    bool allDigits (const std::string& s)
    {
        // all_of is true for an empty range, so emptiness has to be ruled out separately.
        return ! s.empty() && std::all_of (s.begin(), s.end(), isDigit);
    }

    bool isBuildIdentifier (const std::string& s)
    {
        return ! s.empty() && std::all_of (s.begin(), s.end(), isIdentifierChar);
    }

    bool isPreReleaseIdentifier (const std::string& s)
    {
        if (s.empty())
            return false;

        // A numeric identifier may not have a leading zero: "0" passes and "01" fails, while "01a"
        // is not numeric and passes below.
        if (allDigits (s))
            return s.size() == 1 || s[0] != '0';

        return std::all_of (s.begin(), s.end(), isIdentifierChar);
    }

    std::optional<std::uint64_t> parseCoreNumber (const std::string& s)
    {
        // The length is checked before the loop, which therefore cannot overflow.
        if (! allDigits (s) || s.size() > kMaxCoreDigits)
            return std::nullopt;

        if (s.size() > 1 && s[0] == '0')
            return std::nullopt;

        std::uint64_t value = 0;

        for (const auto c : s)
            value = value * 10u + static_cast<std::uint64_t> (c - '0');

        return value;
    }
} // namespace

std::optional<Semver> parseSemver (std::string_view text)
{
    try
    {
        if (text.empty())
            return std::nullopt;

        // Build metadata may itself contain '-', so it goes first; otherwise "1.2.3+a-b" would
        // seem to have a pre-release "b".
        if (const auto plus = text.find ('+'); plus != std::string_view::npos)
        {
            const auto build = util::splitDots (text.substr (plus + 1));

            if (! std::all_of (build.begin(), build.end(), isBuildIdentifier))
                return std::nullopt;

            text = text.substr (0, plus);
        }

        Semver version;

        // Only the first '-' separates; later ones belong to an identifier, so "1.0.0-x-y" has the
        // single identifier "x-y".
        if (const auto dash = text.find ('-'); dash != std::string_view::npos)
        {
            const auto preRelease = text.substr (dash + 1);

            if (preRelease.empty())
                return std::nullopt;

            version.preRelease = util::splitDots (preRelease);

            if (! std::all_of (version.preRelease.begin(), version.preRelease.end(), isPreReleaseIdentifier))
                return std::nullopt;

            text = text.substr (0, dash);
        }

        const auto core = util::splitDots (text);

        // Empty pieces count too: "1.2" gives two pieces and "1.2.3." gives four, and both are
        // refused.
        if (core.size() != 3)
            return std::nullopt;

        const auto major = parseCoreNumber (core[0]);
        const auto minor = parseCoreNumber (core[1]);
        const auto patch = parseCoreNumber (core[2]);

        if (! major || ! minor || ! patch)
            return std::nullopt;

        version.major = *major;
        version.minor = *minor;
        version.patch = *patch;
        return version;
    }
    catch (...)
    {
        // Running out of memory while splitting ends here too, and looks to the caller like bad
        // text.
        return std::nullopt;
    }
}

} // namespace vtk::update
