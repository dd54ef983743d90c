/*
 * Rebuilds the feature list a host passes at instantiation into one the framework accepts.
 * InstanceFeatures::from finds the URID map and the options by URI, reads the block-length options
 * through wholeNumberOf, and stores them again as 32-bit values inside the object. The new list
 * mixes pointers to those copies with pointers to the host's own entries, so it is usable only
 * while both the object and the host's data live. A null result means the instance must not be
 * made.
 */
#include "Lv2Options.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cmath>
#include <cstring>

namespace vlrp::lv2
{
namespace
{
    template <typename Value>
    Value read (const void* data)
    {
        Value value;
        std::memcpy (&value, data, sizeof (value)); // hosts align nothing for us
        return value;
    }

    // The bound of 2^62 keeps the cast defined, as a double outside the range of int64 has no
    // valid conversion. 512.0 gives 512; 512.5 differs from its floor and gives nothing.
    std::optional<std::int64_t> wholeNumber (double value)
    {
        if (! std::isfinite (value) || value != std::floor (value) || std::abs (value) > 0x1p62)
            return {};
        return static_cast<std::int64_t> (value);
    }

    // The list ends at a null pointer, and a null list counts as empty.
    const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
                return *feature;
        return nullptr;
    }

    // Null both for an absent feature and for one present without data; from() treats the two
    // alike.
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        const auto* feature = findFeature (features, uri);
        return feature != nullptr ? feature->data : nullptr;
    }
} // namespace

NumberTypes::NumberTypes (const LV2_URID_Map& map)
    : intType (map.map (map.handle, LV2_ATOM__Int)),
      longType (map.map (map.handle, LV2_ATOM__Long)),
      floatType (map.map (map.handle, LV2_ATOM__Float)),
      doubleType (map.map (map.handle, LV2_ATOM__Double))
{
}

std::optional<std::int64_t> wholeNumberOf (const LV2_Options_Option& option, const NumberTypes& types)
{
    // An LV2 map returns 0 for a URI it cannot map. Without the test for 0, an untyped option
    // would match a number type whose mapping had failed.
    if (option.value == nullptr || option.type == 0)
        return {};

    // The size decides how many bytes are read, not the type: an eight-byte atom:Int is read as 64
    // bits, a four-byte atom:Long as 32.
    if (option.type == types.intType || option.type == types.longType)
    {
        if (option.size == sizeof (std::int32_t))
            return read<std::int32_t> (option.value);
        if (option.size == sizeof (std::int64_t))
            return read<std::int64_t> (option.value);
        return {};
    }
    if (option.type == types.floatType && option.size == sizeof (float))
        return wholeNumber (read<float> (option.value));
    if (option.type == types.doubleType && option.size == sizeof (double))
        return wholeNumber (read<double> (option.value));
    return {};
}

std::unique_ptr<InstanceFeatures> InstanceFeatures::from (const LV2_Feature* const* hostFeatures)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (hostFeatures, LV2_URID__map));
    const auto* hostOptions = static_cast<const LV2_Options_Option*> (featureData (hostFeatures, LV2_OPTIONS__options));
    if (map == nullptr || map->map == nullptr)
        return nullptr;

    const NumberTypes types { *map };
    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto blockKeys = { maxKey, map->map (map->handle, LV2_BUF_SIZE__minBlockLength),
                             map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength) };
    const auto isBlockKey = [&] (LV2_URID key) {
        for (auto k : blockKeys)
            if (k == key)
                return true;
        return false;
    };

    std::unique_ptr<InstanceFeatures> result { new InstanceFeatures() };
    const LV2_Options_Option none { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    // Shaped like a host's own option, so a host without options takes the same loop and ends with
    // a maximum of 4096.
    const LV2_Options_Option defaultMaximum { LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (kDefaultMaxBlockLength),
                                              types.intType, &kDefaultMaxBlockLength };
    const LV2_Options_Option fromNoHost[] = { defaultMaximum, none };
    const auto* given = hostOptions != nullptr ? hostOptions : fromNoHost;

    // Counts options of every key, so the space reserved is at least the number of values stored.
    std::size_t count = 0;
    // The array ends at the first option without a value, as the framework reads it.
    for (auto* option = given; option->value != nullptr; ++option)
        ++count;
    result->values.reserve (count); // the options point into it: it never grows past this

    for (auto* option = given; option->value != nullptr; ++option)
    {
        if (! isBlockKey (option->key))
        {
            // A shallow copy: its value pointer still leads into the host's memory.
            result->options.push_back (*option);
            continue;
        }

        const auto value = wholeNumberOf (*option, types);
        // Checked in 64 bits, before the casts below narrow it: 4194304 passes, 4194305 does not.
        const bool usable = value.has_value() && *value >= 1 && *value <= kMaxBlockLength;

        if (option->key == maxKey)
        {
            // Usable values start at 1, so a nonzero maximum can only come from an earlier option
            // with this key. The repeat is refused even if both agree.
            if (! usable || result->maximum != 0)
                return nullptr; // unreadable, absurd or said twice
            result->maximum = static_cast<std::int32_t> (*value);
        }
        else if (! usable)
        {
            continue;
        }

        result->values.push_back (static_cast<std::int32_t> (*value));
        // Context, subject and key stay as the host gave them.
        auto normalised = *option;
        normalised.size = sizeof (std::int32_t);
        normalised.type = types.intType;
        normalised.value = &result->values.back();
        result->options.push_back (normalised);
    }

    if (result->maximum == 0)
        return nullptr;

    // The terminator must go in before options.data() is taken: a later push could move the array
    // and leave optionsFeature pointing at freed memory.
    result->options.push_back (none);
    result->optionsFeature = { LV2_OPTIONS__options, result->options.data() };
    result->boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    // Keeps the host's order; entries other than the options are passed on by pointer, not copied.
    for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
    {
        const bool isOptions = (*feature)->URI != nullptr && std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0;
        result->features.push_back (isOptions ? &result->optionsFeature : *feature);
    }

    if (hostOptions == nullptr)
        result->features.push_back (&result->optionsFeature);

    // Without the host's promise, runs longer than the maximum are cut up before they
    // reach the framework, which can then be promised them.
    if (findFeature (hostFeatures, LV2_BUF_SIZE__boundedBlockLength) == nullptr)
    {
        result->splitRuns = true;
        result->features.push_back (&result->boundedFeature);
    }

    result->features.push_back (nullptr);
    return result;
}

// Both ends are included: 1000 and 1536000 pass, NaN and the infinities do not.
bool usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
}
} // namespace vlrp::lv2
