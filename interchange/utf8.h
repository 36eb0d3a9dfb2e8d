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
// What making a text plain did beyond dropping tags, for the reader's messages.
struct Findings {
    // Pictures, each "image map.png": what they show is lost.
    std::vector<std::string> images;
    // Markup written as plain text that keeps its meaning: "superscript as ^".
    std::vector<std::string> rewritten;
    // Markup whose meaning plain text cannot keep: "a MathML formula".
    std::vector<std::string> unholdable;
    void clear() { *this = {}; }
};

// The text as Moodle shows an HTML text: tags removed, entities decoded, line
// breaks and block-level tags as spaces; superscripts and subscripts as "^"
// and "_" forms (x^2, H_2O, x^(n+1)), list items marked, table cells
// separated by " | " and rows by "; ". What was changed goes to found.
std::string fromHtml(std::string_view html, Findings& found);
// The 1-based line of byte offset in s. Counts from the start: for one place
// only; readers carry the line as they go.
std::size_t lineAt(std::string_view s, std::size_t offset);
// The line of offset given the line of an earlier offset `from`.
std::size_t lineAfter(std::string_view s, std::size_t from, std::size_t fromLine,
                      std::size_t offset);
// "U+2603 "☃"" for messages.
std::string describe(char32_t c);

// A reader's text in one of Moodle's formats made plain.
enum class Markup { Moodle, Html, Plain, Markdown };
// A TeX formula ($$...$$, \(...\), \[...\]) stays as its source, noted in found.
std::string plainText(std::string_view s, Markup m, Findings& found);
// The first `chars` characters of a one-line text, "..." when it was longer.
std::string shortened(std::string_view s, std::size_t chars);

} // namespace interchange::text
