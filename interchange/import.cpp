// SPDX-License-Identifier: GPL-3.0-or-later
// From the interchange files' questions to a base's records in Windows-1251.
#include "cp1251.h"
#include "interchange.h"
#include "utf8.h"

#include <algorithm>

namespace interchange {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Turns UTF-8 texts into Windows-1251 bytes. A character the code page lacks
// is listed by the reasons, or with lossy becomes "?" and is listed as replaced.
class Encoder {
public:
    explicit Encoder(bool lossy) : lossy_(lossy) {}

    // The line of a character found in source, the bytes the text was read
    // from, whose first byte is on line `line`; the line itself when the
    // character is not there as written (an entity gave it).
    static std::size_t lineOf(std::string_view character, std::string_view source,
                              std::size_t line) {
        const std::size_t found = source.find(character);
        return found == std::string_view::npos ? line : text::lineAfter(source, 0, line, found);
    }

    struct Lack {
        std::size_t line;
        std::string character;
    };

    std::string encode(std::string_view utf8, std::string_view source, std::size_t line,
                       std::vector<Lack>& lacks) {
        std::string out;
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const std::size_t start = i;
            const char32_t c = text::next(utf8, i);
            if (const auto b = bse::cp1251FromCodePoint(c)) {
                out += *b;
                continue;
            }
            lacks.push_back(
                {lineOf(utf8.substr(start, i - start), source, line), text::describe(c)});
            if (lossy_)
                out += '?';
        }
        return out;
    }

    bool lossy() const { return lossy_; }

private:
    bool lossy_;
};

constexpr std::string_view kMarker = "[QUESTION]";

bool holdsMarker(const Item& item) {
    if (item.text.find(kMarker) != std::string::npos ||
        item.hint.find(kMarker) != std::string::npos)
        return true;
    for (const std::string& a : item.answers)
        if (a.find(kMarker) != std::string::npos)
            return true;
    return false;
}

std::string stem(const std::string& name) {
    std::string s = name;
    const std::size_t slash = s.rfind('/');
    if (slash != std::string::npos)
        s.erase(0, slash + 1);
    const std::size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot > 0)
        s.erase(dot);
    return s;
}

} // namespace

bse::Result<Parsed> readInterchange(Format format, std::string_view bytes) {
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    if (const std::size_t bad = text::firstBadUtf8(bytes); bad != std::string_view::npos)
        return bse::Error{bse::Failure::FormatError,
                          text::lineAt(bytes, bad),
                          {},
                          "not UTF-8 text (a byte that UTF-8 does not allow here)",
                          0};
    switch (format) {
    case Format::Gift:
        return readGift(bytes);
    case Format::Aiken:
        return readAiken(bytes);
    case Format::MoodleXml:
        return readMoodleXml(bytes);
    }
    return Parsed{};
}

namespace {

// One question's texts in Windows-1251, or nothing when a character is
// missing and the import is not lossy; the messages say which.
std::optional<bse::BaseData::Record> record(const Item& item, const std::string& file,
                                            Encoder& encoder, std::vector<Message>& messages) {
    std::vector<Encoder::Lack> lacks;
    bse::BaseData::Record r;
    r.question = encoder.encode(item.text, item.source, item.line, lacks);
    for (std::size_t a = 0; a < 4; ++a)
        r.answers[a] = a < item.answers.size()
                           ? encoder.encode(item.answers[a], item.source, item.line, lacks)
                           : std::string(bse::kNoAnswer);
    r.hint = encoder.encode(item.hint, item.source, item.line, lacks);
    r.rightAnswer = item.right;
    if (lacks.empty())
        return r;
    if (encoder.lossy()) {
        for (const Encoder::Lack& l : lacks)
            messages.push_back(
                {file, {l.line, "replaced: character " + l.character + " with \"?\"", item.title}});
        return r;
    }
    std::string characters;
    for (const Encoder::Lack& l : lacks)
        if (characters.find(l.character) == std::string::npos)
            characters += (characters.empty() ? "" : ", ") + l.character;
    messages.push_back(
        {file,
         {lacks.front().line,
          "skipped: character" + std::string(lacks.size() > 1 ? "s " : " ") + characters +
              " cannot be written in Windows-1251 (--lossy writes \"?\")",
          item.title}});
    return std::nullopt;
}

// Why a question a reader kept cannot go into a base, or nothing.
std::optional<std::string> unfit(const Item& item) {
    if (holdsMarker(item))
        return "a text holds \"[QUESTION]\", which would start a question of its own in a base";
    if (std::any_of(item.answers.begin(), item.answers.end(),
                    [](const std::string& a) { return isUnused(a); }))
        return "an answer reads \"none\", which a base takes for a variant that is not offered";
    return std::nullopt;
}

std::string titleOf(const ImportOptions& options, const std::optional<Settings>& settings,
                    const std::optional<std::string>& category, const std::string& firstName,
                    std::vector<Message>& messages) {
    std::string title = options.title ? *options.title
                        : settings    ? settings->title
                        : category    ? *category
                                      : stem(firstName == "-" ? std::string("stdin") : firstName);
    title = text::oneLine(title);
    if (title.find(kMarker) != std::string::npos) {
        messages.push_back({firstName,
                            {0, "warning: the title holds \"[QUESTION]\"; the input's name is "
                                "the title instead"}});
        title = stem(firstName);
    }
    return title;
}

} // namespace

std::string messageLine(const Message& m) {
    std::string out = m.file;
    if (m.note.line)
        out += ":" + std::to_string(m.note.line);
    out += ": ";
    if (!m.note.title.empty())
        out += "\"" + m.note.title + "\": ";
    return out + m.note.text;
}

ImportResult importBase(Format format, const std::vector<Source>& sources,
                        const ImportOptions& options) {
    ImportResult result;
    Encoder encoder(options.lossy);
    bse::BaseData data;
    data.flags = {true, true, true, true, true, true};
    std::optional<std::string> category;
    std::optional<Settings> settings;
    std::string unreadable;
    for (const Source& s : sources) {
        bse::Result<Parsed> read = readInterchange(format, s.bytes);
        if (!read) {
            result.messages.push_back({s.name, {read.error().line, read.error().detail}});
            unreadable += (unreadable.empty() ? "" : ", ") + s.name;
            continue;
        }
        Parsed& p = *read;
        for (Note& n : p.notes)
            result.messages.push_back({s.name, std::move(n)});
        result.skipped += p.skipped;
        result.read += p.skipped + p.items.size();
        if (!category && p.category)
            category = p.category;
        if (!settings && p.settings)
            settings = p.settings;
        for (Item& item : p.items) {
            if (const auto why = unfit(item)) {
                result.messages.push_back({s.name, {item.line, "skipped: " + *why, item.title}});
                ++result.skipped;
                continue;
            }
            auto r = record(item, s.name, encoder, result.messages);
            if (!r) {
                ++result.skipped;
                continue;
            }
            data.questions.push_back(std::move(*r));
            item = {}; // the texts are in the record now
        }
    }
    const std::string firstName = sources.empty() ? std::string() : sources.front().name;
    data.testLimit = options.testLimit ? *options.testLimit
                     : settings        ? settings->testLimit
                                       : bse::TimeParts{"00", "00", "00"};
    data.questionLimit = options.questionLimit ? *options.questionLimit
                         : settings            ? settings->questionLimit
                                               : bse::TimeParts{"00", "00", "00"};
    if (settings)
        data.flags = settings->flags;
    // The title is no question to skip: a character it cannot hold is "?".
    std::vector<Encoder::Lack> lacks;
    data.title = Encoder(true).encode(
        titleOf(options, settings, category, firstName, result.messages), {}, 0, lacks);
    for (const Encoder::Lack& l : lacks)
        result.messages.push_back(
            {firstName,
             {0, "warning: the title's character " + l.character + " written as \"?\""}});
    result.written = data.questions.size();
    if (!unreadable.empty()) {
        result.noBase = unreadable + " could not be read";
        result.written = 0;
        return result;
    }
    if (data.questions.empty()) {
        result.noBase = result.read == 0 ? "the input holds no question"
                                         : "no question that a base can hold was found";
        result.messages.push_back({firstName, {0, "no question that a base can hold"}});
        return result;
    }
    result.base = std::move(data);
    return result;
}

std::string importSummary(const ImportResult& r, std::string_view written) {
    std::string out = std::to_string(r.read) + (r.read == 1 ? " question" : " questions") +
                      " read, " + std::to_string(r.written) + " written, " +
                      std::to_string(r.skipped) + " skipped; ";
    if (r.base)
        return out + "the base is " + std::string(written);
    return out + "no base was written: " + r.noBase;
}

} // namespace interchange
