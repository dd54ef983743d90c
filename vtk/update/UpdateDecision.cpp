/*
 * Compares the running version with the one in a feed and picks a download address for this
 * platform. Each test that fails returns a default UpdateDecision, meaning no update, and the
 * result is filled in only after the last test. decideUpdate supplies the slot list fixed at
 * compile time, while decideUpdateForSlots takes any list and so does not depend on the platform.
 */
#include "vtk/update/UpdateDecision.h"

#include "vtk/update/Semver.h"
#include "vtk/update/UrlRules.h"

#include <algorithm>
#include <tuple>

namespace vtk::update
{

namespace detail
{
    std::vector<std::string_view> platformSlots()
    {
#if defined(__linux__) && defined(__x86_64__)
        // The views point at string literals, so they stay valid after the return.
        return { "linux_deb", "linux_appimage" };
#elif defined(__linux__) && defined(__aarch64__)
        return { "linux_deb_arm64", "linux_appimage_arm64" };
#elif defined(_WIN32) && defined(__x86_64__)
        return { "windows" };
#elif defined(__APPLE__) && defined(__x86_64__)
        return { "mac_x64", "mac_legacy_x64" };
#else
        return {};
#endif
    }

    UpdateDecision decideUpdateForSlots (const Feed& feed,
                                         std::string_view runningVersion,
                                         const std::vector<std::string_view>& slotOrder)
    {
        try
        {
            if (feed.sku != kFeedSku)
                return {};

            const auto running = parseSemver (runningVersion);
            const auto offered = parseSemver (feed.desktopVersion);

            if (! running || ! offered)
                return {};

            // A pre-release is never offered.
            if (! offered->preRelease.empty())
                return {};

            // Tuples compare field by field as numbers, so 1.10.0 is newer than 1.9.5. They hold
            // references into offered and running, which must stay alive while the tuples are
            // used.
            const auto offeredCore = std::tie (offered->major, offered->minor, offered->patch);
            const auto runningCore = std::tie (running->major, running->minor, running->patch);

            if (offeredCore < runningCore)
                return {};

            // A release follows its own pre-releases, but not itself.
            if (offeredCore == runningCore && running->preRelease.empty())
                return {};

            const std::string* address = nullptr;

            for (const auto name : slotOrder)
            {
                // The position in kSlotNames is also the index into feed.downloads: "linux_deb" is
                // found at 5, so downloads[5] is read.
                const auto slot = std::find (kSlotNames.begin(), kSlotNames.end(), name);

                if (slot == kSlotNames.end())
                    continue;

                const auto& entry = feed.downloads[static_cast<std::size_t> (slot - kSlotNames.begin())];

                if (! entry.empty())
                {
                    // The first non-empty slot is final. If its address fails the check below, the
                    // answer is no update, and later slots are not tried.
                    address = &entry;
                    break;
                }
            }

            // The address check matters for a Feed that did not come from parseVersionsFeed.
            if (address == nullptr || ! isLaunchableHttpUrl (*address))
                return {};

            UpdateDecision decision;
            decision.updateAvailable = true;
            decision.latestVersion = feed.desktopVersion;
            // address points into the feed, so the text is copied for the decision to outlive it.
            decision.downloadUrl = *address;
            return decision;
        }
        catch (...)
        {
            return {};
        }
    }
} // namespace detail

UpdateDecision decideUpdate (const Feed& feed, std::string_view runningVersion)
{
    // platformSlots() allocates its list before decideUpdateForSlots is entered, so a failure
    // there is caught only by this block.
    try
    {
        return detail::decideUpdateForSlots (feed, runningVersion, detail::platformSlots());
    }
    catch (...)
    {
        return {};
    }
}

} // namespace vtk::update
