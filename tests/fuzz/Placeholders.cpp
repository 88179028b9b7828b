/*
 * Fills in placeholders in one pass from left to right; inserted values are not scanned again, and
 * an unmatched "$" is copied.
 */
#include "Placeholders.h"

namespace grubtide::fuzz {

std::string ReplacePlaceholders(
    std::string_view text, std::span<const std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '$') {
            for (const auto& [name, value] : values) {
                // substr stops at the end of the text, so a cut-off "$UI" does not match "$UID".
                if (text.substr(i, name.size()) == name) {
                    out += value;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace grubtide::fuzz
