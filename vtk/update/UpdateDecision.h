#pragma once

#include "vtk/update/VersionsFeed.h"

#include <string>
#include <string_view>
#include <vector>

namespace vtk::update
{

/** Whether a feed offers this build something newer, and where to get it.
    A negative decision always has both texts empty.
*/
struct UpdateDecision
{
    bool updateAvailable = false;
    std::string latestVersion; // the feed's desktop version text, build metadata included
    std::string downloadUrl;
};

/** Decides for the running platform's download slots (see detail::platformSlots). Never throws. */
UpdateDecision decideUpdate (const Feed& feed, std::string_view runningVersion);

namespace detail
{
    /** The download slots this build may take, most preferred first: on Linux
        x86-64 "linux_deb" then "linux_appimage", on Linux arm64 "linux_deb_arm64"
        then "linux_appimage_arm64", on macOS x86-64 "mac_x64" then
        "mac_legacy_x64". Empty on a platform we ship no download for.
    */
    std::vector<std::string_view> platformSlots();

    /** The decision for a build that takes the first non-empty slot of slotOrder.
        Names that are not in kSlotNames are passed over.
    */
    UpdateDecision decideUpdateForSlots (const Feed& feed,
                                         std::string_view runningVersion,
                                         const std::vector<std::string_view>& slotOrder);
} // namespace detail

} // namespace vtk::update
