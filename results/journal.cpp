// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal.h"

#include "journalRows.h"

#include "base.h"
#include "cp1251.h"
#include "filelock.h"
#include "lines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace results {

namespace {

constexpr char kSeparator = detail::kJournalSeparator;

bool startsFormula(std::string_view text) {
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string formulaGuarded(std::string_view text) {
    return startsFormula(text) ? "'" + std::string(text) : std::string(text);
}

namespace {

std::string unguarded(std::string_view text) {
    return std::string(!text.empty() && text.front() == '\'' ? text.substr(1) : text);
}

std::string numberList(const std::vector<int>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += ' ';
        out += std::to_string(numbers[i]);
    }
    return out;
}

std::optional<int> readNumber(std::string_view text) {
    // Most numbers are a digit or two: read without the general parse.
    if (!text.empty() && text.size() <= 4 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int small = 0;
        for (const char c : text)
            small = small * 10 + (c - '0');
        return small;
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::vector<int>> readNumberList(std::string_view text) {
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const auto n = readNumber(text.substr(0, space));
        if (!n)
            return std::nullopt;
        out.push_back(*n);
        if (space == std::string_view::npos)
            break;
        text.remove_prefix(space + 1);
        if (text.empty())
            return std::nullopt; // a trailing space
    }
    return out;
}

} // namespace

namespace detail {

std::string unclosedProblem(std::size_t line) {
    return "line " + std::to_string(line) + ": a quoted field is not closed";
}

RowEnd parseRow(std::string_view bytes, std::size_t& at, std::size_t& atLine, bool final,
                Row& row) {
    constexpr char separator = kJournalSeparator;
    std::size_t i = at, line = atLine, count = 0;
    row.line = line;
    row.unended = false;
    const auto next = [&]() -> std::string& {
        if (count == row.fields.size())
            row.fields.emplace_back();
        std::string& field = row.fields[count++];
        field.clear();
        return field;
    };
    while (true) {
        std::string& field = next();
        if (i < bytes.size() && bytes[i] == '"') {
            ++i;
            bool closed = false;
            while (i < bytes.size()) {
                const char c = bytes[i++];
                if (c == '"') {
                    if (i < bytes.size() && bytes[i] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    if (i == bytes.size() && !final)
                        return RowEnd::More; // a doubled quote may be cut in two
                    closed = true;
                    break;
                }
                if (c == '\n')
                    ++line;
                field += c;
            }
            if (!closed)
                return final ? RowEnd::Unclosed : RowEnd::More;
        }
        // Unquoted text, or what follows a closing quote, up to the separator.
        const std::size_t from = i;
        while (i < bytes.size() && bytes[i] != separator && bytes[i] != '\n' &&
               !(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            if (bytes[i] == '\r' && i + 1 == bytes.size() && !final)
                return RowEnd::More; // a CR LF may be cut in two
            ++i;
        }
        field.append(bytes.substr(from, i - from));
        if (i >= bytes.size()) {
            if (!final)
                return RowEnd::More;
            row.unended = true;
            break;
        }
        if (bytes[i] == separator) {
            ++i;
        } else {
            i += bytes[i] == '\r' ? 2 : 1;
            ++line;
            break;
        }
    }
    row.fields.resize(count);
    at = i;
    atLine = line;
    return RowEnd::Whole;
}

} // namespace detail

namespace {

using detail::Row;
using detail::RowEnd;

// RFC 4180 over bytes, CR LF or LF line ends. An unterminated quoted field
// ends the input and is reported.
std::vector<Row> parseCsv(std::string_view bytes, std::vector<std::string>& problems) {
    std::vector<Row> rows;
    std::size_t i = 0, line = 1;
    while (i < bytes.size()) {
        Row row;
        if (detail::parseRow(bytes, i, line, true, row) == RowEnd::Unclosed) {
            problems.push_back(detail::unclosedProblem(line));
            return rows;
        }
        if (!detail::blankRow(row))
            rows.push_back(std::move(row));
    }
    return rows;
}

std::string problemAt(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// The columns, in the order of kJournalTitles.
enum Column : std::size_t {
    Date,
    UtcOffset,
    Topic,
    Base,
    Learner,
    Questions,
    Right,
    Wrong,
    Time,
    Status,
    Answers,
    RightAnswers,
    Host,
    Continued,
    FocusLost,
    Away,
    RunId,
    kColumnCount
};
static_assert(std::size(kJournalTitles) == kColumnCount);
static_assert(std::size(kJournalColumns) + 1 == kColumnCount);
static_assert(Continued == kFirstJournalColumns + 1);

// The name a journal begun before the Russian titles gives the column;
// nothing for the offset, which was a part of the date there.
std::string_view olderName(std::size_t c) {
    return c == UtcOffset ? std::string_view() : kJournalColumns[c < UtcOffset ? c : c - 1];
}

// The column a header's title or older name stands for, or kColumnCount.
std::size_t columnNamed(std::string_view name) {
    for (std::size_t c = 0; c < kColumnCount; ++c)
        if (name == kJournalTitles[c] || (!name.empty() && name == olderName(c)))
            return c;
    return kColumnCount;
}

// Every journal has these; the offset and the later ones may be missing.
bool required(std::size_t c) {
    return c < Continued && c != UtcOffset;
}

bool digitsAt(std::string_view s, std::initializer_list<std::size_t> at) {
    return std::all_of(at.begin(), at.end(),
                       [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; });
}

// "+03:00" or "-05:30".
bool isOffset(std::string_view s) {
    return s.size() == 6 && (s[0] == '+' || s[0] == '-') && s[3] == ':' &&
           digitsAt(s, {1, 2, 4, 5});
}

// "2026-12-21" followed by sep and "14:03:05".
bool isDateAndTime(std::string_view s, char sep) {
    return s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == sep && s[13] == ':' &&
           s[16] == ':' && digitsAt(s, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18});
}

constexpr std::string_view kOffsetPrefix = "UTC";

// A date as the program keeps it, "2026-12-21T14:03:05+03:00", in the two
// columns that a spreadsheet reads as it is: "2026-12-21 14:03:05", which
// it takes for a date and time, and "UTC+03:00", which stays text (a bare
// "+03:00" would turn into a time, and a negative one into nothing Excel
// shows). Nothing for a date of another form.
std::optional<std::pair<std::string, std::string>> sheetDate(std::string_view date) {
    if (date.size() != 25 || !isDateAndTime(date.substr(0, 19), 'T') || !isOffset(date.substr(19)))
        return std::nullopt;
    std::string local(date.substr(0, 19));
    local[10] = ' ';
    return std::pair{std::move(local), std::string(kOffsetPrefix) + std::string(date.substr(19))};
}

// The date of the two columns again; the offset may lack its "UTC" (typed
// by hand). Nothing when they do not make one.
std::optional<std::string> keptDate(std::string_view local, std::string_view offset) {
    if (offset.starts_with(kOffsetPrefix))
        offset.remove_prefix(kOffsetPrefix.size());
    if (!isDateAndTime(local, ' ') || !isOffset(offset))
        return std::nullopt;
    std::string date(local);
    date[10] = 'T';
    return date + std::string(offset);
}

// How a journal's columns hold what is not plain text: the date with its
// offset or beside it, the status in which language.
struct Form {
    bool offsetColumn = true;
    bool russianStatus = true;
};

// The form a header with these columns gives its rows.
Form formOf(const std::vector<std::string>& columns) {
    Form form{false, false};
    for (const std::string& name : columns) {
        form.offsetColumn = form.offsetColumn || columnNamed(name) == UtcOffset;
        form.russianStatus = form.russianStatus || name == kJournalTitles[Status];
    }
    return form;
}

// The columns of the journal behind fd as its header row names them, or
// nothing where its first line is not a journal's header.
std::optional<std::vector<std::string>> headerColumns(int fd) {
    std::string head(1 << 16, '\0');
    ssize_t n;
    do
        n = ::pread(fd, head.data(), head.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return std::nullopt;
    head.resize(static_cast<std::size_t>(n));
    std::string_view line = head;
    if (line.starts_with(kUtf8Bom))
        line.remove_prefix(kUtf8Bom.size());
    const std::size_t end = line.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> unclosed;
    std::vector<Row> rows = parseCsv(line.substr(0, end + 1), unclosed);
    if (rows.empty() || columnNamed(rows.front().fields.front()) != Date)
        return std::nullopt;
    return std::move(rows.front().fields);
}

// H:MM:SS, the hours in up to six digits: more than a run could last, few
// enough that sums of them never overflow.
bool isDuration(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon > 6 || colon == std::string_view::npos || text.size() != colon + 6 ||
        text[colon + 3] != ':')
        return false;
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(text.substr(0, colon)) && digits(text.substr(colon + 1, 2)) &&
           digits(text.substr(colon + 4)) && text[colon + 1] < '6' && text[colon + 4] < '6';
}

} // namespace

std::string_view endedName(Ended e) {
    switch (e) {
    case Ended::Finished:
        return "finished";
    case Ended::Time:
        return "time";
    case Ended::Cancelled:
        return "cancelled";
    case Ended::Interrupted:
        return "interrupted";
    }
    return {};
}

std::optional<Ended> endedFromName(std::string_view name) {
    for (const Ended e : {Ended::Finished, Ended::Time, Ended::Cancelled, Ended::Interrupted})
        if (endedName(e) == name)
            return e;
    return std::nullopt;
}

std::string_view endedWord(Ended e) {
    switch (e) {
    case Ended::Finished:
        return "завершён";
    case Ended::Time:
        return "время вышло";
    case Ended::Cancelled:
        return "остановлен";
    case Ended::Interrupted:
        return "прерван";
    }
    return {};
}

namespace {

// A journal's status in either language.
std::optional<Ended> endedFromText(std::string_view text) {
    for (const Ended e : {Ended::Finished, Ended::Time, Ended::Cancelled, Ended::Interrupted})
        if (endedName(e) == text || endedWord(e) == text)
            return e;
    return std::nullopt;
}

} // namespace

std::string csvField(std::string_view text, char separator) {
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string journalHeader() {
    std::string out;
    for (const std::string_view c : kJournalTitles) {
        if (!out.empty())
            out += kSeparator;
        out += c;
    }
    return out + "\r\n";
}

bool isRunId(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

namespace {

// The record's fields in the order of kJournalTitles, in the form given.
std::vector<std::string> journalFields(const JournalRecord& r, Form form) {
    std::pair<std::string, std::string> date{r.date, ""};
    if (form.offsetColumn)
        if (auto split = sheetDate(r.date))
            date = std::move(*split);
    std::string ended;
    if (r.ended)
        ended = form.russianStatus ? endedWord(*r.ended) : endedName(*r.ended);
    return {
        std::move(date.first),
        std::move(date.second),
        formulaGuarded(r.topic),
        formulaGuarded(r.base),
        formulaGuarded(r.learner),
        std::to_string(r.questions),
        std::to_string(r.right),
        std::to_string(r.wrong),
        r.time,
        std::move(ended),
        numberList(r.answers),
        numberList(r.rightAnswers),
        formulaGuarded(r.host),
        r.continued ? std::to_string(*r.continued) : std::string(),
        r.focusLost ? std::to_string(*r.focusLost) : std::string(),
        r.away,
        r.runId,
    };
}

std::string journalRow(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k)
            out += kSeparator;
        out += csvField(fields[k], kSeparator);
    }
    return out + "\r\n";
}

} // namespace

std::string formatJournalRecord(const JournalRecord& r) {
    return journalRow(journalFields(r, Form{}));
}

std::string formatJournalRecord(const JournalRecord& r, const std::vector<std::string>& columns) {
    const std::vector<std::string> all = journalFields(r, formOf(columns));
    std::vector<std::string> fields;
    for (const std::string& column : columns) {
        const std::size_t c = columnNamed(column);
        fields.push_back(c == kColumnCount ? std::string() : all[c]);
    }
    return journalRow(fields);
}

namespace {

// Where the last row of a file of size bytes open at fd begins when that row
// has no line end (a runner killed in its write, a hand edit), or nothing
// when the file ends with one; -1 when the file cannot be read.
off_t tornRowStart(int fd, off_t size) {
    constexpr off_t kTail = 1 << 16; // far beyond one record
    for (off_t end = size; end > 0;) {
        const off_t from = std::max<off_t>(0, end - kTail);
        std::string tail(static_cast<std::size_t>(end - from), '\0');
        ssize_t n;
        while ((n = ::pread(fd, tail.data(), tail.size(), from)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(tail.size()))
            return -1;
        if (end == size && tail.ends_with('\n'))
            return size;
        if (const std::size_t lf = tail.rfind('\n'); lf != std::string::npos)
            return from + static_cast<off_t>(lf) + 1;
        end = from;
    }
    return 0;
}

// Moves the bytes of fd from `from` to its end into the file beside path
// named PATH.torn, with a line end, and cuts them off: a row cut short is
// kept for a person to see, never glued to the record appended after it nor
// read as a whole one.
bool moveTornRow(int fd, off_t from, off_t size, const std::filesystem::path& path) {
    std::string torn(static_cast<std::size_t>(size - from), '\0');
    if (::pread(fd, torn.data(), torn.size(), from) != static_cast<ssize_t>(torn.size()))
        return false;
    torn += "\r\n";
    std::filesystem::path aside = path;
    aside += ".torn";
    const int out =
        ::open(aside.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    const bool written =
        ::write(out, torn.data(), torn.size()) == static_cast<ssize_t>(torn.size()) &&
        ::fsync(out) == 0;
    ::close(out);
    return written && ::ftruncate(fd, from) == 0;
}

} // namespace

bse::Result<bool> setTornRowAside(int fd, const std::filesystem::path& path) {
    const auto failed = [&] {
        bse::Error e;
        e.failure = bse::Failure::CannotWrite;
        e.path = path;
        e.errorNumber = errno;
        e.detail = std::strerror(errno);
        return e;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed();
    const off_t torn = tornRowStart(fd, st.st_size);
    if (torn < 0)
        return failed();
    if (torn == st.st_size)
        return false;
    if (!moveTornRow(fd, torn, st.st_size, path))
        return failed();
    return true;
}

bse::Result<void> appendJournalRecord(const std::filesystem::path& path,
                                      const JournalRecord& record) {
    const bse::FileLock lock(path);
    if (!lock.locked())
        return lock.error();
    const auto unread = [&] {
        return bse::Error{bse::Failure::CannotWrite, 0, path, std::strerror(errno), errno};
    };
    const int fd = lock.fd();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return unread();
    // A last row without its line end would have this record glued onto it,
    // or swallowed by a quoted field left open there: it is set aside first.
    if (const bse::Result<bool> aside = setTornRowAside(fd, path); !aside)
        return aside.error();
    else if (*aside && ::fstat(fd, &st) != 0)
        return unread();
    std::string bytes;
    if (st.st_size == 0)
        bytes = std::string(kUtf8Bom) + journalHeader();
    // A journal begun by an older runner keeps its columns: the record goes
    // in as its header has them.
    const auto columns = st.st_size == 0 ? std::nullopt : headerColumns(fd);
    bytes += columns ? formatJournalRecord(record, *columns) : formatJournalRecord(record);
    return lock.append(bytes);
}

bool looksLikeJournal(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom))
        return true;
    const auto begins = [&](std::string_view name) {
        return bytes.starts_with(name) && bytes.substr(name.size()).starts_with(kSeparator);
    };
    return begins(kJournalTitles[Date]) || begins(olderName(Date));
}

namespace {

using Layout = detail::JournalLayout;
static_assert(std::tuple_size_v<decltype(Layout::at)> == kColumnCount);

// The layout the header row gives, or a problem naming the first column
// every journal has that it lacks, by the title of the header's language.
std::optional<Layout> readLayout(const Row& header, std::vector<std::string>& problems) {
    Layout layout;
    layout.width = header.fields.size();
    layout.at.fill(layout.width);
    bool russian = false;
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::size_t c = columnNamed(header.fields[f]);
        if (c == kColumnCount)
            continue;
        layout.at[c] = f;
        russian = russian || header.fields[f] == kJournalTitles[c];
    }
    for (std::size_t c = 0; c < kColumnCount; ++c)
        if (required(c) && layout.at[c] == layout.width) {
            const std::string_view name = russian ? kJournalTitles[c] : olderName(c);
            problems.push_back(problemAt(header.line, "no column \"" + std::string(name) + "\""));
            return std::nullopt;
        }
    return layout;
}

// The record of one row under the layout, or what is wrong with the row.
std::variant<JournalRecord, std::string> readRecord(const Layout& layout, const Row& row) {
    if (row.fields.size() != layout.width)
        return std::to_string(row.fields.size()) + " fields where the header has " +
               std::to_string(layout.width);
    // A later column that the journal lacks reads as empty.
    static const std::string absent;
    const auto field = [&](std::size_t c) -> const std::string& {
        return layout.at[c] < row.fields.size() ? row.fields[layout.at[c]] : absent;
    };
    const auto questions = readNumber(field(Questions));
    const auto right = readNumber(field(Right));
    const auto wrong = readNumber(field(Wrong));
    const auto answers = readNumberList(field(Answers));
    const auto rightAnswers = readNumberList(field(RightAnswers));
    const auto continued = readNumber(field(Continued));
    const auto focusLost = readNumber(field(FocusLost));
    const auto ended = endedFromText(field(Status));
    // Beside its offset the date is a spreadsheet's; alone, it is kept as written.
    const auto date =
        field(UtcOffset).empty() ? field(Date) : keptDate(field(Date), field(UtcOffset));
    if (!questions || !right || !wrong)
        return "questions, right and wrong must be whole numbers";
    if (*right > *questions || *wrong != *questions - *right)
        return "right and wrong do not add up to questions";
    if (!answers || !rightAnswers)
        return "answers must be numbers separated by single spaces";
    // The right answers may be missing: a run taken over from the old
    // result log has none.
    if (answers->size() != static_cast<std::size_t>(*questions) ||
        (!rightAnswers->empty() && rightAnswers->size() != static_cast<std::size_t>(*questions)))
        return "answers do not list one number per question";
    if (!field(Status).empty() && !ended)
        return "ended is not finished, time, cancelled or interrupted (завершён, время вышло, "
               "остановлен, прерван)";
    if (!date)
        return "date and UTC offset do not make a date: YYYY-MM-DD HH:MM:SS and UTC+HH:MM";
    if ((!field(Continued).empty() && !continued) || (!field(FocusLost).empty() && !focusLost))
        return "continued and focus_lost must be whole numbers";
    if (!field(Away).empty() && !isDuration(field(Away)))
        return "away is not H:MM:SS";
    if (!field(RunId).empty() && !isRunId(field(RunId)))
        return "run_id is not a whole run id: the record may be cut short";
    if (row.unended)
        return "the last record has no line end: it may be cut short";
    JournalRecord rec;
    rec.date = *date;
    rec.topic = unguarded(field(Topic));
    rec.base = unguarded(field(Base));
    rec.learner = unguarded(field(Learner));
    rec.questions = *questions;
    rec.right = *right;
    rec.wrong = *wrong;
    rec.time = field(Time);
    rec.ended = ended;
    rec.answers = *answers;
    rec.rightAnswers = *rightAnswers;
    rec.host = unguarded(field(Host));
    rec.runId = field(RunId);
    rec.continued = continued;
    rec.focusLost = focusLost;
    rec.away = field(Away);
    return rec;
}

} // namespace

namespace detail {

std::optional<JournalLayout> journalLayout(const Row& header, std::vector<std::string>& problems) {
    return readLayout(header, problems);
}

std::optional<JournalRecord> journalRecordOf(const Row& row, const JournalLayout& layout,
                                             std::vector<std::string>& problems) {
    std::variant<JournalRecord, std::string> read = readRecord(layout, row);
    if (auto* record = std::get_if<JournalRecord>(&read))
        return std::move(*record);
    problems.push_back(problemAt(row.line, std::get<std::string>(read)));
    return std::nullopt;
}

} // namespace detail

namespace {

// The records of the rows, the first of which is the header.
void takeRows(const std::vector<Row>& rows, JournalRead& out) {
    if (rows.empty())
        return;
    const std::optional<Layout> layout = readLayout(rows.front(), out.problems);
    if (!layout)
        return;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::variant<JournalRecord, std::string> read = readRecord(*layout, rows[r]);
        if (auto* record = std::get_if<JournalRecord>(&read))
            out.records.push_back(std::move(*record));
        else
            out.problems.push_back(problemAt(rows[r].line, std::get<std::string>(read)));
    }
}

} // namespace

JournalRead readJournal(std::string_view bytes) {
    JournalRead out;
    if (bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    // An unclosed quote ends the rows; it is told after what came before it.
    std::vector<std::string> unclosed;
    takeRows(parseCsv(bytes, unclosed), out);
    out.problems.insert(out.problems.end(), unclosed.begin(), unclosed.end());
    return out;
}

namespace detail {

std::optional<JournalRecord> resultLogRecordOf(std::string_view line, std::size_t n,
                                               std::vector<std::string>& problems) {
    if (line.empty())
        return std::nullopt;
    const auto bad = [&](const char* what) { problems.push_back(problemAt(n, what)); };
    const std::size_t trueAt = line.rfind("  True= ");
    const std::size_t falseAt = line.rfind("  False= ");
    if (trueAt == std::string_view::npos || falseAt == std::string_view::npos || falseAt < trueAt) {
        bad("not a result line");
        return std::nullopt;
    }
    const auto right = readNumber(line.substr(trueAt + 8, falseAt - trueAt - 8));
    const auto wrong = readNumber(line.substr(falseAt + 9));
    if (!right || !wrong) {
        bad("the counts are not whole numbers");
        return std::nullopt;
    }
    // The answer list is a run of "  N" groups right before "  True= ",
    // and the name ends with "= " right before that run; the name itself
    // may hold '=' and spaces, so the list is taken from the right.
    std::string_view head = line.substr(0, trueAt);
    std::vector<int> answers;
    while (true) {
        std::size_t digits = head.size();
        while (digits > 0 && head[digits - 1] >= '0' && head[digits - 1] <= '9')
            --digits;
        if (digits == head.size() || digits < 2 || head.substr(digits - 2, 2) != "  ")
            break;
        const auto a = readNumber(head.substr(digits));
        if (!a)
            break;
        answers.insert(answers.begin(), *a);
        head = head.substr(0, digits - 2);
    }
    if (!head.ends_with("= ")) {
        bad("no \"= \" after the name");
        return std::nullopt;
    }
    if (static_cast<std::size_t>(*right) + static_cast<std::size_t>(*wrong) != answers.size()) {
        bad("True and False do not add up to the answers listed");
        return std::nullopt;
    }
    JournalRecord rec;
    rec.learner = bse::utf8FromCp1251(head.substr(0, head.size() - 2));
    rec.questions = static_cast<int>(answers.size());
    rec.right = *right;
    rec.wrong = *wrong;
    rec.answers = std::move(answers);
    return rec;
}

} // namespace detail

JournalRead readResultLog(std::string_view bytes) {
    JournalRead out;
    const bse::Lines lines(bytes);
    for (std::size_t n = 1; n <= lines.size(); ++n)
        if (auto rec = detail::resultLogRecordOf(lines[n], n, out.problems))
            out.records.push_back(std::move(*rec));
    return out;
}

} // namespace results
