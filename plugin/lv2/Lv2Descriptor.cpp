// Velour's LV2 entry point: the one plugin of the binary, its state interface, and the
// processor behind a handle for the UI in the same binary.
#include "plugin/lv2/Lv2Instance.h"
#include "plugin/lv2/Lv2Plugin.h"

#include <cstring>

namespace
{
using vlrp::lv2::Lv2Plugin;

Lv2Plugin& pluginOf (LV2_Handle instance) noexcept
{
    return *static_cast<Lv2Plugin*> (instance);
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    return Lv2Plugin::make (sampleRate, features);
}

LV2_State_Status save (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                       const LV2_Feature* const*)
{
    return pluginOf (instance).save (store, handle);
}

LV2_State_Status restore (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                          const LV2_Feature* const*)
{
    return pluginOf (instance).restore (retrieve, handle);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor descriptor {
    VELOUR_LV2_URI,
    instantiate,
    [] (LV2_Handle instance, uint32_t port, void* data) { pluginOf (instance).connect (port, data); },
    [] (LV2_Handle instance) { pluginOf (instance).activate(); },
    [] (LV2_Handle instance, uint32_t frames) { pluginOf (instance).run (frames); },
    [] (LV2_Handle) {},
    [] (LV2_Handle instance) { Lv2Plugin::destroy (&pluginOf (instance)); },
    extensionData,
};
} // namespace

vlrp::VelourAudioProcessor& vlrp::lv2::processorOf (LV2_Handle instance) noexcept
{
    return pluginOf (instance).processor();
}

// LV2_SYMBOL_EXPORT declares it extern "C", exported.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
