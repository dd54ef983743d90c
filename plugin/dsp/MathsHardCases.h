// Written by verify-maths (tools/maths): the arguments whose double-precision value lies
// too close to a point halfway between two floats for the rounding to be trusted, with
// the correctly rounded result MPFR gives, as bits. Sorted by argument bits.
#pragma once

#include <array>
#include <cstdint>

namespace vlrp::maths::tables
{

struct HardCase
{
    std::uint32_t argument;
    std::uint32_t result;
};

// exp
inline constexpr std::array<HardCase, 0> kExpHardCases {};

// exp2
inline constexpr std::array<HardCase, 2> kExp2HardCases { {
    { 0x3b429d37u, 0x3f804385u }, // 0x1.853a6ep-9 -> 0x1.00870ap+0
    { 0xbcf3a937u, 0x3f7ac6b1u }, // -0x1.e7526ep-6 -> 0x1.f58d62p-1
} };

// exp10
inline constexpr std::array<HardCase, 0> kExp10HardCases {};

// log
inline constexpr std::array<HardCase, 5> kLogHardCases { {
    { 0x3c413d3au, 0xc08e158fu }, // 0x1.827a74p-7 -> -0x1.1c2b1ep+2
    { 0x41178febu, 0x400fe5e7u }, // 0x1.2f1fd6p+3 -> 0x1.1fcbcep+1
    { 0x4c5d65a5u, 0x418f034bu }, // 0x1.bacb4ap+25 -> 0x1.1e0696p+4
    { 0x65d890d3u, 0x4254d1f9u }, // 0x1.b121a6p+76 -> 0x1.a9a3f2p+5
    { 0x6f31a8ecu, 0x42845a89u }, // 0x1.6351d8p+95 -> 0x1.08b512p+6
} };

// sin
inline constexpr std::array<HardCase, 2> kSinHardCases { {
    { 0x46199998u, 0xbeb1fa5du }, // 0x1.33333p+13 -> -0x1.63f4bap-2
    { 0xc6199998u, 0x3eb1fa5du }, // -0x1.33333p+13 -> 0x1.63f4bap-2
} };

// cos
inline constexpr std::array<HardCase, 4> kCosHardCases { {
    { 0x5f18b878u, 0x3f7f14bbu }, // 0x1.3170fp+63 -> 0x1.fe2976p-1
    { 0x6115cb11u, 0x3f78142fu }, // 0x1.2b9622p+67 -> 0x1.f0285ep-1
    { 0xdf18b878u, 0x3f7f14bbu }, // -0x1.3170fp+63 -> 0x1.fe2976p-1
    { 0xe115cb11u, 0x3f78142fu }, // -0x1.2b9622p+67 -> 0x1.f0285ep-1
} };

} // namespace vlrp::maths::tables
