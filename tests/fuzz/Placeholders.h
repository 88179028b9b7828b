// Corpus inputs name the fixture's ids and tokens by placeholders ("$UID", "$ACCOUNT_TOKEN"),
// since those change with every run; a target puts the run's values in before it sends.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace grubtide::fuzz {

// `text` with each placeholder replaced by its value. At each "$" the first placeholder of
// `values` that matches is taken, so list a longer name before its prefix ("$DEVICE_TOKEN"
// before "$DEVICE").
[[nodiscard]] std::string ReplacePlaceholders(
    std::string_view text, std::span<const std::pair<std::string_view, std::string_view>> values);

}  // namespace grubtide::fuzz
