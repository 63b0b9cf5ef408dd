#pragma once

// Bytes as lower-case hexadecimal digits, two a byte: how the Windows tests
// write and compare blocks and stored text byte for byte.

#include <cstdio>
#include <string>

inline std::string hexText(const std::string& bytes)
{
    std::string text;
    char digits[4];
    for (const char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}
