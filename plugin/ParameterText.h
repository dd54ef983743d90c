#pragma once

#include <juce_core/juce_core.h>

// Value-to-text and text-to-value rules of the float parameters. The host, the
// editor's readouts and the offline renderer all show and read values this way.
namespace vlrp::text
{
juce::String cutoffToText (float hz);
float textToCutoff (const juce::String& text);

juce::String resonanceToText (float resonance);
float textToResonance (const juce::String& text);

juce::String envelopeAmountToText (float amount);
float textToEnvelopeAmount (const juce::String& text);

// Threshold and output level share the decibel form.
juce::String decibelsToText (float dB);
float textToDecibels (const juce::String& text);
} // namespace vlrp::text
