#pragma once

#include <cstdint>

namespace vlrp
{

/** Fires a 5 ms linear attack and a 300 ms exponential release when the input crosses
    the threshold after 50 ms of quiet; its value opens the filter. */
struct TriggerEnvelope
{
    enum Phase : std::int32_t
    {
        idle = 0,
        attack = 1,
        release = 2
    };

    std::int32_t phase = idle;
    float value = 0.0f;
    std::int32_t position = 0;
    std::int32_t attackSamples = 220;
    std::int32_t releaseSamples = 13230;
    float thresholdGain = 1.0f;
    std::int32_t quietCount = 0;
    std::int32_t holdSamples = 2205;

    /** Sets the three lengths for a rate; a running envelope carries on with them. */
    void prepare (double sampleRate) noexcept;

    /** Back to idle with value 0 and no quiet counted; lengths and threshold stay. */
    void reset() noexcept;

    /** One step for input sample x; returns the envelope value, 0 to 1. */
    float next (float x) noexcept;
};

} // namespace vlrp
