#pragma once

#include <clap/clap.h>

namespace vlrp::clap
{
// The extension a host asks for by its ID, or null for one Velour does not offer.
const void* extensionFor (const char* id) noexcept;

// The gui and timer extensions (ClapGui.cpp).
extern const clap_plugin_gui_t kGui;
extern const clap_plugin_timer_support_t kTimerSupport;
} // namespace vlrp::clap
