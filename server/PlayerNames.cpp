#include "PlayerNames.h"

#include "Validation.h"
#include "base/Checksum.h"

namespace grubtide::server {

std::string GeneratedPlayerName(std::string_view id) {
    // FNV-1a: a fixed, portable hash, so the name never changes between builds or machines.
    const std::uint64_t hash = base::Fnv1a64(id);
    return "Player " + std::to_string(1000 + hash % 9000);
}

std::string ShownPlayerName(std::string_view name, std::string_view id) {
    // Names stored before today's rules are held to them too: one that would be refused now
    // (a direction override, nothing visible, another's generated name) shows as the player's
    // own generated name.
    std::string problem;
    const std::optional<std::string> shown =
        name.empty() ? std::nullopt : NormalizeDisplayName(name, false, &problem);
    return shown ? *shown : GeneratedPlayerName(id);
}

}  // namespace grubtide::server
