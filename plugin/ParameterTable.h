#pragma once

#include "ParameterIds.h"
#include "ParameterText.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The ten parameters, described once. The processor's layout, the renderer's help
// and option reading, the preset writers and every plugin format's description of
// its parameters (LV2 control ports, CLAP params) are made from this table.
namespace vlrp::params
{
enum class Kind
{
    continuous,
    toggle // on when its value is above 0.5; stored as 0 or 1
};

enum class Unit
{
    none,
    hertz,
    decibels
};

struct ParameterSpec
{
    const char* id;   // the host's and the state's name for it: never change one
    const char* name; // what hosts show
    Kind kind;
    float minimum; // in the parameter's own units
    float maximum;
    float interval;     // the grid values snap to; 0 for switches
    float skew;         // of the normalised travel; 1 is linear
    float defaultValue; // switches 0 or 1
    Unit unit;
    // A value as the panel and hosts show it, and a typed text read back (nothing:
    // not a value). Null for switches, which show as "On" and "Off".
    juce::String (*toText) (float);
    std::optional<float> (*fromText) (const juce::String&);

    bool isToggle() const noexcept { return kind == Kind::toggle; }
};

// Host index order: a parameter's position is its index everywhere.
enum Index : std::size_t
{
    cutoffIndex,
    resonanceIndex,
    envelopeAmountIndex,
    thresholdIndex,
    outputLevelIndex,
    bypassIndex,
    bit12Index,
    monoSumIndex,
    saturationIndex,
    noiseIndex,
    kCount
};

// clang-format off
inline constexpr std::array<ParameterSpec, kCount> kParameters { {
    // id                   name            kind              min      max       interval skew  default  unit             text out                    text in
    { ids::cutoff,          "Cutoff",       Kind::continuous, 20.0f,   20000.0f, 0.1f,    0.3f, 500.0f,  Unit::hertz,     text::cutoffToText,         text::textToCutoff },
    { ids::resonance,       "Resonance",    Kind::continuous, 0.01f,   0.2f,     0.001f,  1.0f, 0.032f,  Unit::none,      text::resonanceToText,      text::textToResonance },
    { ids::envelopeAmount,  "Attack",       Kind::continuous, 0.0f,    1.0f,     0.01f,   1.0f, 1.0f,    Unit::none,      text::envelopeAmountToText, text::textToEnvelopeAmount },
    { ids::threshold,       "Threshold",    Kind::continuous, -80.0f,  -10.0f,   0.1f,    1.0f, -35.0f,  Unit::decibels,  text::decibelsToText,       text::textToDecibels },
    { ids::outputLevel,     "Output Level", Kind::continuous, -48.0f,  12.0f,    0.1f,    1.0f, 0.0f,    Unit::decibels,  text::decibelsToText,       text::textToDecibels },
    { ids::bypass,          "Bypass",       Kind::toggle,     0.0f,    1.0f,     0.0f,    1.0f, 0.0f,    Unit::none,      nullptr,                    nullptr },
    { ids::bit12,           "12bit",        Kind::toggle,     0.0f,    1.0f,     0.0f,    1.0f, 1.0f,    Unit::none,      nullptr,                    nullptr },
    { ids::monoSum,         "Mono Sum",     Kind::toggle,     0.0f,    1.0f,     0.0f,    1.0f, 0.0f,    Unit::none,      nullptr,                    nullptr },
    { ids::saturation,      "Saturation",   Kind::toggle,     0.0f,    1.0f,     0.0f,    1.0f, 1.0f,    Unit::none,      nullptr,                    nullptr },
    { ids::noise,           "Noise",        Kind::toggle,     0.0f,    1.0f,     0.0f,    1.0f, 1.0f,    Unit::none,      nullptr,                    nullptr },
} };
// clang-format on

// The index of the parameter with this ID, or nothing.
std::optional<std::size_t> indexOf (std::string_view id) noexcept;

// The parameter with this ID, or null.
const ParameterSpec* find (std::string_view id) noexcept;

// A value as the parameter holds it: clamped into its range, a switch made 0 or 1,
// anything not finite read as the default. Safe on the audio thread.
float sanitised (const ParameterSpec& spec, float value) noexcept;

// The text a host shows for a value ("500.0 Hz", "-6.0 dB", "On"), and a typed text
// read back in the parameter's units (nothing: not a value of this parameter).
juce::String valueToText (const ParameterSpec& spec, float value);
std::optional<float> textToValue (const ParameterSpec& spec, const juce::String& text);
} // namespace vlrp::params
