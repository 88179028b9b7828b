/*
 * Runs AddressGroup over a table of address texts and checks that an IPv6 address comes back as
 * its first 64 bits, while IPv4 and text that is no address come back unchanged.
 */
#include "server/ClientAddress.h"

#include <gtest/gtest.h>

namespace grubtide::server {
namespace {

TEST(ClientAddress, IPv6CountsByItsSlash64AndIPv4ByItself) {
    struct Case {
        const char* address;
        const char* group;
    };
    // Rows two to four spell one /64 differently, in capitals and with leading zeros too.
    const Case cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aa:bb:cc:dd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:0DB8:0001:0002:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"2001:db8::1", "2001:db8::/64"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressGroup(c.address), c.group) << c.address;
    }
}

}  // namespace
}  // namespace grubtide::server
