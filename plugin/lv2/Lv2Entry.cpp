// Velour's LV2 entry point, in front of the framework's: the framework's own
// `lv2_descriptor` is compiled under another name (see CMakeLists.txt), and this one
// hands out its descriptor with an `instantiate` that first puts the host's options
// into the form the framework reads, and refuses what no instance can be made from.
#include "plugin/lv2/Lv2Options.h"

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);

namespace
{
const LV2_Descriptor& frameworkDescriptor()
{
    static const LV2_Descriptor* descriptor = juce_lv2_descriptor (0);
    return *descriptor;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    if (! vlrp::lv2::usableSampleRate (sampleRate))
        return nullptr;

    const auto normalised = vlrp::lv2::InstanceFeatures::from (features);
    if (normalised == nullptr)
        return nullptr;

    const auto& framework = frameworkDescriptor();
    return framework.instantiate (&framework, sampleRate, bundlePath, normalised->get());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = [] {
        auto ours = frameworkDescriptor();
        ours.instantiate = instantiate;
        return ours;
    }();
    return index == 0 ? &descriptor : nullptr;
}
