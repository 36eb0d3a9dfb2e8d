// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace bse {
namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Decodes one code point at s[i], advancing i; returns U+FFFD for a malformed sequence.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    // The lead byte tells how many continuation bytes follow: 0xD0 gives 1, 0xE2 gives 2, 0xF0
    // gives 3. A continuation byte in lead position gives -1, and a lead above 0xF4 could only
    // start a code point past U+10FFFF.
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0 || b0 > 0xF4)
        return 0xFFFD;
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so the next call starts at it: 0xD0
        // 0x41 gives U+FFFD and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

// Built on the first call, by one thread while others wait, as for every local static. It holds
// the upper half alone, so callers deal with code points below 0x80 before they look here.
const std::unordered_map<char32_t, char>& reverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, char> t;
        for (std::size_t k = 0; k < kHigh.size(); ++k)
            t.emplace(kHigh[k], static_cast<char>(0x80 + k));
        return t;
    }();
    return table;
}

// The UTF-8 of each byte, ready to copy: up to three bytes and their count.
struct Utf8Seq {
    // Three bytes are enough because every entry of kHigh is below 0x10000. No terminator is kept,
    // so a copy has to go by size.
    char bytes[3];
    std::uint8_t size;
};

const std::array<Utf8Seq, 256>& utf8Table() {
    static const auto table = [] {
        std::array<Utf8Seq, 256> t{};
        for (std::size_t b = 0; b < t.size(); ++b) {
            std::string seq;
            // Byte 0xC0 reads kHigh[64], U+0410, and is stored as 0xD0 0x90 with size 2.
            appendUtf8(seq, b < 0x80 ? char32_t(b) : kHigh[b - 0x80]);
            seq.copy(t[b].bytes, sizeof t[b].bytes);
            t[b].size = static_cast<std::uint8_t>(seq.size());
        }
        return t;
    }();
    return table;
}

} // namespace

char16_t utf16OfCp1251(unsigned char byte) {
    return static_cast<char16_t>(byte < 0x80 ? byte : kHigh[byte - 0x80]);
}

// The caller provides room for bytes.size() units at out; no terminator is added.
void utf16FromCp1251(std::string_view bytes, char16_t* out) {
    for (const char ch : bytes)
        *out++ = utf16OfCp1251(static_cast<unsigned char>(ch));
}

std::string utf8FromCp1251(std::string_view bytes) {
    const auto& table = utf8Table();
    std::string out;
    // Two bytes cover ASCII and the Cyrillic letters; text rich in three-byte signs, such as 0x80
    // (U+20AC), makes the string grow past this.
    out.reserve(bytes.size() * 2);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII are the same bytes in UTF-8 and go in one copy.
        const char* run = p;
        // This run may be empty, but then p stands on a high byte and the loop below takes it, so
        // each round moves forward.
        while (run < end && static_cast<unsigned char>(*run) < 0x80)
            ++run;
        out.append(p, run);
        for (p = run; p < end && static_cast<unsigned char>(*p) >= 0x80; ++p) {
            const Utf8Seq& seq = table[static_cast<unsigned char>(*p)];
            out.append(seq.bytes, seq.size);
        }
    }
    return out;
}

std::string cp1251FromUtf8(std::string_view utf8, std::vector<char32_t>* unheld) {
    const auto& table = reverseTable();
    std::string out;
    // Each code point takes at least one input byte and yields exactly one output byte, so the
    // result never outgrows this.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto it = table.find(c);
        if (it != table.end()) {
            out += it->second;
            continue;
        }
        // U+FFFD has no entry in the table, so a malformed sequence ends up here too. The search
        // covers what the caller left in unheld, so one vector can gather code points over several
        // calls without repeats.
        out += '?';
        if (unheld && std::find(unheld->begin(), unheld->end(), c) == unheld->end())
            unheld->push_back(c);
    }
    return out;
}

bool readsAsUtf8Cyrillic(std::string_view bytes) {
    bool cyrillic = false;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n =
            utf8Sequence(std::string_view(p, static_cast<std::size_t>(end - p)), cp);
        if (n == 0)
            return false;
        // The scan goes on after the first Cyrillic letter because a later ill-formed sequence
        // must still turn the answer to false.
        cyrillic = cyrillic || (cp >= 0x0400 && cp <= 0x04FF);
        p += n;
    }
    return cyrillic;
}

// cp is written while the bytes are decoded, so after a return of 0 it may hold a partial value;
// look at the length first.
std::size_t utf8Sequence(std::string_view s, char32_t& cp) {
    if (s.empty())
        return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest code point that needs len bytes: 0xC1 0x81 decodes to 0x41, below 0x80,
    // and is refused as overlong. 0xED 0xA0 0x80 gives the surrogate 0xD800, and 0xF4 0x90 0x80
    // 0x80 gives 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

std::optional<char> cp1251FromCodePoint(char32_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    const auto& table = reverseTable();
    const auto it = table.find(c);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

// U+0416 takes the two-byte branch: 0x416 >> 6 is 0x10, which gives 0xD0, and the low six bits,
// 0x16, give 0x96.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace bse
