// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the three readers share: the input's lines, the category name, and the
// checks that decide whether a multiple-choice question fits a base.
#include "interchange.h"
#include "utf8.h"

#include <string>
#include <string_view>
#include <vector>

namespace interchange::reading {

struct Line {
    std::size_t number;
    std::string_view text;
};
// The lines of s, ended by LF, CR LF or CR alone.
std::vector<Line> splitLines(std::string_view s);

// The last name of a Moodle category path such as "$course$/top/Physics/Optics"
// ("//" stands for a "/" inside a name; context names and "top" left out).
std::optional<std::string> categoryName(std::string_view path);

// One answer of a multiple-choice question as read, with its fraction of the
// mark (1 is fully right).
struct Choice {
    std::string text;
    double fraction = 0;
};

// The item a single-answer question with these answers makes, or nothing and
// the reason it is skipped ("5 answers", "partial credit", "2 right answers").
std::optional<Item> singleAnswer(std::size_t line, std::string text,
                                 const std::vector<Choice>& choices, std::string hint,
                                 std::string& reason);

// The item of a true/false question.
Item trueFalse(std::size_t line, std::string text, bool right, std::string hint);

// Keeps the item of the question at line, with a warning for each image or
// file dropped from it and one for answer feedback that a base cannot hold.
void keep(Parsed& p, std::size_t line, const std::vector<std::string>& dropped, Item item,
          bool answerFeedback);
void skip(Parsed& p, std::size_t line, const std::string& reason);

} // namespace interchange::reading
