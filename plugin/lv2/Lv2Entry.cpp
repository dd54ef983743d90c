// Velour's LV2 entry point, in front of the framework's: the framework's own
// `lv2_descriptor` is compiled under another name (see CMakeLists.txt), and this one
// hands out its descriptor with an `instantiate` that first puts the host's options
// into the form the framework reads, and refuses what no instance can be made from.
// For a host that promises no bound on its runs, the runs are cut into pieces the
// instance was made for (Lv2SplitRuns.h).
#include "plugin/lv2/Lv2Options.h"
#include "plugin/lv2/Lv2SplitRuns.h"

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
    auto* instance = framework.instantiate (&framework, sampleRate, bundlePath, normalised->get());

    if (instance != nullptr && normalised->runsNeedSplitting()
        && ! vlrp::lv2::startSplittingRuns (framework, instance, static_cast<uint32_t> (normalised->maxBlockLength())))
    {
        framework.cleanup (instance);
        return nullptr;
    }
    return instance;
}

void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    if (auto* splitter = vlrp::lv2::splitRunsOf (instance))
        splitter->connect (port, data);
    else
        frameworkDescriptor().connect_port (instance, port, data);
}

void run (LV2_Handle instance, uint32_t frames)
{
    if (auto* splitter = vlrp::lv2::splitRunsOf (instance))
        splitter->run (frames);
    else
        frameworkDescriptor().run (instance, frames);
}

void cleanup (LV2_Handle instance)
{
    vlrp::lv2::stopSplittingRuns (instance);
    frameworkDescriptor().cleanup (instance);
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = [] {
        auto ours = frameworkDescriptor();
        ours.instantiate = instantiate;
        ours.connect_port = connectPort;
        ours.run = run;
        ours.cleanup = cleanup;
        return ours;
    }();
    return index == 0 ? &descriptor : nullptr;
}
