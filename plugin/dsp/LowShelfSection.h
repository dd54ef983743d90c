#pragma once

namespace vlrp
{

/** The fixed +4 dB low shelf at 90 Hz that restores the body a resonant low-pass takes away. */
struct LowShelfSection
{
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f; // subtracted in the difference equation
    float sampleRate = 44100.0f;

    /** Computes the shelf for a rate; the history stays. */
    void prepare (float newSampleRate) noexcept;

    /** Filters one sample; a non-finite result clears the history and passes the input on. */
    float processSample (float x) noexcept;

    /** Clears the history; the coefficients stay. */
    void reset() noexcept;
};

} // namespace vlrp
