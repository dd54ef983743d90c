/*
 * Checks whether a feed of released versions leads to an update offer, and with which version and
 * download address. Most tests build a Feed with makeFeed, pass it on with a running version and
 * check the answer with expectDecision. Those that call decideUpdateForSlots name the download
 * slots themselves and so give the same result on every platform, while decideUpdate and
 * platformSlots depend on the build, so their expectations are chosen by preprocessor conditions.
 * The last test starts from JSON text and takes the path through the parser as well.
 */
#include "vtk/update/UpdateDecision.h"

#include "VelourVersion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using vtk::update::decideUpdate;
using vtk::update::Feed;
using vtk::update::kSlotNames;
using vtk::update::UpdateDecision;

// Builds a feed with the accepted sku, so that a test fails for the reason it is about. Downloads
// are given by slot name but stored at the index that name has in kSlotNames. A name missing from
// that table is dropped silently, so a misspelt slot in a test case behaves like one not offered.
Feed makeFeed (const std::string& version, const std::map<std::string, std::string>& downloads)
{
    Feed feed;
    feed.sku = "velour";
    feed.desktopVersion = version;

    for (std::size_t i = 0; i < kSlotNames.size(); ++i)
        if (const auto it = downloads.find (std::string (kSlotNames[i])); it != downloads.end())
            feed.downloads[i] = it->second;

    return feed;
}

// The version and address count only when an offer is expected, so callers can pass the feed's
// values for every row of a table, negative ones included.
void expectDecision (const UpdateDecision& decision, bool available, const std::string& version, const std::string& address)
{
    EXPECT_EQ (decision.updateAvailable, available);

    // A negative decision carries no texts at all.
    EXPECT_EQ (decision.latestVersion, available ? version : std::string());
    EXPECT_EQ (decision.downloadUrl, available ? address : std::string());
}

const std::string kDebAddress = "https://velour.example/dl/velour.deb";
const std::string kAppImageAddress = "https://velour.example/dl/Velour.AppImage";
const std::string kMacAddress = "https://velour.example/dl/Velour.dmg";
const std::string kMacLegacyAddress = "https://velour.example/dl/Velour-legacy.dmg";

TEST (UpdateDecision, OffersOnlyANewerRelease)
{
    struct Case
    {
        const char* feedVersion;
        const char* runningVersion;
        bool available;
    };

    // A pre-release in the feed is not offered, even 2.0.0-rc.1 to a running 1.0.1. Build metadata
    // after the plus sign does not affect the order, so 1.0.1+build.9 is no newer than 1.0.1. The
    // 18-digit fields differ by one: they overflow 32 bits, and a double would round both to the
    // same number.
    const Case cases[] = {
        { "1.0.2", "1.0.1", true },
        { "1.1.0", "1.0.1", true },
        { "2.0.0", "1.0.1", true },
        { "1.0.1", "1.0.1", false },
        { "1.0.0", "1.0.1", false },
        { "0.9.9", "1.0.1", false },
        { "1.0.2-beta", "1.0.1", false },
        { "2.0.0-rc.1", "1.0.1", false },
        { "1.0.2+build.9", "1.0.1", true },
        { "1.0.1+build.9", "1.0.1", false },
        { "1.0.1", "1.0.1+build.3", false },

        // A release follows its own pre-releases, and only those.
        { "1.0.1", "1.0.1-rc.1", true },
        { "1.0.1", "1.0.1-0", true },
        { "1.0.0", "1.0.1-rc.1", false },
        { "1.0.1-rc.2", "1.0.1-rc.1", false },

        // Numbers compare as numbers, first field first.
        { "1.10.0", "1.9.0", true },
        { "1.0.9", "1.0.10", false },
        { "2.0.0", "1.99.99", true },
        { "1.99.99", "2.0.0", false },
        { "999999999999999999.0.0", "999999999999999998.0.0", true },

        // Unreadable versions on either side.
        { "1.0", "1.0.1", false },
        { "v1.0.2", "1.0.1", false },
        { "", "1.0.1", false },
        { "1.0.2", "1.0", false },
        { "1.0.2", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("feed ") + c.feedVersion + ", running " + c.runningVersion);
        const auto feed = makeFeed (c.feedVersion, { { "linux_deb", kDebAddress }, { "mac_x64", kMacAddress } });
        // Both slots are filled and the Mac one is named first, so each positive row must return
        // the Mac address, whatever platform runs the test. The version must come back as the feed
        // wrote it, with "+build.9" still attached.
        const auto decision = vtk::update::detail::decideUpdateForSlots (feed, c.runningVersion, { "mac_x64", "linux_deb" });
        expectDecision (decision, c.available, c.feedVersion, kMacAddress);
    }
}

TEST (UpdateDecision, FeedOfAnotherProductOffersNothing)
{
    // The sku must match exactly, including case and trailing spaces. Version 9.0.0 and the filled
    // slots would otherwise produce an offer, so the sku alone causes the refusal.
    for (const char* sku : { "Velour", "", "other", "velour " })
    {
        SCOPED_TRACE (sku);
        auto feed = makeFeed ("9.0.0", { { "linux_deb", kDebAddress }, { "mac_x64", kMacAddress } });
        feed.sku = sku;
        expectDecision (vtk::update::detail::decideUpdateForSlots (feed, "1.0.1", { "mac_x64", "linux_deb" }), false, "", "");
    }
}

TEST (UpdateDecision, TakesTheFirstFilledSlotInOrder)
{
    struct Case
    {
        const char* what;
        // Slots to try, the preferred one first; an empty list describes a build that has no
        // download of its own.
        std::vector<std::string_view> order;
        std::map<std::string, std::string> downloads;
        bool available;
        std::string address;
    };

    // Only an empty or unknown slot lets the search move on. With an ftp address in mac_x64 the
    // search stops there and offers nothing, although mac_legacy_x64 holds an acceptable address.
    const std::vector<std::string_view> macOrder { "mac_x64", "mac_legacy_x64" };

    // clang-format off
    const Case cases[] = {
        { "first slot", macOrder, { { "mac_x64", kMacAddress }, { "mac_legacy_x64", kMacLegacyAddress } }, true, kMacAddress },
        { "fallback slot", macOrder, { { "mac_legacy_x64", kMacLegacyAddress } }, true, kMacLegacyAddress },
        { "only another platform's slots", macOrder,
          { { "mac_arm64", kMacAddress }, { "windows", kMacAddress }, { "mac_legacy_arm64", kMacAddress }, { "linux_deb", kDebAddress } },
          false, "" },
        { "nothing offered", macOrder, {}, false, "" },
        { "no slots for this build", {}, { { "mac_x64", kMacAddress } }, false, "" },
        { "unknown slot names are passed over", { "mac", "linux", "mac_legacy_x64" }, { { "mac_legacy_x64", kMacLegacyAddress } }, true,
          kMacLegacyAddress },
        { "a bad first choice does not fall back", macOrder, { { "mac_x64", "ftp://a/x.dmg" }, { "mac_legacy_x64", kMacLegacyAddress } },
          false, "" },
        { "a bad address in an unused slot does not matter here", macOrder,
          { { "mac_x64", kMacAddress }, { "windows", "not an address" } }, true, kMacAddress },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // 1.0.2 is newer than the running 1.0.1 in every row, which leaves the slots to decide the
        // outcome.
        const auto feed = makeFeed ("1.0.2", c.downloads);
        expectDecision (vtk::update::detail::decideUpdateForSlots (feed, "1.0.1", c.order), c.available, "1.0.2", c.address);
    }
}

TEST (UpdateDecision, ThisPlatformsSlots)
{
    // Stays empty on platforms that none of the branches below names: such a build must report no
    // slots.
    std::vector<std::string_view> expected;

#if defined(__linux__) && defined(__x86_64__)
    expected = { "linux_deb", "linux_appimage" };
#elif defined(__linux__) && defined(__aarch64__)
    expected = { "linux_deb_arm64", "linux_appimage_arm64" };
#elif defined(_WIN32) && defined(__x86_64__)
    expected = { "windows" };
#elif defined(__APPLE__) && defined(__x86_64__)
    expected = { "mac_x64", "mac_legacy_x64" };
#endif

    // Comparing vectors checks the order too, and the order is the preference: on Linux the deb
    // comes before the AppImage.
    EXPECT_EQ (vtk::update::detail::platformSlots(), expected);
}

TEST (UpdateDecision, ThisPlatformPicksItsOwnDownload)
{
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> downloads;
        std::string address; // empty: nothing offered
    };

    // Starts with every slot filled, and each platform branch then erases its own. Because it is
    // filled from kSlotNames, a slot added there later is covered without a change here. The
    // erased names must match the platform's list in the test above, or the slot left over would
    // be offered and the row expecting nothing would fail.
    std::map<std::string, std::string> everyOtherSlot;

    for (const auto name : kSlotNames)
        everyOtherSlot[std::string (name)] = "https://velour.example/dl/" + std::string (name);

#if defined(__linux__) && defined(__x86_64__)
    everyOtherSlot.erase ("linux_deb");
    everyOtherSlot.erase ("linux_appimage");

    const Case cases[] = {
        { "deb and AppImage", { { "linux_deb", kDebAddress }, { "linux_appimage", kAppImageAddress } }, kDebAddress },
        { "deb only", { { "linux_deb", kDebAddress } }, kDebAddress },
        { "AppImage only", { { "linux_appimage", kAppImageAddress } }, kAppImageAddress },
        { "the arm64 downloads only", { { "linux_deb_arm64", kDebAddress }, { "linux_appimage_arm64", kAppImageAddress } }, "" },
        { "every other platform's slot", everyOtherSlot, "" },
        { "nothing", {}, "" },
    };
#elif defined(__linux__) && defined(__aarch64__)
    everyOtherSlot.erase ("linux_deb_arm64");
    everyOtherSlot.erase ("linux_appimage_arm64");

    const Case cases[] = {
        { "deb and AppImage", { { "linux_deb_arm64", kDebAddress }, { "linux_appimage_arm64", kAppImageAddress } }, kDebAddress },
        { "deb only", { { "linux_deb_arm64", kDebAddress } }, kDebAddress },
        { "AppImage only", { { "linux_appimage_arm64", kAppImageAddress } }, kAppImageAddress },
        { "the x86-64 downloads only", { { "linux_deb", kDebAddress }, { "linux_appimage", kAppImageAddress } }, "" },
        { "every other platform's slot", everyOtherSlot, "" },
        { "nothing", {}, "" },
    };
#elif defined(_WIN32) && defined(__x86_64__)
    everyOtherSlot.erase ("windows");

    // The addresses serve only as distinct labels here: getting the deb address back proves that
    // the windows slot was read and linux_deb was not.
    const Case cases[] = {
        { "the Windows installer", { { "windows", kDebAddress }, { "linux_deb", kAppImageAddress } }, kDebAddress },
        { "the Linux downloads only", { { "linux_deb", kDebAddress }, { "linux_appimage", kAppImageAddress } }, "" },
        { "every other platform's slot", everyOtherSlot, "" },
        { "nothing", {}, "" },
    };
#elif defined(__APPLE__) && defined(__x86_64__)
    everyOtherSlot.erase ("mac_x64");
    everyOtherSlot.erase ("mac_legacy_x64");

    const Case cases[] = {
        { "both", { { "mac_x64", kMacAddress }, { "mac_legacy_x64", kMacLegacyAddress } }, kMacAddress },
        { "legacy only", { { "mac_legacy_x64", kMacLegacyAddress } }, kMacLegacyAddress },
        { "every other platform's slot", everyOtherSlot, "" },
        { "nothing", {}, "" },
    };
#else
    // Nothing is erased on other platforms, so even a completely filled feed must lead to no
    // offer.
    const Case cases[] = {
        { "every slot", everyOtherSlot, "" },
    };
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // No slot list is passed, so the choice rests on the build's own platform.
        const auto decision = decideUpdate (makeFeed ("1.0.2", c.downloads), "1.0.1");
        expectDecision (decision, ! c.address.empty(), "1.0.2", c.address);
    }
}

TEST (UpdateDecision, FeedTextToDecision)
{
    const auto feed = vtk::update::parseVersionsFeed (R"({
        "sku": "velour",
        "desktop": {
            "version": "99.0.0+build.7",
            "downloads": {
                "mac_x64": "https://velour.example/dl/Velour.dmg",
                "linux_deb": "https://velour.example/dl/velour.deb"
            }
        }
    })",
                                                      vtk::update::kFeedSku);
    // Has to be an ASSERT: the lines below dereference the optional, which is undefined when
    // parsing gave nothing.
    ASSERT_TRUE (feed.has_value());

    // The running version is the real one of this build, so the test relies on it being readable
    // and lower than 99.0.0.
    const auto offered = vtk::update::detail::decideUpdateForSlots (*feed, vtk::update::kCurrentVersion, { "linux_deb" });
    expectDecision (offered, true, "99.0.0+build.7", kDebAddress);

    // Changes a copy so that only the version differs from the feed that was just offered. On
    // x86-64 Linux and macOS the feed fills one of the build's own slots, so there the equal
    // version is what prevents the offer.
    auto sameAsRunning = *feed;
    sameAsRunning.desktopVersion = vtk::update::kCurrentVersion;
    expectDecision (decideUpdate (sameAsRunning, vtk::update::kCurrentVersion), false, "", "");
}

} // namespace
