// SPDX-License-Identifier: GPL-3.0-or-later
#include "runid.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace store {
namespace {

// Turns a name into a fixed UUID: nameUuid puts the namespace bytes before the name, hashes the
// whole with sha1, sets the version and variant bits and has uuidText write the result, which also
// writes the random ids of newRunId. Nothing is kept between calls, so equal names give equal ids,
// and a change to the namespace bytes would change the ids of all names. rotl needs n from 1 to
// 31, since a shift by 32 is undefined.
std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The suite's own namespace for name-based ids (a fixed random UUID).
constexpr std::uint8_t kNamespace[16] = {0x5b, 0x0e, 0x7f, 0x3c, 0x2a, 0x41, 0x4d, 0x8e,
                                         0x9b, 0x61, 0xd4, 0x27, 0x70, 0xc5, 0x13, 0xa9};

} // namespace

std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<std::uint8_t> m(bytes.begin(), bytes.end());
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    m.push_back(0x80);
    // Pads to 8 bytes short of a block, leaving room for the bit length: 3 bytes of input become 4
    // with the 0x80, then 56, then 64. An input of 56 bytes no longer fits one block and grows to
    // 128.
    while (m.size() % 64 != 56)
        m.push_back(0);
    for (int i = 7; i >= 0; --i)
        m.push_back(static_cast<std::uint8_t>(bits >> (i * 8)));
    for (std::size_t block = 0; block < m.size(); block += 64) {
        std::uint32_t w[80];
        for (std::size_t i = 0; i < 16; ++i)
            w[i] = std::uint32_t(m[block + 4 * i]) << 24 |
                   std::uint32_t(m[block + 4 * i + 1]) << 16 |
                   std::uint32_t(m[block + 4 * i + 2]) << 8 | std::uint32_t(m[block + 4 * i + 3]);
        for (int i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<std::uint8_t, 20> out{};
    // High byte of each word first: byte 5 is h[1] >> 16.
    for (int i = 0; i < 20; ++i)
        out[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

std::string nameUuid(std::string_view name) {
    std::string input(reinterpret_cast<const char*>(kNamespace), sizeof kNamespace);
    input.append(name);
    // A UUID holds 16 bytes, so the last 4 of the digest's 20 are dropped below.
    std::array<std::uint8_t, 20> d = sha1(input);
    d[6] = static_cast<std::uint8_t>((d[6] & 0x0F) | 0x50); // version 5
    d[8] = static_cast<std::uint8_t>((d[8] & 0x3F) | 0x80); // the RFC 4122 variant
    std::array<std::uint8_t, 16> bytes{};
    std::copy_n(d.begin(), 16, bytes.begin());
    return uuidText(bytes);
}

std::string uuidText(const std::array<std::uint8_t, 16>& b) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        // Groups of 4, 2, 2, 2 and 6 bytes give 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0xF];
    }
    return out;
}

} // namespace store
