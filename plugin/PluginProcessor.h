#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterTable.h"
#include "UpdateCheckWorker.h"
#include "dsp/SignalChain.h"

#include <array>
#include <atomic>
#include <memory>

namespace vtk::update
{
class IUpdateFetcher;
}

namespace vlrp
{

// The Velour effect as hosts and the standalone holder load it.
class VelourAudioProcessor : public juce::AudioProcessor
{
public:
    // fetcher: the update fetcher to use (null: the built-in HTTP fetcher).
    // siteBase: the maker's site address (null: the built-in default; empty: never check).
    explicit VelourAudioProcessor (vtk::update::IUpdateFetcher* fetcher = nullptr,
                                   const char* siteBase = nullptr);
    ~VelourAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    // The parameters' values in their own units, in host index order, as a block uses them.
    using Values = std::array<float, params::kCount>;

    // One block with these values in place of the parameters' own: for a format whose
    // host hands over values inside its blocks, which reach the parameters (and the
    // panel) later, on the message thread. Safe on the audio thread.
    void processBlock (juce::AudioBuffer<float>&, const Values&) noexcept;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Velour"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The state as a preset holds it: the values, never the panel's size, so that
    // choosing a preset leaves the panel as the person has it.
    void getPresetStateInformation (juce::MemoryBlock& destData);

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    // Whether a blob is a state this processor restores (the others it ignores).
    static bool isRestorableState (const void* data, int sizeInBytes);

    // The panel's size travels in a host's saved state as its width in the editor's
    // own pixels (0: the starting size). An open panel keeps its size when a state or
    // preset is restored, a state without a size (a preset) leaves it as it is, and
    // the panel's own size is what the next save stores.
    int getEditorWidth() const noexcept { return editorWidth.load(); }
    void editorResized (int width) noexcept { editorWidth.store (width); }
    void editorShown (bool shown) noexcept { editorOpen.store (shown); }

    // Output level after the output gain, linear full scale; written by the audio thread.
    std::atomic<float> meterLevel { 0.0f };

private:
    juce::AudioProcessorValueTreeState parameters;

    // Filters, envelopes, colour stages, noise floor and parameter smoothers.
    SignalChain chain;

    UpdateCheckWorker updateWorker;

    void writeState (juce::MemoryBlock& destData, bool withPanelSize);

    std::atomic<int> editorWidth { 0 };
    std::atomic<bool> editorOpen { false };

    // The parameters' raw values in host index order, read once per block.
    std::array<std::atomic<float>*, params::kCount> values {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelourAudioProcessor)
};
} // namespace vlrp
