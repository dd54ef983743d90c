#include "plugin/dsp/ColourStages.h"

#include <cmath>

namespace vlrp
{

float SaturationStage::processSample (float x) const noexcept
{
    // Work on a 16x scale: the knees sit at 16 - 1.5 - 0.35 and -(16 - 1.5), and
    // 1 - e^-d keeps value and slope continuous at each knee.
    constexpr float positiveKnee = 14.15f;
    constexpr float negativeKnee = -14.5f;

    const float v = 16.0f * x;

    if (! std::isfinite (v))
        return 0.0f;

    float u = v;

    if (v > positiveKnee)
        u = positiveKnee + (1.0f - ::expf (-(v - positiveKnee)));
    else if (v < negativeKnee)
        u = negativeKnee - (1.0f - ::expf (v - negativeKnee));

    return u * 0.0625f;
}

float quantise12Bit (float x) noexcept
{
    const float scaled = (0.5f * x + 0.5f) * 4095.0f;

    // Limit before the conversion: truncating an out-of-range float is undefined.
    // Within 0..4095 this gives the same level as truncating first and limiting after.
    // A NaN takes the level that silence gives.
    int level = 2047;

    if (scaled >= 4095.0f)
        level = 4095;
    else if (scaled > 0.0f)
        level = static_cast<int> (scaled);
    else if (! std::isnan (scaled))
        level = 0;

    return static_cast<float> (level) / 4095.0f * 2.0f - 1.0f;
}

} // namespace vlrp
