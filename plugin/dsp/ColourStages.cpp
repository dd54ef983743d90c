#include "plugin/dsp/ColourStages.h"

#include <cmath>

namespace vlrp
{

float SaturationStage::processSample (float x) const noexcept
{
    // 1 - e^-d keeps value and slope continuous at each knee.
    const float v = scale * x;

    if (! std::isfinite (v))
        return 0.0f;

    float u = v;

    if (v > positiveKnee)
        u = positiveKnee + (1.0f - ::expf (-(v - positiveKnee)));
    else if (v < negativeKnee)
        u = negativeKnee - (1.0f - ::expf (v - negativeKnee));

    return u * inverseScale;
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

    return quantiserLevelValue (level);
}

} // namespace vlrp
