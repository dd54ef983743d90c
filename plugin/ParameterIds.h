#pragma once

// The ten parameter IDs, named where code means one of them; their order, ranges and
// texts are in ParameterTable.h.
namespace vlrp::ids
{
inline constexpr const char* cutoff = "cutoff";
inline constexpr const char* resonance = "resonance";
inline constexpr const char* envelopeAmount = "envelopeAmount";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* outputLevel = "outputLevel";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* bit12 = "bit12";
inline constexpr const char* monoSum = "monoSum";
inline constexpr const char* saturation = "saturation";
inline constexpr const char* noise = "noise";
} // namespace vlrp::ids
