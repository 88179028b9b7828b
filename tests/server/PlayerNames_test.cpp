/*
 * Checks that a generated name depends only on the player id, and that a shown name is the stored
 * one trimmed, or the generated one when the stored name is empty or not allowed.
 */
#include "server/PlayerNames.h"

#include <gtest/gtest.h>

#include <set>

namespace grubtide::server {
namespace {

TEST(PlayerNames, AGeneratedNameIsShortStableAndSpreadsOverIds) {
    const std::string name = GeneratedPlayerName("Ng7oIWA87ClhXvGlFuImSiWyoGyd");
    EXPECT_EQ(name, GeneratedPlayerName("Ng7oIWA87ClhXvGlFuImSiWyoGyd"));
    // Seven characters of "Player " and four digits make 11; a number of at least 1000 has no
    // leading zero.
    ASSERT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 7), "Player ");
    EXPECT_GE(std::stoi(name.substr(7)), 1000);
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        names.insert(GeneratedPlayerName("player-" + std::to_string(i)));
    }
    // Names need not be unique: up to nine of the hundred may repeat an earlier one.
    EXPECT_GT(names.size(), 90u) << "neighbouring ids get different names";
    EXPECT_EQ(ShownPlayerName("Ann", "id"), "Ann");
    EXPECT_EQ(ShownPlayerName("", "id"), GeneratedPlayerName("id"));
    // Names stored before the rules came are shown as the rules would have them.
    EXPECT_EQ(ShownPlayerName(" Ann ", "id"), "Ann");
    EXPECT_EQ(ShownPlayerName("\u202e00001 boB", "id"), GeneratedPlayerName("id"));
    EXPECT_EQ(ShownPlayerName(GeneratedPlayerName("other"), "id"), GeneratedPlayerName("id"));
}

}  // namespace
}  // namespace grubtide::server
