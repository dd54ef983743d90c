// Velour's panel as an LV2 UI: the editor every format shows, in the host's X11 window,
// run from the host's idle calls. With instance access it edits the running processor
// (meter and update notice included); without, a processor of its own whose parameters
// mirror the control ports. Either way the ports carry every change both ways.

#include "plugin/PluginProcessor.h"
#include "plugin/formats/EmbeddedEditor.h"
#include "plugin/lv2/Lv2Instance.h"
#include "plugin/lv2/Lv2MessageThread.h"
#include "plugin/lv2/Lv2Options.h"
#include "plugin/lv2/Lv2PanelPorts.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <optional>

namespace vlrp::lv2
{
namespace
{
    // The host's scale for the panel (ui:scaleFactor), if it sent one.
    std::optional<float> scaleFactorOf (const LV2_Feature* const* features)
    {
        const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
        const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));

        if (map == nullptr || options == nullptr)
            return std::nullopt;

        const auto scaleKey = map->map (map->handle, LV2_UI__scaleFactor);
        const auto floatType = map->map (map->handle, LV2_ATOM__Float);

        // The array ends at the first option without a value, as hosts write it.
        for (auto* option = options; option->value != nullptr; ++option)
            if (option->key == scaleKey && option->type == floatType && option->size == sizeof (float))
            {
                float scale;
                std::memcpy (&scale, option->value, sizeof scale);
                return scale;
            }

        return std::nullopt;
    }

    // The thread the host runs the panel on is the framework's message thread while
    // the panel is open: the host calls the panel from it, idle included.
    void claimMessageThread()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    // While any panel is open, the instances' message thread rests and the host's idle
    // calls run the messages instead: two threads never take messages at once.
    class HostDrivenMessages
    {
    public:
        HostDrivenMessages()
        {
            instancesThread->stop();
            claimMessageThread();
        }

        ~HostDrivenMessages() { instancesThread->start(); }

    private:
        juce::SharedResourcePointer<MessageThread> instancesThread;
    };

    class Panel
    {
    public:
        Panel (VelourAudioProcessor* running, LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
               const LV2UI_Touch* hostTouch)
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
        editor (formats::EmbeddedEditor::create (processor))
        {
        }

        ~Panel()
        {
            claimMessageThread();
            editor.reset();
            // The closed window's last events, while the host's loop is still the panel's.
            formats::EmbeddedEditor::dispatchPendingMessages();
        }

        // Puts the panel into the host's window at the host's scale, and tells the host
        // its size now and whenever the panel takes another by itself.
        bool show (void* parentWindow, std::optional<float> scale, const LV2UI_Resize* hostResize)
        {
            if (editor == nullptr)
                return false;

            const auto askHost = [hostResize] (formats::EmbeddedEditor::Size size) {
                if (hostResize != nullptr && hostResize->ui_resize != nullptr)
                    hostResize->ui_resize (hostResize->handle, size.width, size.height);
            };

            if (scale.has_value() && *scale > 0.0f)
                editor->setScale (*scale);

            editor->onResizedByPanel = askHost;

            if (! editor->attach (parentWindow))
                return false;

            askHost (editor->size());
            return true;
        }

        void* nativeWindow() const { return editor != nullptr ? editor->nativeWindow() : nullptr; }

        formats::EmbeddedEditor* embedded() noexcept { return editor.get(); }
        PanelPorts& controlPorts() noexcept { return ports; }

    private:
        juce::ScopedJuceInitialiser_GUI framework;
        juce::SharedResourcePointer<HostDrivenMessages> hostDriven;
        std::unique_ptr<VelourAudioProcessor> ownProcessor;
        VelourAudioProcessor& processor;
        PanelPorts ports;
        std::unique_ptr<formats::EmbeddedEditor> editor;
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
            auto panel = std::make_unique<Panel> (instance != nullptr ? &processorOf (instance) : nullptr, writeFunction,
                                                  controller,
                                                  static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)));

            if (! panel->show (parent, scaleFactorOf (features),
                               static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize))))
                return nullptr;

            *widget = panel->nativeWindow();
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

    int idle (LV2UI_Handle)
    {
        claimMessageThread();
        formats::EmbeddedEditor::dispatchPendingMessages();
        return 0;
    }

    // The host resized its window: the panel takes the nearest size of its own.
    int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        if (auto* editor = panelOf (handle)->embedded(); editor != nullptr && width > 0 && height > 0)
            editor->setSize ({ width, height });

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

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    static const LV2UI_Descriptor descriptor { VELOUR_LV2_URI "#ui", vlrp::lv2::instantiate, vlrp::lv2::cleanup,
                                               vlrp::lv2::portEvent, vlrp::lv2::extensionData };

    return index == 0 ? &descriptor : nullptr;
}
