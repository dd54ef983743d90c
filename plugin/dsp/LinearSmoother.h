#pragma once

namespace vlrp
{

/** Ramps a parameter linearly to its latest target over a fixed number of samples. */
class LinearSmoother
{
public:
    explicit LinearSmoother (float start = 0.0f);

    /** Sets the ramp length and ends any ramp: the current value becomes the present target. */
    void reset (int rampLengthSamples);

    /** Starts a fresh ramp from the current value, unless the target is already (nearly) this value. */
    void setTargetValue (float target);

    float getNextValue() noexcept
    {
        if (stepsLeft <= 0)
            return targetValue;

        --stepsLeft;

        if (stepsLeft == 0)
            current = targetValue;
        else
            current += step;

        return current;
    }

    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return targetValue; }
    int getStepsLeft() const noexcept { return stepsLeft; }
    int getRampLength() const noexcept { return rampLength; }
    bool isSmoothing() const noexcept { return stepsLeft > 0; }

private:
    float current = 0.0f;
    float targetValue = 0.0f;
    int stepsLeft = 0;
    float step = 0.0f;
    int rampLength = 0;
};

} // namespace vlrp
