#pragma once

// One LV2 instance of Velour: the host's ports around the processor every format uses.
//
// Each run reads the ten control ports; a value that changed since the run before
// sets its parameter, in its own units, clamped into range, before the run is
// processed (the chain's smoothing does the rest). Runs of any length are processed in
// pieces of at most the block length the instance was made for, through buffers made
// before the first run: nothing is allocated, locked or read from a file in run.
//
// What wins when a restored state and the ports disagree: the state. Its values sound
// until the host changes a port after the restore, so a state saved before the ports
// existed keeps its sound while the host's controls still show their defaults. A state
// saved by this plugin holds the values the ports had, so a session or preset of it
// reopens with the same values in the host's controls and in the sound.
#include "plugin/PluginProcessor.h"
#include "plugin/lv2/Lv2MessageThread.h"
#include "plugin/lv2/Lv2Options.h"
#include "plugin/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vlrp::lv2
{
class Lv2Plugin
{
public:
    /** Null when no instance can be made from what the host offers; else one that
        destroy() ends. Either may be called on any thread, at any time. */
    static Lv2Plugin* make (double sampleRate, const LV2_Feature* const* features);
    static void destroy (Lv2Plugin* instance);

    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t frames) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    VelourAudioProcessor& processor() noexcept { return *velour; }

    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

private:
    Lv2Plugin (double sampleRate, const HostFeatures& host);
    ~Lv2Plugin();

    void readControlPorts() noexcept;
    void setParameter (std::size_t index, float value) noexcept;
    void processPiece (std::uint32_t offset, std::uint32_t frames, bool hostBypass) noexcept;
    void writeNoEvents() noexcept;

    // The framework first, then its message thread, then the processor: they go in
    // the opposite order.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<MessageThread> messageThread;
    std::unique_ptr<VelourAudioProcessor> velour;

    double rate;
    std::uint32_t maxPiece;
    LV2_URID mapKeyState, mapTypeString, mapTypeSequence;

    std::array<const float*, 2> audioIn {};
    std::array<float*, 2> audioOut {};
    LV2_Atom_Sequence* eventsOut = nullptr;
    float* latencyOut = nullptr;
    const float* enabledIn = nullptr;
    std::array<const float*, params::kCount> controls {};

    // The parameters and the raw values the processor reads, looked up once.
    std::array<juce::RangedAudioParameter*, params::kCount> parameters {};
    std::array<std::atomic<float>*, params::kCount> rawValues {};

    // Each control port's value when it was last read; not a number until the first
    // run, which sets every parameter from its port. A restore takes the ports' values
    // as they are then (a port not yet connected: at the next run), so that the
    // restored state sounds until a port changes.
    std::array<float, params::kCount> lastRead {};
    std::array<bool, params::kCount> takeAsReadAtNextRun {};

    juce::AudioBuffer<float> work;
    juce::MidiBuffer noMidi;
};
} // namespace vlrp::lv2
