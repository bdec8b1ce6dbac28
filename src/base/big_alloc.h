#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Allocator for the link store's large blocks (the arenas, per-line tables, sort keys). Blocks
// of 256 KiB or more are mapped on their own and marked for huge pages: a million-line file
// fills a few hundred megabytes, and touching fresh memory 4 KiB page by page costs far more
// than the work done in it (here about 15 us a page against under 1 us for a huge page's
// share). A block from 256 KiB may hold up to a 2 MiB page of memory; the per-line tables of
// a list of 64,000 lines and more are that large, and their first touch is the bigger cost.
// Small blocks come from the usual heap.
template <class T>
struct BigAllocator {
    using value_type = T;

    BigAllocator() noexcept = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) noexcept {}

    static constexpr size_t kHugePage = size_t{2} << 20;
    static constexpr size_t kMappedFrom = size_t{1} << 18;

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

// n elements of a trivial type, left as the memory holds them: for a buffer written before it
// is read, which a vector would fill with zeros first (for a big one, a pass over memory that
// costs as much as the writing).
template <class T>
class BigBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    BigBuffer() = default;
    explicit BigBuffer(size_t n)
        : data_(n > 0 ? BigAllocator<T>().allocate(n) : nullptr), size_(n) {}
    ~BigBuffer() { release(); }
    BigBuffer(BigBuffer&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    BigBuffer& operator=(BigBuffer&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    void release() {
        if (data_) BigAllocator<T>().deallocate(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
};
