#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Value-to-text and text-to-value rules of the float parameters. The host, the
// editor's readouts and the offline renderer all show and read values this way.
//
// A typed text is a decimal number (optional sign), then, with or without blanks
// between, one of the parameter's units in any letter case; blanks around it are
// ignored. A text that is not such a number gives nothing, so that the parameter
// can stay where it is instead of jumping to the bottom of its range.
namespace vlrp::text
{
juce::String cutoffToText (float hz);
std::optional<float> textToCutoff (const juce::String& text); // "", "Hz"; "k", "kHz"

juce::String resonanceToText (float resonance);
std::optional<float> textToResonance (const juce::String& text); // "", "%"

juce::String envelopeAmountToText (float amount);
std::optional<float> textToEnvelopeAmount (const juce::String& text); // "OFF"; "", "%"

// Threshold and output level share the decibel form.
juce::String decibelsToText (float dB);
std::optional<float> textToDecibels (const juce::String& text); // "", "dB"
} // namespace vlrp::text
