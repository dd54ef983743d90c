// What a CLAP host looks up in Velour.clap: the entry, its one factory, one plugin.
#include "ClapPlugin.h"

#include <cstring>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace vlrp::clap
{
namespace
{
    // The framework registers its window classes with the module's handle: this
    // library's, not the host program's.
    bool initialise (const char*)
    {
#if JUCE_WINDOWS
        HMODULE module = nullptr;
        if (GetModuleHandleExA (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCSTR> (&initialise), &module))
            juce::Process::setCurrentModuleInstanceHandle (module);
#endif
        return true;
    }

    const char* const kFeatures[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_FILTER,
                                      CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr };
} // namespace

// The ID is what sessions store: never change it.
const clap_plugin_descriptor_t kDescriptor {
    CLAP_VERSION_INIT,
    VELOUR_CLAP_ID,
    "Velour",
    VELOUR_COMPANY,
    VELOUR_WEBSITE,
    "",
    "",
    VELOUR_VERSION_STRING,
    "A four-pole low-pass filter with an envelope on its cutoff",
    kFeatures,
};

namespace
{
    const clap_plugin_factory_t kFactory {
        [] (const clap_plugin_factory_t*) -> std::uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, std::uint32_t index) -> const clap_plugin_descriptor_t* {
            return index == 0 ? &kDescriptor : nullptr;
        },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
            if (host == nullptr || id == nullptr || std::strcmp (id, kDescriptor.id) != 0
                || ! clap_version_is_compatible (host->clap_version))
                return nullptr;
            return (new ClapPlugin (host))->plugin();
        },
    };
} // namespace
} // namespace vlrp::clap

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    vlrp::clap::initialise,
    []() {},
    [] (const char* id) -> const void* {
        return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &vlrp::clap::kFactory : nullptr;
    },
};
