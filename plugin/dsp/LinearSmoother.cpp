#include "plugin/dsp/LinearSmoother.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vlrp
{

namespace
{
    // Finite values within one smallest normal or one epsilon of the larger
    // magnitude count as equal; anything non-finite must match exactly.
    bool targetsMatch (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const float difference = std::abs (a - b);

        return difference <= FLT_MIN
               || difference <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
    }
} // namespace

LinearSmoother::LinearSmoother (float start)
    : current (start),
      targetValue (start)
{
}

void LinearSmoother::reset (int rampLengthSamples)
{
    rampLength = std::max (0, rampLengthSamples);
    current = targetValue;
    stepsLeft = 0;
}

void LinearSmoother::setTargetValue (float target)
{
    if (targetsMatch (target, targetValue))
        return;

    targetValue = target;

    if (rampLength <= 0)
    {
        current = targetValue;
        stepsLeft = 0;
        return;
    }

    stepsLeft = rampLength;
    step = (targetValue - current) / static_cast<float> (rampLength);
}

} // namespace vlrp
