#pragma once

#include "plugin/dsp/Lanes.h"
#include "plugin/dsp/Maths.h"

namespace vlrp
{

/** The two inputs and two outputs a biquad remembers, for one channel or for lanes. */
template <typename Value>
struct BiquadHistory
{
    Value x1 {}, x2 {};
    Value y1 {}, y2 {};

    /** Takes in an input and the output computed from it, and gives that output; where it
        is not finite, clears the history instead and gives the fallback. */
    Value advance (Value x, Value out, Value fallback) noexcept
    {
        const auto finite = isFinite (out);

        if (allOf (finite))
        {
            shift (x, out);
            return out;
        }

        const Value zero {};
        x2 = select (finite, x1, zero);
        x1 = select (finite, x, zero);
        y2 = select (finite, y1, zero);
        y1 = select (finite, out, zero);
        return select (finite, out, fallback);
    }

    /** Takes in an input and its finite output. */
    void shift (Value x, Value out) noexcept
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = out;
    }

    /** Clears the history; a section's coefficients stay. */
    void reset() noexcept { x1 = x2 = y1 = y2 = Value {}; }
};

/** The five coefficients of a low-pass section, for one channel or for lanes of channels. */
template <typename Value>
struct LowpassCoefficients
{
    Value b0 {}, b1 {}, b2 {};
    Value fb1 {}, fb2 {}; // -a1/a0 and -a2/a0, added in the difference equation

    /** The cookbook low-pass for a cutoff in hertz and a smoothed resonance value: the angle
        and Q, the angle's sine and cosine, and from those the coefficients. */
    static LowpassCoefficients compute (Value cutoffHz, float sampleRate, Value resonance) noexcept;

    /** The first step: the angle 2 pi fc / rate and the Q, each limited. */
    static void angleAndQ (Value cutoffHz, float sampleRate, Value resonance, Value& w0, Value& q) noexcept;

    /** The last step: the coefficients from the angle's sine and cosine and the Q. */
    static LowpassCoefficients fromAngle (Value sinW0, Value cosW0, Value q) noexcept;

    /** The difference equation alone: the output for x after a history, which stays. */
    Value output (Value x, const BiquadHistory<Value>& h) const noexcept
    {
        return b0 * x + b1 * h.x1 + b2 * h.x2 + fb1 * h.y1 + fb2 * h.y2;
    }

    /** Filters one sample through a history; a non-finite result clears it and gives 0. */
    Value filter (BiquadHistory<Value>& history, Value x) const noexcept
    {
        return history.advance (x, output (x, history), Value {});
    }
};

/** One resonant two-pole low-pass (cookbook biquad); two in cascade make the 24 dB/octave core.
    Value is a float for one channel or Lanes for channels side by side. */
template <typename Value>
struct LowpassSectionOf : LowpassCoefficients<Value>, BiquadHistory<Value>
{
    using BiquadHistory<Value>::x1;
    using BiquadHistory<Value>::x2;
    using BiquadHistory<Value>::y1;
    using BiquadHistory<Value>::y2;

    /** Computes the coefficients for a cutoff in hertz and a smoothed resonance value. */
    void setCoefficients (Value cutoffHz, float sampleRate, Value resonance) noexcept
    {
        copyCoefficientsFrom (LowpassCoefficients<Value>::compute (cutoffHz, sampleRate, resonance));
    }

    /** Takes over another section's coefficients; its history stays. */
    void copyCoefficientsFrom (const LowpassCoefficients<Value>& other) noexcept
    {
        static_cast<LowpassCoefficients<Value>&> (*this) = other;
    }

    /** Filters one sample; a non-finite result clears the history and gives 0. */
    Value processSample (Value x) noexcept { return processSample (x, *this); }

    /** Filters one sample with the given coefficients instead of the section's own. */
    Value processSample (Value x, const LowpassCoefficients<Value>& c) noexcept { return c.filter (*this, x); }
};

using LowpassSection = LowpassSectionOf<float>;

// Inline: the block chain computes a batch of coefficients for every few frames of a sweep.
template <typename Value>
inline LowpassCoefficients<Value> LowpassCoefficients<Value>::compute (Value cutoffHz, float sampleRate, Value resonance) noexcept
{
    Value w0 {}, q {}, sinW0 {}, cosW0 {};
    angleAndQ (cutoffHz, sampleRate, resonance, w0, q);
    maths::sinCos (w0, sinW0, cosW0);
    return fromAngle (sinW0, cosW0, q);
}

template <typename Value>
inline void LowpassCoefficients<Value>::angleAndQ (Value cutoffHz, float sampleRate, Value resonance, Value& w0, Value& q) noexcept
{
    const auto constant = splat<Value>;

    // The lower limit keeps the poles away from z = 1 at very low cutoffs; a NaN stays NaN.
    const Value w = cutoffHz / constant (sampleRate);
    const Value limitedW = select (w < constant (0.001f), constant (0.001f),
                                   select (w > constant (0.45f), constant (0.45f), w));
    w0 = limitedW * constant (6.2831855f);

    const Value scaledResonance = constant (30.0f) * resonance;
    q = select (scaledResonance < constant (0.1f), constant (0.1f),
                select (constant (20.0f) < scaledResonance, constant (20.0f), scaledResonance));
}

template <typename Value>
inline LowpassCoefficients<Value> LowpassCoefficients<Value>::fromAngle (Value sinW0, Value cosW0, Value q) noexcept
{
    const Value one = splat<Value> (1.0f);
    const Value two = splat<Value> (2.0f);
    const Value alpha = sinW0 / (two * q);
    const Value a0 = one + alpha;

    LowpassCoefficients c;
    c.b0 = (one - cosW0) / (two * a0);
    c.b1 = (one - cosW0) / a0;
    c.b2 = c.b0;
    c.fb1 = two * cosW0 / a0;
    c.fb2 = -(one - alpha) / a0;
    return c;
}

} // namespace vlrp
