// The framework's VST3 and (on Linux) LV2 hosting, for the test programs that load the built
// plugins. The framework library that the plugins and the app link is built without
// hosting, so none of this (nor the LV2 support libraries) ends up inside a plugin
// that another host loads.

#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <sys/utsname.h>
 #undef KeyPress
#endif

namespace juce
{
namespace
{
    // The hosting code hands some calls to the message thread and waits for them.
    template <typename Callback>
    void callOnMessageThread (Callback&& callback)
    {
        if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
        {
            callback();
            return;
        }

        WaitableEvent done;
        MessageManager::callAsync ([&callback, &done] {
            callback();
            done.signal();
        });
        done.wait();
    }
} // namespace
} // namespace juce

#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
#if JUCE_PLUGINHOST_LV2
 #include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
#endif
