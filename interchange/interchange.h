// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Questions in and out of the learning platforms' formats (GIFT, Aiken,
// Moodle XML), the printable test page and the shuffled base. Texts here are
// UTF-8; the Windows-1251 bytes of a base are converted at the edges.
#include "base.h"
#include "result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace interchange {

enum class Format { Gift, Aiken, MoodleXml };

// A message about one place of an input: its line (0 when it has none), the
// text and the title of the question it is about (empty for none), UTF-8.
struct Note {
    Note() = default;
    Note(std::size_t line_, std::string text_, std::string title_ = {})
        : line(line_), text(std::move(text_)), title(std::move(title_)) {}
    std::size_t line = 0;
    std::string text;
    std::string title;
    bool operator==(const Note&) const = default;
};

// A question read from an interchange file that a base can hold: its text,
// 2 to 4 answers in their order, the number of the right one and the hint;
// its title for messages, and the bytes of the input it was read from (its
// first byte on `line`), to find the line of a character inside it.
struct Item {
    std::size_t line = 0;
    std::string text;
    std::vector<std::string> answers;
    int right = 1;
    std::string hint;
    std::string title;
    std::string_view source;
    bool operator==(const Item&) const = default;
};

// The settings of a base that the platforms have no place for, as an export
// writes them into a comment the platform ignores.
struct Settings {
    std::string title;
    bse::TimeParts testLimit{"00", "00", "00"};
    bse::TimeParts questionLimit{"00", "00", "00"};
    bse::Flags flags{true, true, true, true, true, true};
    bool operator==(const Settings&) const = default;
};
// The comment's text (after "//" or inside "<!-- -->"), and reading it back.
std::string settingsComment(const Settings& s);
std::optional<Settings> readSettingsComment(std::string_view comment);

// Takes a reader's questions and notes one by one as they are read, in the
// order of the input, so that a long input is never held as questions.
class ReadSink {
public:
    virtual void item(Item&& item) = 0;
    virtual void note(Note&& note) = 0;

protected:
    ~ReadSink() = default;
};

// What one interchange file gave: the questions a base can hold, in order;
// warnings and skipped questions and how many were skipped; the last name of
// the first category path; the settings comment when there was one. With a
// sink, the questions and notes went to it and items and notes stay empty.
struct Parsed {
    std::vector<Item> items;
    std::vector<Note> notes;
    std::optional<std::string> category;
    std::size_t skipped = 0;
    std::optional<Settings> settings;
    ReadSink* sink = nullptr;
};

// The readers, each as Moodle's importer reads the format; utf8 is valid UTF-8
// without a byte-order mark. GIFT and Aiken read any text; a Moodle XML file
// that is not well-formed or has no <quiz> fails as a FormatError with the
// line and the reason.
Parsed readGift(std::string_view utf8);
Parsed readAiken(std::string_view utf8);
bse::Result<Parsed> readMoodleXml(std::string_view utf8);
// The bytes of a file: the byte-order mark dropped, UTF-8 checked, then read;
// bytes that are not UTF-8 fail as a FormatError at their line.
bse::Result<Parsed> readInterchange(Format format, std::string_view bytes);
// The same read handing each question and note to sink as it is read. When
// the read fails, what sink took belongs to no result.
bse::Result<Parsed> readInterchange(Format format, std::string_view bytes, ReadSink& sink);

// One input of an import: the name its messages carry and its bytes.
struct Source {
    std::string name;
    std::string bytes;
};

struct Message {
    std::string file;
    Note note;
};
// FILE:LINE: "TITLE": text, as the programs show a message.
std::string messageLine(const Message& m);

// The options of an import; a limit or title not given comes from the first
// input's settings comment, else "00:00:00" and the category or file name.
struct ImportOptions {
    std::optional<std::string> title; // UTF-8
    std::optional<bse::TimeParts> testLimit;
    std::optional<bse::TimeParts> questionLimit;
    bool lossy = false; // characters Windows-1251 lacks become "?" instead of skipping
};

// A base made of the inputs' questions, or nothing: when an input cannot be
// read or when no input held a question a base can hold. A question with a
// character Windows-1251 lacks is skipped (without `lossy`); the rest is kept.
// `summary` is the line that ends every import; `summary` and messages say why
// no base was made. read = written + skipped.
struct ImportResult {
    std::optional<bse::BaseData> base;
    std::vector<Message> messages;
    std::size_t read = 0, written = 0, skipped = 0;
    std::string noBase; // why no base was made, in words; empty when one was
};
ImportResult importBase(Format format, const std::vector<Source>& sources,
                        const ImportOptions& options);

// Takes an import's records and messages as they are made. Records may come
// from an input that later turns out unreadable: then no base is made of them.
// An input's messages come when the input has been read, in the order
// importBase lists them.
class ImportSink {
public:
    virtual bse::Result<void> record(bse::BaseData::Record&& record) = 0;
    virtual void message(Message&& message) = 0;

protected:
    ~ImportSink() = default;
};
// The import made in one pass, question by question: records and messages go
// to sink, and result.base, when a base is to be made, holds its title,
// limits and flags without questions. Each input's bytes are released once
// read. A record the sink refuses ends the import with no base, its reason
// in noBase.
ImportResult importBase(Format format, std::vector<Source>& sources, const ImportOptions& options,
                        ImportSink& sink);
// "12 questions read, 10 written to OUT, 2 skipped", or "... no base was written: WHY".
std::string importSummary(const ImportResult& r, std::string_view written);

// A question of a base in UTF-8, with the line of its marker in the base.
struct Question {
    std::size_t line = 0;
    std::string question;
    std::array<std::string, 4> answers;
    std::string hint;
    int rightAnswer = 1;
    bool operator==(const Question&) const = default;
};

struct Test {
    std::string title;
    std::string testLimit;     // the 8 characters the runner reads, "00:00:00" for none
    std::string questionLimit; // likewise
    std::vector<Question> questions;
    // The editor's parts of both limits and the display flags, as the base holds them.
    bse::TimeParts testParts{"00", "00", "00"};
    bse::TimeParts questionParts{"00", "00", "00"};
    bse::Flags flags{true, true, true, true, true, true};
};
Test testFromBase(const bse::Base& base);

// Whether variant text t is switched off, as the runner reads it.
bool isUnused(std::string_view t);

// What an export wrote: the text, and a note for each question left out and
// each loss; `written` counts the questions in the text.
struct Output {
    std::string text;
    std::vector<Note> notes;
    std::size_t written = 0;
};
Output writeGift(const Test& test);
Output writeAiken(const Test& test);
Output writeMoodleXml(const Test& test);
// The export of a base in one pass: each question made UTF-8 and written as it
// comes, the text handed to put in pieces, the first once a question is
// written, so that nothing is put when none could be. Writing stops when put
// returns false. The output's text is empty, its notes and count as above.
Output exportBase(Format format, const bse::Base& base,
                  const std::function<bool(std::string_view)>& put);

// The random order of shuffles and printed versions: the same seed gives the
// same draws on every machine.
class Shuffler {
public:
    explicit Shuffler(std::uint64_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n); // uniform in [0, n), n > 0
    template <class T> void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[below(i)]);
    }

private:
    std::mt19937_64 engine_;
};

// The questions in a random order, `keep` of them when given; unless
// keepAnswers, the offered variants of each question in a random order too,
// the right answer following its variant and the unused ones moved to the end.
// A question whose right answer names no offered variant keeps its variants
// (a note says so), since moving them could make another one right.
std::vector<bse::BaseData::Record> shuffleRecords(std::vector<bse::BaseData::Record> records,
                                                  Shuffler& rng, std::optional<std::size_t> keep,
                                                  bool keepAnswers, std::vector<Note>& notes);

struct PageOptions {
    bool key = false;
    bool hints = false;
    int versions = 0; // 0: the base's own order; K: K versions, each in its own order
    std::uint64_t seed = 0;
};
// The printable test: one self-contained HTML page.
Output writeHtml(const Test& test, const PageOptions& options);

} // namespace interchange
