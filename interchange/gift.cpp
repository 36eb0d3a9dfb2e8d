// SPDX-License-Identifier: GPL-3.0-or-later
// GIFT, read as Moodle's importer reads it and written so that it reads back.
#include "reading.h"

#include <algorithm>
#include <cstdlib>

namespace interchange {
namespace {

using text::Markup;

// Escaped characters become Moodle's own placeholders before any structure is
// read; they are undone inside texts and names only.
constexpr std::pair<std::string_view, char> kPlaceholders[] = {
    {"&&058;", ':'}, {"&&035;", '#'}, {"&&061;", '='}, {"&&123;", '{'},
    {"&&125;", '}'}, {"&&126;", '~'}, {"&&010", '\n'},
};

// Works from one backslash to the next: "a\=b" becomes "a&&061;b", so later searches for "=" pass
// over it. An unknown escape such as "\q" keeps its backslash.
std::string escapesToPlaceholders(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The text up to the next backslash goes as it is.
        const std::size_t slash = std::min(s.find('\\', i), s.size());
        out.append(s.substr(i, slash - i));
        i = slash;
        if (i + 1 >= s.size()) {
            if (i < s.size())
                out += s[i];
            continue;
        }
        const char n = s[i + 1];
        // Both backslashes are used up here, so in "\\=" the "=" still starts an answer.
        if (n == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        bool done = false;
        // The line break stands in the table as itself but is written "\n", so the letter n is
        // compared for it.
        for (const auto& [placeholder, c] : kPlaceholders)
            if (n == (c == '\n' ? 'n' : c)) {
                out += placeholder;
                done = true;
            }
        if (done)
            ++i;
        else
            out += '\\';
    }
    return out;
}

std::string placeholdersToCharacters(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t amp = std::min(s.find('&', i), s.size());
        out.append(s.substr(i, amp - i));
        i = amp;
        if (i == s.size())
            break;
        bool done = false;
        for (const auto& [placeholder, c] : kPlaceholders)
            if (s.compare(i, placeholder.size(), placeholder) == 0) {
                out += c;
                i += placeholder.size();
                done = true;
                break;
            }
        if (!done)
            out += s[i++];
    }
    return out;
}

struct Text {
    std::string text;
    Markup markup;
};

// A "[format]" prefix chooses the text's format; the placeholders are undone.
Text withFormat(std::string_view s, Markup fallback) {
    Text t{std::string(s), fallback};
    if (!s.empty() && s[0] == '[') {
        const std::size_t end = s.find(']');
        const std::string_view name =
            s.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        std::optional<Markup> m;
        if (name == "moodle")
            m = Markup::Moodle;
        else if (name == "html")
            m = Markup::Html;
        else if (name == "plain")
            m = Markup::Plain;
        else if (name == "markdown")
            m = Markup::Markdown;
        // An unknown name in brackets is part of the text, so "[1] Name" keeps its bracket and the
        // fallback format.
        if (m) {
            t.markup = *m;
            t.text = std::string(s.substr(end + 1));
        }
    }
    // Placeholders are undone before trimming, so escaped line breaks at the ends go too.
    t.text = std::string(text::trim(placeholdersToCharacters(t.text)));
    return t;
}

// Moodle's weight pattern ^%-*([0-9]{1,2})\.?([0-9]*)%.
bool hasWeight(std::string_view a) {
    // "%50%" and "%33.333%" are weights, and so is "%100%", as the pattern may take the third
    // digit after an absent point. "%100.5%" is not, having three digits before the point, nor is
    // "%.5%", having none.
    if (a.empty() || a[0] != '%')
        return false;
    std::size_t i = 1;
    while (i < a.size() && a[i] == '-')
        ++i;
    std::size_t digits = 0;
    while (i + digits < a.size() && a[i + digits] >= '0' && a[i + digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    std::size_t j = i + digits;
    if (j < a.size() && a[j] == '%')
        return true;
    if (digits > 2 || j >= a.size() || a[j] != '.')
        return false;
    ++j;
    while (j < a.size() && a[j] >= '0' && a[j] <= '9')
        ++j;
    return j < a.size() && a[j] == '%';
}

// The weight between the first two "%" as a fraction; the answer loses it.
double takeWeight(std::string& a) {
    // Needs an answer hasWeight has accepted; otherwise a second "%" might be missing. "%-50%x"
    // leaves "x" and gives -0.5.
    const std::size_t end = a.find('%', 1);
    const std::string number = a.substr(1, end - 1);
    a.erase(0, end + 1);
    if (number.rfind("--", 0) == 0)
        return -2; // a mark Moodle cannot read either
    return std::strtod(number.c_str(), nullptr) / 100;
}

// One reader serves all blocks of an input. origin_ and reduced_ describe the block at hand and
// are set anew for each question, so nothing of one question reaches the messages of the next.
class GiftReader {
public:
    explicit GiftReader(Parsed& out) : out_(out) {}

    // A block's lines follow each other, the first at line `first`; its
    // messages name its first line that is not a comment.
    void block(std::size_t first, const std::vector<std::string_view>& lines) {
        origin_ = {};
        std::string joined;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k)
                joined += '\n';
            const bool comment = lines[k].substr(0, 2) == "//";
            // Comment lines stay as blanks so that the text around them keeps its place.
            joined += comment ? std::string_view(" ") : lines[k];
            // Lines count from 1, so 0 means no text line has been seen. The source runs from that
            // line to the end of the last one, which requires the lines to be views into one
            // buffer.
            if (!comment && !origin_.line) {
                origin_.line = first + k;
                origin_.source =
                    std::string_view(lines[k].data(), static_cast<std::size_t>(lines.back().data() +
                                                                               lines.back().size() -
                                                                               lines[k].data()));
            }
        }
        // A block of comments alone becomes blank and ends here without a note.
        std::string t(text::trim(joined));
        if (t.empty())
            return;
        // This has to come before any search for marks: afterwards a "{", "=" or "::" in t is
        // structure, since the escaped ones are placeholders.
        t = escapesToPlaceholders(t);
        if (t.rfind("$CATEGORY:", 0) == 0) {
            category(t.substr(10));
            return;
        }
        question(t);
    }

private:
    void category(std::string_view rest) {
        const std::size_t eol = rest.find('\n');
        if (eol != std::string_view::npos && !text::trim(rest.substr(eol + 1)).empty())
            reading::note(out_, {origin_.line,
                                 "warning: text after $CATEGORY: in the same block ignored (a "
                                 "blank line must follow the category)"});
        // The first usable category wins. One that gives no name leaves the place open for a later
        // block.
        if (!out_.category)
            if (auto name = reading::categoryName(text::trim(rest.substr(0, eol))))
                out_.category = std::move(*name);
    }

    void question(std::string t) {
        std::string name;
        if (t.rfind("::", 0) == 0) {
            // "::Q1::Text" gives the name "Q1" and the text "Text". An opening "::" without a
            // second one is dropped and the question has no name.
            const std::size_t end = t.find("::", 2);
            if (end != std::string::npos) {
                name = placeholdersToCharacters(t.substr(2, end - 2));
                t = std::string(text::trim(std::string_view(t).substr(end + 2)));
            } else {
                t.erase(0, 2);
            }
        }
        if (!text::oneLine(name).empty()) {
            origin_.title = reading::titleOf(name, {});
        } else {
            // The title before the text is read, for the messages of questions skipped early.
            const std::size_t brace = t.find('{');
            // Findings made for the title are thrown away, so that the text is not counted twice
            // when it is read for good.
            text::Findings ignored;
            const Text early = withFormat(text::trim(t.substr(0, brace)), Markup::Moodle);
            origin_.title =
                reading::titleOf({}, text::plainText(early.text, early.markup, ignored));
        }
        const std::size_t open = t.find('{');
        const std::size_t close = t.find('}');
        if (open == std::string::npos && close == std::string::npos)
            return reading::skip(out_, origin_, "description (no answers)");
        if (open == std::string::npos || close == std::string::npos || close < open)
            return reading::skip(out_, origin_, "braces do not match");
        std::string answers(text::trim(std::string_view(t).substr(open + 1, close - open - 1)));
        std::string questionText = t;
        // Answers at the end are cut out, while answers within a sentence leave a gap: "The {=red
        // ~blue} car" becomes "The _____ car".
        if (t.back() == '}')
            questionText.erase(open, close - open + 1);
        else
            questionText.replace(open, close - open + 1, "_____");

        std::string feedback;
        // The general feedback is split off first; its "####" would otherwise be taken for the
        // feedback of the last answer. The last "####" counts.
        if (const std::size_t gf = answers.rfind("####"); gf != std::string::npos) {
            feedback = answers.substr(gf + 4);
            answers = std::string(text::trim(std::string_view(answers).substr(0, gf)));
        }
        const Text q = withFormat(text::trim(questionText), Markup::Moodle);
        // Feedback without a format prefix of its own takes the question's format.
        const Text hint = withFormat(text::trim(feedback), q.markup);
        reduced_ = {};
        // The title is made again now that the answers are out of the text and its prefix has been
        // read.
        if (name.empty()) {
            text::Findings ignored;
            origin_.title = reading::titleOf({}, text::plainText(q.text, q.markup, ignored));
        }

        if (answers.empty())
            return reading::skip(out_, origin_, "essay (empty answers)");
        if (answers[0] == '#')
            return reading::skip(out_, origin_, "numerical");
        // The order of these tests decides the kind. A "~" comes before "->", so a choice whose
        // answers hold an arrow is not taken for matching. What passes all tests is a short
        // answer.
        if (answers.find('~') != std::string::npos)
            return multichoice(q, answers, hint);
        if (answers.find('=') != std::string::npos && answers.find("->") != std::string::npos)
            return reading::skip(out_, origin_, "matching");
        std::string check = answers;
        if (const std::size_t hash = answers.find('#'); hash != std::string::npos && hash > 0)
            check = std::string(text::trim(std::string_view(answers).substr(0, hash)));
        if (check == "T" || check == "TRUE" || check == "F" || check == "FALSE")
            return trueFalse(q, answers, hint);
        reading::skip(out_, origin_, "short answer");
    }

    // Question and answers share one record of what was reduced; the hint has its own.
    std::string plain(const Text& t) { return text::plainText(t.text, t.markup, reduced_.body); }

    void multichoice(const Text& q, const std::string& answers, const Text& hint) {
        if (answers.find('=') == std::string::npos)
            return reading::skip(out_, origin_,
                                 "multiple choice with several answers (no answer starts with "
                                 "\"=\")");
        // Each "=" starts an answer as "~" does, and keeps its "=".
        std::vector<std::string> parts(1);
        // "=4 ~5" splits into "", "=4 " and "5". The first piece is what stands before the first
        // mark; it is dropped when blank and is otherwise kept as an answer.
        for (char c : answers) {
            if (c == '~' || c == '=')
                parts.emplace_back();
            if (c != '~')
                parts.back() += c;
        }
        parts[0] = std::string(text::trim(parts[0]));
        if (parts[0].empty())
            parts.erase(parts.begin());

        std::vector<reading::Choice> choices;
        for (std::string a : parts) {
            a = std::string(text::trim(a));
            double fraction = 0;
            // "=" means the full fraction 1; a weight is looked for just in answers without it,
            // and those with neither get 0.
            if (!a.empty() && a[0] == '=') {
                fraction = 1;
                a.erase(0, 1);
            } else if (hasWeight(a)) {
                fraction = takeWeight(a);
            }
            const std::size_t hash = a.find('#');
            if (hash != std::string::npos) {
                // Gathered over all answers: feedback on one of them is enough to set it, blank
                // feedback is not.
                reduced_.answerFeedback |=
                    !text::trim(std::string_view(a).substr(hash + 1)).empty();
                a.erase(hash);
            }
            choices.push_back({plain(withFormat(text::trim(a), q.markup)), fraction});
        }
        const std::string questionText = plain(q);
        const std::string hintText = text::plainText(hint.text, hint.markup, reduced_.hint);
        // Every text has to go through plainText before this, since the decision rests on what
        // reduced_ has gathered.
        if (reading::markupSkips(out_, origin_, reduced_))
            return;
        std::string reason;
        std::vector<std::string> warnings;
        auto item = reading::singleAnswer(origin_, questionText, std::move(choices), hintText,
                                          reason, warnings);
        if (!item)
            return reading::skip(out_, origin_, reason);
        reading::keep(out_, origin_, reduced_, std::move(*item), warnings);
    }

    void trueFalse(const Text& q, std::string_view answers, const Text& hint) {
        const std::size_t hash = answers.find('#');
        const Text answer = withFormat(text::trim(answers.substr(0, hash)), q.markup);
        reduced_.answerFeedback =
            hash != std::string_view::npos && !text::trim(answers.substr(hash + 1)).empty();
        // question lets only T, TRUE, F and FALSE through, so what is not true here is false.
        const bool right = answer.text == "T" || answer.text == "TRUE";
        const std::string questionText = plain(q);
        const std::string hintText = text::plainText(hint.text, hint.markup, reduced_.hint);
        if (reading::markupSkips(out_, origin_, reduced_))
            return;
        std::string reason;
        auto item = reading::trueFalse(origin_, questionText, right, hintText, reason);
        if (!item)
            return reading::skip(out_, origin_, reason);
        reading::keep(out_, origin_, reduced_, std::move(*item));
    }

    Parsed& out_;
    reading::Origin origin_;
    reading::Reduced reduced_;
};

} // namespace

namespace reading {

void readGift(std::string_view utf8, Parsed& out) {
    GiftReader reader(out);
    std::vector<std::string_view> block;
    std::size_t first = 0;
    const auto flush = [&] {
        if (!block.empty())
            reader.block(first, block);
        block.clear();
    };
    Line l{};
    for (Lines lines(utf8); lines.next(l);) {
        const std::string_view t = text::trim(l.text);
        // The first comment that yields settings is taken. The line also joins the block, where it
        // is turned into a blank.
        if (t.rfind("//", 0) == 0 && !out.settings)
            out.settings = readSettingsComment(t.substr(2));
        // Moodle takes a line that is empty in PHP's sense ("" or "0") as blank.
        if (t.empty() || t == "0") {
            flush();
            continue;
        }
        // Blank lines end a block, so its lines are consecutive and GiftReader can count on from
        // the first.
        if (block.empty())
            first = l.number;
        block.push_back(t);
    }
    // The last block may end with the input instead of a blank line.
    flush();
}

} // namespace reading

Parsed readGift(std::string_view utf8) {
    Parsed out;
    reading::readGift(utf8, out);
    return out;
}

} // namespace interchange
