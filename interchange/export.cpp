// SPDX-License-Identifier: GPL-3.0-or-later
// A base's questions written as GIFT, Aiken and Moodle XML, escaped so that
// Moodle's importers read back exactly the texts of the base.
#include "cp1251.h"
#include "html.h"
#include "interchange.h"
#include "utf8.h"

#include <algorithm>
#include <functional>

namespace interchange {
namespace {

// A base's question as single-answer multiple choice: the offered variants in
// their order and the index of the right one among them.
struct Offered {
    std::vector<std::string> answers;
    // Counted from 0 among the offered answers, unlike Question::rightAnswer, which counts from 1
    // over all four places.
    std::size_t right = 0;
};

std::string nameOf(const Question& q, std::size_t number);

// Gives nothing, with one "skipped" note, for a question that cannot be multiple choice. Answers
// "a", unused, "b", unused with rightAnswer 3 give {a, b} and right 1, because the unused places
// close up.
std::optional<Offered> offered(const Question& q, std::size_t number, std::vector<Note>& notes) {
    const std::string title = nameOf(q, number);
    Offered o;
    std::optional<std::size_t> right;
    for (std::size_t k = 0; k < 4; ++k) {
        if (isUnused(q.answers[k]))
            continue;
        // The size before the push is the index the answer is about to get. If rightAnswer points
        // at an unused place or outside 1 to 4, right stays empty.
        if (static_cast<int>(k) + 1 == q.rightAnswer)
            right = o.answers.size();
        o.answers.push_back(text::oneLine(q.answers[k]));
    }
    if (o.answers.size() < 2) {
        notes.push_back({q.line,
                         "skipped: " + std::to_string(o.answers.size()) + " variant" +
                             (o.answers.size() == 1 ? "" : "s") +
                             " offered, multiple choice needs 2",
                         title});
        return std::nullopt;
    }
    if (!right) {
        notes.push_back({q.line,
                         "skipped: the right answer " + std::to_string(q.rightAnswer) +
                             " names no offered variant",
                         title});
        return std::nullopt;
    }
    o.right = *right;
    // What an import trims away, said before it is lost.
    bool spaces = text::trim(q.question) != q.question || text::trim(q.hint) != q.hint;
    for (const std::string& a : o.answers)
        spaces |= text::trim(a) != a;
    // The base's own answers are checked too, since o.answers holds what oneLine made of them, not
    // the original bytes.
    for (std::size_t k = 0; k < 4; ++k)
        spaces |= !isUnused(q.answers[k]) && text::trim(q.answers[k]) != q.answers[k];
    if (spaces)
        notes.push_back({q.line, "warning: spaces at the ends of texts are not kept", title});
    return o;
}

// A question's name for the platform: the start of its text.
std::string nameOf(const Question& q, std::size_t number) {
    // number is the question's place in the base, skipped ones included, so the fallback for an
    // empty text still tells questions apart.
    const std::string name = text::shortened(text::oneLine(q.question), 60);
    return name.empty() ? "Вопрос " + std::to_string(number) : name;
}

// Puts a backslash before each character GIFT gives a meaning, so "a=b" becomes "a\=b". The
// backslash is among them: a text holding a backslash and an n would otherwise read back as a line
// break.
std::string giftEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':')
            out += '\\';
        out += c;
    }
    return out;
}

// A text as GIFT's HTML: markup escaped first, then GIFT's own characters; a
// leading "[" or "%" as an entity so that it reads as neither a format nor a weight.
std::string giftText(std::string_view s) {
    std::string html = bse::escapeHtml(text::oneLine(s));
    if (!html.empty() && html[0] == '[')
        html.replace(0, 1, "&#91;");
    else if (!html.empty() && html[0] == '%')
        html.replace(0, 1, "&#37;");
    // Escaping for GIFT comes last because the entities bring a "#" of their own, which would
    // start an answer's feedback: "[x]" becomes "&#91;x]" and then "&\#91;x]".
    return giftEscape(html);
}

// A section ends at the first "]]>", so that sequence is split over two sections: "a]]>b" gives
// one holding "a]]" and one holding ">b", which an XML parser joins again.
std::string cdata(std::string_view s) {
    std::string out = "<![CDATA[";
    std::string_view rest = s;
    for (std::size_t at; (at = rest.find("]]>")) != std::string_view::npos;) {
        out.append(rest.substr(0, at + 2));
        out += "]]><![CDATA[";
        rest.remove_prefix(at + 2);
    }
    out.append(rest);
    return out + "]]>";
}

// A category path whose last name is the title, so that an import takes it back.
std::string categoryPath(const std::string& title) {
    // A single slash separates levels of the path, so one inside the title is doubled: "a/b" ends
    // the path as "a//b" and stays one name.
    std::string path = "$course$/top/";
    for (char c : text::oneLine(title))
        path += c == '/' ? std::string("//") : std::string(1, c);
    return path;
}

// As Moodle reads Aiken, "A)Text" is an option even without a space.
bool isAikenOptionLike(std::string_view t) {
    // Two bytes are enough here, while the reader's own test asks for three, so a bare "A)" is
    // refused as well.
    return t.size() >= 2 && t[0] >= 'A' && t[0] <= 'Z' && (t[1] == ')' || t[1] == '.');
}

Settings settingsOf(const Test& test) {
    return {text::oneLine(test.title), test.testParts, test.questionParts, test.flags};
}

// What Aiken cannot carry of this base, in words, or empty.
std::string leftBehind(const Test& test, bool hints) {
    // A time of 00 in all three parts and flags that are all on count as nothing to report, so a
    // plain base gets no warning for them.
    std::vector<std::string> parts;
    if (!text::oneLine(test.title).empty())
        parts.push_back("the title \"" + text::oneLine(test.title) + "\"");
    if (test.testParts != bse::TimeParts{"00", "00", "00"})
        parts.push_back("the test time " + test.testLimit);
    if (test.questionParts != bse::TimeParts{"00", "00", "00"})
        parts.push_back("the question time " + test.questionLimit);
    if (test.flags != bse::Flags{true, true, true, true, true, true})
        parts.push_back("the display flags");
    if (hints)
        parts.push_back("the hints");
    std::string out;
    // The last part is joined by " and ", the ones between by a comma: three parts read as "a, b
    // and c", two as "a and b".
    for (std::size_t k = 0; k < parts.size(); ++k)
        out += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    return out;
}

} // namespace

// Compares without regard to ASCII case and needs exactly four bytes, so spaces around the word
// make it an ordinary answer. Lowering by hand keeps the result free of the locale.
bool isUnused(std::string_view t) {
    if (t.size() != 4)
        return false;
    const std::string_view none = bse::kNoAnswer;
    for (std::size_t k = 0; k < 4; ++k) {
        char c = t[k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != none[k])
            return false;
    }
    return true;
}

namespace {

// The base's title, limits and flags, without questions.
Test headOf(const bse::Base& base) {
    Test t;
    t.title = bse::utf8FromCp1251(base.title);
    t.testLimit = bse::utf8FromCp1251(base.testLimitText);
    t.questionLimit = bse::utf8FromCp1251(base.questionLimitText);
    const auto parts = [](const bse::TimeParts& p) {
        return bse::TimeParts{bse::utf8FromCp1251(p.hours), bse::utf8FromCp1251(p.minutes),
                              bse::utf8FromCp1251(p.seconds)};
    };
    t.testParts = parts(base.testLimitParts);
    t.questionParts = parts(base.questionLimitParts);
    t.flags = base.flags;
    return t;
}

// The base's questions one by one in UTF-8, each with the line of its marker,
// which is carried from one question to the next.
class BaseQuestions {
public:
    explicit BaseQuestions(const bse::Base& base) : base_(base) {}

    bool next(Question& out) {
        if (k_ >= base_.questions.size())
            return false;
        const bse::QuestionView q = base_.questions[k_++];
        const std::string_view bytes = base_.all;
        // The marker line is the line the question text stands on.
        const auto offset = static_cast<std::size_t>(q.text.data() - bytes.data());
        // Counts just the line breaks since the last question, so a pass over the base stays
        // linear. With line_ at 5 and two breaks up to the offset the question gets 7. An offset
        // that goes back or lies outside the bytes leaves the line as it was.
        if (offset >= scanned_ && offset <= bytes.size()) {
            line_ += static_cast<std::size_t>(
                std::count(bytes.begin() + static_cast<long>(scanned_),
                           bytes.begin() + static_cast<long>(offset), '\n'));
            scanned_ = offset;
        }
        out.line = line_;
        out.question = bse::utf8FromCp1251(q.text);
        for (std::size_t k = 0; k < 4; ++k)
            out.answers[k] = bse::utf8FromCp1251(q.answers[k]);
        out.hint = bse::utf8FromCp1251(q.hint);
        out.rightAnswer = q.rightAnswer;
        return true;
    }

private:
    const bse::Base& base_;
    std::size_t k_ = 0, line_ = 1, scanned_ = 0;
};

} // namespace

Test testFromBase(const bse::Base& base) {
    Test t = headOf(base);
    BaseQuestions questions(base);
    for (Question q; questions.next(q);)
        t.questions.push_back(std::move(q));
    return t;
}

namespace {

// Where a writer's text goes: kept in out.text, or, with put, handed on in
// pieces once a question is written, so that a base with none puts nothing.
struct Writing {
    Output out;
    const std::function<bool(std::string_view)>* put = nullptr;
    // Turns false once put refuses a piece; the writers then ask for no more questions and nothing
    // further is handed on.
    bool ok = true;

    void flush(bool last) {
        // Until a question is written the header stays in out.text. Later the text goes out at the
        // end or once it reaches kPiece. The end can hand on an empty piece when the last question
        // has just filled one and the format has no closing text.
        if (!put || !ok || out.written == 0 || (!last && out.text.size() < kPiece))
            return;
        ok = (*put)(out.text);
        out.text.clear();
    }
    // In bytes, 1048576; tested after a whole question, so a piece can be longer.
    static constexpr std::size_t kPiece = 1 << 20;
};

using NextQuestion = std::function<bool(Question&)>;

void gift(const Test& test, const NextQuestion& next, Writing& w) {
    Output& out = w.out;
    out.text = "// " + settingsComment(settingsOf(test)) + "\n\n";
    const std::string title = text::oneLine(test.title);
    if (!title.empty()) {
        if (title.find('\\') == std::string::npos)
            out.text += "$CATEGORY: " + categoryPath(title) + "\n\n";
        else
            out.notes.push_back({0, "warning: the title holds \"\\\", which a GIFT category "
                                    "cannot carry; no category written"});
    }
    Question q;
    // w.ok is tested before next, so no question is fetched after a refusal. n grows for skipped
    // questions too.
    for (std::size_t n = 0; w.ok && next(q); ++n) {
        const auto o = offered(q, n + 1, out.notes);
        if (!o)
            continue;
        // giftEscape covers the colons in the name, so a "::" inside it does not end it early.
        out.text +=
            "::" + giftEscape(nameOf(q, n + 1)) + "::[html]" + giftText(q.question) + " {\n";
        for (std::size_t k = 0; k < o->answers.size(); ++k)
            out.text += (k == o->right ? "\t=" : "\t~") + giftText(o->answers[k]) + "\n";
        const std::string hint = text::oneLine(q.hint);
        if (!hint.empty())
            out.text += "\t####" + giftText(hint) + "\n";
        out.text += "}\n\n";
        ++out.written;
        w.flush(false);
    }
    w.flush(true);
}

void aiken(const Test& test, const NextQuestion& next, Writing& w) {
    Output& out = w.out;
    bool hints = false;
    Question q;
    for (std::size_t n = 0; w.ok && next(q); ++n) {
        const auto o = offered(q, n + 1, out.notes);
        if (!o)
            continue;
        const std::string t = text::oneLine(q.question);
        // readAiken passes over lines under two bytes, may take "A) ..." for an option and takes
        // "ANSWER:" for the end of a question, so such texts are refused before anything is
        // written.
        if (t.size() < 2 || isAikenOptionLike(t) || t.rfind("ANSWER:", 0) == 0) {
            out.notes.push_back({q.line,
                                 "skipped: the question text would not read back as "
                                 "an Aiken question",
                                 nameOf(q, n + 1)});
            continue;
        }
        // An empty answer would leave "A) ", trimmed to two bytes when read, which is too short
        // for an option and would open a new question.
        if (std::any_of(o->answers.begin(), o->answers.end(),
                        [](const std::string& a) { return a.empty(); })) {
            out.notes.push_back(
                {q.line, "skipped: an empty variant cannot be written in Aiken", nameOf(q, n + 1)});
            continue;
        }
        out.text += t + "\n";
        for (std::size_t k = 0; k < o->answers.size(); ++k)
            out.text += std::string(1, static_cast<char>('A' + k)) + ") " + o->answers[k] + "\n";
        out.text += "ANSWER: " + std::string(1, static_cast<char>('A' + o->right)) + "\n\n";
        hints |= !text::oneLine(q.hint).empty();
        ++out.written;
        w.flush(false);
    }
    w.flush(true);
    // This waits for the loop because whether hints are lost is known only then.
    if (const std::string behind = leftBehind(test, hints); !behind.empty())
        out.notes.push_back(
            {0, "warning: Aiken has no place for " + behind + "; they stay behind"});
}

void moodleXml(const Test& test, const NextQuestion& next, Writing& w) {
    Output& out = w.out;
    out.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    bool controls = false;
    {
        // A comment's text can hold anything but "--" and control characters.
        Settings s = settingsOf(test);
        for (char& c : s.title)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                c = ' ';
                controls = true;
            }
        out.text += "  <!-- " + settingsComment(s) + " -->\n";
    }
    const std::string title = text::oneLine(test.title);
    if (!title.empty())
        out.text += "  <question type=\"category\">\n    <category>\n      <text>" +
                    bse::escapeHtml(categoryPath(title)) +
                    "</text>\n    </category>\n  </question>\n";
    // XML 1.0 has no place for control characters other than tab and line ends.
    const auto clean = [&](std::string_view s) {
        std::string t = text::oneLine(s);
        for (char& c : t)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                c = ' ';
                controls = true;
            }
        return t;
    };
    // The order matters: controls go first, then the text becomes HTML, then CDATA keeps the
    // entities from the XML parser. "a<b" is stored as "a&lt;b", which the importer receives as
    // HTML and shows as "a<b".
    const auto html = [&](std::string_view s) { return cdata(bse::escapeHtml(clean(s))); };
    Question q;
    for (std::size_t n = 0; w.ok && next(q); ++n) {
        const auto o = offered(q, n + 1, out.notes);
        if (!o)
            continue;
        out.text += "  <question type=\"multichoice\">\n";
        // The name is plain text, not HTML, so it is escaped once for XML and needs no CDATA.
        out.text += "    <name>\n      <text>" + bse::escapeHtml(clean(nameOf(q, n + 1))) +
                    "</text>\n    </name>\n";
        out.text += "    <questiontext format=\"html\">\n      <text>" + html(q.question) +
                    "</text>\n    </questiontext>\n";
        out.text += "    <generalfeedback format=\"html\">\n      <text>" + html(q.hint) +
                    "</text>\n    </generalfeedback>\n";
        out.text += "    <defaultgrade>1</defaultgrade>\n    <penalty>0.3333333</penalty>\n"
                    "    <hidden>0</hidden>\n    <single>true</single>\n"
                    "    <shuffleanswers>false</shuffleanswers>\n"
                    "    <answernumbering>abc</answernumbering>\n";
        for (std::size_t k = 0; k < o->answers.size(); ++k)
            out.text += std::string("    <answer fraction=\"") + (k == o->right ? "100" : "0") +
                        "\" format=\"html\">\n      <text>" + html(o->answers[k]) +
                        "</text>\n      <feedback format=\"html\">\n        <text></text>\n"
                        "      </feedback>\n    </answer>\n";
        out.text += "  </question>\n";
        ++out.written;
        w.flush(false);
    }
    out.text += "</quiz>\n";
    w.flush(true);
    if (controls)
        out.notes.push_back({0, "warning: control characters, which XML cannot carry, were "
                                "written as spaces"});
}

void write(Format format, const Test& head, const NextQuestion& next, Writing& w) {
    switch (format) {
    case Format::Gift:
        return gift(head, next, w);
    case Format::Aiken:
        return aiken(head, next, w);
    case Format::MoodleXml:
        return moodleXml(head, next, w);
    }
}

// Without put the whole text stays in the returned Output. The writers take the title, times and
// flags from test and the questions from the function, which copies them, so test is unchanged.
Output writeTest(Format format, const Test& test) {
    std::size_t k = 0;
    Writing w;
    write(
        format, test,
        [&](Question& q) {
            if (k == test.questions.size())
                return false;
            q = test.questions[k++];
            return true;
        },
        w);
    return std::move(w.out);
}

} // namespace

Output writeGift(const Test& test) {
    return writeTest(Format::Gift, test);
}

Output writeAiken(const Test& test) {
    return writeTest(Format::Aiken, test);
}

Output writeMoodleXml(const Test& test) {
    return writeTest(Format::MoodleXml, test);
}

Output exportBase(Format format, const bse::Base& base,
                  const std::function<bool(std::string_view)>& put) {
    BaseQuestions questions(base);
    Writing w;
    // A pointer to the caller's function, used until write returns. Questions are converted one at
    // a time, so the base is never held in UTF-8 as a whole.
    w.put = &put;
    write(
        format, headOf(base), [&](Question& q) { return questions.next(q); }, w);
    return std::move(w.out);
}

} // namespace interchange
