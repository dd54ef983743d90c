// libFuzzer entry: arbitrary bytes restored as the processor's saved state.
// Whatever the host hands over, every parameter must stay inside its range, and
// the state saved afterwards must restore to the very same values.
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
using vlrp::VelourAudioProcessor;

constexpr std::size_t kParameterCount = vlrp::params::kCount;
using Values = std::array<float, kParameterCount>;

// One processor for the whole run, as a host keeps one instance across many
// restores. No site address: the update check never starts.
VelourAudioProcessor*& instance()
{
    static VelourAudioProcessor* processor = nullptr;
    return processor;
}

// The framework's message thread singletons, which the parameter tree's timer needs.
juce::ScopedJuceInitialiser_GUI*& framework()
{
    static juce::ScopedJuceInitialiser_GUI* initialiser = nullptr;
    return initialiser;
}

VelourAudioProcessor& processor()
{
    if (instance() == nullptr)
    {
        framework() = new juce::ScopedJuceInitialiser_GUI();
        instance() = new VelourAudioProcessor { nullptr, "" };
    }
    return *instance();
}

[[noreturn]] void fail (const char* what, const char* id, float value)
{
    std::fprintf (stderr, "fuzz_state: %s: %s = %.9g\n", what, id, static_cast<double> (value));
    std::fflush (stderr);
    std::abort();
}

Values checkedValues (VelourAudioProcessor& p)
{
    auto& tree = p.getValueTreeState();
    Values values {};

    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        const auto* id = vlrp::params::kParameters[i].id;
        const auto value = tree.getRawParameterValue (id)->load();
        const auto range = tree.getParameterRange (id);

        if (! std::isfinite (value))
            fail ("value not finite", id, value);
        if (value < range.start || value > range.end)
            fail ("value out of range", id, value);

        // Whatever the raw value, the host's normalised view must be finite and in 0..1.
        const auto normalised = tree.getParameter (id)->getValue();
        if (! (normalised >= 0.0f && normalised <= 1.0f))
            fail ("normalised value outside 0..1", id, normalised);

        values[i] = value;
    }

    return values;
}
} // namespace

// The replay program ends the run with this; libFuzzer never does.
extern "C" void VelourFuzzTeardown()
{
    delete instance();
    instance() = nullptr;
    delete framework();
    framework() = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return -1;

    auto& p = processor();
    p.setStateInformation (data, static_cast<int> (size));
    const auto restored = checkedValues (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto again = checkedValues (p);

    for (std::size_t i = 0; i < kParameterCount; ++i)
        if (again[i] != restored[i])
            fail ("saved state restores a different value", vlrp::params::kParameters[i].id, again[i]);

    return 0;
}
