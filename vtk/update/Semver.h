#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtk::update
{

/** A parsed semantic version. Build metadata is checked when parsing but not kept. */
struct Semver
{
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease; // in written order; empty for a release
};

/** Parses Semantic Versioning 2.0.0 text, with each core number limited to 18
    digits so that it always fits. Returns nothing for anything else; never throws.
*/
std::optional<Semver> parseSemver (std::string_view text);

} // namespace vtk::update
