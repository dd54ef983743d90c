#pragma once

#include "plugin/ParameterTable.h"

#include <cstdint>
#include <string>

// The LV2 plugin's ports. Sessions store connections by index and symbol, so the
// first nine are those of every earlier Velour LV2; the parameters follow as control
// ports in host index order.
namespace vlrp::lv2
{
enum Port : std::uint32_t
{
    audioInLeft,   // "audio_in_1"
    audioInRight,  // "audio_in_2"
    audioOutLeft,  // "audio_out_1"
    audioOutRight, // "audio_out_2"
    atomIn,        // "in": optional, kept for the indices that follow
    atomOut,       // "out": optional
    latency,       // "latency": always 0
    freeWheeling,  // "freeWheeling"
    enabled,       // "enabled": the host's bypass
    firstControl,
    kPortCount = firstControl + params::kCount
};

constexpr std::uint32_t controlPortOf (std::size_t parameterIndex) noexcept
{
    return firstControl + static_cast<std::uint32_t> (parameterIndex);
}

constexpr bool isControlPort (std::uint32_t port) noexcept
{
    return port >= firstControl && port < kPortCount;
}

constexpr std::size_t parameterOf (std::uint32_t controlPort) noexcept
{
    return controlPort - firstControl;
}

/** The property the state blob is saved under, as the framework's LV2 client named it:
    sessions and presets saved by every earlier Velour LV2 hold it so. */
inline std::string stateKeyOf (const char* pluginUri)
{
    return std::string (pluginUri) + ":StateString";
}
} // namespace vlrp::lv2
