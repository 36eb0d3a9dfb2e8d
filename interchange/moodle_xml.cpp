// SPDX-License-Identifier: GPL-3.0-or-later
// Moodle XML, read as Moodle's importer reads it. pugixml reads the document
// without a DTD, so no entity of the file's own is ever expanded.
#include "reading.h"

#include <cstdlib>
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
    XmlReader(Parsed& out, std::string_view source) : out_(out), source_(source) {}

    // Questions come in the order of the file, so the line is carried from
    // one to the next; `end` is where the next one starts.
    void question(const pugi::xml_node& q, std::size_t end) {
        const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(q.offset_debug(), 0));
        line_ = text::lineAfter(source_, scanned_, line_, at);
        scanned_ = std::max(scanned_, std::min(at, source_.size()));
        reduced_ = {};
        const std::string type = q.attribute("type").value();
        if (type == "category") {
            if (!out_.category)
                if (auto name = reading::categoryName(
                        text::trim(characters(q.child("category").child("text")))))
                    out_.category = std::move(*name);
            return;
        }
        const pugi::xml_node qt = q.child("questiontext");
        const Markup markup = markupOf(qt.attribute("format").value(), Markup::Moodle);
        const std::string text = textOf(qt, markup, reduced_.body);
        origin_ = {line_, reading::titleOf(characters(q.child("name").child("text")), text),
                   source_.substr(std::min(at, source_.size()),
                                  end > at ? end - at : std::string_view::npos)};
        if (type != "multichoice" && type != "truefalse")
            return reading::skip(out_, origin_, type.empty() ? "question without a type" : type);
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
            if (reading::markupSkips(out_, origin_, reduced_))
                return;
            std::string reason;
            auto item = reading::trueFalse(origin_, text, right, hint, reason);
            if (!item)
                return reading::skip(out_, origin_, reason);
            return reading::keep(out_, origin_, reduced_, std::move(*item));
        }
        const std::string single(text::trim(characters(q.child("single"))));
        if (q.child("single") && (single == "false" || single.empty() || single == "0"))
            return reading::skip(out_, origin_, "multiple choice with several answers allowed");
        if (reading::markupSkips(out_, origin_, reduced_))
            return;
        std::string reason;
        std::vector<std::string> warnings;
        auto item =
            reading::singleAnswer(origin_, text, std::move(choices), hint, reason, warnings);
        if (!item)
            return reading::skip(out_, origin_, reason);
        reading::keep(out_, origin_, reduced_, std::move(*item), warnings);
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

    Parsed& out_;
    std::string_view source_;
    std::size_t line_ = 1, scanned_ = 0;
    reading::Origin origin_;
    reading::Reduced reduced_;
};

} // namespace

namespace reading {

bse::Result<void> readMoodleXml(std::string_view utf8, Parsed& out) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(
        utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8);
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
    XmlReader reader(out, utf8);
    for (pugi::xml_node q = quiz.child("question"); q;) {
        const pugi::xml_node next = q.next_sibling("question");
        const std::ptrdiff_t end = next ? next.offset_debug() : -1;
        reader.question(q, end < 0 ? utf8.size() : static_cast<std::size_t>(end));
        q = next;
    }
    return {};
}

} // namespace reading

bse::Result<Parsed> readMoodleXml(std::string_view utf8) {
    Parsed out;
    if (bse::Result<void> read = reading::readMoodleXml(utf8, out); !read)
        return read.error();
    return out;
}

} // namespace interchange
