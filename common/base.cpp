/*
 * Reads, checks and writes question bases, which are CP1251 text files of key and value lines.
 * readBase splits the bytes into lines, finds the question markers and asks a KeyIndex for the
 * fields that follow each one; the first problem ends the read as a ReadResult with an error. A
 * Base that was read shares ownership of its bytes, because its questions are views into them;
 * toData copies it into a BaseData, which formatBase turns back into text. Saving goes through
 * writeFileAtomically, which puts a finished temporary file in place by rename. Listing a folder's
 * topics needs just the first lines of the files.
 */
#include "base.h"

#include "cp1251.h"
#include "lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bse {
namespace fs = std::filesystem;

std::string_view message(Failure f) {
    switch (f) {
    case Failure::EmptyFile:
        return "Пустой файл!";
    case Failure::NoQuestions:
        return "База не содержит вопросов!";
    case Failure::WrongHeader:
        return "Неверная кодировка базы!";
    case Failure::FormatError:
        // FormatError leaves the switch so that its text also covers a value outside the enum.
        // With no default label, the compiler can warn when a new Failure is not handled here.
        break;
    }
    return "Данный файл не соответствует кодировке Varnekon Base File 2.0";
}

std::string_view name(Failure f) {
    switch (f) {
    case Failure::EmptyFile:
        return "empty file";
    case Failure::NoQuestions:
        return "no questions";
    case Failure::WrongHeader:
        return "wrong header";
    case Failure::FormatError:
        break;
    }
    return "format error";
}

namespace {

// The keys the full read looks up. None is a prefix of another, so a line
// matches at most one of them.
enum Key : std::uint8_t {
    // The order matters: the values index kKeys, classify loops from kAnswer1 to kAnswer4 and from
    // kShowTime to kShowNum, and readBase adds an offset to the first key of each group.
    kQuestion,
    kAnswer1,
    kAnswer2,
    kAnswer3,
    kAnswer4,
    kHelp,
    kFlag,
    kShowTime,
    kShowQuestionTime,
    kShowQuestionTest,
    kShowFalseAnswers,
    kShowTrueAnswers,
    kShowNum,
    // The count sizes the tables and doubles as kNoKey, so kNoKey must not be used as an index.
    kKeyCount,
    kNoKey = kKeyCount
};

// Same order as Key. formatBase also writes its question, answer, help and flag lines from this
// table, so a change of spelling here changes saved files.
constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "[QUESTION]=",        "ANSWER1=",          "ANSWER2=",          "ANSWER3=",
    "ANSWER4=",           "HELP=",             "flag=",             "SHOW_TIME=",
    "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=", "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=",
    "SHOW_num=",
};

Key classify(std::string_view line) {
    if (line.empty())
        return kNoKey;
    // The first byte rules out most keys before a full comparison. A key with a new first letter
    // needs its own case here, in both letter cases.
    switch (line[0]) {
    case '[':
        return startsWithKey(line, kKeys[kQuestion]) ? kQuestion : kNoKey;
    case 'A':
    case 'a':
        for (int k = kAnswer1; k <= kAnswer4; ++k)
            if (startsWithKey(line, kKeys[k]))
                return static_cast<Key>(k);
        return kNoKey;
    case 'H':
    case 'h':
        return startsWithKey(line, kKeys[kHelp]) ? kHelp : kNoKey;
    case 'F':
    case 'f':
        return startsWithKey(line, kKeys[kFlag]) ? kFlag : kNoKey;
    case 'S':
    case 's':
        for (int k = kShowTime; k <= kShowNum; ++k)
            if (startsWithKey(line, kKeys[k]))
                return static_cast<Key>(k);
        return kNoKey;
    default:
        return kNoKey;
    }
}

// Answers GetSet for the fixed keys without scanning: the lines that match
// each key, in order, and a cursor per key. The read asks from start lines
// that never go down, so every lookup is amortised constant time.
class KeyIndex {
public:
    // One pass in line order leaves each list of matches sorted, which find relies on. Lines count
    // from 1, so 0 is free to mean no match. The index keeps a reference, so lines must outlive
    // it.
    explicit KeyIndex(const Lines& lines) : lines_(lines) {
        for (std::size_t n = 1; n <= lines.size(); ++n) {
            const Key k = classify(lines[n]);
            if (k != kNoKey)
                matches_[k].push_back(static_cast<std::uint32_t>(n));
        }
    }

    // The line GetSet would take the value from, or 0 when none matches.
    std::size_t find(Key key, std::size_t start) {
        const auto& m = matches_[key];
        std::size_t& c = cursor_[key];
        // The cursor does not go back. With matches at 5, 12 and 19, a start of 10 moves it to 12,
        // and a later start of 4 would still give 12. Callers must ask for each key with starts
        // that do not fall.
        while (c < m.size() && m[c] < start)
            ++c;
        return c < m.size() ? m[c] : 0;
    }

    std::string_view value(Key key, std::size_t start) {
        const std::size_t n = find(key, start);
        // A missing key and an empty value look the same here. Where the difference matters,
        // readBase calls find and tests for 0.
        return n ? lines_[n].substr(kKeys[key].size()) : std::string_view{};
    }

private:
    const Lines& lines_;
    std::array<std::vector<std::uint32_t>, kKeyCount> matches_;
    std::array<std::size_t, kKeyCount> cursor_{};
};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    // An empty text is refused, so callers need no check of their own. The plain range test does
    // not depend on the locale and holds for bytes above 127.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A correct answer number: decimal digits, blanks around allowed, 0 to 255.
std::optional<int> parseAnswerNumber(std::string_view text) {
    text = trimBlanks(text);
    if (!allDigits(text))
        return std::nullopt;
    // Leading zeros go first so that they do not count towards the length: "0007" is 7, and "000"
    // keeps one zero.
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    // More than three digits is already above 255; stopping here also keeps the sum below from
    // overflowing.
    if (text.size() > 3)
        return std::nullopt;
    int v = 0;
    for (char c : text)
        v = v * 10 + (c - '0');
    return v <= 255 ? std::optional<int>(v) : std::nullopt;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // With equal lengths, a match of the prefix is a match of the whole text.
    return a.size() == b.size() && startsWithKey(a, b);
}

// A display flag: True or False in any case, or a whole number (0 is false).
std::optional<bool> parseFlag(std::string_view text) {
    text = trimBlanks(text);
    if (equalsIgnoringCase(text, "true"))
        return true;
    if (equalsIgnoringCase(text, "false"))
        return false;
    // One sign is dropped, since it cannot change whether the number is zero: "-5" is true and
    // "+0" is false. A sign alone leaves no digits and is refused.
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (!allDigits(text))
        return std::nullopt;
    // Looking for a digit other than 0 avoids a conversion, so a number of any length works.
    return text.find_first_not_of('0') != std::string_view::npos;
}

// Characters from the 1-based position pos, at most count of them.
std::string_view mid(std::string_view s, std::size_t pos, std::size_t count = std::string_view::npos) {
    // A position past the end gives an empty view, where substr alone would throw. Short lines
    // therefore yield empty fields.
    return pos - 1 < s.size() ? s.substr(pos - 1, count) : std::string_view{};
}

TimeParts timeParts(std::string_view line, std::size_t hoursAt) {
    // Takes two characters for each part and skips one between them without checking it. For
    // "ALLTIME=01:30:00" and hoursAt 9 the parts start at 9, 12 and 15: "01", "30", "00". They
    // stay text and are not checked as numbers.
    return {std::string(mid(line, hoursAt, 2)), std::string(mid(line, hoursAt + 3, 2)),
            std::string(mid(line, hoursAt + 6, 2))};
}

// The file's bytes are CP1251 while the error details are UTF-8, so a quoted value has to be
// converted.
std::string quoted(std::string_view bytes) { return "\"" + utf8FromCp1251(bytes) + "\""; }

ReadResult fail(Failure f, std::size_t line, std::string detail) {
    ReadResult r;
    r.error = ReadError{f, line, std::move(detail)};
    return r;
}

// Line numbers of the lines that hold the question marker, exact case.
std::vector<std::uint32_t> markerLines(std::string_view bytes, const Lines& lines,
                                       const ReadOptions& options) {
    std::vector<std::uint32_t> found;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::size_t line = 1;
    std::size_t lineEnd = 0; // offset just past line `line`
    const char* p = begin;
    while (p < end) {
        // Searches the whole buffer at once, and not line by line, so lines without a marker cost
        // little.
        const void* hit = memmem(p, end - p, kQuestionMarker.data(), kQuestionMarker.size());
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
        // Walk to the line holding `at`; lines are short, so this is one pass.
        while (true) {
            const std::string_view l = lines[line];
            lineEnd = static_cast<std::size_t>(l.data() - begin) + l.size();
            if (at < lineEnd)
                break;
            ++line;
        }
        found.push_back(static_cast<std::uint32_t>(line));
        // Called during the scan, before the fields are checked, so a base that is refused later
        // has reported its markers too.
        if (options.onMarkerLine)
            options.onMarkerLine();
        if (line == lines.size())
            break;
        // Going on from the next line counts a line once even if it holds the marker twice.
        ++line;
        p = lines[line].data();
    }
    return found;
}

} // namespace

ReadResult readBase(std::shared_ptr<const std::string> bytes, const ReadOptions& options) {
    const std::string_view all = *bytes;
    Lines lines;
    try {
        lines = Lines(all);
    } catch (const std::length_error&) {
        // Bytes that cannot be indexed become an ordinary failure, so callers handle a ReadResult
        // and not this exception.
        return fail(Failure::FormatError, 0, "файл слишком велик");
    }
    if (lines.size() == 0)
        return fail(Failure::EmptyFile, 0, "в файле нет ни одной строки");
    const std::vector<std::uint32_t> markers = markerLines(all, lines, options);
    if (markers.empty())
        return fail(Failure::NoQuestions, 0, "ни одна строка не содержит \"[QUESTION]\"");
    if (lines[1].find(kHeader) == std::string_view::npos)
        return fail(Failure::WrongHeader, 1, "строка 1 не содержит \"[VarnekonBaseFile.2.0]\"");
    for (std::size_t n = 2; n <= 4; ++n)
        if (lines.size() < n)
            return fail(Failure::FormatError, n, "нет строки " + std::to_string(n));

    ReadResult r;
    Base& b = r.base;
    b.lineCount = lines.size();
    // The first two characters are skipped whatever they are: formatBase writes slashes there and
    // freshBaseBytes backslashes.
    b.title = mid(lines[2], 3);
    // "ALLTIME=" has 8 characters and "TIMEONQUESTION=" has 15, so the times start at 9 and 16.
    // Taking 8 characters leaves out the remark that follows them.
    b.testLimitText = mid(lines[3], 9, 8);
    b.questionLimitText = mid(lines[4], 16, 8);
    b.testLimitParts = timeParts(lines[3], 9);
    b.questionLimitParts = timeParts(lines[4], 16);
    b.questionCount = markers.size();
    if (options.keepQuestions)
        b.questions.reserve(markers.size());

    KeyIndex index(lines);
    for (const std::uint32_t s : markers) {
        QuestionView q;
        // A marker may stand in the middle of a line, but the text comes from the first line at or
        // after it that begins with the key. Lookups do not stop at the next marker, so a question
        // without a HELP= line takes the next one further down.
        q.text = index.value(kQuestion, s);
        for (int k = 0; k < 4; ++k)
            q.answers[k] = index.value(static_cast<Key>(kAnswer1 + k), s);
        q.hint = index.value(kHelp, s);
        const std::size_t flagLine = index.find(kFlag, s);
        // Only the answer number is required: an absent text, answer or hint just reads as empty.
        if (!flagLine)
            return fail(Failure::FormatError, s, "после вопроса нет строки \"flag=\"");
        const std::string_view flag = lines[flagLine].substr(kKeys[kFlag].size());
        const auto number = parseAnswerNumber(flag);
        if (!number)
            return fail(Failure::FormatError, flagLine,
                        "значение \"flag=\" " + quoted(flag) + " не целое число от 0 до 255");
        q.rightAnswer = *number;
        // Without keepQuestions the questions are still checked and counted, just not stored.
        if (options.keepQuestions)
            b.questions.push_back(q);
    }

    // Display flags count from the last question on; those standing between earlier questions are
    // passed over.
    const std::size_t last = markers.back();
    // Must follow the order from kShowTime to kShowNum, since k picks both the key and the field.
    bool* const flags[] = {&b.flags.ShowTime,         &b.flags.ShowQuestionTime,
                           &b.flags.ShowQuestionTest, &b.flags.ShowFalseAnswers,
                           &b.flags.ShowTrueAnswers,  &b.flags.ShowNum};
    for (int k = 0; k < 6; ++k) {
        const Key key = static_cast<Key>(kShowTime + k);
        const std::size_t n = index.find(key, last);
        // The table spells this key "SHOW_num="; the message shows it the way formatBase writes
        // it.
        const std::string upperKey = k == 5 ? "SHOW_NUM=" : std::string(kKeys[key]);
        if (!n)
            return fail(Failure::FormatError, last,
                        "после последнего вопроса нет строки \"" + upperKey + "\"");
        const std::string_view text = lines[n].substr(kKeys[key].size());
        const auto value = parseFlag(text);
        if (!value)
            return fail(Failure::FormatError, n,
                        "значение \"" + upperKey + "\" " + quoted(text) + " не True, False и не число");
        *flags[k] = *value;
    }
    // Handing over the pointer does not move the string, so the views taken above stay valid.
    // Failed reads have returned by now and carry no bytes.
    b.bytes = std::move(bytes);
    return r;
}

ReadResult readBase(std::string_view bytes, const ReadOptions& options) {
    // Copies the bytes, so the caller's buffer may go away while the Base is in use.
    return readBase(std::make_shared<const std::string>(bytes), options);
}

ReadResult readBaseFile(const fs::path& path, const ReadOptions& options) {
    auto bytes = std::make_shared<std::string>();
    if (auto reason = readFile(path, *bytes))
        return fail(Failure::FormatError, 0, "не удаётся прочитать файл: " + *reason);
    return readBase(std::shared_ptr<const std::string>(std::move(bytes)), options);
}

// The copy owns its strings and may outlive the Base. A Base read without keepQuestions gives no
// questions here.
BaseData toData(const Base& base) {
    BaseData d;
    d.title = base.title;
    d.testLimit = base.testLimitParts;
    d.questionLimit = base.questionLimitParts;
    d.flags = base.flags;
    d.questions.reserve(base.questions.size());
    for (const QuestionView& q : base.questions) {
        BaseData::Record r;
        r.question = q.text;
        for (int k = 0; k < 4; ++k)
            r.answers[k] = q.answers[k];
        r.hint = q.hint;
        r.rightAnswer = q.rightAnswer;
        d.questions.push_back(std::move(r));
    }
    return d;
}

namespace {

const std::string& limitComment() {
    // Converted once, at the first call, and then shared.
    static const std::string comment = cp1251FromUtf8(" 'Не изменяйте параметры этой строки!!!");
    return comment;
}

void appendLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append(value).append("\r\n");
}

void appendLimit(std::string& out, std::string_view key, const TimeParts& t) {
    out.append(key).append(t.hours).append(":").append(t.minutes).append(":").append(t.seconds);
    out.append(limitComment()).append("\r\n");
}

} // namespace

std::string formatBase(const BaseData& data) {
    std::string out;
    // A guess to save reallocations; too low a figure costs time but does not harm the result.
    std::size_t size = 256 + data.title.size();
    for (const auto& q : data.questions)
        size += 64 + q.question.size() + q.hint.size() + q.answers[0].size() + q.answers[1].size() +
                q.answers[2].size() + q.answers[3].size();
    out.reserve(size);
    appendLine(out, kHeader, "");
    appendLine(out, "//", data.title);
    appendLimit(out, "ALLTIME=", data.testLimit);
    appendLimit(out, "TIMEONQUESTION=", data.questionLimit);
    // The question line must come before its fields and the display flags after the last question,
    // because readBase searches forward from the markers. Values are written as they are, so a
    // line break inside one would start a new line for the reader.
    for (const auto& q : data.questions) {
        appendLine(out, kKeys[kQuestion], q.question);
        for (int k = 0; k < 4; ++k)
            appendLine(out, kKeys[kAnswer1 + k], q.answers[k]);
        appendLine(out, kKeys[kHelp], q.hint);
        appendLine(out, kKeys[kFlag], std::to_string(q.rightAnswer));
    }
    const bool flags[] = {data.flags.ShowTime,         data.flags.ShowQuestionTime,
                          data.flags.ShowQuestionTest, data.flags.ShowFalseAnswers,
                          data.flags.ShowTrueAnswers,  data.flags.ShowNum};
    // Written out here because kKeys has the last key in mixed case.
    const std::string_view keys[] = {"SHOW_TIME=",         "SHOW_QUESTIONTIME=",
                                     "SHOW_QUESTIONTEST=", "SHOW_FALSEANSWERS=",
                                     "SHOW_TRUEANSWERS=",  "SHOW_NUM="};
    for (int k = 0; k < 6; ++k)
        appendLine(out, keys[k], flags[k] ? "True" : "False");
    return out;
}

// A starting base with one empty question whose right answer is 1, zero limits and the display
// flags on. It has the flag lines and the question that readBase asks for.
std::string freshBaseBytes() {
    std::string out;
    appendLine(out, kHeader, "");
    appendLine(out, "\\\\", "NewBase");
    appendLimit(out, "ALLTIME=", {"00", "00", "00"});
    appendLimit(out, "TIMEONQUESTION=", {"00", "00", "00"});
    for (std::string_view key : {"[QUESTION]=", "ANSWER1=", "ANSWER2=", "ANSWER3=", "ANSWER4=", "HELP="})
        appendLine(out, key, "");
    appendLine(out, "flag=", "1");
    for (std::string_view key : {"SHOW_TIME=", "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=",
                                 "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=", "SHOW_NUM="})
        appendLine(out, key, "true");
    return out;
}

namespace {

std::string errnoText(int e) { return std::strerror(e); }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than given, so the loop drops what went out and offers the
        // rest. On false, errno is still the one write set.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// mkstemp makes a file that only its owner can use. Copying the mode of the file being replaced
// keeps its access as it was.
mode_t newFileMode(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::optional<std::string> writeFileAtomically(const fs::path& path, std::string_view bytes) {
    fs::path target = path;
    std::error_code ec;
    // Saving through a link updates the file it names and keeps the link.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    // rename asks for rights on the folder and not on the file, so without this test a read-only
    // base would be replaced.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return errnoText(errno);
    if (fs::is_directory(target, ec))
        return errnoText(EISDIR);
    // The temporary file sits beside the target because rename does not work across file systems.
    // A bare file name has no parent, hence ".".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errnoText(errno);
    // Takes the error by value, since unlink may change errno before the text is made.
    auto abandon = [&](int e) {
        ::unlink(temp.c_str());
        return std::optional<std::string>(errnoText(e));
    };
    // The data must be on disk before the rename; otherwise a crash could leave the name on an
    // incomplete file. Up to the rename the old file is untouched.
    if (::fchmod(fd, newFileMode(target)) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        // Saved first because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        return abandon(e);
    }
    if (::close(fd) != 0)
        return abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno);
    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A failure from here on is not reported, as the new content is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::nullopt;
}

std::optional<std::string> saveBase(const fs::path& path, const BaseData& data) {
    return writeFileAtomically(path, formatBase(data));
}

std::optional<std::string> writeFreshBase(const fs::path& path) {
    return writeFileAtomically(path, freshBaseBytes());
}

// Nothing returned means success. After a failed read, out may be unchanged, empty or partly
// filled, so it should be used only on success.
std::optional<std::string> readFile(const fs::path& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return errnoText(errno);
    struct stat st {};
    // open succeeds on a directory when only reading is asked for, so it is refused here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // If fstat failed, st is still zero and not a directory, so errno is taken.
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return errnoText(e);
    }
    out.clear();
    // The size is just a hint for reserve; the loop reads until the end, so a file that reports 0
    // or grows meanwhile is still read.
    if (st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return errnoText(e);
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::nullopt;
}

namespace {

// The bytes of a file from its start to at least its count-th line end (all
// of it when it has fewer lines); nothing and the reason when it cannot be read.
std::optional<std::string> leadingBytes(const fs::path& path, std::size_t count, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        reason = errnoText(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        reason = errnoText(S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    std::size_t ends = 0;
    char chunk[4096];
    // Reads in whole chunks, so the result can run past the wanted lines and callers must cut it.
    // Asking for 2 lines of a small file may return all of it.
    while (ends < count) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = errnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        ends += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
        bytes.append(chunk, got);
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::optional<std::vector<std::string>> readLeadingLines(const fs::path& path, std::size_t count,
                                                         std::string& reason) {
    const auto bytes = leadingBytes(path, count, reason);
    if (!bytes)
        return std::nullopt;
    const Lines lines(*bytes);
    std::vector<std::string> result;
    // Both limits are needed: the file may be shorter than count, and the last chunk may hold more
    // lines.
    for (std::size_t n = 1; n <= lines.size() && n <= count; ++n)
        result.emplace_back(lines[n]);
    return result;
}

HeaderRead readHeader(std::string_view bytes) {
    // Cutting the input keeps it within what Lines can index; nothing is lost, as the header needs
    // two lines.
    const Lines lines(bytes.substr(0, std::min<std::size_t>(bytes.size(), UINT32_MAX - 1)));
    HeaderRead h;
    // Another first line is no error: h goes back with its default kind, and listTopics leaves
    // such files out.
    if (lines.size() == 0 || !equalsIgnoringCase(lines[1], "[VARNEKONBASEFILE.2.0]"))
        return h;
    // The header without a title line is a failure, which ends the listing in listTopics.
    if (lines.size() < 2) {
        h.kind = HeaderRead::Failed;
        h.reason = "Ввод за пределами конца файла";
        return h;
    }
    h.kind = HeaderRead::Topic;
    h.title = mid(lines[2], 3);
    return h;
}

HeaderRead readHeaderFile(const fs::path& path) {
    // The header read goes over the file's own bytes: lines rebuilt from the
    // split lines would lose a CR that stands before the line end.
    std::string reason;
    const auto bytes = leadingBytes(path, 2, reason);
    if (!bytes) {
        HeaderRead h;
        h.kind = HeaderRead::Failed;
        h.reason = reason;
        return h;
    }
    return readHeader(*bytes);
}

namespace {

bool hasBaseExtension(std::string_view name) {
    // The name ".bse" alone passes as well, since the length test allows exactly 4.
    return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".bse");
}

bool lessByName(const std::string& a, const std::string& b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Compared as unsigned, so bytes above 127 sort after ASCII letters; only A to Z are folded.
    const auto ia = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y)); });
    const auto ib = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(),
        [&](char x, char y) { return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y)); });
    // If neither name is less with case ignored, they differ at most in case, and the plain
    // comparison settles it: "A.bse" comes before "a.bse". The order thus stays strict, as
    // std::sort requires.
    return ia != ib ? ia : a < b;
}

} // namespace

std::vector<std::string> baseFileNames(const fs::path& folder, std::string& reason) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        // A non-empty reason is how listTopics tells a failure from a folder without bases.
        reason = ec.message();
        return names;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            reason = ec.message();
            break;
        }
        // A separate code, so an entry whose type cannot be found is skipped and does not end the
        // listing.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        std::string n = it->path().filename().string();
        if (hasBaseExtension(n))
            names.push_back(std::move(n));
    }
    // The file system returns names in no set order.
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

TopicListing listTopics(const fs::path& folder) {
    TopicListing listing;
    std::string reason;
    const std::vector<std::string> names = baseFileNames(folder, reason);
    if (!reason.empty()) {
        listing.failure = reason;
        return listing;
    }
    for (const std::string& n : names) {
        HeaderRead h = readHeaderFile(folder / n);
        if (h.kind == HeaderRead::NotBase)
            continue;
        if (h.kind == HeaderRead::Failed) {
            // The first unreadable base stops the listing; topics gathered before it stay in the
            // result beside the failure.
            listing.failure = n + ": " + h.reason;
            break;
        }
        listing.topics.push_back({n, std::move(h.title)});
    }
    return listing;
}

} // namespace bse
