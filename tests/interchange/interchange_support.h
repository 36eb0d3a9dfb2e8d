// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing and building the interchange library's values in tests.
#include "interchange.h"

#include <ostream>
#include <string>
#include <vector>

namespace interchange {

inline void PrintTo(const Item& i, std::ostream* os) {
    *os << "{line " << i.line << ", \"" << i.text << "\", [";
    for (const auto& a : i.answers)
        *os << "\"" << a << "\" ";
    *os << "], right " << i.right << ", hint \"" << i.hint << "\"}";
}

inline void PrintTo(const Note& n, std::ostream* os) {
    *os << "{line " << n.line << ", \"" << n.text << "\"}";
}

} // namespace interchange

namespace interchange_test {

inline interchange::Item item(std::size_t line, std::string text, std::vector<std::string> answers,
                              int right, std::string hint = {}) {
    return {line, std::move(text), std::move(answers), right, std::move(hint), {}, {}};
}

// The items as the tables of cases give them: where they came from left out
// (the title and the source are checked by tests of their own).
inline std::vector<interchange::Item> content(std::vector<interchange::Item> items) {
    for (interchange::Item& i : items) {
        i.title.clear();
        i.source = {};
    }
    return items;
}
inline std::vector<interchange::Note> untitled(std::vector<interchange::Note> notes) {
    for (interchange::Note& n : notes)
        n.title.clear();
    return notes;
}

inline interchange::Note skipped(std::size_t line, const std::string& reason) {
    return {line, "skipped: " + reason};
}

} // namespace interchange_test
