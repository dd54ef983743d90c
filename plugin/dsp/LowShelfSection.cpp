/*
 * Derives the shelf's five biquad coefficients from the sample rate alone, so they need computing
 * only when the rate changes.
 */
#include "plugin/dsp/LowShelfSection.h"

#include "plugin/dsp/Maths.h"

#include <cmath>

namespace vlrp
{

template <>
void LowShelfSectionOf<float>::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    // Cookbook low shelf, 90 Hz, A = 10^(4/40), shelf slope 1 (so 1/Q = sqrt 2).
    constexpr float twoPiTimes90 = 565.48669f;
    // A is the square root of the linear gain: 1.2589 squared is about 1.585, or +4 dB at DC. The
    // constants below derive from it and must change with it.
    constexpr float gainA = 1.2589254f;
    constexpr float aMinus1 = 0.25892544f;
    constexpr float aPlus1 = 2.2589254f;
    constexpr float twoSqrtA = 2.2440369f;
    constexpr float twoA = 2.5178509f;

    const float w0 = twoPiTimes90 / sampleRate;

    float s = 0.0f;
    float c = 0.0f;
    maths::sinCos (w0, s, c);

    const float alpha = 0.5f * s * 1.4142135f;

    const float a0 = aPlus1 + aMinus1 * c + twoSqrtA * alpha;
    const float rawB0 = gainA * (aPlus1 - aMinus1 * c + twoSqrtA * alpha);
    const float rawB1 = twoA * (aMinus1 - aPlus1 * c);
    const float rawB2 = gainA * (aPlus1 - aMinus1 * c - twoSqrtA * alpha);
    const float rawA1 = -2.0f * (aMinus1 + aPlus1 * c);
    const float rawA2 = aPlus1 + aMinus1 * c - twoSqrtA * alpha;

    // Dividing by a0 scales the leading feedback coefficient to 1, so it needs no storage.
    b0 = rawB0 / a0;
    b1 = rawB1 / a0;
    b2 = rawB2 / a0;
    a1 = rawA1 / a0;
    a2 = rawA2 / a0;
}

} // namespace vlrp
