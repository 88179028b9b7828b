// The physics module's pair table against std::map under a long random mix of adds, finds and
// removals, in a table small enough that probe runs collide and wrap around its end.
#include "engine/physics/PairTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

namespace {

struct Entry {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    int value = 0;
};

TEST(PairTableTest, AgreesWithAMapThroughAddsRemovalsAndGrowth) {
    for (const size_t capacity : {2u, 16u}) {
        SCOPED_TRACE(capacity);
        engine::PairTable<Entry> table(capacity);
        std::map<std::pair<std::uint64_t, std::uint64_t>, int> model;
        std::mt19937 random(7);
        std::uniform_int_distribution<std::uint64_t> id(1, 40);  // few keys: many collisions
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t lo = id(random);
            const std::uint64_t hi = lo + id(random);
            Entry* found = table.Find(lo, hi);
            const auto it = model.find({lo, hi});
            ASSERT_EQ(found != nullptr, it != model.end()) << "step " << i;
            if (found != nullptr) {
                ASSERT_EQ(found->value, it->second);
                if (random() % 2 == 0) {
                    table.Erase(found);
                    model.erase(it);
                }
            } else {
                table.Insert(Entry{lo, hi, i});
                model[{lo, hi}] = i;
            }
            ASSERT_EQ(table.Size(), model.size());
        }
        for (const auto& [key, value] : model) {
            const Entry* found = table.Find(key.first, key.second);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->value, value);
        }
    }
}

}  // namespace
