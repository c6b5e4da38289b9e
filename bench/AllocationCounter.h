// Counts heap allocations of the benchmark program, so a steady state can show it allocates nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace benchalloc {
inline std::atomic<long> count { 0 };
}

// Replacements for the whole program; include from exactly one translation unit.
void* operator new(std::size_t size)
{
    benchalloc::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
