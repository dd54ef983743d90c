// The threads of a running host, together: the audio thread processes while the
// message thread opens and closes editors, moves every control through its
// attachment, lets the editor's timer read the meter, and saves and restores the
// state. Run in the ThreadSanitizer tree, where any data race between them fails.
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
template <typename Type>
void forEachChild (juce::Component& parent, const std::function<void (Type&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child))
            visit (*match);
        forEachChild<Type> (*child, visit);
    }
}

TEST (Concurrency, AudioThreadRunsWhileTheMessageThreadWorks)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    juce::Random random (11);
    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        forEachChild<juce::Slider> (*editor, [&] (juce::Slider& knob) {
            knob.setValue (knob.getMinimum() + random.nextDouble() * (knob.getMaximum() - knob.getMinimum()),
                           juce::sendNotificationSync);
        });
        forEachChild<juce::ToggleButton> (*editor, [&] (juce::ToggleButton& toggle) {
            toggle.setToggleState (random.nextBool(), juce::sendNotificationSync);
        });

        juce::MessageManager::getInstance()->runDispatchLoopUntil (40); // timer ticks read the meter

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        editor = nullptr;
    }

    // The editors are gone; the last state is in force and the audio went on.
    running.store (false);
    audio.join();
    processor.releaseResources();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (std::isfinite (processor.meterLevel.load()));
}
} // namespace
