// SPDX-License-Identifier: GPL-3.0-or-later
// Moodle XML, read as Moodle's importer reads it. pugixml reads the document
// without a DTD, so no entity of the file's own is ever expanded.
#include "reading.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

namespace interchange {
namespace {

using text::Markup;

Markup markupOf(std::string_view format, Markup fallback) {
    if (format.empty())
        return fallback;
    if (format == "html")
        return Markup::Html;
    if (format == "plain_text")
        return Markup::Plain;
    if (format == "markdown")
        return Markup::Markdown;
    return Markup::Moodle; // moodle_auto_format, and what Moodle makes of other names
}

// All character data of a node, CDATA sections included, in order.
std::string characters(const pugi::xml_node& n) {
    std::string s;
    for (const pugi::xml_node& c : n.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            s += c.value();
    return s;
}

class XmlReader {
public:
    XmlReader(Parsed& out, std::string_view source) : out_(&out), source_(source) {}

    // Where what is read from now on goes.
    void into(Parsed& out) { out_ = &out; }

    // Questions come in the order of the file, so the line is carried from
    // one to the next; the question's name is at `at`, and `end` is where the
    // next one's is.
    void question(const pugi::xml_node& q, std::size_t at, std::size_t end) {
        line_ = text::lineAfter(source_, scanned_, line_, at);
        scanned_ = std::max(scanned_, std::min(at, source_.size()));
        reduced_ = {};
        const std::string type = q.attribute("type").value();
        if (type == "category") {
            if (!out_->category)
                if (auto name = reading::categoryName(
                        text::trim(characters(q.child("category").child("text")))))
                    out_->category = std::move(*name);
            return;
        }
        const pugi::xml_node qt = q.child("questiontext");
        const Markup markup = markupOf(qt.attribute("format").value(), Markup::Moodle);
        const std::string text = textOf(qt, markup, reduced_.body);
        origin_ = {line_, reading::titleOf(characters(q.child("name").child("text")), text),
                   source_.substr(std::min(at, source_.size()),
                                  end > at ? end - at : std::string_view::npos)};
        if (type != "multichoice" && type != "truefalse")
            return reading::skip(*out_, origin_, type.empty() ? "question without a type" : type);
        const pugi::xml_node gf = q.child("generalfeedback");
        const std::string hint =
            textOf(gf, markupOf(gf.attribute("format").value(), markup), reduced_.hint);

        std::vector<reading::Choice> choices;
        std::vector<std::string> raw;
        for (const pugi::xml_node& a : q.children("answer")) {
            const pugi::xml_node fb = a.child("feedback");
            reduced_.answerFeedback |= !text::trim(characters(fb.child("text"))).empty();
            dropFiles(fb);
            raw.emplace_back(text::trim(characters(a.child("text"))));
            const Markup am = markupOf(a.attribute("format").value(), markup);
            choices.push_back({textOf(a, am, reduced_.body),
                               std::strtod(a.attribute("fraction").value(), nullptr) / 100});
        }
        if (type == "truefalse") {
            // As Moodle decides it: the answers named "true" and "false" (or, in
            // old files, the first and the second) say by their fraction which is right.
            bool right = true;
            for (std::size_t k = 0; k < raw.size(); ++k) {
                const bool isTrue = raw[k] == "true" || (raw[k] != "false" && k == 0);
                const bool full = choices[k].fraction == 1;
                right = isTrue ? full : !full;
            }
            if (reading::markupSkips(*out_, origin_, reduced_))
                return;
            std::string reason;
            auto item = reading::trueFalse(origin_, text, right, hint, reason);
            if (!item)
                return reading::skip(*out_, origin_, reason);
            return reading::keep(*out_, origin_, reduced_, std::move(*item));
        }
        const std::string single(text::trim(characters(q.child("single"))));
        if (q.child("single") && (single == "false" || single.empty() || single == "0"))
            return reading::skip(*out_, origin_, "multiple choice with several answers allowed");
        if (reading::markupSkips(*out_, origin_, reduced_))
            return;
        std::string reason;
        std::vector<std::string> warnings;
        auto item =
            reading::singleAnswer(origin_, text, std::move(choices), hint, reason, warnings);
        if (!item)
            return reading::skip(*out_, origin_, reason);
        reading::keep(*out_, origin_, reduced_, std::move(*item), warnings);
    }

private:
    std::string textOf(const pugi::xml_node& n, Markup m, text::Findings& found) {
        dropFiles(n);
        return text::plainText(text::trim(characters(n.child("text"))), m, found);
    }

    void dropFiles(const pugi::xml_node& n) {
        for (const pugi::xml_node& f : n.children("file")) {
            const std::string name = f.attribute("name").value();
            reduced_.files.push_back(name.empty() ? "an attached file" : "attached file " + name);
        }
    }

    Parsed* out_;
    std::string_view source_;
    std::size_t line_ = 1, scanned_ = 0;
    reading::Origin origin_;
    reading::Reduced reduced_;
};

constexpr unsigned kParse = pugi::parse_default | pugi::parse_comments;

std::size_t nodeAt(const pugi::xml_node& n) {
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(n.offset_debug(), 0));
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Finds the children of <quiz> in one walk over the bytes, so that each
// question is parsed alone and the document is never held as one tree. It
// takes only the plain shapes Moodle and bsetool write and says Unsure at
// anything else; then the whole document is parsed instead.
class QuizScanner {
public:
    explicit QuizScanner(std::string_view s) : s_(s) {}

    enum class Step { Question, Comment, End, Unsure };

    // Past the prolog and the <quiz> start tag: a declaration, processing
    // instructions and comments may come before it, nothing else.
    bool start() {
        for (;;) {
            skipSpace();
            if (at("<?") && nameStart(2)) {
                if (!skipPast(2, "?>"))
                    return false;
            } else if (at("<!--")) {
                if (!skipPast(4, "-->"))
                    return false;
            } else if (at("<quiz") && s_.size() > at_ + 5 &&
                       (isSpace(s_[at_ + 5]) || s_[at_ + 5] == '>')) {
                std::size_t end = 0;
                if (!tagEnd(at_, end) || s_[end - 2] == '/')
                    return false;
                at_ = end;
                return true;
            } else {
                return false;
            }
        }
    }

    // The next child of quiz: a <question> element's bytes, a comment's text,
    // or the end tag with only spaces and comments after it (what follows the
    // end tag).
    Step next(std::string_view& part) {
        skipSpace();
        if (at("<!--")) {
            const std::size_t from = at_ + 4;
            if (!skipPast(4, "-->"))
                return Step::Unsure;
            part = s_.substr(from, at_ - 3 - from);
            return Step::Comment;
        }
        if (at("</quiz")) {
            at_ += 6;
            skipSpace();
            if (!at(">"))
                return Step::Unsure;
            ++at_;
            part = s_.substr(at_);
            for (;;) {
                skipSpace();
                if (at_ == s_.size())
                    return Step::End;
                if (!at("<!--") || !skipPast(4, "-->"))
                    return Step::Unsure;
            }
        }
        if (at("<question") && s_.size() > at_ + 9 &&
            (isSpace(s_[at_ + 9]) || s_[at_ + 9] == '>' || s_[at_ + 9] == '/')) {
            const std::size_t from = at_;
            if (!element())
                return Step::Unsure;
            part = s_.substr(from, at_ - from);
            return Step::Question;
        }
        return Step::Unsure;
    }

    std::size_t offset() const { return at_; }

private:
    bool at(std::string_view t) const { return s_.compare(at_, t.size(), t) == 0; }
    bool nameStart(std::size_t k) const {
        if (at_ + k >= s_.size())
            return false;
        const char c = s_[at_ + k];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }
    void skipSpace() {
        while (at_ < s_.size() && isSpace(s_[at_]))
            ++at_;
    }
    // Past the end t of the construct that opens here with `open` bytes: the
    // end is looked for after the opening, which it may not overlap ("<!--->").
    bool skipPast(std::size_t open, std::string_view t) {
        const std::size_t found = s_.find(t, at_ + open);
        if (found == std::string_view::npos)
            return false;
        at_ = found + t.size();
        return true;
    }
    // The end (past ">") of the tag that starts at from, quoted values skipped.
    bool tagEnd(std::size_t from, std::size_t& end) const {
        for (std::size_t i = from + 1; i < s_.size(); ++i) {
            const char c = s_[i];
            if (c == '"' || c == '\'') {
                i = s_.find(c, i + 1);
                if (i == std::string_view::npos)
                    return false;
            } else if (c == '>') {
                end = i + 1;
                return true;
            } else if (c == '<') {
                return false;
            }
        }
        return false;
    }
    // Past the element that starts here, nested ones, comments, CDATA and
    // processing instructions included.
    bool element() {
        std::size_t depth = 0;
        for (;;) {
            const std::size_t lt = s_.find('<', at_);
            if (lt == std::string_view::npos)
                return false;
            at_ = lt;
            if (at("<!--")) {
                if (!skipPast(4, "-->"))
                    return false;
            } else if (at("<![CDATA[")) {
                if (!skipPast(9, "]]>"))
                    return false;
            } else if (at("<?")) {
                if (!skipPast(2, "?>"))
                    return false;
            } else if (at("<!")) {
                return false;
            } else {
                std::size_t end = 0;
                if (!tagEnd(at_, end))
                    return false;
                const bool closing = s_[at_ + 1] == '/';
                at_ = end;
                if (closing) {
                    if (depth == 0)
                        return false;
                    --depth;
                } else if (s_[end - 2] != '/') {
                    ++depth;
                }
                if (depth == 0)
                    return true;
            }
        }
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

// A comment's text as the parser gives it: line ends made LF.
std::string commentText(std::string_view c) {
    std::string out;
    out.reserve(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i] != '\r') {
            out += c[i];
            continue;
        }
        out += '\n';
        if (i + 1 < c.size() && c[i + 1] == '\n')
            ++i;
    }
    return out;
}

// The whole document parsed at once, for what the scanner was unsure of; the
// first `done` questions were read already and are read again only for the line.
bse::Result<void> readWhole(std::string_view utf8, Parsed& out, std::size_t done) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.data(), utf8.size(), kParse, pugi::encoding_utf8);
    if (!r)
        return bse::Error{bse::Failure::FormatError,
                          text::lineAt(utf8, static_cast<std::size_t>(r.offset)),
                          {},
                          std::string("not well-formed XML: ") + r.description(),
                          0};
    const pugi::xml_node quiz = doc.child("quiz");
    if (!quiz)
        return bse::Error{bse::Failure::FormatError, 1, {}, "no <quiz> element", 0};
    for (const pugi::xml_node& c : quiz.children())
        if (c.type() == pugi::node_comment && !out.settings)
            out.settings = readSettingsComment(c.value());
    Parsed again;
    XmlReader reader(done ? again : out, utf8);
    std::size_t k = 0;
    for (pugi::xml_node q = quiz.child("question"); q; ++k) {
        if (k == done)
            reader.into(out);
        const pugi::xml_node next = q.next_sibling("question");
        reader.question(q, nodeAt(q), next ? nodeAt(next) : utf8.size());
        q = next;
    }
    return {};
}

// Whether the parser takes the bytes around <quiz>'s children that the
// scanner passed over: what comes before the first child, with an end tag
// added, or what follows quiz's end, after an element.
bool parserTakes(std::string_view bytes, bool head) {
    std::string probe = head ? std::string(bytes) + "</quiz>" : "<x/>" + std::string(bytes);
    pugi::xml_document doc;
    return bool(doc.load_buffer(probe.data(), probe.size(), kParse, pugi::encoding_utf8));
}

// A question's element parsed alone: its document holds just that element.
bool parseQuestion(pugi::xml_document& doc, std::string_view bytes) {
    if (!doc.load_buffer(bytes.data(), bytes.size(), kParse, pugi::encoding_utf8))
        return false;
    const pugi::xml_node first = doc.first_child();
    return first && first == doc.last_child() && first.type() == pugi::node_element &&
           std::string_view(first.name()) == "question";
}

} // namespace

namespace reading {

// Question by question while the scanner is sure of the document's shape:
// each question is read once the next one's start (its end) is known.
bse::Result<void> readMoodleXml(std::string_view utf8, Parsed& out) {
    QuizScanner scan(utf8);
    // The parser ends a document at a NUL byte wherever it stands.
    if (std::memchr(utf8.data(), '\0', utf8.size()) || !scan.start())
        return readWhole(utf8, out, 0);
    if (!parserTakes(utf8.substr(0, scan.offset()), true))
        return readWhole(utf8, out, 0);
    XmlReader reader(out, utf8);
    pugi::xml_document doc;
    bool pending = false; // a question in doc waits for its end
    std::size_t pendingAt = 0, done = 0;
    for (;;) {
        std::string_view part;
        const QuizScanner::Step step = scan.next(part);
        if (step == QuizScanner::Step::Unsure)
            return readWhole(utf8, out, done);
        if (step == QuizScanner::Step::Comment) {
            if (!out.settings)
                out.settings = readSettingsComment(commentText(part));
            continue;
        }
        if (step == QuizScanner::Step::End && !parserTakes(part, false))
            return readWhole(utf8, out, done);
        const std::size_t at = step == QuizScanner::Step::End
                                   ? utf8.size()
                                   : static_cast<std::size_t>(part.data() - utf8.data()) + 1;
        if (pending) {
            reader.question(doc.first_child(), pendingAt, at);
            ++done;
            pending = false;
        }
        if (step == QuizScanner::Step::End)
            return {};
        if (!parseQuestion(doc, part))
            return readWhole(utf8, out, done);
        pending = true;
        pendingAt = at;
    }
}

bse::Result<void> readMoodleXmlWhole(std::string_view utf8, Parsed& out) {
    return readWhole(utf8, out, 0);
}

} // namespace reading

bse::Result<Parsed> readMoodleXml(std::string_view utf8) {
    Parsed out;
    if (bse::Result<void> read = reading::readMoodleXml(utf8, out); !read)
        return read.error();
    return out;
}

} // namespace interchange
