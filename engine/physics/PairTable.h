// Pairs of colliders keyed by their two ids: an open-addressing hash table, so that finding,
// adding and removing a pair cost the same however many others there are (a pile holds a
// thousand touching pairs, and every contact that ends removes one). Growing is the only time
// it allocates. Internal to the physics module.
//
// Entry must have std::uint64_t fields lo and hi (the key; lo == 0 marks an empty slot, so ids
// start at 1) and be cheap to copy. Pointers returned last until the next Insert or Erase.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class Entry>
class PairTable {
public:
    explicit PairTable(size_t capacity) : slots_(std::bit_ceil(capacity < 2 ? 2 : capacity)) {}

    [[nodiscard]] Entry* Find(std::uint64_t lo, std::uint64_t hi) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = Home(lo, hi);; i = (i + 1) & mask) {
            Entry& slot = slots_[i];
            if (slot.lo == 0) {
                return nullptr;
            }
            if (slot.lo == lo && slot.hi == hi) {
                return &slot;
            }
        }
    }

    // Adds an entry whose key is not in the table yet.
    Entry* Insert(const Entry& entry) {
        if ((used_ + 1) * 2 > slots_.size()) {
            Grow();  // at most half full, so probes stay short
        }
        const size_t mask = slots_.size() - 1;
        size_t i = Home(entry.lo, entry.hi);
        while (slots_[i].lo != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = entry;
        ++used_;
        return &slots_[i];
    }

    void Erase(Entry* entry) {
        // Backward-shift deletion: later entries of the same probe run move up into the hole,
        // so no tombstones pile up and lookups stay as short as in a fresh table.
        const size_t mask = slots_.size() - 1;
        auto hole = static_cast<size_t>(entry - slots_.data());
        for (size_t next = (hole + 1) & mask; slots_[next].lo != 0; next = (next + 1) & mask) {
            const size_t home = Home(slots_[next].lo, slots_[next].hi);
            // It may move into the hole unless its home lies cyclically in (hole, next].
            const bool stays =
                hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!stays) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole] = Entry{};
        --used_;
    }

    [[nodiscard]] size_t Size() const { return used_; }

private:
    [[nodiscard]] size_t Home(std::uint64_t lo, std::uint64_t hi) const {
        // splitmix64's finaliser over both ids: neighbouring ids land far apart.
        std::uint64_t x = lo * 0x9E3779B97F4A7C15ULL ^ hi;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        x ^= x >> 31;
        return static_cast<size_t>(x) & (slots_.size() - 1);
    }

    void Grow() {
        std::vector<Entry> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Entry& e : old) {
            if (e.lo != 0) {
                Insert(e);
            }
        }
    }

    std::vector<Entry> slots_;
    size_t used_ = 0;
};

}  // namespace engine
