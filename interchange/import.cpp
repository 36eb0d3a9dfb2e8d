// SPDX-License-Identifier: GPL-3.0-or-later
// From the interchange files' questions to a base's records in Windows-1251.
#include "cp1251.h"
#include "interchange.h"
#include "utf8.h"

#include <algorithm>

namespace interchange {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Turns UTF-8 texts into Windows-1251 bytes; a character the code page lacks
// fails the import, or with lossy becomes "?" and is listed.
class Encoder {
public:
    Encoder(bool lossy, std::vector<Message>& messages) : lossy_(lossy), messages_(messages) {}

    // where: the input and the line for messages; region: the input's bytes
    // that hold the text, to find the line of a character written there.
    std::string encode(std::string_view utf8, const std::string& file, std::size_t line,
                       std::string_view what, std::string_view region = {},
                       std::size_t regionLine = 0) {
        std::string out;
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const std::size_t start = i;
            const char32_t c = text::next(utf8, i);
            if (const auto b = bse::cp1251FromCodePoint(c)) {
                out += *b;
                continue;
            }
            std::size_t at = line;
            const std::size_t found = region.find(utf8.substr(start, i - start));
            if (found != std::string_view::npos)
                at = regionLine + text::lineAt(region, found) - 1;
            std::string message = std::string(what) + ": character " + text::describe(c);
            if (lossy_) {
                out += '?';
                messages_.push_back({file, {at, "replaced: " + message + " with \"?\""}});
            } else {
                failed_ = true;
                messages_.push_back({file,
                                     {at, message + " cannot be written in Windows-1251 (--lossy "
                                                    "writes \"?\")"}});
            }
        }
        return out;
    }

    bool failed() const { return failed_; }

private:
    bool lossy_;
    bool failed_ = false;
    std::vector<Message>& messages_;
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

// The bytes of the input from the start of line `from` to the start of line `to`.
std::string_view region(std::string_view bytes, std::size_t from, std::size_t to) {
    std::size_t begin = 0, line = 1;
    for (; line < from && begin < bytes.size(); ++line) {
        const std::size_t nl = bytes.find('\n', begin);
        begin = nl == std::string_view::npos ? bytes.size() : nl + 1;
    }
    std::size_t end = begin;
    for (; line < to && end < bytes.size(); ++line) {
        const std::size_t nl = bytes.find('\n', end);
        end = nl == std::string_view::npos ? bytes.size() : nl + 1;
    }
    return bytes.substr(begin, (to ? end : bytes.size()) - begin);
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

ImportResult importBase(Format format, const std::vector<Source>& sources,
                        const ImportOptions& options) {
    ImportResult result;
    Encoder encoder(options.lossy, result.messages);
    bse::BaseData data;
    data.testLimit = options.testLimit;
    data.questionLimit = options.questionLimit;
    data.flags = {true, true, true, true, true, true};
    std::optional<std::string> category;
    bool unreadable = false;
    for (const Source& s : sources) {
        const bse::Result<Parsed> read = readInterchange(format, s.bytes);
        if (!read) {
            result.messages.push_back({s.name, {read.error().line, read.error().detail}});
            unreadable = true;
            continue;
        }
        const Parsed& p = *read;
        for (const Note& n : p.notes)
            result.messages.push_back({s.name, n});
        if (!category && p.category)
            category = p.category;
        for (std::size_t k = 0; k < p.items.size(); ++k) {
            const Item& item = p.items[k];
            if (holdsMarker(item)) {
                result.messages.push_back(
                    {s.name,
                     {item.line, "skipped: a text holds \"[QUESTION]\", which would "
                                 "start a question of its own in a base"}});
                continue;
            }
            if (std::any_of(item.answers.begin(), item.answers.end(),
                            [](const std::string& a) { return isUnused(a); })) {
                result.messages.push_back(
                    {s.name,
                     {item.line, "skipped: an answer reads \"none\", which a base "
                                 "takes for a variant that is not offered"}});
                continue;
            }
            const std::size_t next = k + 1 < p.items.size() ? p.items[k + 1].line : 0;
            const std::string_view where = region(s.bytes, item.line, next);
            const std::string n = "question " + std::to_string(data.questions.size() + 1);
            bse::BaseData::Record r;
            r.question = encoder.encode(item.text, s.name, item.line, n, where, item.line);
            for (std::size_t a = 0; a < 4; ++a)
                r.answers[a] =
                    a < item.answers.size()
                        ? encoder.encode(item.answers[a], s.name, item.line, n, where, item.line)
                        : std::string(bse::kNoAnswer);
            r.hint = encoder.encode(item.hint, s.name, item.line, n, where, item.line);
            r.rightAnswer = item.right;
            data.questions.push_back(std::move(r));
        }
    }
    const std::string firstName = sources.empty() ? std::string() : sources.front().name;
    std::string title = options.title ? *options.title
                        : category    ? *category
                                      : stem(firstName == "-" ? std::string("stdin") : firstName);
    title = text::oneLine(title);
    if (title.find(kMarker) != std::string::npos) {
        result.messages.push_back(
            {firstName,
             {0, "warning: the title holds \"[QUESTION]\"; the input's name is the "
                 "title instead"}});
        title = stem(firstName);
    }
    data.title = encoder.encode(title, firstName, 0, "title");
    if (unreadable || encoder.failed())
        return result;
    if (data.questions.empty()) {
        result.messages.push_back({firstName, {0, "no question that a base can hold"}});
        return result;
    }
    result.base = std::move(data);
    return result;
}

} // namespace interchange
