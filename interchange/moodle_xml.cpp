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

    void question(const pugi::xml_node& q) {
        line_ = text::lineAt(
            source_, static_cast<std::size_t>(std::max<std::ptrdiff_t>(q.offset_debug(), 0)));
        dropped_.clear();
        const std::string type = q.attribute("type").value();
        if (type == "category") {
            if (!out_.category)
                if (auto name = reading::categoryName(
                        text::trim(characters(q.child("category").child("text")))))
                    out_.category = std::move(*name);
            return;
        }
        if (type != "multichoice" && type != "truefalse")
            return reading::skip(out_, line_, type.empty() ? "question without a type" : type);

        const pugi::xml_node qt = q.child("questiontext");
        const Markup markup = markupOf(qt.attribute("format").value(), Markup::Moodle);
        const std::string text = textOf(qt, markup);
        const pugi::xml_node gf = q.child("generalfeedback");
        const std::string hint = textOf(gf, markupOf(gf.attribute("format").value(), markup));

        bool feedback = false;
        std::vector<reading::Choice> choices;
        std::vector<std::string> raw;
        for (const pugi::xml_node& a : q.children("answer")) {
            const pugi::xml_node fb = a.child("feedback");
            feedback |= !text::trim(characters(fb.child("text"))).empty();
            dropFiles(fb);
            raw.emplace_back(text::trim(characters(a.child("text"))));
            const Markup am = markupOf(a.attribute("format").value(), markup);
            choices.push_back(
                {textOf(a, am), std::strtod(a.attribute("fraction").value(), nullptr) / 100});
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
            return keep(reading::trueFalse(line_, text, right, hint), feedback);
        }
        const std::string single(text::trim(characters(q.child("single"))));
        if (q.child("single") && (single == "false" || single.empty() || single == "0"))
            return reading::skip(out_, line_, "multiple choice with several answers allowed");
        std::string reason;
        auto item = reading::singleAnswer(line_, text, choices, hint, reason);
        if (!item)
            return reading::skip(out_, line_, reason);
        keep(std::move(*item), feedback);
    }

private:
    std::string textOf(const pugi::xml_node& n, Markup m) {
        dropFiles(n);
        return text::plainText(text::trim(characters(n.child("text"))), m, dropped_);
    }

    void dropFiles(const pugi::xml_node& n) {
        for (const pugi::xml_node& f : n.children("file")) {
            const std::string name = f.attribute("name").value();
            dropped_.push_back(name.empty() ? "an attached file" : "attached file " + name);
        }
    }

    void keep(Item item, bool feedback) {
        reading::keep(out_, line_, dropped_, std::move(item), feedback);
    }

    Parsed& out_;
    std::string_view source_;
    std::size_t line_ = 0;
    std::vector<std::string> dropped_;
};

} // namespace

bse::Result<Parsed> readMoodleXml(std::string_view utf8) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r)
        return bse::Error{bse::Failure::FormatError,
                          text::lineAt(utf8, static_cast<std::size_t>(r.offset)),
                          {},
                          std::string("not well-formed XML: ") + r.description(),
                          0};
    const pugi::xml_node quiz = doc.child("quiz");
    if (!quiz)
        return bse::Error{bse::Failure::FormatError, 1, {}, "no <quiz> element", 0};
    Parsed out;
    XmlReader reader(out, utf8);
    for (const pugi::xml_node& q : quiz.children("question"))
        reader.question(q);
    return out;
}

} // namespace interchange
