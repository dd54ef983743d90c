#pragma once

#include "plugin/dsp/LowShelfSection.h"
#include "plugin/dsp/LowpassSection.h"
#include "plugin/dsp/Maths.h"
#include "plugin/dsp/SameBits.h"
#include "plugin/dsp/TriggerEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vlrp
{

/** Maps the resonance parameter to the value that is smoothed and handed to the filter. */
float resonanceTaper (float resonance) noexcept;

// State types: compared bit for bit, so no padding may hide among their fields.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wpadded"

/** What a channel's control path carries from frame to frame: its envelope and the low-pass
    coefficients it last worked out, with their targets. None of it depends on the filter
    output, so a block works it ahead of the filters; it is copied whole in and back, and a
    field added here is carried with the rest. */
struct ChannelControl
{
    /** Number of low-pass coefficient computations so far, modulo 2^32 (only differences
        are read). With every field four bytes wide, none is ever padded. */
    std::uint32_t coefficientUpdates = 0;

    TriggerEnvelope envelope;
    float sampleRate = 44100.0f;
    float lastCutoff = -1.0f;           // clamped cutoff of the present low-pass coefficients; -1 when none
    float lastResonance = -1.0f;        // resonance of the present low-pass coefficients; -1 when none
    LowpassCoefficients<float> lowpass; // both sections'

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

    /** Bit for bit, every field. */
    bool operator== (const ChannelControl& other) const noexcept { return sameBits (*this, other); }
};

/** What a channel's filters carry from frame to frame: the two low-pass sections' histories
    and the shelf (its history and its fixed coefficients). Copied whole in and back. */
struct FilterHistory
{
    BiquadHistory<float> lowpass1;
    BiquadHistory<float> lowpass2;
    LowShelfSection shelf;

    /** Bit for bit, every field. */
    bool operator== (const FilterHistory& other) const noexcept { return sameBits (*this, other); }
};

#pragma GCC diagnostic pop

/** One channel of the SSM2044 model: envelope-swept four-pole low-pass, low shelf and makeup
    gain; its state is its control state and its filter history. */
struct FilterChannelStage : ChannelControl, FilterHistory
{
    /** Makeup gain after the shelf, about +4.12 dB. */
    static constexpr float makeupGain = 1.60766f;

    /** Sets the rate, the shelf and the envelope lengths, clears the low-pass histories and
        invalidates the coefficient cache. The shelf history and the envelope phase stay. */
    void prepare (double newSampleRate) noexcept;

    /** Clears all three section histories and returns the envelope to idle. */
    void reset() noexcept;

    /** Steps the envelope on x, sweeps the cutoff and filters x; returns the output with makeup gain. */
    float processSample (float x, float cutoffHz, float resonance, float envelopeAmount, float thresholdGain) noexcept;

    ChannelControl& control() noexcept { return *this; }
    const ChannelControl& control() const noexcept { return *this; }
    FilterHistory& history() noexcept { return *this; }
    const FilterHistory& history() const noexcept { return *this; }
};

// Inline: the block chain calls both for every frame of every channel (the exponential
// only while an envelope runs).
template <typename Value>
[[gnu::always_inline]] inline Value ChannelControl::sweptCutoff (Value envelopeValue, Value cutoffHz, Value envelopeAmount) const noexcept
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
Value ChannelControl::sweep (Value cutoffHz, Value octaves) noexcept
{
    // Where both factors are NaN, which one's sign a product keeps depends on the order the
    // compiler puts them in: the sweep's own NaN is taken, in every form alike.
    const Value factor = maths::exp2 (octaves);
    return select (octaves == splat<Value> (0.0f), cutoffHz, select (isNaN (factor), factor, cutoffHz * factor));
}

inline bool ChannelControl::takeCoefficientTarget (float cutoff, float resonance) noexcept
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
