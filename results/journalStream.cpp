// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal and the old result log read in one pass: a block of the
// file at a time, row by row, each record handed on as it is read. Rows and
// records are taken as the whole-file read takes them (journalRows.h).
#include "journal.h"
#include "journalRows.h"

#include "internal.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace results {

namespace {

// The bytes of a source from the row being read on: what came before is let
// go, so a read holds a block and the longest row, not the file.
class Blocks {
public:
    Blocks(ByteSource& source, std::size_t block)
        : source_(source), block_(std::max<std::size_t>(block, 1)) {}

    std::string_view held() const { return std::string_view(bytes_).substr(start_); }
    bool ended() const { return ended_; }
    void drop(std::size_t n) { start_ += n; }

    // Reads on: a block, or as much as is held when one row is longer, so
    // that a long row costs its length, not its length times its blocks; a
    // source that gives less at a time is asked again. The source's message
    // when it failed (the read ends there).
    std::optional<std::string> more() {
        bytes_.erase(0, start_);
        start_ = 0;
        const std::size_t had = bytes_.size(), want = std::max(block_, had);
        bytes_.resize(had + want);
        std::size_t got = 0;
        std::optional<std::string> failed;
        while (got < want) {
            const bse::Result<std::size_t> n = source_(bytes_.data() + had + got, want - got);
            if (!n)
                failed = n.error().detail;
            if (!n || *n == 0) {
                ended_ = true;
                break;
            }
            got += std::min(*n, want - got);
        }
        bytes_.resize(had + got);
        return failed;
    }

    // Reads until at least n bytes are held or the source has ended.
    std::optional<std::string> hold(std::size_t n) {
        while (held().size() < n && !ended_)
            if (auto failed = more())
                return failed;
        return std::nullopt;
    }

private:
    ByteSource& source_;
    std::size_t block_;
    std::string bytes_;
    std::size_t start_ = 0;
    bool ended_ = false;
};

using Take = std::function<void(JournalRecord&&)>;
using Problem = std::function<void(std::string&&)>;

void tell(std::vector<std::string>& problems, const Problem& problem) {
    for (std::string& p : problems)
        problem(std::move(p));
    problems.clear();
}

// Enough of the start to tell a journal from a result log by.
constexpr std::size_t kKindBytes = 256;

// What reading the next row found: a row (blank ones too) and the bytes it
// took, the input's end, a quote open to the input's end, or the source's
// failure.
struct RowRead {
    enum class What { Row, End, Unclosed, Failed } what = What::End;
    std::size_t taken = 0;
    std::string failure;
};

// The next row of in into row, reading on as it needs; line moves past a
// row read and stays at its start otherwise.
RowRead readRow(Blocks& in, std::size_t& line, detail::Row& row) {
    while (!(in.held().empty() && in.ended())) {
        const std::string_view bytes = in.held();
        std::size_t taken = 0;
        const detail::RowEnd end = bytes.empty()
                                       ? detail::RowEnd::More
                                       : detail::parseRow(bytes, taken, line, in.ended(), row);
        if (end == detail::RowEnd::More) {
            if (auto failed = in.more())
                return {RowRead::What::Failed, 0, std::move(*failed)};
            continue;
        }
        if (end == detail::RowEnd::Unclosed)
            return {RowRead::What::Unclosed, 0, {}};
        in.drop(taken);
        return {RowRead::What::Row, taken, {}};
    }
    return {};
}

// The bytes of file from at on, at moving past each read.
ByteSource fileSource(bse::detail::FileReader& file, std::uint64_t& at) {
    return [&file, &at](char* data, std::size_t size) -> bse::Result<std::size_t> {
        bse::Result<std::size_t> n = file.readAt(data, size, at);
        if (n)
            at += *n;
        return n;
    };
}

} // namespace

struct ResultsStream::State {
    enum class Kind { Unknown, Journal, ResultLog, Done };
    Kind kind = Kind::Unknown;
    ByteSource source;
    Blocks in;
    detail::Row row;
    std::size_t line = 1; // of the journal's next row, or the log's last line
    bool header = true;
    std::optional<detail::JournalLayout> layout;
    std::vector<std::string> problems;
    std::optional<std::string> opening; // why the file could not be opened
    std::unique_ptr<bse::detail::FileReader> file;
    std::filesystem::path path; // the file's errors name it

    State(ByteSource from, std::size_t block) : source(std::move(from)), in(source, block) {}

    std::optional<JournalRecord> journalRecord(const Problem& problem);
    std::optional<JournalRecord> resultLogRecord(const Problem& problem);
    void fail(std::string&& message, const Problem& problem) {
        kind = Kind::Done;
        problem(std::move(message));
    }
};

std::optional<JournalRecord> ResultsStream::State::journalRecord(const Problem& problem) {
    while (true) {
        RowRead read = readRow(in, line, row);
        if (read.what == RowRead::What::End)
            break;
        if (read.what == RowRead::What::Failed) {
            fail(std::move(read.failure), problem);
            return std::nullopt;
        }
        // The quote runs to the end of the input: nothing after it is a row.
        if (read.what == RowRead::What::Unclosed) {
            fail(detail::unclosedProblem(line), problem);
            return std::nullopt;
        }
        if (detail::blankRow(row))
            continue;
        std::optional<JournalRecord> record;
        if (header) {
            header = false;
            layout = detail::journalLayout(row, problems);
        } else if (layout) {
            record = detail::journalRecordOf(row, *layout, problems);
        }
        // Without its columns the rest is only read for a quote left open.
        tell(problems, problem);
        if (record)
            return record;
    }
    kind = Kind::Done;
    return std::nullopt;
}

std::optional<JournalRecord> ResultsStream::State::resultLogRecord(const Problem& problem) {
    while (true) {
        const std::string_view bytes = in.held();
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos && !in.ended()) {
            if (auto failed = in.more()) {
                fail(std::move(*failed), problem);
                return std::nullopt;
            }
            continue;
        }
        if (bytes.empty()) {
            kind = Kind::Done;
            return std::nullopt;
        }
        std::string_view text = lf == std::string_view::npos ? bytes : bytes.substr(0, lf);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        std::optional<JournalRecord> record = detail::resultLogRecordOf(text, line++, problems);
        in.drop(lf == std::string_view::npos ? bytes.size() : lf + 1);
        tell(problems, problem);
        if (record)
            return record;
    }
}

ResultsStream::ResultsStream(ByteSource source, std::size_t block)
    : state_(std::make_unique<State>(std::move(source), block)) {}

ResultsStream::ResultsStream(const std::filesystem::path& path) {
    auto file = std::make_unique<bse::detail::FileReader>();
    bse::detail::FileReader* reader = file.get();
    state_ = std::make_unique<State>(
        [reader](char* data, std::size_t size) { return reader->read(data, size); }, kStreamBlock);
    state_->file = std::move(file);
    state_->path = path;
    // A FIFO or a device put in a journal's place must not hang the reader.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        state_->opening = "not a regular file";
    else if (const bse::Result<void> opened = reader->open(state_->path); !opened)
        state_->opening = opened.error().detail;
}

ResultsStream::~ResultsStream() = default;
ResultsStream::ResultsStream(ResultsStream&&) noexcept = default;

std::optional<JournalRecord> ResultsStream::next(const Problem& problem) {
    State& s = *state_;
    if (s.kind == State::Kind::Unknown) {
        if (s.opening) {
            s.fail(std::move(*s.opening), problem);
            return std::nullopt;
        }
        if (auto failed = s.in.hold(kKindBytes)) {
            s.fail(std::move(*failed), problem);
            return std::nullopt;
        }
        s.kind = looksLikeJournal(s.in.held()) ? State::Kind::Journal : State::Kind::ResultLog;
        if (s.kind == State::Kind::Journal && s.in.held().starts_with(kUtf8Bom))
            s.in.drop(kUtf8Bom.size());
    }
    switch (s.kind) {
    case State::Kind::Journal:
        return s.journalRecord(problem);
    case State::Kind::ResultLog:
        return s.resultLogRecord(problem);
    default:
        return std::nullopt;
    }
}

void forEachResultsRecord(const ByteSource& source, const Take& take, const Problem& problem,
                          std::size_t block) {
    ResultsStream stream(source, block);
    while (auto record = stream.next(problem))
        take(std::move(*record));
}

void forEachResultsRecord(const std::filesystem::path& path, const Take& take,
                          const Problem& problem) {
    ResultsStream stream(path);
    while (auto record = stream.next(problem))
        take(std::move(*record));
}

namespace {

// One part of a journal read on its own thread: the rows that begin in
// [from, end), the first at `line`.
struct Part {
    std::uint64_t from = 0, end = 0;
    std::size_t line = 1;
    // What the read found: where it stopped (past the last row it took) and
    // the line there, the problems in order, and whether the read must stop
    // there (a quote left open, the file failing).
    std::uint64_t stopped = 0;
    std::size_t stoppedLine = 1;
    std::vector<std::string> problems;
    bool last = false;
};

void readPart(bse::detail::FileReader& file, const detail::JournalLayout& layout, Part& part,
              std::size_t index, const PartTake& take) {
    std::uint64_t at = part.from;
    ByteSource source = fileSource(file, at);
    Blocks in(source, kStreamBlock);
    std::uint64_t pos = part.from;
    std::size_t line = part.line;
    detail::Row row;
    part.problems.clear();
    part.last = false;
    while (pos < part.end) {
        RowRead read = readRow(in, line, row);
        if (read.what == RowRead::What::End)
            break;
        if (read.what != RowRead::What::Row) {
            part.problems.push_back(read.what == RowRead::What::Failed
                                        ? std::move(read.failure)
                                        : detail::unclosedProblem(line));
            part.last = true;
            break;
        }
        pos += read.taken;
        if (detail::blankRow(row))
            continue;
        if (auto record = detail::journalRecordOf(row, layout, part.problems))
            take(index, std::move(*record));
    }
    part.stopped = pos;
    part.stoppedLine = line;
}

// The journal's layout from its header row, where its rows begin and their
// first line; nothing where the file is not a journal or its header does not
// read (the one-pass read tells why).
struct Head {
    detail::JournalLayout layout;
    std::uint64_t rows = 0;
    std::size_t line = 1;
};

std::optional<Head> readHead(bse::detail::FileReader& file) {
    std::uint64_t at = 0;
    ByteSource source = fileSource(file, at);
    Blocks in(source, kStreamBlock);
    if (in.hold(kKindBytes) || !looksLikeJournal(in.held()))
        return std::nullopt;
    Head head;
    if (in.held().starts_with(kUtf8Bom)) {
        in.drop(kUtf8Bom.size());
        head.rows = kUtf8Bom.size();
    }
    detail::Row row;
    while (true) {
        const RowRead read = readRow(in, head.line, row);
        if (read.what != RowRead::What::Row)
            return std::nullopt;
        head.rows += read.taken;
        if (detail::blankRow(row))
            continue;
        std::vector<std::string> problems;
        const auto layout = detail::journalLayout(row, problems);
        if (!layout)
            return std::nullopt;
        head.layout = *layout;
        return head;
    }
}

// Where the first row at or after `at` begins, guessing that `at` is not
// inside a quoted field (the guess is checked against the part before).
std::uint64_t rowStartAfter(bse::detail::FileReader& file, std::uint64_t at, std::uint64_t size) {
    char block[4096];
    while (at < size) {
        const bse::Result<std::size_t> n = file.readAt(block, sizeof block, at - 1);
        if (!n || *n == 0)
            return size;
        if (const void* lf = std::memchr(block, '\n', *n))
            return at - 1 + static_cast<std::uint64_t>(static_cast<const char*>(lf) - block) + 1;
        at += *n;
    }
    return size;
}

std::size_t lineEndsIn(bse::detail::FileReader& file, std::uint64_t from, std::uint64_t end) {
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t count = 0;
    while (from < end) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - from));
        const bse::Result<std::size_t> n = file.readAt(block.data(), want, from);
        if (!n || *n == 0)
            break;
        count += static_cast<std::size_t>(std::count(block.data(), block.data() + *n, '\n'));
        from += *n;
    }
    return count;
}

} // namespace

bool forEachJournalRecordInParts(const std::filesystem::path& path, std::size_t parts,
                                 const PartTake& take,
                                 const std::function<void(std::size_t)>& clear,
                                 const Problem& problem) {
    struct stat st {};
    if (parts < 2 || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bse::detail::FileReader file;
    if (!file.open(path))
        return false;
    const std::optional<Head> head = readHead(file);
    if (!head)
        return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::vector<Part> part(parts);
    for (std::size_t p = 0; p < parts; ++p) {
        const std::uint64_t nominal = head->rows + (size - head->rows) * p / parts;
        part[p].from =
            p == 0 ? head->rows : std::max(part[p - 1].from, rowStartAfter(file, nominal, size));
    }
    for (std::size_t p = 0; p < parts; ++p)
        part[p].end = p + 1 < parts ? part[p + 1].from : size;
    // The line each part begins on: the line ends before it, counted in parallel.
    std::vector<std::size_t> ends(parts);
    {
        std::vector<std::thread> threads;
        for (std::size_t p = 0; p < parts; ++p)
            threads.emplace_back([&, p] { ends[p] = lineEndsIn(file, part[p].from, part[p].end); });
        for (std::thread& t : threads)
            t.join();
    }
    part[0].line = head->line;
    for (std::size_t p = 1; p < parts; ++p)
        part[p].line = part[p - 1].line + ends[p - 1];
    {
        std::vector<std::thread> threads;
        for (std::size_t p = 0; p < parts; ++p)
            threads.emplace_back([&, p] { readPart(file, head->layout, part[p], p, take); });
        for (std::thread& t : threads)
            t.join();
    }
    // Each part was read from a guessed row start: where the part before
    // stopped elsewhere (a quoted field ran over the guess), it is read again
    // from there; after a part that had to stop, nothing is taken.
    std::size_t p = 0;
    for (; p < parts; ++p) {
        if (p > 0 && part[p].from != part[p - 1].stopped) {
            clear(p);
            part[p].from = part[p - 1].stopped;
            part[p].line = part[p - 1].stoppedLine;
            part[p].end = std::max(part[p].end, part[p].from);
            readPart(file, head->layout, part[p], p, take);
        }
        for (std::string& message : part[p].problems)
            problem(std::move(message));
        if (part[p].last)
            break;
    }
    for (++p; p < parts; ++p)
        clear(p);
    return true;
}

JournalRead readResultsFile(const std::filesystem::path& path) {
    JournalRead out;
    forEachResultsRecord(
        path, [&](JournalRecord&& r) { out.records.push_back(std::move(r)); },
        [&](std::string&& p) { out.problems.push_back(std::move(p)); });
    return out;
}

} // namespace results
