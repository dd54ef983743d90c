#include "plugin/dsp/NoiseFloorStage.h"

#include "plugin/dsp/Maths.h"

#include <atomic>
#include <cmath>
#include <random>

namespace vlrp
{

namespace
{
    std::atomic<std::uint32_t> instanceCounter { 0 };
} // namespace

std::uint32_t NoiseFloorStage::nextInstanceSeed() noexcept
{
    // 0x9E3779B1, the golden-ratio multiplier of multiplicative hashing, spreads neighbouring counts.
    const std::uint32_t count = instanceCounter.fetch_add (1u);
    return count * 2654435761u + 4242u;
}

NoiseFloorStage::NoiseFloorStage()
    : NoiseFloorStage (nextInstanceSeed())
{
}

NoiseFloorStage::NoiseFloorStage (std::uint32_t seedToUse)
    : seed (seedToUse)
{
    std::mt19937 engine { seed };

    // 2^-32 maps an engine output onto [0, 1].
    constexpr float outputScale = 0x1p-32f;

    auto nextUniform = [&engine] {
        return 2.0f * (static_cast<float> (engine()) * outputScale) - 1.0f;
    };

    // Marsaglia's polar method: each accepted pair inside the unit circle gives two normal values.
    for (std::size_t i = 0; i < tableSize;)
    {
        float u = 0.0f;
        float v = 0.0f;
        float s = 0.0f;

        do
        {
            u = nextUniform();
            v = nextUniform();
            s = u * u + v * v;
        } while (s > 1.0f || s == 0.0f);

        const float f = std::sqrt (-2.0f * maths::log (s) / s);

        table[i++] = u * f;

        if (i < tableSize)
            table[i++] = v * f;
    }
}

void NoiseFloorStage::rewind() noexcept
{
    readIndex = 0;
}

} // namespace vlrp
