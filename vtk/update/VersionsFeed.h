#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vtk::update
{

/** The download slots of the feed. The order fixes the index into Feed::downloads
    and the order in which a build looks at its slots.
*/
inline constexpr std::array<std::string_view, 9> kSlotNames {
    "mac_x64",
    "mac_arm64",
    "mac_legacy_x64",
    "mac_legacy_arm64",
    "windows",
    "linux_deb",
    "linux_appimage",
    "linux_deb_arm64",
    "linux_appimage_arm64",
};

/** This product's feed identifier: the required "sku" and the feed's path segment. */
inline constexpr std::string_view kFeedSku = "velour";

/** Largest feed document we accept, and its deepest nesting. */
inline constexpr std::size_t kFeedMaxBytes = 16384;
inline constexpr int kFeedMaxDepth = 8;

/** A version feed that passed every rule. */
struct Feed
{
    std::string sku;
    std::string desktopVersion;                           // raw text, build metadata included
    std::array<std::string, kSlotNames.size()> downloads; // indexed like kSlotNames; empty when absent
};

/** Reads a version feed document. Any breach of its shape or limits, anywhere,
    rejects the whole feed. Never throws.
*/
std::optional<Feed> parseVersionsFeed (std::string_view text, std::string_view expectedSku);

namespace detail
{
    /** True when every key of the object is one of the given names (exact,
        case-sensitive). An empty object passes; a value that is not an object fails.
    */
    bool keysWithin (const nlohmann::json& object, const std::string_view* names, std::size_t numNames);

    template <std::size_t N>
    bool keysWithin (const nlohmann::json& object, const std::array<std::string_view, N>& names)
    {
        return keysWithin (object, names.data(), names.size());
    }
} // namespace detail

} // namespace vtk::update
