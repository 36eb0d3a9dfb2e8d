// SPDX-License-Identifier: GPL-3.0-or-later
// Aiken, read as Moodle's importer reads it and written so that it reads back.
#include "reading.h"

namespace interchange {
namespace {

// An option line as Moodle reads one: a Latin capital, ")" or ".", then the
// text, with or without a space before it ("A)Text" too).
bool isOption(std::string_view l) {
    return l.size() >= 3 && l[0] >= 'A' && l[0] <= 'Z' && (l[1] == ')' || l[1] == '.');
}

bool isAnswer(std::string_view l) {
    return l.rfind("ANSWER:", 0) == 0;
}

struct Pending {
    reading::Origin origin;
    std::string text;
    std::vector<reading::Choice> options;
};

// The bytes of the input from the start of `from` to the end of `to`.
std::string_view span(std::string_view from, std::string_view to) {
    return {from.data(), static_cast<std::size_t>(to.data() + to.size() - from.data())};
}

} // namespace

namespace reading {

void readAiken(std::string_view utf8, Parsed& out) {
    std::optional<Pending> q;
    const auto unfinished = [&] {
        if (q)
            reading::skip(out, q->origin, "question left unfinished (no ANSWER: line)");
        q.reset();
    };
    Line l{};
    for (Lines lines(utf8); lines.next(l);) {
        const std::string_view line = text::trim(l.text);
        if (line.size() < 2)
            continue;
        if (q && isOption(line)) {
            q->options.push_back({text::oneLine(line.substr(2)), 0});
        } else if (isAnswer(line)) {
            if (!q) {
                reading::skip(out, {l.number, {}, {}}, "ANSWER: line before any question");
                continue;
            }
            q->origin.source = span(q->origin.source, line);
            const std::string_view letter = text::trim(line.substr(7)).substr(0, 1);
            const int index = letter.empty() ? -1 : letter[0] - 'A';
            if (index < 0 || static_cast<std::size_t>(index) >= q->options.size()) {
                if (q->options.size() <= 4)
                    reading::skip(out, q->origin,
                                  "ANSWER: \"" + std::string(letter) + "\" names no option");
                else
                    reading::skip(out, q->origin,
                                  std::to_string(q->options.size()) +
                                      " options (a base holds 2 to 4)");
                q.reset();
                continue;
            }
            q->options[static_cast<std::size_t>(index)].fraction = 1;
            std::string reason;
            std::vector<std::string> warnings;
            auto item = reading::singleAnswer(q->origin, q->text, std::move(q->options), "", reason,
                                              warnings);
            if (item)
                reading::keep(out, q->origin, {}, std::move(*item), warnings);
            else
                reading::skip(out, q->origin, reason);
            q.reset();
        } else if (!q && isOption(line) && (line[2] == ' ' || line[2] == '\t')) {
            reading::skip(out, {l.number, {}, {}}, "option before any question");
        } else {
            // A line such as "A.Smith wrote..." that opens no question yet is its text.
            unfinished();
            std::string t = text::oneLine(line);
            q = Pending{{l.number, reading::titleOf({}, t), line}, std::move(t), {}};
        }
    }
    unfinished();
}

} // namespace reading

Parsed readAiken(std::string_view utf8) {
    Parsed out;
    reading::readAiken(utf8, out);
    return out;
}

} // namespace interchange
