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

    /** The URIDs of the atom types a host may give a number as. */
    struct NumberTypes
    {
        explicit NumberTypes (const LV2_URID_Map& map)
            : intType (map.map (map.handle, LV2_ATOM__Int)),
              longType (map.map (map.handle, LV2_ATOM__Long)),
              floatType (map.map (map.handle, LV2_ATOM__Float)),
              doubleType (map.map (map.handle, LV2_ATOM__Double))
        {
        }

        LV2_URID intType, longType, floatType, doubleType;
    };

    /** An option's value as a whole number: atom:Int of 4 or 8 bytes, atom:Long, or
        atom:Float / atom:Double holding a whole number. Empty for any other type or size,
        a fraction, or a value that is not finite. */
    std::optional<std::int64_t> wholeNumberOf (const LV2_Options_Option& option, const NumberTypes& types)
    {
        if (option.value == nullptr || option.type == 0)
            return {};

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
} // namespace

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    const auto* feature = findFeature (features, uri);
    return feature != nullptr ? feature->data : nullptr;
}

std::optional<HostFeatures> readHostFeatures (const LV2_Feature* const* hostFeatures)
{
    HostFeatures result;
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (hostFeatures, LV2_URID__map));
    if (map == nullptr || map->map == nullptr)
        return result; // options cannot be read without it, nor a state saved

    result.map = map;
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (hostFeatures, LV2_OPTIONS__options));
    if (options == nullptr)
        return result;

    const NumberTypes types { *map };
    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto usable = [] (std::optional<std::int64_t> value) {
        return value.has_value() && *value >= 1 && *value <= kMaxBlockLength;
    };

    std::optional<std::int32_t> maximum, nominal;
    // The array ends at the first option without a value, as hosts write it.
    for (auto* option = options; option->value != nullptr; ++option)
    {
        if (option->key == maxKey)
        {
            const auto value = wholeNumberOf (*option, types);
            if (! usable (value) || maximum.has_value())
                return {}; // unreadable, absurd or said twice: the host is not what it says
            maximum = static_cast<std::int32_t> (*value);
        }
        else if (option->key == nominalKey)
        {
            if (const auto value = wholeNumberOf (*option, types); usable (value))
                nominal = static_cast<std::int32_t> (*value);
        }
    }

    if (maximum.has_value())
        result.maxBlockLength = *maximum;
    else if (nominal.has_value() && *nominal > kDefaultMaxBlockLength)
        result.maxBlockLength = *nominal;
    return result;
}

// Both ends are included: 1000 and 1536000 pass, NaN and the infinities do not.
bool usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
}
} // namespace vlrp::lv2
