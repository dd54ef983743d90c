#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vlrp::formats
{
// Velour's panel inside a window a host hands over (an X11 window on Linux, an HWND on
// Windows), for the formats whose wrapper is ours. Sizes are the host's pixels: the
// panel's own size times the scale the host asked for. The message thread is the
// host's main thread; on Linux the framework's messages and window events wait there
// until the host lets dispatchPendingMessages run them (Windows delivers them through
// the host's own message loop).
class EmbeddedEditor : private juce::ComponentListener
{
public:
    struct Size
    {
        int width;
        int height;
    };

    // Null when the processor has no panel.
    static std::unique_ptr<EmbeddedEditor> create (juce::AudioProcessor&);
    ~EmbeddedEditor() override;

    // Puts the panel into the host's window (false: it could not be put there).
    bool attach (void* nativeParent);
    void setVisible (bool visible);
    // The panel's own window inside the host's, once attached (null before).
    void* nativeWindow() const;

    void setScale (double hostScale);
    Size size() const;
    // The size nearest to the one asked for that the panel can take (its limits, its aspect).
    Size adjusted (Size wanted) const;
    void setSize (Size wanted);
    Size aspect() const;

    // Called when the panel changes its own size (its corner dragged), in the host's pixels.
    std::function<void (Size)> onResizedByPanel;

    // Runs the messages and window events waiting on the message thread; returns at
    // once when there are none.
    static void dispatchPendingMessages();

private:
    explicit EmbeddedEditor (std::unique_ptr<juce::AudioProcessorEditor>);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    Size onScreen (int width, int height) const;
    double widthOverHeight() const;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;
    bool resizingForHost = false;
};
} // namespace vlrp::formats
