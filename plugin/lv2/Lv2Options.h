#pragma once

// What an LV2 host hands the plugin when it creates an instance, read the ways hosts
// really write it: the block lengths as atom:Int of four or eight bytes (Audacity
// sends eight), atom:Long, or a float holding a whole number. Runs of any length are
// served in pieces, so a host that names no maximum gets one of ours.
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>

namespace vlrp::lv2
{
/** The largest piece an instance is made for: the processor's buffers for it (a few
    per channel) stay in the tens of megabytes. */
constexpr std::int64_t kMaxBlockLength = std::int64_t { 1 } << 22;

/** The piece length of an instance whose host names no maximum block length. */
constexpr std::int32_t kDefaultMaxBlockLength = 4096;

/** The rates an instance is made for. */
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1536000.0;

/** The data of the host's feature of this URI, or null when the host offers none. */
const void* featureData (const LV2_Feature* const* features, const char* uri);

/** What an instance is made from. */
struct HostFeatures
{
    const LV2_URID_Map* map = nullptr; // null from a host without one (lv2apply)
    /** The longest piece a run is processed in: the host's maximum block length, or
        without one its nominal length (at least kDefaultMaxBlockLength). */
    std::int32_t maxBlockLength = kDefaultMaxBlockLength;
};

/** Nothing when no instance can be made from the host's features: a maximum block
    length that is not a whole number in 1..kMaxBlockLength, or one said twice. A
    minimum or nominal length that cannot be read is left out. */
std::optional<HostFeatures> readHostFeatures (const LV2_Feature* const* hostFeatures);

/** Whether an instance can be made at this rate. */
bool usableSampleRate (double sampleRate) noexcept;
} // namespace vlrp::lv2
