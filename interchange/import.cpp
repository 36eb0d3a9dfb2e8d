// SPDX-License-Identifier: GPL-3.0-or-later
// From the interchange files' questions to a base's records in Windows-1251.
#include "cp1251.h"
#include "interchange.h"
#include "reading.h"
#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace interchange {
namespace {

// The UTF-8 byte order mark, which readInto drops from the front of an input.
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
        // Finds the first place in the source, so a character that occurs twice is reported on the
        // line of its first occurrence both times.
        const std::size_t found = source.find(character);
        return found == std::string_view::npos ? line : text::lineAfter(source, 0, line, found);
    }

    // One character the code page lacks: the line to report and its description for the message.
    struct Lack {
        std::size_t line;
        std::string character;
    };

    // Lacks are appended and the list is not cleared, so a caller can gather those of several
    // texts in one list. For "Aé" the A is copied and é becomes a lack; the result is "A?" when
    // lossy and "A" otherwise.
    std::string encode(std::string_view utf8, std::string_view source, std::size_t line,
                       std::vector<Lack>& lacks) {
        std::string out;
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const auto b0 = static_cast<unsigned char>(utf8[i]);
            // ASCII has the same bytes in both encodings and needs no lookup.
            if (b0 < 0x80) {
                out += static_cast<char>(b0);
                ++i;
                continue;
            }
            // Kept because text::next moves i past the character, and lineOf needs its bytes as
            // written.
            const std::size_t start = i;
            const char32_t c = text::next(utf8, i);
            if (const int b = byteOf(c); b >= 0) {
                out += static_cast<char>(b);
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
    // The code page's byte of c, or -1: a table of the Basic Multilingual
    // Plane, made once, since the lookup runs for every character.
    static int byteOf(char32_t c) {
        // A static local is set up on the first call and once only, also with several threads. The
        // entries are 16 bits wide because -1 has to stay apart from the bytes 0 to 255.
        static const std::vector<std::int16_t> table = [] {
            std::vector<std::int16_t> t(0x10000, -1);
            for (char32_t k = 0; k < 0x10000; ++k)
                if (const auto b = bse::cp1251FromCodePoint(k))
                    t[k] = static_cast<std::int16_t>(static_cast<unsigned char>(*b));
            return t;
        }();
        // Code points above U+FFFF, such as emoji, lie outside the table and count as missing.
        return c < 0x10000 ? table[c] : -1;
    }

    bool lossy_;
};

constexpr std::string_view kMarker = "[QUESTION]";

// Looks through the question, the hint and all the answers, since each of them ends up as text in
// the base.
bool holdsMarker(const Item& item) {
    if (item.text.find(kMarker) != std::string::npos ||
        item.hint.find(kMarker) != std::string::npos)
        return true;
    for (const std::string& a : item.answers)
        if (a.find(kMarker) != std::string::npos)
            return true;
    return false;
}

// The file name without folders and last extension: "dir/algebra.v2.gift" gives "algebra.v2".
std::string stem(const std::string& name) {
    std::string s = name;
    const std::size_t slash = s.rfind('/');
    if (slash != std::string::npos)
        s.erase(0, slash + 1);
    const std::size_t dot = s.rfind('.');
    // A dot in first place is kept, so that ".gift" does not become an empty name.
    if (dot != std::string::npos && dot > 0)
        s.erase(dot);
    return s;
}

} // namespace

namespace {

// Common entry of both readInterchange overloads: drops the byte order mark, checks the encoding,
// then hands the bytes to the reader of the format.
bse::Result<void> readInto(Format format, std::string_view bytes, Parsed& out) {
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    // Checked before any reader runs, so the readers and the encoder get well-formed UTF-8 from an
    // input. The error carries the line of the first bad byte.
    if (const std::size_t bad = text::firstBadUtf8(bytes); bad != std::string_view::npos)
        return bse::Error{bse::Failure::FormatError,
                          text::lineAt(bytes, bad),
                          {},
                          "not UTF-8 text (a byte that UTF-8 does not allow here)",
                          0};
    // Past the encoding check only Moodle XML can fail as a whole; the calls for the other two
    // formats return no error.
    switch (format) {
    case Format::Gift:
        reading::readGift(bytes, out);
        return {};
    case Format::Aiken:
        reading::readAiken(bytes, out);
        return {};
    case Format::MoodleXml:
        return reading::readMoodleXml(bytes, out);
    }
    return {};
}

} // namespace

// Without a sink set, what was read is returned in Parsed.
bse::Result<Parsed> readInterchange(Format format, std::string_view bytes) {
    Parsed out;
    if (bse::Result<void> read = readInto(format, bytes, out); !read)
        return read.error();
    return out;
}

bse::Result<Parsed> readInterchange(Format format, std::string_view bytes, ReadSink& sink) {
    Parsed out;
    // The reader finds the sink through this pointer. It is cleared before the return, so that the
    // result does not carry a pointer to an object that may be gone sooner.
    out.sink = &sink;
    if (bse::Result<void> read = readInto(format, bytes, out); !read)
        return read.error();
    out.sink = nullptr;
    return out;
}

namespace {

// One question's texts in Windows-1251, or nothing when a character is
// missing and the import is not lossy; the messages say which.
std::optional<bse::BaseData::Record> record(const Item& item, const std::string& file,
                                            Encoder& encoder, std::vector<Message>& messages) {
    // Shared by the question, the answers and the hint, in that order, so the message for a
    // skipped question gives the line of the first lack in that order.
    std::vector<Encoder::Lack> lacks;
    bse::BaseData::Record r;
    r.question = encoder.encode(item.text, item.source, item.line, lacks);
    // A record has four answer slots; those the item does not fill get bse::kNoAnswer.
    for (std::size_t a = 0; a < 4; ++a)
        r.answers[a] = a < item.answers.size()
                           ? encoder.encode(item.answers[a], item.source, item.line, lacks)
                           : std::string(bse::kNoAnswer);
    r.hint = encoder.encode(item.hint, item.source, item.line, lacks);
    r.rightAnswer = item.right;
    if (lacks.empty())
        return r;
    // The texts already hold "?" here, so the record is good, and each replaced character gets a
    // message with its own line.
    if (encoder.lossy()) {
        for (const Encoder::Lack& l : lacks)
            messages.push_back(
                {file, {l.line, "replaced: character " + l.character + " with \"?\"", item.title}});
        return r;
    }
    std::string characters;
    // A character that is missing several times is named once in the list.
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
    // Such a text would split one question into two when the base is read again, so the question
    // is skipped and not altered.
    if (holdsMarker(item))
        return "a text holds \"[QUESTION]\", which would start a question of its own in a base";
    // Applies to answers the item really has; slots left empty are filled later by record.
    if (std::any_of(item.answers.begin(), item.answers.end(),
                    [](const std::string& a) { return isUnused(a); }))
        return "an answer reads \"none\", which a base takes for a variant that is not offered";
    return std::nullopt;
}

// The title comes from the first of these that is there: the option, the settings, the category,
// the name of the first input. An input named "-" gives "stdin".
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

namespace {

// One input read question by question: each question the reader keeps is
// made a record at once and handed on; the messages wait for the end of the
// input, the reader's first, so that an input that turns out unreadable
// leaves none of them behind.
class InputImport final : public ReadSink {
public:
    // Name, encoder and sink are held by reference and must outlive this object. importEach makes
    // a new one for each input, while the encoder and the sink serve all of them.
    InputImport(const std::string& name, Encoder& encoder, ImportSink& sink)
        : name_(name), encoder_(encoder), sink_(sink) {}

    void item(Item&& item) override {
        // Counted before the check below, so questions that come after a refusal still show in the
        // number read.
        ++read;
        if (refused)
            return;
        if (const auto why = unfit(item)) {
            later_.push_back({name_, {item.line, "skipped: " + *why, item.title}});
            ++skipped;
            return;
        }
        // May add messages to later_ even when it gives a record, namely the replaced characters
        // of a lossy import.
        auto r = record(item, name_, encoder_, later_);
        if (!r) {
            ++skipped;
            return;
        }
        // The first refusal by the sink is kept as the reason, and no further record of this input
        // is offered to it.
        if (bse::Result<void> taken = sink_.record(std::move(*r)); !taken)
            refused = taken.error().detail;
        else
            ++written;
    }
    void note(Note&& note) override { notes_.push_back({name_, std::move(note)}); }

    // Hands on the messages of an input that was read.
    void finish() {
        // Runs only for an input that was read to its end. Records, unlike messages, went to the
        // sink as they came, so a sink may hold records of an input that failed later.
        for (Message& m : notes_)
            sink_.message(std::move(m));
        for (Message& m : later_)
            sink_.message(std::move(m));
        notes_.clear();
        later_.clear();
    }

    std::size_t read = 0, written = 0, skipped = 0;
    std::optional<std::string> refused;

private:
    // The references are the caller's; only the waiting messages belong to this object.
    const std::string& name_;
    Encoder& encoder_;
    ImportSink& sink_;
    std::vector<Message> notes_, later_;
};

// The sink of importBase: records into the base, messages into the result.
class Collect final : public ImportSink {
public:
    Collect(bse::BaseData& data, std::vector<Message>& messages)
        : data_(data), messages_(messages) {}
    bse::Result<void> record(bse::BaseData::Record&& r) override {
        // Does not refuse a record, so an import through this sink can fail only for other
        // reasons.
        data_.questions.push_back(std::move(r));
        return {};
    }
    void message(Message&& m) override { messages_.push_back(std::move(m)); }

private:
    bse::BaseData& data_;
    std::vector<Message>& messages_;
};

// The import over sources; release(k) is called once input k has been read.
ImportResult importEach(Format format, const std::vector<Source>& sources,
                        const ImportOptions& options, ImportSink& sink,
                        const std::function<void(std::size_t)>& release) {
    // Reads the inputs in order, passing records and messages to the sink, and then works out the
    // title, limits and flags. An unreadable input does not stop the loop, so the messages of the
    // others are still given, but no base comes of it.
    ImportResult result;
    Encoder encoder(options.lossy);
    bse::BaseData data;
    // Holds only when no input brings settings; theirs replace it below.
    data.flags = {true, true, true, true, true, true};
    std::optional<std::string> category;
    std::optional<Settings> settings;
    std::string unreadable;
    std::optional<std::string> refused;
    const std::string firstName = sources.empty() ? std::string() : sources.front().name;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const Source& s = sources[k];
        InputImport input(s.name, encoder, sink);
        bse::Result<Parsed> read = readInterchange(format, s.bytes, input);
        // Must come after readInterchange, which works on a view of s.bytes. From here on only
        // s.name is used.
        release(k);
        if (!read) {
            sink.message({s.name, {read.error().line, read.error().detail}});
            unreadable += (unreadable.empty() ? "" : ", ") + s.name;
            continue;
        }
        input.finish();
        const Parsed& p = *read;
        result.skipped += p.skipped + input.skipped;
        // The reader's own skips are not handed to the sink, so they are added to both counts. If
        // it drops 2 questions and hands on 10, of which 3 do not fit, that makes 12 read, 5
        // skipped and 7 written.
        result.read += p.skipped + input.read;
        result.written += input.written;
        if (!refused && input.refused)
            refused = input.refused;
        // With several inputs the first category and the first settings found count; later ones
        // are ignored.
        if (!category && p.category)
            category = p.category;
        if (!settings && p.settings)
            settings = p.settings;
    }
    // An option comes before the settings of an input; with neither the limit is 00:00:00.
    data.testLimit = options.testLimit ? *options.testLimit
                     : settings        ? settings->testLimit
                                       : bse::TimeParts{"00", "00", "00"};
    data.questionLimit = options.questionLimit ? *options.questionLimit
                         : settings            ? settings->questionLimit
                                               : bse::TimeParts{"00", "00", "00"};
    if (settings)
        data.flags = settings->flags;
    // The title is no question to skip: a character it cannot hold is "?".
    std::vector<Message> titleMessages;
    std::vector<Encoder::Lack> lacks;
    data.title = Encoder(true).encode(
        titleOf(options, settings, category, firstName, titleMessages), {}, 0, lacks);
    for (Message& m : titleMessages)
        sink.message(std::move(m));
    for (const Encoder::Lack& l : lacks)
        sink.message({firstName,
                      {0, "warning: the title's character " + l.character + " written as \"?\""}});
    // The reasons are tried in this order: an unreadable input, a refusal, no questions. The first
    // two set `written` back to 0, because records the sink has taken do not make a base.
    if (!unreadable.empty()) {
        result.noBase = unreadable + " could not be read";
        result.written = 0;
        return result;
    }
    if (refused) {
        result.noBase = *refused;
        result.written = 0;
        return result;
    }
    if (result.written == 0) {
        result.noBase = result.read == 0 ? "the input holds no question"
                                         : "no question that a base can hold was found";
        sink.message({firstName, {0, "no question that a base can hold"}});
        return result;
    }
    // The base goes out with no questions in it: the records went to the sink. It carries the
    // title, limits and flags.
    result.base = std::move(data);
    return result;
}

} // namespace

ImportResult importBase(Format format, std::vector<Source>& sources, const ImportOptions& options,
                        ImportSink& sink) {
    // An input read is no longer needed: its texts are in the records.
    return importEach(format, sources, options, sink,
                      [&](std::size_t k) { std::string().swap(sources[k].bytes); });
}

ImportResult importBase(Format format, const std::vector<Source>& sources,
                        const ImportOptions& options) {
    // Only gathers the questions; the other fields come from the base that importEach makes.
    bse::BaseData data;
    std::vector<Message> messages;
    Collect collect(data, messages);
    // The sources are const here and stay as they are, so the release does nothing.
    ImportResult result = importEach(format, sources, options, collect, [](std::size_t) {});
    result.messages = std::move(messages);
    // Without a base the gathered questions are dropped, but the messages are returned either way.
    if (result.base)
        result.base->questions = std::move(data.questions);
    return result;
}

// `written` here is the caller's text for where the base went and is used only if there is one.
// Otherwise the line ends with the reason in noBase.
std::string importSummary(const ImportResult& r, std::string_view written) {
    std::string out = std::to_string(r.read) + (r.read == 1 ? " question" : " questions") +
                      " read, " + std::to_string(r.written) + " written, " +
                      std::to_string(r.skipped) + " skipped; ";
    if (r.base)
        return out + "the base is " + std::string(written);
    return out + "no base was written: " + r.noBase;
}

} // namespace interchange
