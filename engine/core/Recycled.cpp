#include "engine/core/Recycled.h"

#include <array>

namespace engine::recycled {

namespace {

// Blocks of up to kClasses * kGrain bytes are recycled; larger ones go to the heap each time.
constexpr std::size_t kGrain = 32;
constexpr std::size_t kClasses = 64;
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_RECYCLE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_RECYCLE_BLOCKS 0
#endif
#endif
#ifndef ENGINE_RECYCLE_BLOCKS
#define ENGINE_RECYCLE_BLOCKS 1
#endif
constexpr bool kRecycled = ENGINE_RECYCLE_BLOCKS == 1;

// Set once this thread's lists are gone, so a block given back during the thread's exit (by
// something destroyed after them) goes straight to the heap. Trivially destructible: it
// outlives the lists.
thread_local bool listsGone = false;

struct FreeLists {
    std::array<void*, kClasses> free{};  // each free block's first word links to the next
    FreeLists() = default;
    FreeLists(const FreeLists&) = delete;
    FreeLists& operator=(const FreeLists&) = delete;
    ~FreeLists() {
        listsGone = true;
        for (void* head : free) {
            while (head != nullptr) {
                void* next = *static_cast<void**>(head);
                ::operator delete(head);
                head = next;
            }
        }
    }
};

thread_local FreeLists lists;

// The size class of a block, or kClasses when it is not recycled.
std::size_t ClassOf(std::size_t size) {
    const std::size_t k = (size + kGrain - 1) / kGrain;
    return kRecycled && !listsGone && k >= 1 && k <= kClasses ? k - 1 : kClasses;
}

}  // namespace

void* Take(std::size_t size) {
    const std::size_t k = ClassOf(size);
    if (k == kClasses) {
        return ::operator new(size);
    }
    void*& head = lists.free[k];
    if (head != nullptr) {
        void* block = head;
        head = *static_cast<void**>(block);
        return block;
    }
    return ::operator new((k + 1) * kGrain);
}

void Give(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    const std::size_t k = ClassOf(size);
    if (k == kClasses) {
        ::operator delete(block);
        return;
    }
    *static_cast<void**>(block) = lists.free[k];
    lists.free[k] = block;
}

}  // namespace engine::recycled
