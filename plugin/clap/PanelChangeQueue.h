#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vlrp::clap
{
// What the panel did to a parameter, on its way from the message thread to the host:
// a touch begun or ended, or a new value in the parameter's own units.
struct PanelChange
{
    enum class Kind : std::uint8_t
    {
        gestureBegin,
        value,
        gestureEnd
    };

    Kind kind;
    std::uint32_t index;
    double value;
};

// One writer (the message thread) and one reader at a time (the audio thread while
// processing, the message thread's flush otherwise): nothing here waits or allocates.
// A change that finds the queue full is dropped; its value still reaches the audio
// thread, and the host reads it back with the parameter.
class PanelChangeQueue
{
public:
    bool push (const PanelChange& change) noexcept
    {
        const auto tail = writeAt.load (std::memory_order_relaxed);
        const auto next = (tail + 1) % kSlots;
        if (next == readAt.load (std::memory_order_acquire))
            return false;
        slots[tail] = change;
        writeAt.store (next, std::memory_order_release);
        return true;
    }

    bool pop (PanelChange& change) noexcept
    {
        const auto head = readAt.load (std::memory_order_relaxed);
        if (head == writeAt.load (std::memory_order_acquire))
            return false;
        change = slots[head];
        readAt.store ((head + 1) % kSlots, std::memory_order_release);
        return true;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    std::array<PanelChange, kSlots> slots {};
    std::atomic<std::size_t> writeAt { 0 };
    std::atomic<std::size_t> readAt { 0 };
};
} // namespace vlrp::clap
