// libFuzzer entry: the browser-address check on arbitrary bytes.
#include "vtk/update/UrlRules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    (void) vtk::update::detail::isLaunchableHttpUrl (std::string_view (reinterpret_cast<const char*> (data), size));
    return 0;
}
