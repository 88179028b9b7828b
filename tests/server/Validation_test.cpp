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

TEST(Validation, DisplayNamesAndSecrets) {
    EXPECT_EQ(CheckDisplayName("", true), "");
    EXPECT_NE(CheckDisplayName("", false), "");
    EXPECT_EQ(CheckDisplayName("J\xC3\xBCrgen", false), "");
    EXPECT_NE(CheckDisplayName("bad\tname", false), "");
    EXPECT_NE(CheckDisplayName(std::string(kMaxDisplayNameCharacters + 1, 'n'), false), "");
    EXPECT_EQ(CheckSecret(std::string(kMinSecretBytes, 's')), "");
    EXPECT_NE(CheckSecret(std::string(kMinSecretBytes - 1, 's')), "");
    EXPECT_NE(CheckSecret(std::string(kMinSecretBytes, ' ')), "");
}

}  // namespace
}  // namespace grubtide::server
