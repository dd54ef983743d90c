#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vlrp::formats
{
// The framework's message loop on a host's GUI thread. A plugin's panel has no loop
// of its own there: the host calls idle on the thread that made the panel, and each
// call hands the framework what waits on the display connection and in its message
// queue (repaints, mouse, timers, async updates), then returns.
class HostDrivenMessageLoop
{
public:
    // The calling thread becomes the framework's message thread.
    HostDrivenMessageLoop();

    void dispatchPending();

private:
    juce::ScopedJuceInitialiser_GUI framework;

    JUCE_DECLARE_NON_COPYABLE (HostDrivenMessageLoop)
};

// A processor's editor inside a window the host owns (an X11 window on Linux), sized
// by the editor's own limits. Made, used and destroyed on the host's GUI thread.
class EmbeddedEditor : private juce::ComponentListener
{
public:
    // sizeWanted: called with the size the editor took by itself (its starting size,
    // a notice shown, a drag of its resize corner), which the host's window should take.
    EmbeddedEditor (juce::AudioProcessor&, void* parentWindow, std::function<void (int width, int height)> sizeWanted);
    ~EmbeddedEditor() override;

    // The window the editor draws in, a child of the parent (null if the processor
    // made no editor).
    void* nativeWindow() const;

    // The host's window took this size: the editor takes the largest size of its own
    // shape within its limits that fits, and reports it if that differs.
    void hostResized (int width, int height);

    int getWidth() const noexcept;
    int getHeight() const noexcept;

    void idle() { loop.dispatchPending(); }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    HostDrivenMessageLoop loop;
    juce::AudioProcessor& processor;
    std::function<void (int, int)> sizeWanted;
    std::unique_ptr<juce::Component> holder;
    juce::AudioProcessorEditor* editor = nullptr; // owned by the holder
    bool followingHost = false;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedEditor)
};
} // namespace vlrp::formats
