#pragma once

// For hosts that promise no bound on their runs (lv2file, for one): the framework's
// instance is made for a maximum block length, and a longer run would make it grow its
// buffers on the audio thread. Such an instance's runs pass through here and reach
// the framework in pieces no longer than that maximum, with the audio ports moved along
// for each piece. The host's events are read with the first piece; the events the
// instance sends back are those of the last piece.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlrp::lv2
{
/** Velour's ports, in the order the framework numbers them for a stereo effect. */
namespace ports
{
    constexpr std::uint32_t kFirstAudio = 0; // audio_in_1, audio_in_2, audio_out_1, audio_out_2
    constexpr std::uint32_t kAudioCount = 4;
    constexpr std::uint32_t kEventsIn = 4;
    constexpr std::uint32_t kEventsOut = 5;
    constexpr std::uint32_t kCount = 9; // then latency, freeWheeling, enabled
} // namespace ports

class SplitRuns
{
public:
    SplitRuns (const LV2_Descriptor& framework, LV2_Handle instance, std::uint32_t maxBlockLength) noexcept;

    LV2_Handle instance() const noexcept { return handle; }

    /** Records where the host connected a port, and connects it. */
    void connect (std::uint32_t port, void* data) noexcept;

    /** Runs the instance over the host's frames, in pieces where there are more than its
        maximum block length. */
    void run (std::uint32_t frames) noexcept;

private:
    void connectEvents (bool firstPiece, bool lastPiece) noexcept;

    const LV2_Descriptor& framework;
    LV2_Handle handle;
    std::uint32_t maxBlock;
    std::array<void*, ports::kCount> connected {};

    // An empty input for the pieces after the first (an atom of no type holds no events),
    // and somewhere for the pieces before the last to write theirs.
    LV2_Atom_Sequence noEvents {};
    alignas (LV2_Atom_Sequence) std::array<std::byte, 16384> eventsScratch {};
};

/** Starts cutting the runs of a framework instance into pieces of at most maxBlockLength.
    False when no more instances can be served so (a fixed number at once). */
bool startSplittingRuns (const LV2_Descriptor& framework, LV2_Handle instance, std::uint32_t maxBlockLength);

/** Forgets an instance before it is cleaned up; nothing for one whose runs are not split. */
void stopSplittingRuns (LV2_Handle instance);

/** The instance's splitter, or null when its runs go to the framework whole. Takes no
    lock and allocates nothing: it is asked on the audio thread for every run. */
SplitRuns* splitRunsOf (LV2_Handle instance) noexcept;
} // namespace vlrp::lv2
