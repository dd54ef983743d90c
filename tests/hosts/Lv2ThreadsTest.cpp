// The built LV2 binary with instances made, run, saved, restored and cleaned up on
// several threads at once, as hosts with a thread per track or per session do: the
// instances share nothing that one thread writes while another reads. Run in the
// ThreadSanitizer tree, where any data race between them fails.
//
//   velour_lv2_threads_test PATH/TO/libVelour.so
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "tests/support/Lv2TestLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vlrp::test::UridMap;

const LV2_Descriptor* descriptor() { return vlrp::test::lv2Descriptor(); }

// The saved properties of one instance, as a host keeps them.
struct SavedState
{
    std::map<uint32_t, std::pair<uint32_t, std::vector<char>>> properties;

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        const auto* bytes = static_cast<const char*> (value);
        static_cast<SavedState*> (handle)->properties[key] = { type, std::vector<char> (bytes, bytes + size) };
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& properties = static_cast<SavedState*> (handle)->properties;
        const auto found = properties.find (key);
        if (found == properties.end())
            return nullptr;
        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.second.data();
    }
};

// An instance's whole life on the calling thread; its output's sum, which must come
// out finite.
double lifeOfAnInstance (UridMap& uridMap, int seed)
{
    const auto* plugin = descriptor();
    const int32_t maxBlock = 256;
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), uridMap.map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature map { LV2_URID__map, &uridMap.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* features[] = { &map, &optionsFeature, nullptr };

    auto* instance = plugin->instantiate (plugin, 48000.0, "/nowhere/", features);
    if (instance == nullptr)
        return std::nan ("");

    std::array<float, 300> left {}, right {}, outLeft {}, outRight {};
    std::array<float, 10> controls { 500.0f, 0.032f, 1.0f, -35.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f };
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    plugin->connect_port (instance, 0, left.data());
    plugin->connect_port (instance, 1, right.data());
    plugin->connect_port (instance, 2, outLeft.data());
    plugin->connect_port (instance, 3, outRight.data());
    plugin->connect_port (instance, 6, &latency);
    plugin->connect_port (instance, 7, &freeWheeling);
    plugin->connect_port (instance, 8, &enabled);
    for (uint32_t i = 0; i < controls.size(); ++i)
        plugin->connect_port (instance, 9 + i, &controls[i]);
    plugin->activate (instance);

    const auto* state = static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface));
    SavedState saved;
    double sum = 0.0;
    for (int run = 0; run < 60; ++run)
    {
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = 0.5f * std::sin (0.01f * static_cast<float> (seed * 1000 + run * 300 + static_cast<int> (i)));
            right[i] = (run % 8 < 4) ? left[i] : 0.0f;
        }
        controls[0] = 200.0f + 100.0f * static_cast<float> ((run + seed) % 40); // the cutoff, moved by the host
        controls[7] = static_cast<float> ((run / 10) % 2);                      // mono sum on and off
        plugin->run (instance, static_cast<uint32_t> ((run * 37 + seed) % 300));
        for (const auto sample : outLeft)
            sum += sample;

        if (run == 20)
            state->save (instance, SavedState::store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        if (run == 40)
            state->restore (instance, SavedState::retrieve, &saved, 0, features);
    }
    plugin->deactivate (instance);
    plugin->cleanup (instance);
    return sum;
}

TEST (Lv2Threads, InstancesMadeRunAndCleanedUpOnSeveralThreadsAtOnce)
{
    ASSERT_NE (descriptor(), nullptr) << ::dlerror();
    UridMap uridMap;

    // Each thread makes instances one after another: their starts and ends on one
    // thread overlap the others' runs.
    constexpr int threads = 4, instancesEach = 3;
    std::array<std::array<double, instancesEach>, threads> sums {};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back ([&, t] {
            for (int i = 0; i < instancesEach; ++i)
                sums[static_cast<std::size_t> (t)][static_cast<std::size_t> (i)] = lifeOfAnInstance (uridMap, t * instancesEach + i);
        });
    for (auto& thread : running)
        thread.join();

    for (const auto& each : sums)
        for (const auto sum : each)
            EXPECT_TRUE (std::isfinite (sum)) << "an instance was not made or gave no number";
}
} // namespace

int main (int argc, char** argv)
{
    return vlrp::test::runLv2Tests (argc, argv, "velour_lv2_threads_test");
}
