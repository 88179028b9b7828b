/*
 * Checks sign-up fields and reports the first rule broken. CheckEmail splits the address at its
 * only @, judges the local part as a whole and then walks the domain label by label; CheckPassword
 * counts code points, not bytes.
 */
#include "base/AccountRules.h"

#include <algorithm>
#include <optional>

#include "base/Utf8.h"

namespace base {

namespace {

// Plain range tests do not depend on the locale, and a byte of a non-ASCII character simply fails
// them.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLocalCharacter(char c) {
    // The dot is allowed here; where it may stand is checked in CheckEmail.
    static constexpr std::string_view kSpecials = "!#$%&'*+/=?^_`{|}~.-";
    return IsAlpha(c) || IsDigit(c) || kSpecials.find(c) != std::string_view::npos;
}

bool IsValidLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
    }
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return IsAlpha(c) || IsDigit(c) || c == '-'; });
}

}  // namespace

std::string CheckEmail(std::string_view email) {
    const std::string invalid = "Invalid e-mail address";
    const std::size_t at = email.find('@');
    if (email.size() > 254 || at == std::string_view::npos ||
        email.find('@', at + 1) != std::string_view::npos) {
        return invalid;
    }
    const std::string_view local = email.substr(0, at);
    const std::string_view domain = email.substr(at + 1);
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos ||
        !std::all_of(local.begin(), local.end(), IsLocalCharacter)) {
        return invalid;
    }
    std::size_t labels = 0;
    std::string_view lastLabel;
    std::size_t start = 0;
    // Takes one label per pass: "mail.example.com" gives "mail", "example" and "com". An empty
    // domain, a doubled dot or a trailing dot yields an empty label, which IsValidLabel refuses.
    while (true) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!IsValidLabel(label)) {
            return invalid;
        }
        ++labels;
        lastLabel = label;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (labels < 2 || lastLabel.size() < 2 ||
        !std::all_of(lastLabel.begin(), lastLabel.end(), IsAlpha)) {
        return invalid;
    }
    return {};
}

std::string CheckPassword(std::string_view password) {
    // Empty for malformed UTF-8, so it must be tested before the count is read. Eight "é" take 16
    // bytes but count as 8, just enough.
    const std::optional<std::size_t> characters = base::Utf8CodePoints(password);
    if (!characters) {
        return "Password is not valid UTF-8";
    }
    if (*characters < kMinPasswordCharacters) {
        return "Password must be at least " + std::to_string(kMinPasswordCharacters) +
               " characters";
    }
    if (*characters > kMaxPasswordCharacters) {
        return "Password must be at most " + std::to_string(kMaxPasswordCharacters) + " characters";
    }
    return {};
}

}  // namespace base
