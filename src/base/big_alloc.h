#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// Allocator for the link store's large blocks (the arenas, per-line tables, sort keys). Blocks
// of a megabyte or more are mapped on their own and marked for huge pages: a million-line
// file fills a few hundred megabytes, and touching that memory page by 4 KiB page costs far
// more than the work done in it. Small blocks come from the usual heap.
template <class T>
struct BigAllocator {
    using value_type = T;

    BigAllocator() noexcept = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) noexcept {}

    static constexpr size_t kHugePage = size_t{2} << 20;
    static constexpr size_t kMappedFrom = size_t{1} << 20;

    static size_t mappedBytes(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedFrom) return static_cast<T*>(::operator new(bytes));
        const size_t want = mappedBytes(bytes);
        // Map one huge page more than needed, then trim to a huge-page boundary.
        void* raw = ::mmap(nullptr, want + kHugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        const uintptr_t end = start + want + kHugePage;
        if (end > aligned + want)
            ::munmap(reinterpret_cast<void*>(aligned + want), end - aligned - want);
        ::madvise(reinterpret_cast<void*>(aligned), want, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedFrom)
            ::operator delete(p);
        else
            ::munmap(p, mappedBytes(bytes));
    }

    template <class U>
    bool operator==(const BigAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;
using BigString = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;
