#pragma once

#include "plugin/dsp/LowShelfSection.h"
#include "plugin/dsp/LowpassSection.h"
#include "plugin/dsp/Maths.h"
#include "plugin/dsp/TriggerEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vlrp
{

/** Maps the resonance parameter to the value that is smoothed and handed to the filter. */
float resonanceTaper (float resonance) noexcept;

/** One channel of the SSM2044 model: envelope-swept four-pole low-pass, low shelf and makeup gain. */
struct FilterChannelStage
{
    /** Makeup gain after the shelf, about +4.12 dB. */
    static constexpr float makeupGain = 1.60766f;

    LowpassSection lowpass1;
    LowpassSection lowpass2; // always holds lowpass1's coefficients
    LowShelfSection shelf;
    TriggerEnvelope envelope;
    float sampleRate = 44100.0f;
    float lastCutoff = -1.0f;    // clamped cutoff of the present low-pass coefficients; -1 when none
    float lastResonance = -1.0f; // resonance of the present low-pass coefficients; -1 when none

    /** Number of low-pass coefficient computations so far. */
    std::uint64_t coefficientUpdates = 0;

    /** Sets the rate, the shelf and the envelope lengths, clears the low-pass histories and
        invalidates the coefficient cache. The shelf history and the envelope phase stay. */
    void prepare (double newSampleRate) noexcept;

    /** Clears all three section histories and returns the envelope to idle. */
    void reset() noexcept;

    /** The cutoff the envelope sweeps to: up to six octaves above cutoffHz, limited to
        20 Hz ... 0.45 x the rate. Value is a float or lanes of frames. */
    template <typename Value>
    Value sweptCutoff (Value envelopeValue, Value cutoffHz, Value envelopeAmount) const noexcept;

    /** cutoffHz raised by some octaves, at least one of them not 0. */
    template <typename Value>
    static Value sweep (Value cutoffHz, Value octaves) noexcept;

    /** True when a cutoff or resonance differs from those of the present low-pass
        coefficients, which are then due for it; records them as the present ones. */
    bool takeCoefficientTarget (float cutoff, float resonance) noexcept;

    /** Steps the envelope on x, sweeps the cutoff and filters x; returns the output with makeup gain. */
    float processSample (float x, float cutoffHz, float resonance, float envelopeAmount, float thresholdGain) noexcept;
};

// Inline: the block chain calls both for every frame of every channel (the exponential
// only while an envelope runs).
template <typename Value>
[[gnu::always_inline]] inline Value FilterChannelStage::sweptCutoff (Value envelopeValue, Value cutoffHz, Value envelopeAmount) const noexcept
{
    const auto constant = splat<Value>;
    const Value octaves = envelopeValue * envelopeAmount * constant (6.0f);

    // 2^0 is exactly 1, so an idle envelope needs no exp2.
    const Value modulated = anyOf (octaves != constant (0.0f)) ? sweep (cutoffHz, octaves) : cutoffHz;

    const Value floor = constant (20.0f);
    const Value ceiling = constant (0.45f) * constant (sampleRate);
    return select (modulated < floor, floor, select (ceiling < modulated, ceiling, modulated));
}

template <typename Value>
Value FilterChannelStage::sweep (Value cutoffHz, Value octaves) noexcept
{
    // Where both factors are NaN, which one's sign a product keeps depends on the order the
    // compiler puts them in: the sweep's own NaN is taken, in every form alike.
    const Value factor = maths::exp2 (octaves);
    return select (octaves == splat<Value> (0.0f), cutoffHz, select (isNaN (factor), factor, cutoffHz * factor));
}

inline bool FilterChannelStage::takeCoefficientTarget (float cutoff, float resonance) noexcept
{
    // Exact comparison: any change, however small, and any NaN recomputes.
    if (cutoff == lastCutoff && resonance == lastResonance)
        return false;

    lastCutoff = cutoff;
    lastResonance = resonance;
    ++coefficientUpdates;
    return true;
}

} // namespace vlrp
