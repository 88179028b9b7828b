// Memory blocks the engine recycles. What it makes and deletes over and over (scene objects,
// components, their lifelines, routine frames) gives its block back to a free list of its size
// class on this thread, and the next thing of that size takes one from there: a game in steady
// play stops asking the heap. A block is one heap allocation the first time; a thread's free
// blocks go back to the heap when the thread ends, and a block given back on another thread
// joins that thread's list. Under AddressSanitizer every block goes to and from the heap, so a
// use after free is still caught.
#pragma once

#include <cstddef>
#include <new>

namespace engine::recycled {

// A block of at least size bytes, aligned for any object.
[[nodiscard]] void* Take(std::size_t size);
// Gives back a block from Take(size), with the same size.
void Give(void* block, std::size_t size) noexcept;

// An allocator over these blocks, for the lifelines' shared control blocks.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>& /*other*/) {}  // NOLINT(google-explicit-constructor)
    [[nodiscard]] T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>& /*other*/) const {
        return true;
    }
};

}  // namespace engine::recycled
