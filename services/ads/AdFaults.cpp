/*
 * Reads a comma-separated list of fault names into AdFaults flags. AdFaultsFromEnvironment hands
 * the variable's text to ParseAdFaults, which gathers the flags in a local copy and writes them
 * out only after the whole list has been accepted.
 */
#include "services/ads/AdFaults.h"

#include <cstdlib>

#include "base/Text.h"

namespace grubtide::services::ads {

bool ParseAdFaults(std::string_view text, AdFaults* out, std::string* error) {
    AdFaults faults;
    if (base::TrimBlanks(text).empty()) {
        *out = faults;
        return true;
    }
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        // Blanks around a name are ignored, but an empty entry matches no name, so "no-fill," is
        // refused for its trailing comma. "none" may stand beside other names and changes nothing.
        const std::string_view name = base::TrimBlanks(rest.substr(0, comma));
        if (name == "unsupported") {
            faults.unsupported = true;
        } else if (name == "init-error") {
            faults.initError = true;
        } else if (name == "load-error") {
            faults.loadError = true;
        } else if (name == "no-fill") {
            faults.noFill = true;
        } else if (name == "show-error") {
            faults.showError = true;
        } else if (name != "none") {
            *error = "unknown ad fault \"" + std::string(name) +
                     "\" (valid: none, unsupported, init-error, load-error, no-fill, show-error)";
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    *out = faults;
    return true;
}

AdFaults AdFaultsFromEnvironment(std::string* error) {
    AdFaults faults;
    const char* value = std::getenv(kAdFaultsVariable);
    // An unset variable skips the parser and leaves *error untouched.
    if (value != nullptr && !ParseAdFaults(value, &faults, error)) {
        *error = std::string(kAdFaultsVariable) + ": " + *error + "; ads run without faults";
    }
    return faults;
}

}  // namespace grubtide::services::ads
