#pragma once

// LV2 hosts run no message loop of the framework's: the processor's timers, the update
// check's notices and the panel need one. While any instance lives, this thread is the
// framework's message thread and dispatches its messages; instances hold it through a
// juce::SharedResourcePointer, so the first one starts it and the last one stops it.
#include <juce_events/juce_events.h>

namespace vlrp::lv2
{
class MessageThread final : private juce::Thread
{
public:
    MessageThread();
    ~MessageThread() override;

    // An open panel runs the messages from its host's idle calls on the host's GUI
    // thread: it stops this thread while it is open and starts it again when it closes.
    void stop();
    void start();

    MessageThread (const MessageThread&) = delete;
    MessageThread& operator= (const MessageThread&) = delete;

private:
    void run() override;

    juce::WaitableEvent running;
};
} // namespace vlrp::lv2
