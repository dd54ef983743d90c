// The factory bank and Velour's identity as the app's "Presets" menu needs them.
#include "vtk/presets/PresetCatalogue.h"

#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <cmath>

namespace vlrp
{
namespace
{
    class VelourPresetCatalogue final : public vtk::presets::PresetCatalogue
    {
    public:
        explicit VelourPresetCatalogue (VelourAudioProcessor& p) : processor (p) {}

        juce::String vst3ClassId() const override { return VELOUR_VST3_CLASS_ID; }

        juce::File userPresetFolder() const override
        {
            return vtk::presets::userVst3PresetFolder (VELOUR_MAKER, processor.getName());
        }

        juce::StringArray factoryPresetNames() const override
        {
            juce::StringArray names;
            for (const auto& preset : factoryPresets())
                names.add (juce::String::fromUTF8 (preset.name.c_str()));
            return names;
        }

        void applyFactoryPreset (int index) override
        {
            // An index outside the bank does nothing, and that includes the -1
            // matchingFactoryPreset returns for no match.
            if (juce::isPositiveAndBelow (index, static_cast<int> (factoryPresets().size())))
                vlrp::applyFactoryPreset (processor.getValueTreeState(), factoryPresets()[static_cast<size_t> (index)]);
        }

        int matchingFactoryPreset() const override
        {
            const auto& bank = factoryPresets();
            // The first match wins, so of two presets with equal values the earlier one is
            // reported.
            for (size_t i = 0; i < bank.size(); ++i)
                if (holdsValuesOf (bank[i]))
                    return static_cast<int> (i);
            return -1;
        }

        void resetToDefaults() override
        {
            // Both calls use normalised values, so no range conversion is needed. Going through
            // the host notification lets the host follow the reset.
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
        }

        bool isRestorableState (const juce::MemoryBlock& state) const override
        {
            return VelourAudioProcessor::isRestorableState (state.getData(), static_cast<int> (state.getSize()));
        }

        juce::MemoryBlock presetState() const override
        {
            juce::MemoryBlock state;
            processor.getPresetStateInformation (state);
            return state;
        }

    private:
        // Equal as the host sees them (normalised), within what a float round trip
        // through the parameter's range can move; a turned knob moves far more.
        bool holdsValuesOf (const FactoryPreset& preset) const
        {
            auto& parameters = processor.getValueTreeState();
            // Only parameters the preset lists are compared, and an ID the tree does not know is
            // skipped. The preset's plain value is normalised first: one 0.1 dB step of the
            // threshold's 70 dB range is about 0.0014, well above the tolerance.
            for (const auto& [id, value] : preset.values)
                if (const auto* parameter = parameters.getParameter (id))
                    if (std::abs (parameter->getValue() - parameter->convertTo0to1 (value)) > 1.0e-5f)
                        return false;
            return true;
        }

        VelourAudioProcessor& processor;
    };
} // namespace
} // namespace vlrp

// The menu code knows only the general processor type, so the cast decides here. Any processor
// that is not Velour gets null, which callers must check for.
std::unique_ptr<vtk::presets::PresetCatalogue> vtk::presets::createPresetCatalogue (juce::AudioProcessor& processor)
{
    if (auto* velour = dynamic_cast<vlrp::VelourAudioProcessor*> (&processor))
        return std::make_unique<vlrp::VelourPresetCatalogue> (*velour);
    return nullptr;
}
