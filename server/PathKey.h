// Keys of the record tree ("users", a user id, "score", ...) and of other ids the clients send.
//
// A key is 1 to kMaxKeyBytes bytes of well-formed UTF-8 without control characters and without
// any of  / . $ # [ ] % \  — so "." and "..", a hidden "/" and any percent-escape that
// survived one round of decoding ("%2e" sent as "%252e") are all refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grubtide::server {

inline constexpr std::size_t kMaxKeyBytes = 128;
inline constexpr std::size_t kMaxPathDepth = 32;

// Empty when `key` is acceptable, else a message naming the problem.
[[nodiscard]] std::string CheckKey(std::string_view key);

// Decodes every %HH escape once; nullopt when an escape is cut short or not hexadecimal.
[[nodiscard]] std::optional<std::string> PercentDecode(std::string_view raw);

// Splits a raw path such as "users/abc/score" on "/" (empty segments kept, so they are refused),
// decodes each segment and checks it as a key. On success `keys` holds the decoded keys and the
// result is empty; otherwise the result is the message and `keys` is unspecified.
[[nodiscard]] std::string ParseKeyPath(std::string_view rawPath, std::vector<std::string>& keys);

}  // namespace grubtide::server
