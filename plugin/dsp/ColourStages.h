#pragma once

namespace vlrp
{

/** Soft clipper with asymmetric knees, after the output gain. */
struct SaturationStage
{
    // The stage works on the sample scaled by 16; the knees are not symmetric.
    static constexpr float scale = 16.0f;
    static constexpr float inverseScale = 0.0625f;
    static constexpr float positiveKnee = 14.15f; // 16 - 1.5 - 0.35
    static constexpr float negativeKnee = -14.5f; // -(16 - 1.5)

    /** Passes -0.90625 to +0.884375 unchanged and bends smoothly towards +0.946875 and -0.96875;
        a non-finite sample gives 0. */
    float processSample (float x) const noexcept;
};

/** Truncates a sample to one of 4096 levels from -1 to +1, without dither. */
float quantise12Bit (float x) noexcept;

/** The output value of 12-bit level 0 to 4095. */
inline float quantiserLevelValue (int level) noexcept
{
    return static_cast<float> (level) / 4095.0f * 2.0f - 1.0f;
}

} // namespace vlrp
