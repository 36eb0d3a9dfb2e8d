// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text helpers the readers and writers share; all texts are UTF-8.
#include "interchange.h"

#include <string>
#include <string_view>
#include <vector>

namespace interchange::text {

// The offset of the first byte that is not well-formed UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF included), or npos.
std::size_t firstBadUtf8(std::string_view s);
// Decodes the code point at s[i] of valid UTF-8, advancing i.
char32_t next(std::string_view s, std::size_t& i);

std::string_view trim(std::string_view s);
// Line breaks of every kind become single spaces, then the ends are trimmed:
// a base keeps each text on one line.
std::string oneLine(std::string_view s);
// The text as Moodle shows an HTML text: tags removed, entities decoded, line
// breaks and block-level tags as spaces. Each image found is named in dropped.
std::string fromHtml(std::string_view html, std::vector<std::string>& dropped);
// The 1-based line of byte offset in s.
std::size_t lineAt(std::string_view s, std::size_t offset);
// "U+2603 "☃"" for messages.
std::string describe(char32_t c);

// A reader's text in one of Moodle's formats made plain.
enum class Markup { Moodle, Html, Plain, Markdown };
std::string plainText(std::string_view s, Markup m, std::vector<std::string>& dropped);

} // namespace interchange::text
