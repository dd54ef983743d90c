// The process's allocation functions, replaced: see AllocationHooks.h.
#include "tests/support/AllocationHooks.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>

// Puts counting versions of the C allocation functions and of the global operators new and delete
// in front of glibc's allocator. The entry points report to noteAllocation or noteRelease, which
// add to two process-wide counters if the calling thread is being watched, and then call a __libc_
// function. Those names reach the allocator directly; calling malloc or free there would come back
// into the replacements. A caller resets the counts, turns the watch on, runs its code, turns the
// watch off and reads the counts.
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void* __libc_valloc (std::size_t) noexcept;
    void* __libc_pvalloc (std::size_t) noexcept;
    void __libc_free (void*) noexcept;
}

namespace
{
// Trivially initialised, so reading it from inside malloc never allocates.
thread_local bool watching = false;
// Shared by all watched threads, whose calls add up. The constant initial value makes both
// counters ready for allocations that static constructors make before main.
std::atomic<long> allocations { 0 };
std::atomic<long> releases { 0 };

// Runs before the allocator is asked, so it counts requests, failed ones included. Relaxed order
// is enough because the counter guards no other data. Nothing in here may allocate, or malloc
// would call itself without end.
void noteAllocation() noexcept
{
    if (watching)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

// Freeing null does nothing, so it is not counted as a release.
void noteRelease (const void* p) noexcept
{
    if (watching && p != nullptr)
        releases.fetch_add (1, std::memory_order_relaxed);
}

// A size of 0 becomes 1, since new must return a non-null pointer even then and null here means
// that memory ran out.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Serves the nothrow forms: a failure comes back as null instead of an exception.
void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
}

// The one way out for free and the delete operators. glibc frees blocks from malloc and memalign
// alike, so neither size nor alignment is needed.
void release (void* p) noexcept
{
    noteRelease (p);
    __libc_free (p);
}
} // namespace

//==============================================================================
// The C allocation functions. glibc's own entry points do the work.
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Counts one allocation and, unless p is null, one release, even if the block grows in place:
    // realloc (nullptr, 64) adds 1 and 0, realloc (p, 64) adds 1 and 1.
    void* realloc (void* p, std::size_t size) noexcept
    {
        noteAllocation();
        noteRelease (p);
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
    {
        // Dividing avoids the very overflow being tested for. With a 64-bit size_t and a size of
        // 16, a count of 2^60 or more is refused. A refused call is not counted and leaves p
        // untouched; others are counted once, inside realloc.
        if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
        {
            errno = ENOMEM;
            return nullptr;
        }
        return realloc (p, count * size);
    }

    void free (void* p) noexcept
    {
        release (p);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // A power of two shares no bit with its predecessor: 32 & 31 is 0, while 24 & 23 is 16 and
        // gives EINVAL. On either error *out keeps its old value.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }
}

//==============================================================================
// Every replaceable form of the global operators.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

// Asks malloc directly, as an exception from allocateOrThrow would end the process in a noexcept
// function.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}

// The delete forms ignore size, alignment and tag, and each hands its pointer to release once.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

//==============================================================================
namespace vlrp::test
{
// Two separate stores, so call it while no watched thread is allocating.
void resetAllocationCounts() noexcept
{
    allocations = 0;
    releases = 0;
}

// The flag belongs to the calling thread; a thread it starts begins unwatched.
void watchThisThread (bool watch) noexcept { watching = watch; }

// The two loads form a matching pair only once the watched threads have stopped.
AllocationCounts allocationCounts() noexcept { return { allocations.load(), releases.load() }; }
} // namespace vlrp::test
