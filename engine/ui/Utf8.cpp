/*
 * Walks UTF-8 text by testing only whether a byte has the continuation form 10xxxxxx, so nothing
 * is decoded or validated; Truncate cuts where OffsetOf lands after repeated Next steps.
 */
#include "engine/ui/Utf8.h"

namespace engine::utf8 {

namespace {
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
}  // namespace

bool IsBoundary(std::string_view s, size_t i) {
    return i >= s.size() || (i == 0) || !IsContinuation(s[i]);
}

size_t Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Offset 0 counts even if it holds a stray continuation byte, which keeps the count equal
        // to the number of Next steps to the end.
        if (i == 0 || !IsContinuation(s[i])) {
            ++n;
        }
    }
    return n;
}

size_t OffsetOf(std::string_view s, size_t index) {
    size_t i = 0;
    for (size_t n = 0; n < index && i < s.size(); ++n) {
        i = Next(s, i);
    }
    return i;
}

size_t Next(std::string_view s, size_t i) {
    if (i >= s.size()) {
        return s.size();
    }
    ++i;
    while (i < s.size() && IsContinuation(s[i])) {
        ++i;
    }
    return i;
}

size_t Prev(std::string_view s, size_t i) {
    if (i == 0) {
        return 0;
    }
    if (i > s.size()) {
        i = s.size();
    }
    // Steps back before scanning, so a call from a boundary still moves: in "aé" (3 bytes), 3 goes
    // to 2, a continuation byte, then to 1.
    --i;
    while (i > 0 && IsContinuation(s[i])) {
        --i;
    }
    return i;
}

size_t Floor(std::string_view s, size_t i) {
    if (i >= s.size()) {
        return s.size();
    }
    while (i > 0 && IsContinuation(s[i])) {
        --i;
    }
    return i;
}

std::string_view Truncate(std::string_view s, size_t maxChars) {
    return s.substr(0, OffsetOf(s, maxChars));
}

}  // namespace engine::utf8
