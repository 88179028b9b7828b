/*
 * Maps the ad enums to fixed names and reads banner positions back. Four overloads of Name use a
 * switch, while the banner one shares the table kPositions with ParseBannerPosition, so both
 * directions use the same spelling. The names are views of string literals and stay valid for the
 * whole run.
 */
#include "services/ads/AdService.h"

#include <array>
#include <utility>

namespace grubtide::services::ads {

std::string_view Name(InitializationError error) {
    switch (error) {
        case InitializationError::InternalError:
            return "InternalError";
        case InitializationError::InvalidArgument:
            return "InvalidArgument";
        case InitializationError::NotSupported:
            return "NotSupported";
        // Unknown shares the last return with any number outside the enum; having no default lets
        // compilers warn when a new enumerator lacks a case.
        case InitializationError::Unknown:
            break;
    }
    return "Unknown";
}

std::string_view Name(LoadError error) {
    switch (error) {
        case LoadError::NotInitialized:
            return "NotInitialized";
        case LoadError::InternalError:
            return "InternalError";
        case LoadError::InvalidArgument:
            return "InvalidArgument";
        case LoadError::NoFill:
            return "NoFill";
        case LoadError::Timeout:
            return "Timeout";
        case LoadError::Unknown:
            break;
    }
    return "Unknown";
}

std::string_view Name(ShowError error) {
    switch (error) {
        case ShowError::NotInitialized:
            return "NotInitialized";
        case ShowError::NotReady:
            return "NotReady";
        case ShowError::VideoPlayerError:
            return "VideoPlayerError";
        case ShowError::InvalidArgument:
            return "InvalidArgument";
        case ShowError::AlreadyShowing:
            return "AlreadyShowing";
        case ShowError::InternalError:
            return "InternalError";
        case ShowError::Unknown:
            break;
    }
    return "Unknown";
}

std::string_view Name(ShowCompletionState state) {
    switch (state) {
        case ShowCompletionState::Skipped:
            return "Skipped";
        case ShowCompletionState::Completed:
            return "Completed";
        case ShowCompletionState::Unknown:
            break;
    }
    return "Unknown";
}

namespace {
// A new position needs its own row here. If the array size is raised without a row, the spare
// entry holds TopLeft with an empty name, and ParseBannerPosition would accept an empty string.
constexpr std::array<std::pair<BannerPosition, std::string_view>, 7> kPositions = {{
    {BannerPosition::TopLeft, "TopLeft"},
    {BannerPosition::TopCenter, "TopCenter"},
    {BannerPosition::TopRight, "TopRight"},
    {BannerPosition::BottomLeft, "BottomLeft"},
    {BannerPosition::BottomCenter, "BottomCenter"},
    {BannerPosition::BottomRight, "BottomRight"},
    {BannerPosition::Center, "Center"},
}};
}  // namespace

// A position without a row also reads as "BottomCenter", so that name alone does not prove the
// value was BottomCenter.
std::string_view Name(BannerPosition position) {
    for (const auto& [p, name] : kPositions) {
        if (p == position) {
            return name;
        }
    }
    return "BottomCenter";
}

// Compares whole names, case included: "TopLeft" is found, "topleft" is not, and *out keeps its
// old value on false.
bool ParseBannerPosition(std::string_view name, BannerPosition* out) {
    for (const auto& [p, n] : kPositions) {
        if (n == name) {
            *out = p;
            return true;
        }
    }
    return false;
}

}  // namespace grubtide::services::ads
