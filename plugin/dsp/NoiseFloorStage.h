#pragma once

#include "plugin/dsp/Lanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace vlrp
{

/** Gaussian noise floor at -75 dB, read from a table each instance fills once at construction. */
class NoiseFloorStage
{
public:
    static constexpr std::size_t tableSize = 16384;

    /** -75 dB relative to full scale, as an RMS level for unit-variance noise. */
    static constexpr float level = 1.7783e-4f;

    /** Draws this instance's seed from the process-wide counter and fills the table. */
    NoiseFloorStage();

    /** Fills the table from the given seed without touching the process-wide counter. */
    explicit NoiseFloorStage (std::uint32_t seedToUse);

    /** The seed for the next instance: counter c gives c * 2654435761 + 4242 (mod 2^32). */
    static std::uint32_t nextInstanceSeed() noexcept;

    /** The next table value scaled to the noise-floor level; advances the read index. */
    float next() noexcept
    {
        const float result = table[static_cast<std::size_t> (readIndex & (tableSize - 1))] * level;
        ++readIndex;
        return result;
    }

    /** The next count values, as count calls of next() give them, in a run. */
    void drawInto (float* out, int count) noexcept
    {
        for (int done = 0; done < count;)
        {
            const auto start = static_cast<std::size_t> (readIndex & (tableSize - 1));
            const int run = std::min (count - done, static_cast<int> (tableSize - start));
            for (int k = 0; k < run; ++k)
                out[done + k] = table[start + static_cast<std::size_t> (k)] * level;
            readIndex += static_cast<std::uint64_t> (run);
            done += run;
        }
    }

    /** Starts the sequence again from the first table value. */
    void rewind() noexcept;

    std::uint32_t getSeed() const noexcept { return seed; }
    const std::array<float, tableSize>& getTable() const noexcept { return table; }
    std::uint64_t getReadIndex() const noexcept { return readIndex; }

private:
    std::uint32_t seed = 0;
    std::array<float, tableSize> table {};
    std::uint64_t readIndex = 0;
};

/** A sample with a noise-floor value added: the noise never pushes a sample past full scale,
    but rides on top of one already beyond it. Value is a float or Lanes. */
template <typename Value>
inline Value addNoiseFloor (Value sample, Value noise) noexcept
{
    const Value one = splat<Value> (1.0f);
    const Value minusOne = splat<Value> (-1.0f);
    const Value sum = sample + noise;

    // Limited to -1 ... +1 (a NaN stays NaN), in the form of a minimum and a maximum.
    const Value belowOne = select (one < sum, one, sum);
    const Value limited = select (belowOne < minusOne, minusOne, belowOne);

    return select (absolute (sample) <= one, limited, sum);
}

} // namespace vlrp
