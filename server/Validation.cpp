#include "Validation.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/Utf8.h"

namespace grubtide::server {

namespace {

// The code points of well-formed UTF-8, or nullopt.
std::optional<std::vector<std::int32_t>> CodePoints(std::string_view text) {
    std::vector<std::int32_t> out;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &c);
        if (n <= 0 || c < 0) {
            return std::nullopt;
        }
        out.push_back(c);
        bytes += n;
        left -= n;
    }
    return out;
}

std::string Utf8(const std::vector<std::int32_t>& codePoints) {
    std::string out;
    for (const std::int32_t c : codePoints) {
        utf8proc_uint8_t buffer[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(c, buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return out;
}

// A normal form of `text` (no NUL inside) through one of utf8proc's C-string functions.
std::string Normalized(std::string_view text, utf8proc_uint8_t* (*form)(const utf8proc_uint8_t*)) {
    const std::string copy(text);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> result(
        form(reinterpret_cast<const utf8proc_uint8_t*>(copy.c_str())), &std::free);
    return result ? std::string(reinterpret_cast<const char*>(result.get())) : copy;
}

std::string Nfc(std::string_view text) {
    return Normalized(text, utf8proc_NFC);
}

// Embeddings, overrides, isolates and the implicit marks: each reorders what follows it.
bool IsDirectionMark(std::int32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The joiners and variation selectors draw nothing themselves but shape what stands beside them
// (emoji sequences, some scripts), so a name may hold them inside.
bool IsJoinerOrVariation(std::int32_t c) {
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// Draws no mark: a space, or a character the Unicode standard says to leave unseen (zero-width
// space, the Hangul fillers, ...), or the blank Braille pattern.
bool IsBlank(std::int32_t c) {
    const utf8proc_category_t category = utf8proc_category(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP || utf8proc_get_property(c)->ignorable != 0 ||
           c == 0x2800;
}

// "Player" and digits, compared as a reader sees them: any case, any width, spaces left out.
bool IsGeneratedForm(std::string_view name) {
    const std::optional<std::vector<std::int32_t>> folded =
        CodePoints(Normalized(name, utf8proc_NFKC_Casefold));
    if (!folded) {
        return false;
    }
    std::string plain;
    for (const std::int32_t c : *folded) {
        if (!IsBlank(c)) {
            plain += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    return plain.size() > 6 && plain.starts_with("player") &&
           std::all_of(plain.begin() + 6, plain.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string NormalizeEmail(std::string_view email) {
    std::string normalized(email);
    std::transform(normalized.begin(), normalized.end(), normalized.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return normalized;
}

std::optional<std::string> NormalizeDisplayName(std::string_view name, bool allowEmpty,
                                                std::string* problem) {
    const auto refuse = [problem](std::string why) {
        *problem = "Display name " + std::move(why);
        return std::nullopt;
    };
    if (name.empty()) {
        if (!allowEmpty) {
            return refuse("must not be empty");
        }
        return std::string();
    }
    const std::optional<std::vector<std::int32_t>> given = CodePoints(name);
    if (!given) {
        return refuse("is not valid UTF-8");
    }
    for (const std::int32_t c : *given) {
        const utf8proc_category_t category = utf8proc_category(c);
        if (category == UTF8PROC_CATEGORY_CC) {
            return refuse("must not contain control characters");
        }
        if (IsDirectionMark(c)) {
            return refuse("must not contain marks that change the writing direction");
        }
        if (category == UTF8PROC_CATEGORY_CO || category == UTF8PROC_CATEGORY_CN ||
            category == UTF8PROC_CATEGORY_CS) {
            return refuse("must not contain unassigned or private-use characters");
        }
    }
    // No NUL is left (a control character), so the C-string forms below see all of it.
    std::vector<std::int32_t> shown = CodePoints(Nfc(name)).value_or(std::vector<std::int32_t>());
    while (!shown.empty() && IsBlank(shown.back())) {
        shown.pop_back();
    }
    const auto first = std::find_if_not(shown.begin(), shown.end(), IsBlank);
    shown.erase(shown.begin(), first);
    if (shown.empty()) {
        return refuse("must show at least one letter, digit or sign, not only spaces");
    }
    if (std::any_of(shown.begin(), shown.end(), [](std::int32_t c) {
            return IsBlank(c) && utf8proc_category(c) != UTF8PROC_CATEGORY_ZS &&
                   !IsJoinerOrVariation(c);
        })) {
        return refuse("must not contain invisible characters");
    }
    if (shown.size() > kMaxDisplayNameCharacters) {
        return refuse("must be at most " + std::to_string(kMaxDisplayNameCharacters) +
                      " characters");
    }
    std::string text = Utf8(shown);
    if (IsGeneratedForm(text)) {
        return refuse(
            "must not look like \"Player 1234\": the game gives such names to players "
            "who have none");
    }
    return text;
}

std::string CheckSecret(std::string_view secret) {
    if (secret.size() < kMinSecretBytes || secret.size() > kMaxSecretBytes ||
        !std::all_of(secret.begin(), secret.end(), [](char c) { return c > 0x20 && c < 0x7F; })) {
        return "Secret must be " + std::to_string(kMinSecretBytes) + " to " +
               std::to_string(kMaxSecretBytes) + " printable ASCII characters";
    }
    return {};
}

}  // namespace grubtide::server
