/*
 * Cuts long runs into pieces for a framework instance, and keeps the table that leads from an
 * instance to its splitter. connect() remembers the host's buffers, run() walks the audio ports
 * through them and then restores the connections. startSplittingRuns hands a splitter to the
 * table, splitRunsOf finds it, and stopSplittingRuns deletes it, so no run of that instance may be
 * under way by then.
 */
#include "Lv2SplitRuns.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace vlrp::lv2
{
SplitRuns::SplitRuns (const LV2_Descriptor& frameworkIn, LV2_Handle instanceIn, std::uint32_t maxBlockLength) noexcept
    : framework (frameworkIn),
      handle (instanceIn),
      maxBlock (std::max<std::uint32_t> (maxBlockLength, 1))
{
}

void SplitRuns::connect (std::uint32_t port, void* data) noexcept
{
    if (port < connected.size())
        connected[port] = data;
    framework.connect_port (handle, port, data);
}

void SplitRuns::connectEvents (bool firstPiece, bool lastPiece) noexcept
{
    // For three pieces the input is the host's, empty, empty, and the output is scratch, scratch,
    // the host's. Repeating the host's input would deliver its events again.
    framework.connect_port (handle, ports::kEventsIn, firstPiece ? connected[ports::kEventsIn] : &noEvents);

    if (lastPiece)
    {
        framework.connect_port (handle, ports::kEventsOut, connected[ports::kEventsOut]);
        return;
    }

    // As a host does before each run: the atom's size says how much room there is.
    auto* scratch = reinterpret_cast<LV2_Atom*> (eventsScratch.data());
    // Set anew for each such piece, as the one before may have left its own size here. 16384 bytes
    // less the 8-byte atom header leave 16376.
    scratch->type = 0;
    scratch->size = static_cast<std::uint32_t> (eventsScratch.size() - sizeof (LV2_Atom));
    framework.connect_port (handle, ports::kEventsOut, scratch);
}

void SplitRuns::run (std::uint32_t frames) noexcept
{
    if (frames <= maxBlock)
    {
        framework.run (handle, frames);
        return;
    }

    for (std::uint32_t done = 0; done < frames;)
    {
        // With a maximum of 4096, 10000 frames become 4096, 4096 and 1808.
        const auto piece = std::min (maxBlock, frames - done);

        for (auto port = ports::kFirstAudio; port < ports::kFirstAudio + ports::kAudioCount; ++port)
        {
            auto* audio = static_cast<float*> (connected[port]);
            framework.connect_port (handle, port, audio != nullptr ? audio + done : nullptr);
        }
        connectEvents (done == 0, done + piece == frames);

        framework.run (handle, piece);
        done += piece;
    }

    // Back to where the host connected them, for its next run.
    for (auto port = ports::kFirstAudio; port < ports::kFirstAudio + ports::kAudioCount; ++port)
        framework.connect_port (handle, port, connected[port]);
    // The events output needs no restoring, since the last piece already connected the host's.
    framework.connect_port (handle, ports::kEventsIn, connected[ports::kEventsIn]);
}

//==============================================================================
namespace
{
    // The splitters in use, found by their instance. A run asks for every instance, so
    // an empty table answers at once.
    constexpr std::size_t kMaxSplitInstances = 64;
    std::array<std::atomic<SplitRuns*>, kMaxSplitInstances> splitters {};
    std::atomic<int> splittersInUse { 0 };
} // namespace

bool startSplittingRuns (const LV2_Descriptor& framework, LV2_Handle instance, std::uint32_t maxBlockLength)
{
    auto splitter = std::make_unique<SplitRuns> (framework, instance, maxBlockLength);

    for (auto& slot : splitters)
    {
        // Must be null for each slot: a failed exchange overwrites it with the slot's occupant.
        SplitRuns* empty = nullptr;
        if (slot.compare_exchange_strong (empty, splitter.get()))
        {
            // The table owns the splitter from here; if no slot is free, the unique_ptr deletes it
            // instead.
            splitter.release();
            splittersInUse.fetch_add (1);
            return true;
        }
    }
    return false;
}

void stopSplittingRuns (LV2_Handle instance)
{
    if (splittersInUse.load() == 0)
        return;

    for (auto& slot : splitters)
    {
        auto* splitter = slot.load();
        if (splitter != nullptr && splitter->instance() == instance)
        {
            // Emptied before the delete, so that a later lookup cannot find a dead splitter.
            slot.store (nullptr);
            splittersInUse.fetch_sub (1);
            delete splitter;
            return;
        }
    }
}

SplitRuns* splitRunsOf (LV2_Handle instance) noexcept
{
    // Pairs with the increment made after a slot is filled: whoever sees the count also sees the
    // slot.
    if (splittersInUse.load (std::memory_order_acquire) == 0)
        return nullptr;

    for (auto& slot : splitters)
    {
        auto* splitter = slot.load (std::memory_order_acquire);
        if (splitter != nullptr && splitter->instance() == instance)
            return splitter;
    }
    return nullptr;
}
} // namespace vlrp::lv2
