/*
 * Checks how ParseKeyPath splits a slash-separated, percent-encoded path into keys. An empty
 * return text means the path was accepted, and other text names the problem. The table of cases
 * looks only at acceptance, while the two tests after it look at the decoded keys and at the depth
 * limit.
 */
#include "server/PathKey.h"

#include <gtest/gtest.h>

namespace grubtide::server {
namespace {

struct PathCase {
    const char* rawPath;
    bool accepted;
};

class PathKeyTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathKeyTest, AcceptsOnlyPlainKeys) {
    std::vector<std::string> keys;
    const std::string problem = ParseKeyPath(GetParam().rawPath, keys);
    EXPECT_EQ(problem.empty(), GetParam().accepted) << GetParam().rawPath << ": " << problem;
}

// PathCase holds bare pointers, so these strings live at namespace scope to outlast the
// parameterised tests that read them.
const std::string kLongestKey(kMaxKeyBytes, 'k');
const std::string kTooLongKey = "users/" + std::string(kMaxKeyBytes + 1, 'k');

// Escapes are judged by what they decode to: %2F would put a slash inside a key, %C2%85 is a
// control character, %C3%28 is broken UTF-8 and %ED%A0%80 is an encoded surrogate.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathKeyTest,
    ::testing::Values(PathCase{"users/abc/score", true}, PathCase{"users/%C3%BCber", true},
                      PathCase{"users/a-b_c~d", true}, PathCase{kLongestKey.c_str(), true},
                      PathCase{"", false}, PathCase{"users//score", false},
                      PathCase{"users/abc/", false}, PathCase{"users/.", false},
                      PathCase{"users/..", false}, PathCase{"users/%2e%2e", false},
                      PathCase{"users/%2E", false}, PathCase{"users/a%2Fb", false},
                      PathCase{"users/%252e%252e", false}, PathCase{"users/a.b", false},
                      PathCase{"users/%01", false}, PathCase{"users/%7F", false},
                      PathCase{"users/%C2%85", false}, PathCase{"users/%00", false},
                      PathCase{"users/%C3%28", false}, PathCase{"users/%ED%A0%80", false},
                      PathCase{"users/%zz", false}, PathCase{"users/%2", false},
                      PathCase{"users/$x", false}, PathCase{"users/a#b", false},
                      PathCase{"users/[0]", false}, PathCase{kTooLongKey.c_str(), false}));

TEST(PathKey, DecodedKeysComeBackInOrder) {
    std::vector<std::string> keys;
    ASSERT_EQ(ParseKeyPath("users/J%C3%BCrgen/high%20score", keys), "");
    EXPECT_EQ(keys, (std::vector<std::string>{"users", "J\xC3\xBCrgen", "high score"}));
}

TEST(PathKey, DepthIsBounded) {
    std::string deep = "users";
    // Counting starts at 1 because "users" is already the first key, so the loop ends with exactly
    // kMaxPathDepth keys and one more must fail.
    for (std::size_t i = 1; i < kMaxPathDepth; ++i) {
        deep += "/k";
    }
    std::vector<std::string> keys;
    EXPECT_EQ(ParseKeyPath(deep, keys), "");
    EXPECT_NE(ParseKeyPath(deep + "/k", keys), "");
}

}  // namespace
}  // namespace grubtide::server
