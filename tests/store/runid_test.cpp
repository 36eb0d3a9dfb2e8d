// SPDX-License-Identifier: GPL-3.0-or-later
#include "runid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Each byte gives its high nibble first, then its low one, so 20 bytes become 40 lowercase digits
// in digest order and compare directly with the strings in the table: the byte 0xda comes out as
// "da".
std::string hex(const std::array<std::uint8_t, 20>& d) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : d) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The lengths 55 and 56 matter because SHA-1 pads with one marker byte and an 8-byte length: 55 +
// 1 + 8 fills one 64-byte block exactly, while 56 spills into a second.
TEST(Sha1, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        // Lengths around the padding's block boundary.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
    };
    // A failure prints the input's length, since one input is a million characters long.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(hex(store::sha1(cases[i].input)), cases[i].digest) << cases[i].input.size();
}

TEST(NameUuid, StableVersionFiveAndDistinct) {
    // The fixed 5 is the version digit; the class [89ab] holds the two variant bits, binary 10.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    // The two long names differ in a single second, and the empty name must give an id too.
    for (const char* name : {"", "a", "b", "2026-12-21T14:03:05+03:00;Иванов;pc-07",
                             "2026-12-21T14:03:06+03:00;Иванов;pc-07"}) {
        const std::string id = store::nameUuid(name);
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        EXPECT_EQ(store::nameUuid(name), id) << "the same name, the same id";
        EXPECT_TRUE(seen.insert(id).second) << "a different name, a different id: " << name;
    }
}

} // namespace
