// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

#include <algorithm>
#include <cstring>

namespace interchange::reading {

// Hands out one line per call without its ending and moves at_ past that ending. Text after the
// last ending still counts as a line, but an input that ends with a line break gives no extra
// empty line.
bool Lines::next(Line& line) {
    if (at_ >= s_.size())
        return false;
    const char* p = s_.data() + at_;
    const std::size_t rest = s_.size() - at_;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', rest));
    std::size_t length = lf ? static_cast<std::size_t>(lf - p) : rest;
    std::size_t ending = lf ? 1 : 0;
    // A CR ends the line too, alone or before its LF.
    if (const auto* cr = static_cast<const char*>(std::memchr(p, '\r', length))) {
        length = static_cast<std::size_t>(cr - p);
        // For "a\r\nb" the CR at 1 cuts the length to 1 and the ending is 2 bytes; for "a\rb\n" it
        // is 1 byte, and "b" comes as the next line. Counting CR LF as two endings would put every
        // later line number out.
        ending = length + 1 < rest && p[length + 1] == '\n' ? 2 : 1;
    }
    line = {number_++, std::string_view(p, length)};
    at_ += length + ending;
    return true;
}

// Splits the path at single slashes and gives the last name that says something.
// "$course$/top/A//B" splits into "$course$", "top" and "A/B", and gives "A/B".
std::optional<std::string> categoryName(std::string_view path) {
    std::vector<std::string> names(1);
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') {
            names.back() += path[i];
        } else if (i + 1 < path.size() && path[i + 1] == '/') {
            // A doubled slash stands for a slash inside a name; the extra step keeps its second
            // half from starting a new name.
            names.back() += '/';
            ++i;
        } else {
            names.emplace_back();
        }
    }
    // Going backwards passes over the empty name a trailing slash leaves. "$course$/top" gives
    // nothing, so the Moodle XML reader can still take the category from a later question.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string_view n = text::trim(*it);
        const bool context = n.size() >= 2 && n.front() == '$' && n.back() == '$';
        if (!n.empty() && !context && n != "top")
            return std::string(n);
    }
    return std::nullopt;
}

std::string titleOf(std::string_view name, std::string_view text) {
    const std::string n = text::oneLine(name);
    return text::shortened(n.empty() ? text::oneLine(text) : n, 60);
}

namespace {

// The item keeps a view of the input's bytes in source, so those bytes must outlive it. The
// answers stay empty and right stays 1 until the caller sets them.
Item itemAt(const Origin& o, std::string text, std::string hint) {
    Item item;
    item.line = o.line;
    item.text = std::move(text);
    item.hint = std::move(hint);
    item.title = o.title;
    item.source = o.source;
    return item;
}

} // namespace

// The checks run in order and the first that fails gives the reason. Warnings may already be
// filled when nothing is returned; they matter only if the question is kept.
std::optional<Item> singleAnswer(const Origin& o, std::string text, std::vector<Choice> choices,
                                 std::string hint, std::string& reason,
                                 std::vector<std::string>& warnings) {
    if (text.empty()) {
        reason = "the question has no text";
        return std::nullopt;
    }
    std::vector<Choice> kept;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        // A choice with text is kept, and so is a blank one with partial
        // credit, which is skipped below with its own reason.
        const bool blank = choices[k].text.empty();
        if (!blank || (choices[k].fraction != 1 && choices[k].fraction != 0)) {
            kept.push_back(std::move(choices[k]));
        } else if (choices[k].fraction == 1) {
            reason = "the right answer is blank";
            return std::nullopt;
        } else {
            // The number is the answer's place in the input, counted before blanks are dropped.
            warnings.push_back("blank answer " + std::to_string(k + 1) +
                               " dropped; the right answer's letter follows");
        }
    }
    choices = std::move(kept);
    if (choices.size() < 2) {
        reason = std::to_string(choices.size()) + " answer" + (choices.size() == 1 ? "" : "s") +
                 " (a base holds 2 to 4)";
        return std::nullopt;
    }
    if (choices.size() > 4) {
        reason = std::to_string(choices.size()) + " answers (a base holds 2 to 4)";
        return std::nullopt;
    }
    // Counted after blanks are gone: with a blank first, the right answer second and a wrong one
    // third, right becomes 1. A negative fraction also ends as partial credit.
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
    // Texts must match exactly to clash, and a wrong answer that repeats the right one is enough
    // to refuse the question.
    for (std::size_t a = 0; a < choices.size(); ++a)
        for (std::size_t b = a + 1; b < choices.size(); ++b)
            if (choices[a].text == choices[b].text) {
                reason = "answers " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                         " read the same: \"" + choices[a].text + "\"";
                return std::nullopt;
            }
    Item item = itemAt(o, std::move(text), std::move(hint));
    for (Choice& c : choices)
        item.answers.push_back(std::move(c.text));
    item.right = right;
    return item;
}

std::optional<Item> trueFalse(const Origin& o, std::string text, bool right, std::string hint,
                              std::string& reason) {
    if (text.empty()) {
        reason = "the question has no text";
        return std::nullopt;
    }
    Item item = itemAt(o, std::move(text), std::move(hint));
    item.answers = {"Верно", "Неверно"};
    item.right = right ? 1 : 2;
    return item;
}

// True means the question is already noted and counted as skipped, so the caller must return
// without calling skip or keep. Only the body decides this; the same finds in a hint become
// warnings in keep.
bool markupSkips(Parsed& p, const Origin& o, const Reduced& r) {
    if (!r.body.unholdable.empty()) {
        skip(p, o, "holds " + r.body.unholdable.front() + ", which a base cannot show");
        return true;
    }
    if (!r.body.images.empty()) {
        skip(p, o, "shows a picture (" + r.body.images.front() + "), which a base cannot hold");
        return true;
    }
    return false;
}

// Warnings go out before the item, so a sink sees a question's notes ahead of the question itself.
void keep(Parsed& p, const Origin& o, const Reduced& r, Item item,
          const std::vector<std::string>& warnings) {
    const auto warn = [&](const std::string& w) { note(p, {o.line, "warning: " + w, o.title}); };
    for (const std::string& w : r.body.rewritten)
        warn(w);
    // A rewrite already reported for the body is not repeated for the hint.
    for (const std::string& w : r.hint.rewritten)
        if (std::find(r.body.rewritten.begin(), r.body.rewritten.end(), w) ==
            r.body.rewritten.end())
            warn(w + " in the hint");
    for (const std::string& f : r.files)
        warn(f + " dropped, a base holds text only");
    for (const std::string& i : r.hint.images)
        warn(i + " dropped from the hint, a base holds text only");
    for (const std::string& u : r.hint.unholdable)
        warn(u + " dropped from the hint, a base cannot show it");
    if (r.answerFeedback)
        warn("answer feedback dropped, a base holds one hint per question");
    for (const std::string& w : warnings)
        warn(w);
    if (p.sink)
        p.sink->item(std::move(item));
    else
        p.items.push_back(std::move(item));
}

// The count goes up with or without a sink, since a sink receives only the note.
void skip(Parsed& p, const Origin& o, const std::string& reason) {
    note(p, {o.line, "skipped: " + reason, o.title});
    ++p.skipped;
}

void note(Parsed& p, Note n) {
    if (p.sink)
        p.sink->note(std::move(n));
    else
        p.notes.push_back(std::move(n));
}

} // namespace interchange::reading
