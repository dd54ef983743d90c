#pragma once

// What an LV2 host hands the plugin when it creates an instance, read the ways hosts
// really write it. The framework's LV2 entry takes the maximum block length only as
// an atom:Int of four bytes and fails on anything else; Audacity, for one, sends an
// atom:Int of eight. This reads every form that holds a whole number and hands the
// framework the one it expects.
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vlrp::lv2
{
/** The largest block length an instance is made for: the processor's buffers for
    it (a few per channel) stay in the tens of megabytes. */
constexpr std::int64_t kMaxBlockLength = std::int64_t { 1 } << 22;

/** The longest run given to an instance whose host names no maximum block length (it
    offers no options): the host's longer runs reach it cut into pieces of this. */
constexpr std::int32_t kDefaultMaxBlockLength = 4096;

/** The rates an instance is made for. */
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1536000.0;

/** The URIDs of the atom types a host may give a number as. */
struct NumberTypes
{
    explicit NumberTypes (const LV2_URID_Map& map);

    LV2_URID intType, longType, floatType, doubleType;
};

/** An option's value as a whole number: atom:Int of 4 or 8 bytes, atom:Long, or
    atom:Float / atom:Double holding a whole number. Empty for any other type or size,
    a fraction, or a value that is not finite. */
std::optional<std::int64_t> wholeNumberOf (const LV2_Options_Option& option, const NumberTypes& types);

/** The host's features with the block-length options rewritten as four-byte
    atom:Ints, and with the options and the promise of bounded runs that the framework
    insists on added where the host gives none. Everything it points to lives as long
    as it does. */
class InstanceFeatures
{
public:
    /** Null when no instance can be made from them: no URID map, or options without a
        maximum block length, or with one that is not a whole number in 1..kMaxBlockLength.
        A minimum or nominal block length that cannot be read is left out (the
        framework does not need them). A host without options gets
        kDefaultMaxBlockLength. */
    static std::unique_ptr<InstanceFeatures> from (const LV2_Feature* const* hostFeatures);

    /** True when the host did not promise to keep its runs within maxBlockLength(): the
        instance must be given longer ones in pieces. */
    bool runsNeedSplitting() const noexcept { return splitRuns; }
    std::int32_t maxBlockLength() const noexcept { return maximum; }

    InstanceFeatures (const InstanceFeatures&) = delete;
    InstanceFeatures& operator= (const InstanceFeatures&) = delete;
    InstanceFeatures (InstanceFeatures&&) = delete;
    InstanceFeatures& operator= (InstanceFeatures&&) = delete;

    const LV2_Feature* const* get() const noexcept { return features.data(); }

private:
    InstanceFeatures() = default;

    std::vector<LV2_Options_Option> options;
    std::vector<std::int32_t> values;
    LV2_Feature optionsFeature {};
    LV2_Feature boundedFeature {};
    std::vector<const LV2_Feature*> features;
    std::int32_t maximum = 0; // 0 until the host's maximum is read; a second one is refused
    bool splitRuns = false;
};

/** Whether an instance can be made at this rate. */
bool usableSampleRate (double sampleRate) noexcept;
} // namespace vlrp::lv2
