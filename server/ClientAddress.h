// How limits count a client by its address: an IPv4 address alone, an IPv6 address by its /64.
// One subscriber gets a whole /64 (2^64 addresses of its own, SLAAC picks among them at will),
// so counting single IPv6 addresses would let one client pass as endless many.
#pragma once

#include <string>
#include <string_view>

namespace grubtide::server {

// "203.0.113.7" -> "203.0.113.7"; "2001:db8:1:2:aa:bb:cc:dd" -> "2001:db8:1:2::/64" (every
// address of the /64 gives the same text). Anything that is no address literal comes back as
// it is.
[[nodiscard]] std::string AddressGroup(std::string_view address);

}  // namespace grubtide::server
