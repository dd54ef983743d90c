// Velour's panel as an LV2 UI: the editor every format shows, in the host's X11 window,
// run from the host's idle calls. With instance access it edits the running processor
// (meter and update notice included); without, a processor of its own whose parameters
// mirror the control ports. Either way the ports carry every change both ways.

#include "plugin/PluginProcessor.h"
#include "plugin/formats/EmbeddedEditor.h"
#include "plugin/lv2/Lv2Instance.h"
#include "plugin/lv2/Lv2PanelPorts.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>

namespace vlrp::lv2
{
namespace
{
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return (*feature)->data;

        return nullptr;
    }

    class Panel
    {
    public:
        Panel (VelourAudioProcessor* running, void* parentWindow, LV2UI_Write_Function writeFunction,
               LV2UI_Controller controller, const LV2UI_Resize* hostResize, const LV2UI_Touch* hostTouch)
            : ownProcessor (running == nullptr ? std::make_unique<VelourAudioProcessor>() : nullptr),
              processor (running != nullptr ? *running : *ownProcessor),
              ports (
                  processor,
                  [writeFunction, controller] (std::uint32_t port, float value) {
            writeFunction (controller, port, sizeof (float), 0, &value);
                  },
                  [hostTouch] (std::uint32_t port, bool grabbed) {
            if (hostTouch != nullptr && hostTouch->touch != nullptr)
                hostTouch->touch (hostTouch->handle, port, grabbed);
              }),
        editor (processor, parentWindow, [hostResize] (int width, int height) {
            if (hostResize != nullptr && hostResize->ui_resize != nullptr)
                hostResize->ui_resize (hostResize->handle, width, height);
        })
        {
        }

        formats::EmbeddedEditor& embedded() noexcept { return editor; }
        PanelPorts& controlPorts() noexcept { return ports; }

    private:
        juce::ScopedJuceInitialiser_GUI framework;
        std::unique_ptr<VelourAudioProcessor> ownProcessor;
        VelourAudioProcessor& processor;
        PanelPorts ports;
        formats::EmbeddedEditor editor;
    };

    Panel* panelOf (LV2UI_Handle handle) noexcept
    {
        return static_cast<Panel*> (handle);
    }

    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function writeFunction,
                              LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));

        if (parent == nullptr || writeFunction == nullptr || widget == nullptr)
            return nullptr;

        auto* instance = static_cast<LV2_Handle> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));

        try
        {
            auto panel = std::make_unique<Panel> (instance != nullptr ? &processorOf (instance) : nullptr, parent,
                                                  writeFunction, controller,
                                                  static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                                                  static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)));

            if (panel->embedded().nativeWindow() == nullptr)
                return nullptr;

            *widget = panel->embedded().nativeWindow();
            return panel.release();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void cleanup (LV2UI_Handle handle)
    {
        delete panelOf (handle);
    }

    void portEvent (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
    {
        // Control ports come as a float in format 0; anything else is not for the panel.
        if (format == 0 && size == sizeof (float) && buffer != nullptr)
        {
            float value;
            std::memcpy (&value, buffer, sizeof value);
            panelOf (handle)->controlPorts().portChanged (port, value);
        }
    }

    int idle (LV2UI_Handle handle)
    {
        panelOf (handle)->embedded().idle();
        return 0;
    }

    int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        panelOf (handle)->embedded().hostResized (width, height);
        return 0;
    }

    const void* extensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idleInterface { idle };
        static const LV2UI_Resize resizeInterface { nullptr, resize };

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;

        return nullptr;
    }
} // namespace
} // namespace vlrp::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    static const LV2UI_Descriptor descriptor { VELOUR_LV2_UI_URI, vlrp::lv2::instantiate, vlrp::lv2::cleanup,
                                               vlrp::lv2::portEvent, vlrp::lv2::extensionData };

    return index == 0 ? &descriptor : nullptr;
}
