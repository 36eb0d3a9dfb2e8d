// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test base format: full read, header read, save and the fresh base.
// Works on the file's bytes (Windows-1251); texts are returned as those bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace bse {

inline constexpr std::string_view kHeader = "[VarnekonBaseFile.2.0]";
inline constexpr std::string_view kQuestionMarker = "[QUESTION]";
inline constexpr std::string_view kNoAnswer = "none";

struct Flags {
    bool ShowTime = false;
    bool ShowQuestionTime = false;
    bool ShowQuestionTest = false;
    bool ShowFalseAnswers = false;
    bool ShowTrueAnswers = false;
    bool ShowNum = false;
    bool operator==(const Flags&) const = default;
};

// One time limit as the editor holds it: the characters at the hour, minute
// and second positions of its line, two each (fewer where the line is short).
struct TimeParts {
    std::string hours, minutes, seconds;
    bool operator==(const TimeParts&) const = default;
};

// A question as read: views into the bytes held by its Base.
struct QuestionView {
    std::string_view text;
    std::array<std::string_view, 4> answers; // "none" in any case marks a switched-off variant
    std::string_view hint;
    int rightAnswer = 0; // 0 to 255; outside 1 to 4 names no variant
};

// The questions of a read base. Each text is the rest of a line of the
// base's bytes, so only where it starts is held (a few bytes a question, not
// six views); a question is made into its views when asked for.
class Questions {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    QuestionView operator[](std::size_t i) const;
    QuestionView at(std::size_t i) const; // std::out_of_range past the end

    class const_iterator {
    public:
        using value_type = QuestionView;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        QuestionView operator*() const { return (*of_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++i_;
            return was;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        friend class Questions;
        const_iterator(const Questions* of, std::size_t i) : of_(of), i_(i) {}
        const Questions* of_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // For the reader that fills it: the bytes the texts lie in, and per
    // question where each text starts (kNone: no line gave it, the empty text).
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Entry {
        std::array<std::uint32_t, 6> at{kNone, kNone, kNone,
                                        kNone, kNone, kNone}; // text, answers, hint
        std::uint8_t rightAnswer = 0;
    };
    void setBytes(std::string_view bytes) { bytes_ = bytes; }
    std::vector<Entry>& entries() { return entries_; }

private:
    std::string_view text(std::uint32_t at) const;

    std::string_view bytes_;
    std::vector<Entry> entries_;
};

// A fully read base. The views point into what `bytes` keeps alive, which
// the base shares: the file's bytes, or only its first lines when the
// questions were not kept.
struct Base {
    std::shared_ptr<const void> bytes;
    std::string_view all; // the whole of the bytes read; empty when the questions were not kept
    std::string_view title;
    std::string_view testLimitText;     // the runner's 8 characters of line 3
    std::string_view questionLimitText; // the runner's 8 characters of line 4
    TimeParts testLimitParts;           // the editor's parts of line 3
    TimeParts questionLimitParts;       // the editor's parts of line 4
    Flags flags;
    std::size_t questionCount = 0;
    Questions questions; // empty when the read was asked not to keep them
    std::size_t lineCount = 0;
};

struct ReadOptions {
    bool keepQuestions = true;
    // Called after each question marker line while the lines are scanned, so
    // that a window can let pending events run during a long read.
    std::function<void()> onMarkerLine;
};

// The full read over the bytes of a base.
// A failure is EmptyFile, NoQuestions, WrongHeader or FormatError, with the
// line it is at where it has one. Bytes past the first 64 KiB whose line 1
// shows no header there are a WrongHeader whatever follows, so that a file
// read knows it from its first block.
Result<Base> readBase(std::shared_ptr<const std::string> bytes, const ReadOptions& options = {});
Result<Base> readBase(std::string_view bytes, const ReadOptions& options = {});
// The full read of a file; a file that cannot be read is a format error. The
// error names the path.
Result<Base> readBaseFile(const std::filesystem::path& path, const ReadOptions& options = {});

// Reading a time-limit text as the hh:mm:ss duration it names, in seconds;
// nothing when it is not of that form.
std::optional<long> parseLimit(std::string_view text);

// What a save writes. Texts are bytes in the file's code page.
struct BaseData {
    struct Record {
        std::string question;
        std::array<std::string, 4> answers;
        std::string hint;
        int rightAnswer = 1;
        bool operator==(const Record&) const = default;
    };
    std::string title;
    TimeParts testLimit{"00", "00", "00"};
    TimeParts questionLimit{"00", "00", "00"};
    Flags flags;
    std::vector<Record> questions;
    bool operator==(const BaseData&) const = default;
};

// The editor's view of a read base, as owned texts.
BaseData toData(const Base& base);

// The bytes a save writes for data.
std::string formatBase(const BaseData& data);
// The 17 lines of a fresh base.
std::string freshBaseBytes();

// Writes bytes to path so that path holds either its old content or all of
// bytes, never a part: a temporary file in the same folder, flushed to disk,
// renamed over path. A failure (CannotWrite) leaves the old file untouched.
Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether a file is reached through a symbolic link in its place.
enum class Links {
    Follow, // a link is followed: a save updates the file it names
    Refuse, // a link is refused (CannotWrite or CannotRead, ELOOP) and what it names is left alone
};
// writeFileAtomically with the choice of links. Either way the new file keeps
// the old one's mode, group and, for a saver that may give it (root), owner;
// a new file in a folder its group shares is made for the group (see
// shareWithFolderGroup).
Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                 Links links);

// Whether every text of data can be written: a text holding the question
// marker would be read back as a question of its own, so the base would grow
// a question at each save and read. The failure (CannotWrite) names the first
// such text: "вопрос 2, подсказка".
Result<void> checkTexts(const BaseData& data);

// Save and fresh base, both atomic. A save refuses data that checkTexts
// refuses and leaves the file as it was.
Result<void> saveBase(const std::filesystem::path& path, const BaseData& data);
Result<void> writeFreshBase(const std::filesystem::path& path);

// A file written piece by piece and put in place at once: the pieces go to an
// unnamed scratch file as they come, and commit() writes head, the pieces and
// tail to a temporary that replaces path as writeFileAtomically does. Nothing
// is written to path without commit().
class StagedFile {
public:
    explicit StagedFile(std::filesystem::path path);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // A failure (CannotWrite) is that of the scratch file; later ones repeat it.
    Result<void> append(std::string_view bytes);
    Result<void> commit(std::string_view head = {}, std::string_view tail = {});
    const std::filesystem::path& path() const { return path_; }

private:
    bool flush();

    std::filesystem::path path_;
    std::string buffer_;
    int scratch_ = -1;
    int error_ = 0; // errno of the first failed write to the scratch file
};

// A save made question by question, so that a long import never holds all its
// records: a StagedFile of the records, headed at finish() by the title and
// limits, which may be known only then.
class BaseWriter {
public:
    explicit BaseWriter(std::filesystem::path path) : file_(std::move(path)) {}

    // Refuses (CannotWrite) a text saveBase refuses, naming it as checkTexts does.
    Result<void> add(const BaseData::Record& record);
    std::size_t count() const { return count_; }
    // The base of head's title, limits and flags with the records added (head's
    // own questions are not written); fails as saveBase does.
    Result<void> finish(const BaseData& head);

private:
    StagedFile file_;
    std::string record_;
    std::size_t count_ = 0;
};

// The largest file the readers take (1 GiB): far beyond any base, and small
// enough to hold in memory with its index.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// Reads a whole regular file of at most kMaxFileBytes (CannotRead when it
// cannot, with EFBIG for a larger one). A FIFO, device or socket is refused
// at once, never waited on.
Result<std::string> readFile(const std::filesystem::path& path);
// readFile that refuses a symbolic link in path's place (Links::Refuse).
Result<std::string> readFile(const std::filesystem::path& path, Links links);

// Header read: whether a file's first two lines make it a listed topic. A
// header with nothing after it fails with PastEnd at line 2. Only the first
// MiB counts: a longer line 2 gives the title it holds up to there.
struct Header {
    bool topic = false; // line 1 is the header (letters in any case) and line 2 is there
    std::string title;  // bytes; line 2 from its third character
};
Result<Header> readHeader(std::string_view bytes);
Result<Header> readHeaderFile(const std::filesystem::path& path);

// The first lines of a file, at most count of them and no more than its
// first MiB (CannotRead when it cannot be read).
Result<std::vector<std::string>> readLeadingLines(const std::filesystem::path& path,
                                                  std::size_t count);

// The topics of a folder: files matching *.bse (extension in any case) in
// name order whose header passes; a failure stops the listing where it is.
struct Topic {
    std::string fileName; // as the file system names it
    std::string title;    // bytes of line 2 from its third character
};
// The topics listed before a failure stay listed: the failure is the folder's
// (CannotList, path the folder) or the header read of one of its files (path that file).
struct TopicListing {
    std::vector<Topic> topics;
    std::optional<Error> failure;
};
TopicListing listTopics(const std::filesystem::path& folder);

// The file names of a folder that match *.bse, in name order (CannotList
// when the folder cannot be listed).
Result<std::vector<std::string>> baseFileNames(const std::filesystem::path& folder);

} // namespace bse
