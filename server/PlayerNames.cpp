#include "PlayerNames.h"

#include "base/Checksum.h"

namespace grubtide::server {

std::string GeneratedPlayerName(std::string_view id) {
    // FNV-1a: a fixed, portable hash, so the name never changes between builds or machines.
    const std::uint64_t hash = base::Fnv1a64(id);
    return "Player " + std::to_string(1000 + hash % 9000);
}

std::string ShownPlayerName(std::string_view name, std::string_view id) {
    return name.empty() ? GeneratedPlayerName(id) : std::string(name);
}

}  // namespace grubtide::server
