// libFuzzer entry: the version feed reader on arbitrary bytes.
#include "vtk/update/UpdateDecision.h"
#include "vtk/update/VersionsFeed.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes that parse into a feed also go through the update decision, whose result is dropped.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The input need not end in a null, so the view carries its size.
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    if (const auto feed = vtk::update::parseVersionsFeed (text, vtk::update::kFeedSku))
        (void) vtk::update::decideUpdate (*feed, "1.0.1");

    return 0;
}
