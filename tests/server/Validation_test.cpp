#include "server/Validation.h"

#include <gtest/gtest.h>

namespace grubtide::server {
namespace {

TEST(Validation, EmailAddresses) {
    struct Case {
        std::string email;
        bool valid;
    };
    const Case cases[] = {
        {"ann@example.com", true},
        {"Ann.Lee+games@mail.example.co", true},
        {"a@b.io", true},
        {"", false},
        {"ann", false},
        {"ann@", false},
        {"@example.com", false},
        {"ann@example", false},
        {"ann@@example.com", false},
        {"ann@exa mple.com", false},
        {".ann@example.com", false},
        {"ann.@example.com", false},
        {"an..n@example.com", false},
        {"ann@-example.com", false},
        {"ann@example.c0m", false},
        {"ann@example..com", false},
        {"ann\n@example.com", false},
        {std::string(65, 'a') + "@example.com", false},
        {"ann@" + std::string(250, 'a') + ".com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckEmail(c.email).empty(), c.valid) << c.email;
    }
    EXPECT_EQ(NormalizeEmail("Ann.Lee@Example.COM"), "ann.lee@example.com");
}

TEST(Validation, PasswordsCountCharactersNotBytes) {
    EXPECT_NE(CheckPassword("short"), "");
    EXPECT_NE(CheckPassword("1234567"), "");
    EXPECT_EQ(CheckPassword("12345678"), "");
    // Seven two-byte characters: 14 bytes but still too short.
    EXPECT_NE(CheckPassword("\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"), "");
    EXPECT_EQ(CheckPassword(std::string(kMaxPasswordCharacters, 'p')), "");
    EXPECT_NE(CheckPassword(std::string(kMaxPasswordCharacters + 1, 'p')), "");
    EXPECT_NE(CheckPassword("12345678\xFF"), "");
}

// A name shows on a board as what it is: one form per look, nothing that reorders or hides it,
// and not the game's own name for someone else.
TEST(Validation, DisplayNamesAreNormalisedOrRefusedWithWhy) {
    const struct {
        std::string given;
        std::string stored;  // empty: refused
        std::string says;    // part of the refusal
    } cases[] = {
        {"Ann", "Ann", ""},
        {"  Ann Lee\u3000", "Ann Lee", ""},            // spaces trimmed, any width
        {"Ju\u0308rgen", "J\u00fcrgen", ""},           // NFC: the composed u-umlaut
        {"\u2764\ufe0f Ann", "\u2764\ufe0f Ann", ""},  // an emoji's variation selector stays
        {"Player", "Player", ""},                      // a word, no number
        {"Player One", "Player One", ""},
        {std::string(kMaxDisplayNameCharacters, 'n'), std::string(kMaxDisplayNameCharacters, 'n'),
         ""},
        {"\u202e00001 boB", "", "writing direction"},  // shows as "Bob 10000"
        {"Bob\u2066", "", "writing direction"},
        {"\u200b", "", "at least one letter"},  // a zero-width space alone
        {"   ", "", "at least one letter"},
        {"\u3164\u3164", "", "at least one letter"},  // Hangul fillers draw nothing
        {"B\u200bob", "", "invisible"},               // looks like "Bob"
        {"Player 5182", "", "Player 1234"},           // another player's generated name
        {"player5182", "", "Player 1234"},
        {"\uff30\uff4c\uff41\uff59\uff45\uff52 \uff15\uff11\uff18\uff12", "", "Player 1234"},
        {"bad\tname", "", "control"},
        {"\ue000", "", "private-use"},
        {"\xff", "", "UTF-8"},
        {std::string(kMaxDisplayNameCharacters + 1, 'n'), "", "at most"},
    };
    for (const auto& c : cases) {
        std::string problem;
        const std::optional<std::string> stored = NormalizeDisplayName(c.given, false, &problem);
        if (c.stored.empty()) {
            EXPECT_FALSE(stored.has_value()) << c.given << " -> " << stored.value_or("");
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.given << ": " << problem;
        } else {
            EXPECT_EQ(stored.value_or("(refused: " + problem + ")"), c.stored) << c.given;
        }
    }
    std::string problem;
    EXPECT_EQ(NormalizeDisplayName("", true, &problem), std::string()) << "no name at all";
    EXPECT_FALSE(NormalizeDisplayName("", false, &problem));
}

TEST(Validation, Secrets) {
    EXPECT_EQ(CheckSecret(std::string(kMinSecretBytes, 's')), "");
    EXPECT_NE(CheckSecret(std::string(kMinSecretBytes - 1, 's')), "");
    EXPECT_NE(CheckSecret(std::string(kMinSecretBytes, ' ')), "");
}

}  // namespace
}  // namespace grubtide::server
