// SPDX-License-Identifier: GPL-3.0-or-later
// Aiken, read as Moodle's importer reads it and written so that it reads back.
#include "reading.h"

namespace interchange {
namespace {

// Moodle's option pattern ^[A-Z][).][ \t]: Latin capitals only.
bool isOption(std::string_view l) {
    return l.size() >= 3 && l[0] >= 'A' && l[0] <= 'Z' && (l[1] == ')' || l[1] == '.') &&
           (l[2] == ' ' || l[2] == '\t');
}

bool isAnswer(std::string_view l) {
    return l.rfind("ANSWER:", 0) == 0;
}

struct Pending {
    std::size_t line;
    std::string text;
    std::vector<reading::Choice> options;
};

} // namespace

Parsed readAiken(std::string_view utf8) {
    Parsed out;
    std::optional<Pending> q;
    const auto unfinished = [&] {
        if (q)
            reading::skip(out, q->line, "question left unfinished (no ANSWER: line)");
        q.reset();
    };
    for (const reading::Line& l : reading::splitLines(utf8)) {
        const std::string_view line = text::trim(l.text);
        if (line.size() < 2)
            continue;
        if (isOption(line)) {
            if (!q) {
                reading::skip(out, l.number, "option before any question");
                continue;
            }
            q->options.push_back({text::oneLine(line.substr(2)), 0});
        } else if (isAnswer(line)) {
            if (!q) {
                reading::skip(out, l.number, "ANSWER: line before any question");
                continue;
            }
            const std::string_view letter = text::trim(line.substr(7)).substr(0, 1);
            const int index = letter.empty() ? -1 : letter[0] - 'A';
            if (index < 0 || static_cast<std::size_t>(index) >= q->options.size()) {
                if (q->options.size() <= 4)
                    reading::skip(out, q->line,
                                  "ANSWER: \"" + std::string(letter) + "\" names no option");
                else
                    reading::skip(out, q->line,
                                  std::to_string(q->options.size()) +
                                      " options (a base holds 2 to 4)");
                q.reset();
                continue;
            }
            q->options[static_cast<std::size_t>(index)].fraction = 1;
            std::string reason;
            auto item = reading::singleAnswer(q->line, q->text, q->options, "", reason);
            if (item)
                out.items.push_back(std::move(*item));
            else
                reading::skip(out, q->line, reason);
            q.reset();
        } else {
            unfinished();
            q = Pending{l.number, text::oneLine(line), {}};
        }
    }
    unfinished();
    return out;
}

} // namespace interchange
