#pragma once

namespace vlrp
{

/** Soft clipper with asymmetric knees, after the output gain. */
struct SaturationStage
{
    /** Passes -0.90625 to +0.884375 unchanged and bends smoothly towards +0.946875 and -0.96875;
        a non-finite sample gives 0. */
    float processSample (float x) const noexcept;
};

/** Truncates a sample to one of 4096 levels from -1 to +1, without dither. */
float quantise12Bit (float x) noexcept;

} // namespace vlrp
