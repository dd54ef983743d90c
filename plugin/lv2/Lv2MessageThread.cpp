#include "Lv2MessageThread.h"

namespace juce
{
// The framework's Linux message queue, one message at a time (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vlrp::lv2
{
MessageThread::MessageThread() : juce::Thread ("Velour LV2 messages")
{
    start();
}

MessageThread::~MessageThread()
{
    stop();
}

void MessageThread::start()
{
    running.reset();
    startThread();
    // Instances made after this see the message thread in place.
    running.wait (10000);
}

void MessageThread::stop()
{
    signalThreadShouldExit();
    stopThread (-1);
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    running.signal();

    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace vlrp::lv2
