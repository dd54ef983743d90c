// A small LV2 UI host for the panel's tests: it loads the built binary, puts the UI
// into an X11 window of its own and drives it as a host's GUI thread does, reading
// commands from its standard input and reporting what the UI asks of it:
//   velour_lv2_ui_host BINARY BUNDLE_DIR UI_URI [--instance-access]
//   in:  open | close | port INDEX VALUE | resize WIDTH HEIGHT | quit
//   out: opened WINDOW | closed | write INDEX VALUE | size WIDTH HEIGHT | failed WHAT
// With --instance-access it also makes the plugin's instance (running it once per
// idle call, its control ports in the host's hands) and offers it to the UI; without,
// the UI has the ports only, as in a host that runs it out of process.

#include "plugin/lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Host
{
    Display* display = nullptr;
    Window window = 0;
    const LV2UI_Descriptor* ui = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    std::string bundle, uiUri;

    const LV2_Descriptor* plugin = nullptr;
    LV2_Handle instance = nullptr;
    std::array<float, vlrp::lv2::kPortCount> controls {};
    std::vector<float> audio = std::vector<float> (4 * 256, 0.0f);

    std::map<std::string, LV2_URID> urids;
};

// As toolkits do: an X error is reported, not fatal (the UI's own requests on its own
// connection come here too).
int reportXError (Display*, XErrorEvent* error)
{
    std::fprintf (stderr, "X error %d, request %d\n", error->error_code, error->request_code);
    return 0;
}

LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& urids = static_cast<Host*> (handle)->urids;
    const auto [it, added] = urids.emplace (uri, static_cast<LV2_URID> (urids.size() + 1));
    return it->second;
}

void writeFromUi (LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                  const void* buffer)
{
    auto& host = *static_cast<Host*> (controller);

    if (protocol != 0 || size != sizeof (float) || port >= vlrp::lv2::kPortCount)
    {
        std::printf ("failed write of protocol %u to port %u\n", protocol, port);
        return;
    }

    std::memcpy (&host.controls[port], buffer, sizeof (float));
    std::printf ("write %u %g\n", port, static_cast<double> (host.controls[port]));
}

int resizeFromUi (LV2UI_Feature_Handle handle, int width, int height)
{
    auto& host = *static_cast<Host*> (handle);
    XResizeWindow (host.display, host.window, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XFlush (host.display);
    std::printf ("size %d %d\n", width, height);
    return 0;
}

void makeInstance (Host& host, LV2_URID_Map& map)
{
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* features[] { &mapFeature, nullptr };

    host.instance = host.plugin->instantiate (host.plugin, 48000.0, host.bundle.c_str(), features);

    if (host.instance == nullptr)
    {
        std::printf ("failed instantiate\n");
        std::exit (1);
    }

    for (std::uint32_t port = 0; port < 4; ++port)
        host.plugin->connect_port (host.instance, port, host.audio.data() + port * 256);

    for (std::uint32_t port = vlrp::lv2::latency; port < vlrp::lv2::kPortCount; ++port)
        host.plugin->connect_port (host.instance, port, &host.controls[port]);

    if (host.plugin->activate != nullptr)
        host.plugin->activate (host.instance);
}

void open (Host& host, LV2_URID_Map& map)
{
    if (host.handle != nullptr)
        return;

    const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    LV2UI_Resize resize { &host, resizeFromUi };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, host.instance };
    const LV2_Feature* features[] { &parent, &resizeFeature, &mapFeature,
                                    host.instance != nullptr ? &instanceAccess : nullptr, nullptr };

    LV2UI_Widget widget = nullptr;
    host.handle = host.ui->instantiate (host.ui, "https://velour.example/plugins/velour", host.bundle.c_str(),
                                        writeFromUi, &host, &widget, features);

    if (host.handle == nullptr || widget == nullptr)
    {
        std::printf ("failed open\n");
        return;
    }

    host.idle = static_cast<const LV2UI_Idle_Interface*> (host.ui->extension_data (LV2_UI__idleInterface));
    host.uiResize = static_cast<const LV2UI_Resize*> (host.ui->extension_data (LV2_UI__resize));

    // As hosts do once a UI is up: every control port's value.
    for (std::uint32_t port = vlrp::lv2::firstControl; port < vlrp::lv2::kPortCount; ++port)
        host.ui->port_event (host.handle, port, sizeof (float), 0, &host.controls[port]);

    std::printf ("opened %lu\n", static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (widget)));
}

void close (Host& host)
{
    if (host.handle == nullptr)
        return;

    host.ui->cleanup (host.handle);
    host.handle = nullptr;
    host.idle = nullptr;
    host.uiResize = nullptr;
    std::printf ("closed\n");
}

bool command (Host& host, LV2_URID_Map& map, const std::string& line)
{
    std::istringstream words (line);
    std::string verb;
    words >> verb;

    if (verb == "open")
        open (host, map);
    else if (verb == "close")
        close (host);
    else if (verb == "port")
    {
        std::uint32_t port = 0;
        float value = 0.0f;
        words >> port >> value;

        if (port < vlrp::lv2::kPortCount)
            host.controls[port] = value;

        // As hosts do: the plugin runs with the new value before the UI hears of it.
        if (host.instance != nullptr)
            host.plugin->run (host.instance, 256);

        if (host.handle != nullptr)
            host.ui->port_event (host.handle, port, sizeof (float), 0, &value);
    }
    else if (verb == "resize")
    {
        int width = 0, height = 0;
        words >> width >> height;
        XResizeWindow (host.display, host.window, static_cast<unsigned> (width), static_cast<unsigned> (height));
        XFlush (host.display);

        // A UI's own resize takes the UI's handle, whatever its struct holds.
        if (host.uiResize != nullptr && host.handle != nullptr)
            host.uiResize->ui_resize (host.handle, width, height);
    }
    else if (verb == "quit")
        return false;

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s BINARY BUNDLE_DIR UI_URI [--instance-access]\n", argv[0]);
        return 2;
    }

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    Host host;
    host.bundle = std::string (argv[2]) + "/";
    host.uiUri = argv[3];
    const bool withInstance = argc > 4 && std::strcmp (argv[4], "--instance-access") == 0;

    auto* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        std::printf ("failed dlopen %s\n", dlerror());
        return 1;
    }

    using UiEntry = const LV2UI_Descriptor* (*) (std::uint32_t);
    using PluginEntry = const LV2_Descriptor* (*) (std::uint32_t);
    auto uiEntry = reinterpret_cast<UiEntry> (dlsym (library, "lv2ui_descriptor"));
    auto pluginEntry = reinterpret_cast<PluginEntry> (dlsym (library, "lv2_descriptor"));

    for (std::uint32_t i = 0; uiEntry != nullptr && (host.ui = uiEntry (i)) != nullptr; ++i)
        if (host.uiUri == host.ui->URI)
            break;

    if (host.ui == nullptr || pluginEntry == nullptr || (host.plugin = pluginEntry (0)) == nullptr)
    {
        std::printf ("failed to find the UI %s\n", host.uiUri.c_str());
        return 1;
    }

    XSetErrorHandler (reportXError);
    host.display = XOpenDisplay (nullptr);

    if (host.display == nullptr)
    {
        std::printf ("failed to open the display\n");
        return 1;
    }

    host.window = XCreateSimpleWindow (host.display, DefaultRootWindow (host.display), 0, 0, 400, 200, 0, 0, 0);
    XStoreName (host.display, host.window, "velour-lv2-ui-host");
    XMapWindow (host.display, host.window);
    XFlush (host.display);

    LV2_URID_Map map { &host, mapUri };

    for (std::uint32_t port = vlrp::lv2::firstControl; port < vlrp::lv2::kPortCount; ++port)
        host.controls[port] = vlrp::params::kParameters[vlrp::lv2::parameterOf (port)].defaultValue;

    host.controls[vlrp::lv2::enabled] = 1.0f;

    if (withInstance)
        makeInstance (host, map);

    // The GUI thread's loop: commands as they come, the UI's idle about 30 times a second.
    std::string pending;
    bool running = true;

    while (running)
    {
        pollfd input { STDIN_FILENO, POLLIN, 0 };

        if (poll (&input, 1, 33) > 0)
        {
            char chunk[512];
            const auto got = read (STDIN_FILENO, chunk, sizeof chunk);

            if (got <= 0)
                break;

            pending.append (chunk, static_cast<std::size_t> (got));

            for (auto end = pending.find ('\n'); running && end != std::string::npos; end = pending.find ('\n'))
            {
                running = command (host, map, pending.substr (0, end));
                pending.erase (0, end + 1);
            }
        }

        while (XPending (host.display) > 0)
        {
            XEvent event;
            XNextEvent (host.display, &event);
        }

        if (host.instance != nullptr)
            host.plugin->run (host.instance, 256);

        if (host.handle != nullptr && host.idle != nullptr)
            host.idle->idle (host.handle);
    }

    close (host);

    if (host.instance != nullptr)
    {
        if (host.plugin->deactivate != nullptr)
            host.plugin->deactivate (host.instance);

        host.plugin->cleanup (host.instance);
    }

    XDestroyWindow (host.display, host.window);
    XCloseDisplay (host.display);
    return 0;
}
