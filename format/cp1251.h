// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion between the Windows-1251 bytes of bases and logs and UTF-8 text.
#include <optional>
#include <string>
#include <string_view>

namespace bse {

// Every byte maps to one code point (0x98, unassigned in the code page, maps to
// U+0098), so bytes -> UTF-8 -> bytes gives back the same bytes.
std::string utf8FromCp1251(std::string_view bytes);

// Code points the code page cannot hold become '?'; malformed UTF-8 bytes too.
std::string cp1251FromUtf8(std::string_view utf8);

// The byte that holds code point c, or nothing when the code page has none.
std::optional<char> cp1251FromCodePoint(char32_t c);

} // namespace bse
