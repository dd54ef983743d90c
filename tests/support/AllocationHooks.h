#pragma once

// Every allocation and release function of the process (malloc and its kin, every form
// of the global operators new and delete) replaced by one that counts the calls a
// thread makes while it is watched. A test program that links AllocationHooks.cpp has
// them for the whole process, and for the plugins it loads when it exports them; no
// sanitizer build links it, as the sanitizers bring allocators of their own.
namespace vlrp::test
{
struct AllocationCounts
{
    long allocations;
    long releases;
};

/** Sets both counts to zero. */
void resetAllocationCounts() noexcept;

/** Starts or stops counting the calling thread's allocations and releases. */
void watchThisThread (bool watch) noexcept;

/** What the watched threads allocated and released since the last reset. */
AllocationCounts allocationCounts() noexcept;

/** What the calling thread allocates and releases in body. */
template <typename Body>
AllocationCounts countWhileWatching (Body&& body)
{
    resetAllocationCounts();
    watchThisThread (true);
    body();
    watchThisThread (false);
    return allocationCounts();
}
} // namespace vlrp::test
