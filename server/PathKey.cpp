/*
 * Turns the raw path of a request into checked record keys. ParseKeyPath splits on "/" first, then
 * decodes each segment once with PercentDecode and passes the decoded text to CheckKey, so an
 * escape can't bring in a character the key rules forbid. Problems travel back as message texts,
 * with an empty text for success.
 */
#include "PathKey.h"

#include "base/Hex.h"
#include "base/Utf8.h"

namespace grubtide::server {

// The tests run in order and the first failure names the problem.
std::string CheckKey(std::string_view key) {
    if (key.empty()) {
        return "Invalid key: a key must not be empty";
    }
    if (key.size() > kMaxKeyBytes) {
        return "Invalid key: a key must be at most " + std::to_string(kMaxKeyBytes) + " bytes";
    }
    if (!base::Utf8CodePoints(key)) {
        return "Invalid key: not valid UTF-8";
    }
    if (base::HasControlCharacter(key)) {
        return "Invalid key: control characters are not allowed";
    }
    static constexpr std::string_view kForbidden = "/.$#[]%\\";
    if (key.find_first_of(kForbidden) != std::string_view::npos) {
        return "Invalid key: the characters / . $ # [ ] % \\ are not allowed";
    }
    return {};
}

std::optional<std::string> PercentDecode(std::string_view raw) {
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            decoded.push_back(raw[i]);
            continue;
        }
        // Both digits must exist: in "ab%4" the escape starts at 2 and 2 + 2 reaches the size 4,
        // so it is refused. "%41" gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= raw.size()) {
            return std::nullopt;
        }
        const int high = base::HexValue(raw[i + 1]);
        const int low = base::HexValue(raw[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

std::string ParseKeyPath(std::string_view rawPath, std::vector<std::string>& keys) {
    keys.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = rawPath.find('/', start);
        const std::string_view segment = rawPath.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Tested before the segment is decoded, so a path of 33 segments is refused at its last
        // one without further work.
        if (keys.size() == kMaxPathDepth) {
            return "Invalid path: at most " + std::to_string(kMaxPathDepth) + " keys deep";
        }
        std::optional<std::string> decoded = PercentDecode(segment);
        if (!decoded) {
            return "Invalid key: malformed percent-escape";
        }
        // Checking after decoding is what refuses "a%2Fb", whose decoded key holds a "/". An empty
        // path and the end of "users/" fail here too, as empty keys.
        if (std::string problem = CheckKey(*decoded); !problem.empty()) {
            return problem;
        }
        keys.push_back(std::move(*decoded));
        if (slash == std::string_view::npos) {
            return {};
        }
        start = slash + 1;
    }
}

}  // namespace grubtide::server
