/*
 * Tests the splitting of text at dots, the strict version parser, and the version string this
 * build carries. The splitter has to keep empty pieces, while the parser has to refuse versions
 * with empty parts, such as 1..0 or 1.2.3-a..b. For accepted versions the three numbers and the
 * pre-release identifiers are compared; build metadata only decides whether the text is valid.
 */
#include "vtk/update/Semver.h"
#include "vtk/util/SplitDots.h"

#include "VelourVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using vtk::update::parseSemver;
using vtk::util::splitDots;

// The number of pieces is the number of dots plus one. Empty text therefore gives one empty piece,
// not none, and "a..b" gives "a", "" and "b".
TEST (SplitDots, KeepsEveryPieceIncludingEmptyOnes)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> pieces;
    };

    const Case cases[] = {
        { "", { "" } },
        { "a", { "a" } },
        { "1.2.3", { "1", "2", "3" } },
        { "a.", { "a", "" } },
        { ".a", { "", "a" } },
        { ".", { "", "" } },
        { "..", { "", "", "" } },
        { "a..b", { "a", "", "b" } },
        { "rc-1.x_y", { "rc-1", "x_y" } },
        { std::string ("a\0.b", 4), { std::string ("a\0", 2), "b" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("text: \"" + c.text + "\"");
        EXPECT_EQ (splitDots (c.text), c.pieces);
    }
}

TEST (Semver, ParsesOnlyStrictSemanticVersions)
{
    struct Case
    {
        std::string text;
        bool valid;
        std::uint64_t major = 0;
        std::uint64_t minor = 0;
        std::uint64_t patch = 0;
        // Identifiers stay text, so the 30-digit one is valid although no 64-bit integer could
        // hold it.
        std::vector<std::string> preRelease = {};
    };

    // Any 18-digit number fits std::uint64_t, whose maximum has 20 digits. The limit goes by
    // digits, not value, so 1000000000000000000 is refused with its 19 digits even though it would
    // fit. Leading zeros are refused in core numbers and in all-digit pre-release identifiers:
    // "01" fails, "0a" passes because of its letter, and build metadata may be "01".
    const Case cases[] = {
        { "1.0.1", true, 1, 0, 1 },
        { "0.0.0", true, 0, 0, 0 },
        { "10.20.30", true, 10, 20, 30 },
        { "1.0", false },
        { "1.0.0.0", false },
        { "1..0", false },
        { "", false },
        { "01.0.0", false },
        { "1.02.0", false },
        { "1.0.00", false },

        // Core numbers: 18 digits is the most that is read, in every position.
        { "999999999999999999.0.0", true, 999999999999999999ull, 0, 0 },
        { "0.999999999999999999.0", true, 0, 999999999999999999ull, 0 },
        { "0.0.100000000000000000", true, 0, 0, 100000000000000000ull },
        { "1000000000000000000.0.0", false },
        { "0.1000000000000000000.0", false },
        { "0.0.9999999999999999999", false },
        { "18446744073709551615.0.0", false },

        // Pre-release identifiers.
        { "1.2.3-", false },
        { "1.2.3-rc.1", true, 1, 2, 3, { "rc", "1" } },
        { "1.2.3-0", true, 1, 2, 3, { "0" } },
        { "1.2.3-01", false },
        { "1.2.3-00", false },
        { "1.2.3-0a", true, 1, 2, 3, { "0a" } },
        { "1.2.3-x-y", true, 1, 2, 3, { "x-y" } },
        { "1.2.3--", true, 1, 2, 3, { "-" } },
        { "1.2.3-a..b", false },
        { "1.2.3-rc.", false },
        { "1.2.3-rc_1", false },
        { "1.2.3-123456789012345678901234567890", true, 1, 2, 3, { "123456789012345678901234567890" } },
        { "1.2.-3", false },

        // Build metadata: checked, then dropped.
        { "1.2.3+", false },
        { "1.2.3+a..b", false },
        { "1.2.3+build.", false },
        { "1.2.3+build.01", true, 1, 2, 3 },
        { "1.2.3+b-1", true, 1, 2, 3 },
        { "1.2.3-rc.1+build.9", true, 1, 2, 3, { "rc", "1" } },
        { "1.2.3-+build", false },
        { "1.2.3+a+b", false },
        { "1.2.3+b_1", false },
        { "+build", false },

        // Anything around the version.
        { "v1.2.3", false },
        { " 1.2.3", false },
        { "1.2.3 ", false },
        { "1.2.3\n", false },
        { std::string ("1.2.3\0", 6), false },
        { "1.2.3-\xC3\xA9", false },
        { "\xEF\xBC\x91.2.3", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("text: \"" + c.text + "\"");
        const auto version = parseSemver (c.text);
        ASSERT_EQ (version.has_value(), c.valid);

        // A refused version has no fields to compare.
        if (! version)
            continue;

        EXPECT_EQ (version->major, c.major);
        EXPECT_EQ (version->minor, c.minor);
        EXPECT_EQ (version->patch, c.patch);
        EXPECT_EQ (version->preRelease, c.preRelease);
    }
}

// A build stamped with something like 1.0.2-rc.1 fails here. Build metadata alone would pass,
// because the parser drops it.
TEST (Semver, RunningBuildVersionIsARelease)
{
    const auto version = parseSemver (vtk::update::kCurrentVersion);
    ASSERT_TRUE (version.has_value());
    EXPECT_TRUE (version->preRelease.empty());
}

} // namespace
