/*
 * Pins down what parseVersionsFeed accepts and returns, using feed texts written in the source.
 * The first test fixes the order of the slot names, which matters because the accepting test reads
 * feed->downloads by index and takes the name for each index from kSlotNames. Table tests then
 * cover accepted feeds field by field, breaches that must leave no result at all, and the match
 * between the feed's sku and the one the caller expects. Many of the rejected rows are a small
 * valid feed with one thing changed, so a failing row points at a single rule.
 */
#include "vtk/update/VersionsFeed.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

namespace
{

using vtk::update::kFeedSku;
using vtk::update::kSlotNames;
using vtk::update::parseVersionsFeed;

// A feed with every part present, for rows that change one thing.
const std::string kFullFeed = R"({
    "sku": "velour",
    "desktop": {
        "version": "1.0.2",
        "downloads": {
            "linux_deb": "https://velour.example/dl/velour_1.0.2_amd64.deb",
            "mac_x64": "https://velour.example/dl/Velour-1.0.2.dmg"
        }
    },
    "mobile": { "version": "1.0.0" }
})";

// The feed text padded with trailing spaces to exactly `size` bytes.
std::string paddedTo (std::string text, std::size_t size)
{
    // resize also shortens, so `size` must not be below the text's length, or the JSON would be
    // cut and the row would test broken syntax instead of length. JSON allows whitespace after the
    // value, so the padding changes only the byte count.
    text.resize (size, ' ');
    return text;
}

// The names are compared by position, not as a set, because feed->downloads is indexed in parallel
// with kSlotNames: index 5 means linux_deb in both. Adding, removing or moving a slot has to be
// matched in the list here.
TEST (VersionsFeed, SlotTableAndProductConstants)
{
    const char* expected[] = { "mac_x64", "mac_arm64", "mac_legacy_x64", "mac_legacy_arm64", "windows",
                               "linux_deb", "linux_appimage", "linux_deb_arm64", "linux_appimage_arm64" };

    // Has to stop the test on a mismatch: the loop runs to kSlotNames.size() and would read past
    // the end of `expected` if the table had grown.
    ASSERT_EQ (kSlotNames.size(), std::size (expected));

    for (std::size_t i = 0; i < kSlotNames.size(); ++i)
        EXPECT_EQ (kSlotNames[i], expected[i]) << "slot " << i;

    EXPECT_EQ (kFeedSku, "velour");
    // The boundary rows in the tables below write 16384 and 16385 as plain numbers, so a change of
    // this limit means changing those rows as well.
    EXPECT_EQ (vtk::update::kFeedMaxBytes, 16384u);
    EXPECT_EQ (vtk::update::kFeedMaxDepth, 8);
}

TEST (VersionsFeed, AcceptsWellFormedFeeds)
{
    struct Case
    {
        const char* what;
        std::string text;
        // Compared as text, not as a parsed version. "1.0.2+build.9" must come back whole,
        // although parseSemver drops the build part.
        std::string version;
        // Holds only the slots the feed fills. A slot not listed here is expected to come back as
        // an empty string.
        std::map<std::string, std::string> downloads;
    };

    // Generated from kSlotNames, so a slot added to the table is covered without a new row. The
    // text stops inside the open downloads object, and the loop adds the members.
    std::string allSlots = R"({"sku":"velour","desktop":{"version":"2.0.0","downloads":{)";
    std::map<std::string, std::string> allSlotAddresses;

    for (std::size_t i = 0; i < kSlotNames.size(); ++i)
    {
        const std::string name (kSlotNames[i]);
        const auto address = "https://velour.example/dl/" + name;
        allSlots += (i == 0 ? "" : ",") + ("\"" + name + "\":\"" + address + "\"");
        allSlotAddresses[name] = address;
    }

    // One brace each for downloads, desktop and the root object.
    allSlots += "}}}";

    const std::string minimal = R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}}})";

    // clang-format off
    const Case cases[] = {
        { "every part present", kFullFeed, "1.0.2",
          { { "linux_deb", "https://velour.example/dl/velour_1.0.2_amd64.deb" },
            { "mac_x64", "https://velour.example/dl/Velour-1.0.2.dmg" } } },
        { "empty downloads, no mobile", minimal, "1.0.2", {} },
        { "every slot", allSlots, "2.0.0", allSlotAddresses },
        { "keys in another order",
          R"({"mobile":{"version":"3.0.0-beta.1"},"desktop":{"downloads":{"windows":"http://a:8080/x"},"version":"1.0.2"},"sku":"velour"})",
          "1.0.2", { { "windows", "http://a:8080/x" } } },
        { "build metadata kept in the version text",
          R"({"sku":"velour","desktop":{"version":"1.0.2+build.9","downloads":{}}})", "1.0.2+build.9", {} },
        { "pre-release version is a valid feed",
          R"({"sku":"velour","desktop":{"version":"1.0.2-rc.1","downloads":{}}})", "1.0.2-rc.1", {} },
        { "exactly 16384 bytes", paddedTo (minimal, 16384), "1.0.2", {} },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto feed = parseVersionsFeed (c.text, kFeedSku);
        // The lines below dereference the optional, so an empty one must end the test here. The
        // rows after a failing one are then not run.
        ASSERT_TRUE (feed.has_value());
        EXPECT_EQ (feed->sku, "velour");
        EXPECT_EQ (feed->desktopVersion, c.version);

        // Walks the whole slot table instead of c.downloads, so an address that turns up in a slot
        // the feed never named is caught too. For the minimal feed this means that every slot must
        // be empty.
        for (std::size_t i = 0; i < kSlotNames.size(); ++i)
        {
            const auto it = c.downloads.find (std::string (kSlotNames[i]));
            EXPECT_EQ (feed->downloads[i], it == c.downloads.end() ? std::string() : it->second) << kSlotNames[i];
        }
    }
}

// A breach costs the whole feed, with no partial result. In the row with a good linux_deb address
// and a space in the windows one, the parser must return nothing, not a feed that holds linux_deb
// alone.
TEST (VersionsFeed, RejectsAnyBreachWhole)
{
    struct Case
    {
        const char* what;
        std::string text;
    };

    // The accepting test passes this same text, so in the rows that add bytes before or after it
    // only the added bytes can cause the rejection.
    const std::string minimal = R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}}})";

    const Case cases[] = {
        { "empty text", "" },
        { "not an object", R"(["velour"])" },
        { "a string", R"("velour")" },
        { "not JSON", "sku=velour" },

        { "extra root key", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"extra":1})" },
        { "extra key in desktop", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{},"notes":"x"}})" },
        { "extra key in downloads", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_rpm":"https://a"}}})" },
        { "slot name in another case", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"Linux_deb":"https://a"}}})" },
        { "extra key in mobile", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":{"version":"1.0.0","store":"x"}})" },
        { "root key in another case", R"({"SKU":"velour","desktop":{"version":"1.0.2","downloads":{}}})" },

        { "repeated root key", R"({"sku":"velour","sku":"velour","desktop":{"version":"1.0.2","downloads":{}}})" },
        { "repeated desktop key", R"({"sku":"velour","desktop":{"version":"1.0.2","version":"1.0.2","downloads":{}}})" },
        { "repeated slot", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_deb":"https://a","linux_deb":"https://b"}}})" },
        { "repeated mobile key", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":{"version":"1.0.0","version":"1.0.0"}})" },
        { "repeated key spelt with an escape", R"({"sku":"velour","\u0073ku":"velour","desktop":{"version":"1.0.2","downloads":{}}})" },

        { "byte-order mark", "\xEF\xBB\xBF" + minimal },
        { "zero byte", minimal + std::string (1, '\0') },
        { "trailing text", minimal + " x" },
        { "second object", minimal + "{}" },
        { "block comment", "/* feed */" + minimal },
        { "line comment", minimal + "\n// end" },
        { "16385 bytes", paddedTo (minimal, 16385) },

        { "sku missing", R"({"desktop":{"version":"1.0.2","downloads":{}}})" },
        { "sku in another case", R"({"sku":"Velour","desktop":{"version":"1.0.2","downloads":{}}})" },
        { "sku of another product", R"({"sku":"velourx","desktop":{"version":"1.0.2","downloads":{}}})" },
        { "sku with an escaped zero", R"({"sku":"velour\u0000","desktop":{"version":"1.0.2","downloads":{}}})" },
        { "sku not a string", R"({"sku":["velour"],"desktop":{"version":"1.0.2","downloads":{}}})" },

        { "desktop missing", R"({"sku":"velour"})" },
        { "desktop not an object", R"({"sku":"velour","desktop":"1.0.2"})" },
        { "version missing", R"({"sku":"velour","desktop":{"downloads":{}}})" },
        { "version not a string", R"({"sku":"velour","desktop":{"version":102,"downloads":{}}})" },
        { "version not a semantic version", R"({"sku":"velour","desktop":{"version":"1.0","downloads":{}}})" },
        { "version with a prefix", R"({"sku":"velour","desktop":{"version":"v1.0.2","downloads":{}}})" },
        { "downloads missing", R"({"sku":"velour","desktop":{"version":"1.0.2"}})" },
        { "downloads an array", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":["https://a"]}})" },
        { "downloads null", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":null}})" },

        { "address not a string", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_deb":1}}})" },
        { "address null", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_deb":null}}})" },
        { "empty address", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_deb":""}}})" },
        { "bad address in a slot this build uses",
          R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_deb":"ftp://a/x.deb"}}})" },
        { "bad address in a slot this build never uses",
          R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"linux_deb":"https://a/x.deb","windows":"https://a b/x.exe"}}})" },
        { "bad address in the last slot",
          R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{"mac_x64":"https://a","linux_appimage_arm64":"https://user@a"}}})" },

        { "mobile without version", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":{}})" },
        { "mobile with a bad version", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":{"version":"1.0.0.0"}})" },
        { "mobile version not a string", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":{"version":1}})" },
        { "mobile not an object", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":"1.0.0"})" },
        { "mobile null", R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{}},"mobile":null})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the lack of a result is checked, not its cause. A new row should therefore break
        // one rule only, or it proves nothing about the rule it names.
        EXPECT_FALSE (parseVersionsFeed (c.text, kFeedSku).has_value());
    }
}

// The expected sku is the caller's argument, not fixed to kFeedSku, so "other" is accepted when
// "other" is asked for. An empty expected value is no wildcard: it refuses "velour" and matches
// only an empty sku.
TEST (VersionsFeed, SkuMustMatchTheExpectedValue)
{
    struct Case
    {
        const char* feedSku;
        const char* expectedSku;
        bool accepted;
    };

    const Case cases[] = {
        { "velour", "velour", true },
        { "other", "other", true },
        { "velour", "other", false },
        { "other", "velour", false },
        { "velour", "", false },
        { "", "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.feedSku) + " / " + c.expectedSku);
        // The sku is pasted in without JSON escaping, so a row whose sku holds a quote or a
        // backslash would not reach the parser as written.
        const auto text = std::string (R"({"sku":")") + c.feedSku + R"(","desktop":{"version":"1.0.2","downloads":{}}})";
        const auto feed = parseVersionsFeed (text, c.expectedSku);
        ASSERT_EQ (feed.has_value(), c.accepted);

        // Rows that are rightly refused also get this far, and they have no feed to read.
        if (feed)
        {
            EXPECT_EQ (feed->sku, c.feedSku);
        }
    }
}

} // namespace
