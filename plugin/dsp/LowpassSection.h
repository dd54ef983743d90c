#pragma once

namespace vlrp
{

/** One resonant two-pole low-pass (cookbook biquad); two in cascade make the 24 dB/octave core. */
struct LowpassSection
{
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float fb1 = 0.0f, fb2 = 0.0f; // -a1/a0 and -a2/a0, added in the difference equation

    /** Computes the coefficients for a cutoff in hertz and a smoothed resonance value. */
    void setCoefficients (float cutoffHz, float sampleRate, float resonance) noexcept;

    /** Takes over another section's coefficients; its history stays. */
    void copyCoefficientsFrom (const LowpassSection& other) noexcept;

    /** Filters one sample; a non-finite result clears the history and gives 0. */
    float processSample (float x) noexcept;

    /** Clears the history; the coefficients stay. */
    void reset() noexcept;
};

} // namespace vlrp
