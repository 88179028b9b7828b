// Growing delays after failed sign-ins, counted per e-mail address (known or not, so the delay
// itself tells nothing about which addresses have accounts) and client address together:
// guessing from one place stays slow, and guessing from elsewhere never locks the owner out.
//
// The first kFreeFailures failures cost nothing; after that each further attempt must wait
// 1 s, 2 s, 4 s, ... (doubling, at most kMaxDelayMs) after the last failure. A success clears
// the count; failures older than kForgetAfterMs are forgotten.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Store.h"

namespace grubtide::server {

inline constexpr std::int64_t kFreeFailures = 3;
inline constexpr std::int64_t kMaxDelayMs = 15 * 60 * 1000;
inline constexpr std::int64_t kForgetAfterMs = 24 * 60 * 60 * 1000;

// The key failures are counted by: the normalised e-mail and the client's address group
// (empty in-process).
[[nodiscard]] std::string ThrottleKey(std::string_view emailKey, std::string_view clientAddress);

// Milliseconds until the next attempt is allowed; 0 when it is allowed now.
[[nodiscard]] std::int64_t RetryAfterMs(const LoginFailures& failures, std::int64_t nowMs);

}  // namespace grubtide::server
