#pragma once

// The processor's flush-to-zero control as each machine has it: x86-64 has two bits in
// MXCSR (flush results to zero, and treat denormal inputs as zero); arm64 has one, FZ in
// FPCR, which does both.
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
 #include <xmmintrin.h>
#elif ! defined(__aarch64__)
 #error "No floating-point mode access for this processor"
#endif

namespace vlrp::testing::fpmode
{

using Bits = std::uint64_t;

#if defined(__aarch64__)
constexpr Bits flushToZero = Bits { 1 } << 24;
constexpr Bits denormalsAreZero = 0;

inline Bits read() noexcept
{
    Bits value = 0;
    asm volatile("mrs %0, fpcr"
                 : "=r"(value));
    return value;
}

inline void write (Bits value) noexcept
{
    asm volatile("msr fpcr, %0"
                 :
                 : "r"(value));
}
#else
constexpr Bits flushToZero = 0x8000;
constexpr Bits denormalsAreZero = 0x0040;

inline Bits read() noexcept { return _mm_getcsr(); }
inline void write (Bits value) noexcept { _mm_setcsr (static_cast<unsigned> (value)); }
#endif

/** Every flush-to-zero bit this machine has. */
constexpr Bits allFlushBits = flushToZero | denormalsAreZero;

/** Every combination of this machine's flush-to-zero bits, none first. */
inline std::vector<Bits> everyFlushMode()
{
    if (denormalsAreZero == 0)
        return { 0, flushToZero };

    return { 0, flushToZero, denormalsAreZero, flushToZero | denormalsAreZero };
}

} // namespace vlrp::testing::fpmode
