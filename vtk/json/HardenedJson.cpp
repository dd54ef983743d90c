#include "vtk/json/HardenedJson.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vtk::json
{

namespace
{
    bool startsWithByteOrderMark (const unsigned char* bytes, std::size_t numBytes)
    {
        return numBytes >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    }

    // Watches the parser's events for depth and repeated keys. Once it has
    // refused something it refuses everything after: the library stops
    // reporting the ends of discarded containers, so the key sets could no
    // longer be kept in step, and the document is lost anyway.
    struct LimitWatcher
    {
        int maxDepth = 0;
        bool rejected = false;
        std::vector<std::set<std::string>> keysPerObject;

        bool onEvent (int depth, nlohmann::json::parse_event_t event, const nlohmann::json& parsed)
        {
            using Event = nlohmann::json::parse_event_t;

            if (rejected)
                return false;

            if (depth > maxDepth)
                return reject();

            switch (event)
            {
                case Event::object_start:
                    keysPerObject.emplace_back();
                    break;

                case Event::key:
                {
                    const auto* key = parsed.get_ptr<const std::string*>();

                    if (key == nullptr || keysPerObject.empty())
                        return reject();

                    if (! keysPerObject.back().insert (*key).second)
                        return reject();

                    break;
                }

                case Event::object_end:
                    if (keysPerObject.empty())
                        return reject();

                    keysPerObject.pop_back();
                    break;

                case Event::array_start:
                case Event::array_end:
                case Event::value:
                default:
                    break;
            }

            return true;
        }

        bool reject()
        {
            rejected = true;
            keysPerObject.clear();
            return false;
        }
    };
} // namespace

nlohmann::json parseHardened (const unsigned char* bytes, std::size_t numBytes, std::size_t maxBytes, int maxDepth)
{
    const nlohmann::json discarded (nlohmann::json::value_t::discarded);

    if (bytes == nullptr || numBytes == 0 || numBytes > maxBytes)
        return discarded;

    const auto* end = bytes + numBytes;

    if (startsWithByteOrderMark (bytes, numBytes) || std::find (bytes, end, 0) != end)
        return discarded;

    try
    {
        LimitWatcher watcher;
        watcher.maxDepth = maxDepth;

        auto result = nlohmann::json::parse (
            bytes,
            end,
            [&watcher] (int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) { return watcher.onEvent (depth, event, parsed); },
            false,
            false);

        // A document the callback refused comes back as null rather than as
        // the discarded value, so the flag decides.
        if (watcher.rejected || result.is_discarded())
            return discarded;

        return result;
    }
    catch (...)
    {
        return discarded;
    }
}

} // namespace vtk::json
