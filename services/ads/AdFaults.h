// Failures the test-mode ad provider can be told to produce, so every path of the game's ad
// code can be seen: an unsupported device, a failed start-up, load errors, no fill and show
// errors. Set for a run with the environment variable GRUBTIDE_AD_FAULTS, a comma-separated
// list of fault names, e.g. GRUBTIDE_AD_FAULTS=no-fill,show-error ("none" or empty: no fault).
#pragma once

#include <string>
#include <string_view>

namespace grubtide::services::ads {

inline constexpr const char* kAdFaultsVariable = "GRUBTIDE_AD_FAULTS";

struct AdFaults {
    bool unsupported = false;  // "unsupported": IsSupported() is false, every request fails
    bool initError = false;    // "init-error": the start-up fails
    bool loadError = false;    // "load-error": every load fails with InternalError
    bool noFill = false;       // "no-fill": every load fails with NoFill
    bool showError = false;    // "show-error": every full-screen show fails
    bool operator==(const AdFaults&) const = default;
};

// Parses a fault list. False with *error naming the bad entry and the valid names; *out is
// then left as it was.
[[nodiscard]] bool ParseAdFaults(std::string_view text, AdFaults* out, std::string* error);

// The faults of GRUBTIDE_AD_FAULTS (none when unset). A bad value gives no faults and sets
// *error to a message for the log.
[[nodiscard]] AdFaults AdFaultsFromEnvironment(std::string* error);

}  // namespace grubtide::services::ads
