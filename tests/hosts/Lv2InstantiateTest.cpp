// The built LV2 binary's entry point, as hosts call it, over the ways hosts pass the
// block lengths: the forms that hold a usable whole number make an instance, the
// rest make none (null to the host), and nothing crashes.
//
//   velour_lv2_instantiate_test PATH/TO/libVelour.so
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
std::string pluginBinary;

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); } };

private:
    std::vector<std::string> uris;
};

// One option's value, as the host lays it out.
struct Value
{
    const char* type; // an atom type URI, or nullptr for a type nobody knows
    std::vector<unsigned char> bytes;
};

template <typename T>
Value as (const char* type, T value)
{
    std::vector<unsigned char> bytes (sizeof (T));
    std::memcpy (bytes.data(), &value, sizeof (T));
    return { type, bytes };
}

const LV2_Descriptor* descriptor()
{
    static void* library = ::dlopen (pluginBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    auto* entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (::dlsym (library, "lv2_descriptor"));
    return entry != nullptr ? entry (0) : nullptr;
}

// Makes an instance the way a host does: URID map, bounded block lengths, options.
LV2_Handle instantiate (const std::vector<std::pair<const char*, Value>>& blockOptions, double rate = 48000.0,
                        bool withOptionsFeature = true)
{
    UridMap uridMap;
    std::vector<LV2_Options_Option> options;
    for (const auto& [key, value] : blockOptions)
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, uridMap.map (key), static_cast<uint32_t> (value.bytes.size()),
                             value.type != nullptr ? uridMap.map (value.type) : 0, value.bytes.data() });
    const float rateOption = 48000.0f;
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_PARAMETERS__sampleRate), sizeof (float),
                         uridMap.map (LV2_ATOM__Float), &rateOption });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    const LV2_Feature map { LV2_URID__map, &uridMap.feature };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    const LV2_Feature* features[] = { &map, &bounded, withOptionsFeature ? &optionsFeature : nullptr, nullptr };

    const auto* plugin = descriptor();
    return plugin->instantiate (plugin, rate, "/nowhere/", features);
}

constexpr auto maxBlock = LV2_BUF_SIZE__maxBlockLength;
constexpr auto minBlock = LV2_BUF_SIZE__minBlockLength;
constexpr auto nominalBlock = LV2_BUF_SIZE__nominalBlockLength;
constexpr auto atomInt = LV2_ATOM__Int;
constexpr auto atomLong = LV2_ATOM__Long;
constexpr auto atomFloat = LV2_ATOM__Float;
constexpr auto atomDouble = LV2_ATOM__Double;

TEST (Lv2Instantiate, ReadsTheBlockLengthInEveryFormHostsUse)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();

    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, Value>> options;
        bool makesAnInstance;
    } cases[] = {
        { "atom:Int, 4 bytes (the framework's own form)", { { maxBlock, as<int32_t> (atomInt, 512) } }, true },
        { "atom:Int, 8 bytes (Audacity)",
          { { minBlock, as<int64_t> (atomInt, 1) }, { maxBlock, as<int64_t> (atomInt, 8192) }, { nominalBlock, as<int64_t> (atomInt, 1024) } },
          true },
        { "atom:Long", { { maxBlock, as<int64_t> (atomLong, 4096) } }, true },
        { "atom:Float holding a whole number", { { maxBlock, as<float> (atomFloat, 1024.0f) } }, true },
        { "atom:Double holding a whole number", { { maxBlock, as<double> (atomDouble, 2048.0) } }, true },
        { "the largest block length taken", { { maxBlock, as<int32_t> (atomInt, 1 << 22) } }, true },
        { "an unreadable nominal length is left out", { { maxBlock, as<int32_t> (atomInt, 512) }, { nominalBlock, as<double> (atomDouble, 0.5) } }, true },
        { "missing", {}, false },
        { "only a nominal length", { { nominalBlock, as<int32_t> (atomInt, 512) } }, false },
        { "a type nobody knows", { { maxBlock, as<int32_t> (nullptr, 512) } }, false },
        { "a string", { { maxBlock, Value { LV2_ATOM__String, { '5', '1', '2', 0 } } } }, false },
        { "atom:Int of 2 bytes", { { maxBlock, as<int16_t> (atomInt, 512) } }, false },
        { "a fraction", { { maxBlock, as<float> (atomFloat, 511.5f) } }, false },
        { "not a number", { { maxBlock, as<double> (atomDouble, std::numeric_limits<double>::quiet_NaN()) } }, false },
        { "infinite", { { maxBlock, as<float> (atomFloat, std::numeric_limits<float>::infinity()) } }, false },
        { "zero", { { maxBlock, as<int32_t> (atomInt, 0) } }, false },
        { "negative", { { maxBlock, as<int64_t> (atomLong, -512) } }, false },
        { "huge", { { maxBlock, as<int64_t> (atomInt, int64_t { 1 } << 40) } }, false },
        { "just past the largest", { { maxBlock, as<int32_t> (atomInt, (1 << 22) + 1) } }, false },
        { "said twice", { { maxBlock, as<int32_t> (atomInt, 512) }, { maxBlock, as<int32_t> (atomInt, 1024) } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* instance = instantiate (c.options);
        EXPECT_EQ (instance != nullptr, c.makesAnInstance);
        if (instance != nullptr)
            descriptor()->cleanup (instance);
    }
}

TEST (Lv2Instantiate, RefusesRatesAndHostsItCannotServe)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();
    const std::vector<std::pair<const char*, Value>> options { { maxBlock, as<int32_t> (atomInt, 512) } };

    for (const double rate : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        SCOPED_TRACE (rate);
        EXPECT_EQ (instantiate (options, rate), nullptr);
    }
    EXPECT_EQ (instantiate (options, 48000.0, false), nullptr) << "no options feature";

    auto* instance = instantiate (options, 192000.0);
    EXPECT_NE (instance, nullptr);
    if (instance != nullptr)
        descriptor()->cleanup (instance);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: velour_lv2_instantiate_test PATH/TO/libVelour.so\n");
        return 2;
    }
    pluginBinary = argv[1];
    return RUN_ALL_TESTS();
}
