// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion between the Windows-1251 bytes of bases and logs and UTF-8 text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bse {

// Every byte maps to one code point (0x98, unassigned in the code page, maps to
// U+0098), so bytes -> UTF-8 -> bytes gives back the same bytes.
std::string utf8FromCp1251(std::string_view bytes);

// The length of the well-formed UTF-8 sequence at the start of s, with its
// code point in cp; 0 when s is empty or starts with no such sequence
// (overlong forms, surrogates and code points past U+10FFFF are ill-formed).
std::size_t utf8Sequence(std::string_view s, char32_t& cp);
// The UTF-16 code unit of one byte (every code point of the page is one unit).
char16_t utf16OfCp1251(unsigned char byte);
// Writes bytes.size() code units to out, one for each byte.
void utf16FromCp1251(std::string_view bytes, char16_t* out);

// Code points the code page cannot hold become '?'; malformed UTF-8 bytes too.
// Each code point the page lacks goes once, in the order met, to unheld when
// it is given (a malformed byte as U+FFFD).
std::string cp1251FromUtf8(std::string_view utf8, std::vector<char32_t>* unheld = nullptr);

// Whether bytes are well-formed UTF-8 with at least one Cyrillic letter
// (U+0400 to U+04FF) in them: a base or log saved as UTF-8, which a
// Windows-1251 reader shows as "Р’РѕРїСЂРѕСЃ". Windows-1251 text with Russian
// letters is almost never well-formed UTF-8. One pass over the bytes.
bool readsAsUtf8Cyrillic(std::string_view bytes);

// Appends the UTF-8 form of code point c (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

// The byte that holds code point c, or nothing when the code page has none.
std::optional<char> cp1251FromCodePoint(char32_t c);

} // namespace bse
