#pragma once

#include "plugin/dsp/LowpassSection.h"

namespace vlrp
{

/** The fixed +4 dB low shelf at 90 Hz that restores the body a resonant low-pass takes away.
    Value is a float for one channel or Lanes for channels side by side. */
template <typename Value>
struct LowShelfSectionOf : BiquadHistory<Value>
{
    using BiquadHistory<Value>::x1;
    using BiquadHistory<Value>::x2;
    using BiquadHistory<Value>::y1;
    using BiquadHistory<Value>::y2;

    Value b0 = splat<Value> (1.0f), b1 {}, b2 {};
    Value a1 {}, a2 {}; // subtracted in the difference equation
    float sampleRate = 44100.0f;

    /** Computes the shelf for a rate; the history stays. One channel's shelf computes its
        coefficients, lanes take theirs from the channels'. */
    void prepare (float newSampleRate) noexcept;

    /** Filters one sample; a non-finite result clears the history and passes the input on. */
    Value processSample (Value x) noexcept { return this->advance (x, output (x), x); }

    /** The difference equation alone: the output for x, the history untouched. */
    Value output (Value x) const noexcept { return b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2; }
};

using LowShelfSection = LowShelfSectionOf<float>;

template <>
void LowShelfSectionOf<float>::prepare (float newSampleRate) noexcept;

} // namespace vlrp
