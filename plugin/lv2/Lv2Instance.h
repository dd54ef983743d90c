#pragma once

// The running instance behind an LV2 handle, for the plugin's own UI in the same
// binary (hosts that offer instance access hand the UI this handle).
#include <lv2/core/lv2.h>

namespace vlrp
{
class VelourAudioProcessor;
}

namespace vlrp::lv2
{
/** The processor of a running instance: the handle is one this binary's
    `instantiate` returned and that is not yet cleaned up. */
VelourAudioProcessor& processorOf (LV2_Handle instance) noexcept;
} // namespace vlrp::lv2
