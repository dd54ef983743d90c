/*
 * Reads a version feed from JSON text into a Feed, or rejects it as a whole. Size and depth limits
 * apply first, then each object is checked for unknown keys before its members are read. The
 * helpers return pointers into the parsed tree, so root must stay alive until the values have been
 * copied into the Feed.
 */
#include "vtk/update/VersionsFeed.h"

#include "vtk/json/HardenedJson.h"
#include "vtk/update/Semver.h"
#include "vtk/update/UrlRules.h"

#include <algorithm>

namespace vtk::update
{

namespace detail
{
    bool keysWithin (const nlohmann::json& object, const std::string_view* names, std::size_t numNames)
    {
        if (! object.is_object())
            return false;

        const auto* namesEnd = names + numNames;

        // Only unknown keys are caught here. A missing key passes, and the caller finds it when it
        // looks the member up.
        for (const auto& item : object.items())
        {
            const std::string_view key (item.key());

            if (std::find (names, namesEnd, key) == namesEnd)
                return false;
        }

        return true;
    }
} // namespace detail

namespace
{
    // The member's value when present and of string kind, else null.
    const std::string* findString (const nlohmann::json& object, const char* key)
    {
        const auto it = object.find (key);
        // get_ptr gives null for a value of another kind, so a number under the key is treated
        // like a missing member.
        return it == object.end() ? nullptr : it->get_ptr<const std::string*>();
    }

    // The member when present and an object, else null.
    const nlohmann::json* findObject (const nlohmann::json& object, const char* key)
    {
        const auto it = object.find (key);
        return (it == object.end() || ! it->is_object()) ? nullptr : &*it;
    }
} // namespace

std::optional<Feed> parseVersionsFeed (std::string_view text, std::string_view expectedSku)
{
    static constexpr std::array<std::string_view, 3> kRootKeys { "sku", "desktop", "mobile" };
    static constexpr std::array<std::string_view, 2> kDesktopKeys { "version", "downloads" };
    static constexpr std::array<std::string_view, 1> kMobileKeys { "version" };

    try
    {
        // Checked before parsing, so an oversized text costs no parsing work.
        if (text.empty() || text.size() > kFeedMaxBytes)
            return std::nullopt;

        const auto root = json::parseHardened (reinterpret_cast<const unsigned char*> (text.data()),
                                               text.size(),
                                               kFeedMaxBytes,
                                               kFeedMaxDepth);

        if (! root.is_object() || ! detail::keysWithin (root, kRootKeys))
            return std::nullopt;

        const auto* sku = findString (root, "sku");

        // A feed for another product is rejected even when it is otherwise valid.
        if (sku == nullptr || std::string_view (*sku) != expectedSku)
            return std::nullopt;

        const auto* desktop = findObject (root, "desktop");

        if (desktop == nullptr || ! detail::keysWithin (*desktop, kDesktopKeys))
            return std::nullopt;

        const auto* version = findString (*desktop, "version");

        // The parsed result is only a test; the text itself is kept, and decideUpdateForSlots
        // parses it again.
        if (version == nullptr || ! parseSemver (*version))
            return std::nullopt;

        const auto* downloads = findObject (*desktop, "downloads");

        // An empty "downloads" object passes and gives a Feed with every slot empty.
        if (downloads == nullptr || ! detail::keysWithin (*downloads, kSlotNames))
            return std::nullopt;

        Feed feed;
        feed.sku = *sku;
        feed.desktopVersion = *version;

        for (std::size_t slot = 0; slot < kSlotNames.size(); ++slot)
        {
            const auto it = downloads->find (std::string (kSlotNames[slot]));

            if (it == downloads->end())
                continue;

            const auto* address = it->get_ptr<const std::string*>();

            // A slot that is present must hold a usable address, and an empty string is not one.
            // An empty entry in Feed::downloads therefore means that the slot was absent. One bad
            // slot rejects the feed, even if this platform would not use it.
            if (address == nullptr || ! detail::isLaunchableHttpUrl (*address))
                return std::nullopt;

            feed.downloads[slot] = *address;
        }

        // "mobile" may be left out, but when present it must hold a valid version. It is checked
        // and not stored, since Feed has no field for it.
        if (root.contains ("mobile"))
        {
            const auto* mobile = findObject (root, "mobile");

            if (mobile == nullptr || ! detail::keysWithin (*mobile, kMobileKeys))
                return std::nullopt;

            const auto* mobileVersion = findString (*mobile, "version");

            if (mobileVersion == nullptr || ! parseSemver (*mobileVersion))
                return std::nullopt;
        }

        return feed;
    }
    catch (...)
    {
        // Exceptions thrown while parsing or copying end up here and count as a rejected feed.
        return std::nullopt;
    }
}

} // namespace vtk::update
