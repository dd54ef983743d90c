// The built LV2 binary as the LV2 tests load it: its path from the command line, its
// entry point found as hosts find it, and a URID map as a host keeps one.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace vlrp::test
{
/** The path of libVelour.so inside the built bundle, as given on the command line. */
inline std::string lv2Binary;

/** The plugin's descriptor, from the binary loaded once; null if it does not load. */
inline const LV2_Descriptor* lv2Descriptor()
{
    static void* library = ::dlopen (lv2Binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    auto* entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (::dlsym (library, "lv2_descriptor"));
    return entry != nullptr ? entry (0) : nullptr;
}

/** One host's URID map, shared by its instances as a host's is, behind a lock as hosts
    keep it (it is called off the audio thread only). */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto [where, added] = ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        return where->second;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

/** A test binary's main: GoogleTest's own arguments, then the path of libVelour.so. */
inline int runLv2Tests (int argc, char** argv, const char* name)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s PATH/TO/libVelour.so\n", name);
        return 2;
    }
    lv2Binary = argv[1];
    return RUN_ALL_TESTS();
}
} // namespace vlrp::test
