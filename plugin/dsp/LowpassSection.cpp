/*
 * Runs a resonant two-pole low-pass sample by sample: coefficients are computed or copied in, and
 * each output feeds back through a two-sample history that coefficient changes leave alone.
 */
#include "plugin/dsp/LowpassSection.h"

#include <algorithm>
#include <cmath>

namespace vlrp
{

void LowpassSection::setCoefficients (float cutoffHz, float sampleRate, float resonance) noexcept
{
    // The lower limit keeps the poles away from z = 1 at very low cutoffs.
    float w = cutoffHz / sampleRate;

    // At 44100 Hz these limits hold the cutoff between 44.1 and 19845 Hz.
    if (w < 0.001f)
        w = 0.001f;
    else if (w > 0.45f)
        w = 0.45f;

    const float w0 = w * 6.2831855f;

    const float scaledResonance = 30.0f * resonance;
    // A resonance of 0.5 gives a Q of 15; from about 0.667 up it stays at 20.
    const float q = scaledResonance < 0.1f ? 0.1f : std::min (scaledResonance, 20.0f);

    float sinW0 = 0.0f;
    float cosW0 = 0.0f;
    ::sincosf (w0, &sinW0, &cosW0);

    const float alpha = sinW0 / (2.0f * q);
    const float a0 = 1.0f + alpha;

    // b0 + b1 + b2 equals 1 - fb1 - fb2, so the gain at DC is 1 whatever the Q.
    b0 = (1.0f - cosW0) / (2.0f * a0);
    b1 = (1.0f - cosW0) / a0;
    b2 = b0;
    fb1 = 2.0f * cosW0 / a0;
    fb2 = -(1.0f - alpha) / a0;
}

void LowpassSection::copyCoefficientsFrom (const LowpassSection& other) noexcept
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    fb1 = other.fb1;
    fb2 = other.fb2;
}

float LowpassSection::processSample (float x) noexcept
{
    const float out = b0 * x + b1 * x1 + b2 * x2 + fb1 * y1 + fb2 * y2;

    // Once stored in y1, a NaN would feed back into every later output.
    if (! std::isfinite (out))
    {
        reset();
        return 0.0f;
    }

    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = out;

    return out;
}

void LowpassSection::reset() noexcept
{
    x1 = x2 = y1 = y2 = 0.0f;
}

} // namespace vlrp
