/*
 * Turns hex digits into values and values into hex digits; HexValue handles only A to F itself and
 * leaves the rest to LowerHexValue.
 */
#include "base/Hex.h"

namespace base {

int HexValue(char c) {
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return LowerHexValue(c);
}

int LowerHexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

void AppendHexByte(std::string& out, unsigned char byte, HexCase letters) {
    const char* digits = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

std::string Hex64(std::uint64_t value) {
    std::string out;
    AppendHex64(out, value);
    return out;
}

void AppendHex64(std::string& out, std::uint64_t value) {
    char digits[16];
    // Filled from the right, since each step takes the lowest four bits: 0x2F writes f, then 2,
    // then fourteen zeros.
    for (int i = 15; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 0x0F];
        value >>= 4;
    }
    out.append(digits, sizeof digits);
}

}  // namespace base
