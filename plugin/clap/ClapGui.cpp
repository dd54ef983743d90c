// The panel in the host's window, through the gui extension; on Linux the framework's
// messages run on the host's timer.
#include "ClapExtensions.h"
#include "ClapPlugin.h"

#include <cstdint>
#include <cstring>

namespace vlrp::clap
{
namespace
{
#if JUCE_WINDOWS
    const char* const kWindowApi = CLAP_WINDOW_API_WIN32;
#else
    const char* const kWindowApi = CLAP_WINDOW_API_X11;
#endif
    // Often enough for the meter and the knobs to move smoothly.
    constexpr std::uint32_t kMessagePeriodMs = 15;

    ClapPlugin& self (const clap_plugin_t* plugin) noexcept { return ClapPlugin::of (plugin); }

    bool isOurs (const char* api, bool floating) noexcept
    {
        return api != nullptr && ! floating && std::strcmp (api, kWindowApi) == 0;
    }

    formats::EmbeddedEditor* panel (const clap_plugin_t* p) noexcept
    {
        return self (p).onMainThreadNow() ? self (p).gui() : nullptr;
    }
} // namespace

bool ClapPlugin::createGui()
{
    if (editor != nullptr || ! onMainThreadNow())
        return false;
    editor = formats::EmbeddedEditor::create (*processor);
    if (editor == nullptr)
        return false;
    editor->onResizedByPanel = [this] (formats::EmbeddedEditor::Size size) {
        if (hostGui != nullptr)
            hostGui->request_resize (host, static_cast<std::uint32_t> (size.width),
                                     static_cast<std::uint32_t> (size.height));
    };
#if ! JUCE_WINDOWS
    if (hostTimers != nullptr && messageTimer == CLAP_INVALID_ID)
        hostTimers->register_timer (host, kMessagePeriodMs, &messageTimer);
#endif
    return true;
}

void ClapPlugin::destroyGui()
{
    if (editor == nullptr)
        return;
    editor.reset();
    if (hostTimers != nullptr && messageTimer != CLAP_INVALID_ID)
        hostTimers->unregister_timer (host, messageTimer);
    messageTimer = CLAP_INVALID_ID;
    // The closed window's last events, while the host's loop is still ours.
    formats::EmbeddedEditor::dispatchPendingMessages();
}

void ClapPlugin::onTimer (clap_id timer)
{
    if (timer == messageTimer)
        formats::EmbeddedEditor::dispatchPendingMessages();
}

const clap_plugin_gui_t kGui {
    [] (const clap_plugin_t*, const char* api, bool floating) { return isOurs (api, floating); },
    [] (const clap_plugin_t*, const char** api, bool* floating) {
    if (api == nullptr || floating == nullptr)
        return false;
    *api = kWindowApi;
    *floating = false;
    return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool floating) {
    return isOurs (api, floating) && self (p).createGui();
},
    [] (const clap_plugin_t* p) {
    if (self (p).onMainThreadNow())
        self (p).destroyGui();
    },
    [] (const clap_plugin_t* p, double scale) {
    auto* editor = panel (p);
    if (editor == nullptr || ! (scale > 0.0))
        return false;
    editor->setScale (scale);
    return true;
    },
    [] (const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
    auto* editor = panel (p);
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    const auto size = editor->size();
    *width = static_cast<std::uint32_t> (size.width);
    *height = static_cast<std::uint32_t> (size.height);
    return true;
    },
    [] (const clap_plugin_t*) { return true; },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
    auto* editor = panel (p);
    if (editor == nullptr || hints == nullptr)
        return false;
    const auto aspect = editor->aspect();
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = static_cast<std::uint32_t> (aspect.width);
    hints->aspect_ratio_height = static_cast<std::uint32_t> (aspect.height);
    return true;
    },
    [] (const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
    auto* editor = panel (p);
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    const auto size = editor->adjusted ({ static_cast<int> (*width), static_cast<int> (*height) });
    *width = static_cast<std::uint32_t> (size.width);
    *height = static_cast<std::uint32_t> (size.height);
    return true;
    },
    [] (const clap_plugin_t* p, std::uint32_t width, std::uint32_t height) {
    auto* editor = panel (p);
    if (editor == nullptr)
        return false;
    editor->setSize ({ static_cast<int> (width), static_cast<int> (height) });
    return true;
    },
    [] (const clap_plugin_t* p, const clap_window_t* window) {
    auto* editor = panel (p);
    if (editor == nullptr || window == nullptr || ! isOurs (window->api, false))
        return false;
#if JUCE_WINDOWS
    return editor->attach (window->win32);
#else
    return editor->attach (reinterpret_cast<void*> (static_cast<std::uintptr_t> (window->x11)));
#endif
    },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) {
    auto* editor = panel (p);
    if (editor != nullptr)
        editor->setVisible (true);
    return editor != nullptr;
    },
    [] (const clap_plugin_t* p) {
    auto* editor = panel (p);
    if (editor != nullptr)
        editor->setVisible (false);
    return editor != nullptr;
    },
    };

const clap_plugin_timer_support_t kTimerSupport {
    [] (const clap_plugin_t* p, clap_id timer) { self (p).onTimer (timer); },
};
} // namespace vlrp::clap
