/*
 * Parses IPv6 text and prints it back with its host half zeroed, so different spellings of one
 * address also give one text.
 */
#include "ClientAddress.h"

#include <arpa/inet.h>

#include <algorithm>

namespace grubtide::server {

std::string AddressGroup(std::string_view address) {
    const std::string text(address);
    in6_addr v6{};
    if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
        return text;
    }
    // The last 8 of the 16 bytes are the part below the /64.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char group[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, group, sizeof group);
    return std::string(group) + "/64";
}

}  // namespace grubtide::server
