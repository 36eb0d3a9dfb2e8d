// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

namespace interchange::reading {

std::vector<Line> splitLines(std::string_view s) {
    std::vector<Line> lines;
    std::size_t start = 0, number = 1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r')
            continue;
        lines.push_back({number++, s.substr(start, i - start)});
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < s.size())
        lines.push_back({number, s.substr(start)});
    return lines;
}

std::optional<std::string> categoryName(std::string_view path) {
    std::vector<std::string> names(1);
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') {
            names.back() += path[i];
        } else if (i + 1 < path.size() && path[i + 1] == '/') {
            names.back() += '/';
            ++i;
        } else {
            names.emplace_back();
        }
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string_view n = text::trim(*it);
        const bool context = n.size() >= 2 && n.front() == '$' && n.back() == '$';
        if (!n.empty() && !context && n != "top")
            return std::string(n);
    }
    return std::nullopt;
}

std::optional<Item> singleAnswer(std::size_t line, std::string text,
                                 const std::vector<Choice>& choices, std::string hint,
                                 std::string& reason) {
    if (choices.size() < 2) {
        reason = std::to_string(choices.size()) + " answer" + (choices.size() == 1 ? "" : "s") +
                 " (a base holds 2 to 4)";
        return std::nullopt;
    }
    if (choices.size() > 4) {
        reason = std::to_string(choices.size()) + " answers (a base holds 2 to 4)";
        return std::nullopt;
    }
    int rights = 0, right = 0;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        const double f = choices[k].fraction;
        if (f == 1) {
            ++rights;
            right = static_cast<int>(k) + 1;
        } else if (f != 0) {
            reason = "partial credit";
            return std::nullopt;
        }
    }
    if (rights != 1) {
        reason = std::to_string(rights) + " right answers";
        return std::nullopt;
    }
    Item item;
    item.line = line;
    item.text = std::move(text);
    for (const Choice& c : choices)
        item.answers.push_back(c.text);
    item.right = right;
    item.hint = std::move(hint);
    return item;
}

Item trueFalse(std::size_t line, std::string text, bool right, std::string hint) {
    Item item;
    item.line = line;
    item.text = std::move(text);
    item.answers = {"Верно", "Неверно"};
    item.right = right ? 1 : 2;
    item.hint = std::move(hint);
    return item;
}

void keep(Parsed& p, std::size_t line, const std::vector<std::string>& dropped, Item item,
          bool answerFeedback) {
    for (const std::string& d : dropped)
        p.notes.push_back({line, "warning: " + d + " dropped, a base holds text only"});
    if (answerFeedback)
        p.notes.push_back({line, "warning: answer feedback dropped, a base holds one "
                                 "hint per question"});
    p.items.push_back(std::move(item));
}

void skip(Parsed& p, std::size_t line, const std::string& reason) {
    p.notes.push_back({line, "skipped: " + reason});
}

} // namespace interchange::reading
