// SPDX-License-Identifier: GPL-3.0-or-later
// Reading bases: the full read over the bytes of a base, and what it yields.
#include "base.h"

#include "cp1251.h"
#include "internal.h"
#include "lines.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace bse {
using namespace detail;
namespace fs = std::filesystem;

namespace {

#define BSE_INLINE inline __attribute__((always_inline))

// Whether line starts with key, ASCII letters ignoring case. The spelling the
// writers use is tried first, as one comparison of known length.
template <std::size_t N>
BSE_INLINE bool hasKey(std::string_view line, const char (&key)[N]) {
    constexpr std::size_t n = N - 1;
    return line.size() >= n &&
           (std::memcmp(line.data(), key, n) == 0 || startsWithKey(line, std::string_view(key, n)));
}

BSE_INLINE Key classify(std::string_view line) {
    if (line.size() < 5) // the shortest keys, "HELP=" and "flag=", have 5 characters
        return kNoKey;
    switch (line[0]) {
    case '[':
        return hasKey(line, "[QUESTION]=") ? kQuestion : kNoKey;
    case 'A':
    case 'a': {
        if (line.size() < 8 || line[6] < '1' || line[6] > '4' || line[7] != '=')
            return kNoKey;
        const bool key = std::memcmp(line.data(), "ANSWER", 6) == 0 || startsWithKey(line, "ANSWER");
        return key ? static_cast<Key>(kAnswer1 + (line[6] - '1')) : kNoKey;
    }
    case 'H':
    case 'h':
        return hasKey(line, "HELP=") ? kHelp : kNoKey;
    case 'F':
    case 'f':
        return hasKey(line, "flag=") ? kFlag : kNoKey;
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

// The first question marker at or after from, or end.
const char* findMarker(const char* from, const char* const end) {
    while (static_cast<std::size_t>(end - from) >= kQuestionMarker.size()) {
        const auto* b = static_cast<const char*>(std::memchr(from, '[', end - from));
        if (!b || static_cast<std::size_t>(end - b) < kQuestionMarker.size())
            break;
        if (std::memcmp(b, kQuestionMarker.data(), kQuestionMarker.size()) == 0)
            return b;
        from = b + 1;
    }
    return end;
}


// The number of lines that hold the marker, found the way the scan finds them.
std::size_t countMarkerLines(std::string_view bytes) {
    const char* const end = bytes.data() + bytes.size();
    std::size_t count = 0;
    for (const char* m = findMarker(bytes.data(), end); m != end; ++count) {
        const auto* lf = static_cast<const char*>(std::memchr(m, '\n', end - m));
        if (!lf)
            return count + 1;
        m = findMarker(lf + 1, end);
    }
    return count;
}

// Room to reserve for the questions: the marker lines of the first 32 KiB,
// scaled to the whole size with a margin (a smaller base just grows its
// array). Reserved room that stays unused is never touched, so it costs
// address space only; it is capped at one question per 64 bytes (a saved
// record with every text empty has 68), so an odd first part of a file
// cannot ask for far more than the file's size.
std::size_t estimateQuestions(std::string_view bytes) {
    constexpr std::size_t kSample = 32 * 1024;
    if (bytes.size() <= kSample)
        return 0;
    const double density = static_cast<double>(countMarkerLines(bytes.substr(0, kSample))) / kSample;
    const auto estimate = static_cast<std::size_t>(density * 1.0625 * static_cast<double>(bytes.size()));
    return std::min(estimate, bytes.size() / 64) + 16;
}

// Calls onLine(line, holdsMarker) for each line of bytes, in order, the line
// without its line end. One pass finds the line ends and the '[' that may
// start a marker, 64 bytes at a time where the processor allows.
template <class OnLine>
class LineScan {
public:
    LineScan(std::string_view bytes, OnLine& onLine)
        : begin_(bytes.data()), end_(begin_ + bytes.size()), lineStart_(begin_), onLine_(onLine) {}

    void run() {
        const char* p = begin_;
#if defined(__x86_64__) && defined(__GNUC__)
        // BSE_NO_AVX2 builds the SSE2 path alone, so that tests cover it on
        // processors that would take the AVX2 one.
#ifndef BSE_NO_AVX2
        if (__builtin_cpu_supports("avx2"))
            p = blocksAvx2(p);
        else
#endif
            p = blocksSse2(p);
#endif
        for (; p < end_; ++p) {
            if (*p == '\n')
                lineTo(p);
            else if (*p == '[')
                atBracket(p);
        }
        if (lineStart_ < end_) // a last line without a line end still counts
            lineTo(end_);
    }

private:
#if defined(__x86_64__) && defined(__GNUC__)
    // The bytes of one 64-byte block: where its LFs and its '[' stand.
    BSE_INLINE void block(const char* p, std::uint64_t ends, std::uint64_t brackets) {
        if (!brackets) {
            for (; ends; ends &= ends - 1)
                lineTo(p + __builtin_ctzll(ends));
            return;
        }
        // Taken in byte order, so that a marker counts for its own line.
        for (std::uint64_t hits = ends | brackets; hits; hits &= hits - 1) {
            const int i = __builtin_ctzll(hits);
            if (ends >> i & 1u)
                lineTo(p + i);
            else
                atBracket(p + i);
        }
    }

    static BSE_INLINE std::uint64_t mask16(const char* p, __m128i c) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
    }

    const char* blocksSse2(const char* p) {
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i bracket = _mm_set1_epi8('[');
        for (; end_ - p >= 64; p += 64) {
            std::uint64_t ends = 0, brackets = 0;
            for (int i = 0; i < 4; ++i) {
                ends |= mask16(p + 16 * i, lf) << (16 * i);
                brackets |= mask16(p + 16 * i, bracket) << (16 * i);
            }
            block(p, ends, brackets);
        }
        return p;
    }

    __attribute__((target("avx2"))) const char* blocksAvx2(const char* p) {
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i bracket = _mm256_set1_epi8('[');
        const auto mask = [](const __m256i& a, const __m256i& b, __m256i c)
                              __attribute__((always_inline, target("avx2"))) {
            const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c)));
            const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c)));
            return std::uint64_t{lo} | std::uint64_t{hi} << 32;
        };
        for (; end_ - p >= 64; p += 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
            block(p, mask(a, b, lf), mask(a, b, bracket));
        }
        return p;
    }
#endif

    BSE_INLINE void atBracket(const char* q) {
        if (!marker_ && static_cast<std::size_t>(end_ - q) >= kQuestionMarker.size() &&
            std::memcmp(q, kQuestionMarker.data(), kQuestionMarker.size()) == 0)
            marker_ = true;
    }

    // The line from lineStart_ to e, where its LF (or the end) stands; one CR
    // before the LF belongs to the line end.
    BSE_INLINE void lineTo(const char* e) {
        const char* const next = e + 1;
        if (e > lineStart_ && e[-1] == '\r')
            --e;
        onLine_(std::string_view(lineStart_, static_cast<std::size_t>(e - lineStart_)), marker_);
        marker_ = false;
        lineStart_ = next;
    }

    const char* const begin_;
    const char* const end_;
    const char* lineStart_;
    OnLine& onLine_;
    bool marker_ = false;
};

template <class OnLine>
void forEachLine(std::string_view bytes, OnLine&& onLine) {
    LineScan<std::remove_reference_t<OnLine>>(bytes, onLine).run();
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A correct answer number: decimal digits, blanks around allowed, 0 to 255.
std::optional<int> parseAnswerNumber(std::string_view text) {
    text = trimBlanks(text);
    if (!allDigits(text))
        return std::nullopt;
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > 3)
        return std::nullopt;
    int v = 0;
    for (char c : text)
        v = v * 10 + (c - '0');
    return v <= 255 ? std::optional<int>(v) : std::nullopt;
}


// A display flag: True or False in any case, or a whole number (0 is false).
std::optional<bool> parseFlag(std::string_view text) {
    text = trimBlanks(text);
    if (equalsIgnoringCase(text, "true"))
        return true;
    if (equalsIgnoringCase(text, "false"))
        return false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (!allDigits(text))
        return std::nullopt;
    return text.find_first_not_of('0') != std::string_view::npos;
}


TimeParts timeParts(std::string_view line, std::size_t hoursAt) {
    return {std::string(mid(line, hoursAt, 2)), std::string(mid(line, hoursAt + 3, 2)),
            std::string(mid(line, hoursAt + 6, 2))};
}

std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    out.append(utf8FromCp1251(bytes)).append("\"");
    return out;
}

Error fail(Failure f, std::size_t line, std::string detail) {
    return Error{f, line, {}, std::move(detail), 0};
}

// Copied in for each question: copying a constant compiles to plain stores,
// where value-initialising each new element became a slow string instruction.
constexpr QuestionView kNoQuestion{};

// The full read in one pass over the lines. GetSet from a marker line takes
// the first line from there on that holds the key; so a key line gives its
// value to every question that started at or before it and has none for that
// key yet, and the questions waiting for a key are always the last ones.

class FullRead {
public:
    explicit FullRead(const ReadOptions& options) : options_(options) {}

    BSE_INLINE void line(std::string_view text, bool marker) {
        ++lineCount_;
        if (lineCount_ <= first_.size())
            first_[lineCount_ - 1] = text;
        if (marker)
            startQuestion();
        const Key k = classify(text);
        if (k == kNoKey)
            return;
        const std::string_view value = text.substr(kKeys[k].size());
        if (k >= kShowTime)
            showLine(k, value);
        else
            recordLine(k, value);
    }

    Result<Base> finish(std::shared_ptr<const std::string> bytes);

    // Room for the questions up front: growing the vector as they come would
    // copy them over and over on a large base.
    void reserve(std::size_t questions) {
        try {
            questions_.reserve(questions);
        } catch (const std::bad_alloc&) {
            return; // the array grows as the questions come instead
        }
        preferHugePages(questions_.data(), questions_.capacity() * sizeof(QuestionView));
    }

private:
    struct Found {
        std::size_t line = 0; // 0: none
        std::string_view value;
    };

    void startQuestion() {
        if (questionCount_ == waiting_[kFlag])
            firstFlaglessMarker_ = lineCount_;
        ++questionCount_;
        lastMarker_ = lineCount_;
        show_.fill({});
        if (options_.keepQuestions)
            questions_.push_back(kNoQuestion);
        if (options_.onMarkerLine)
            options_.onMarkerLine();
    }

    static std::string_view& text(QuestionView& q, Key k) {
        if (k == kQuestion)
            return q.text;
        return k == kHelp ? q.hint : q.answers[k - kAnswer1];
    }

    BSE_INLINE void recordLine(Key k, std::string_view value) {
        std::size_t& from = waiting_[k];
        if (from == questionCount_)
            return;
        if (k == kFlag) {
            // One digit is what the writers write; anything else takes the full rule.
            const auto number = value.size() == 1 && value[0] >= '0' && value[0] <= '9'
                                    ? std::optional<int>(value[0] - '0')
                                    : parseAnswerNumber(value);
            if (!number && !badFlag_.line)
                badFlag_ = {lineCount_, value};
            if (number && options_.keepQuestions)
                for (std::size_t i = from; i < questionCount_; ++i)
                    questions_[i].rightAnswer = *number;
        } else if (options_.keepQuestions) {
            for (std::size_t i = from; i < questionCount_; ++i)
                text(questions_[i], k) = value;
        }
        from = questionCount_;
    }

    // The display flags are looked up from the last marker line: each keeps
    // the first line of its key since the latest marker.
    void showLine(Key k, std::string_view value) {
        Found& f = show_[k - kShowTime];
        if (!f.line && questionCount_)
            f = {lineCount_, value};
    }

    const ReadOptions& options_;
    std::size_t lineCount_ = 0;
    std::array<std::string_view, 4> first_;
    std::size_t questionCount_ = 0;
    std::size_t lastMarker_ = 0;
    std::vector<QuestionView> questions_;
    std::array<std::size_t, kShowTime> waiting_{}; // per record key: the first question without its line
    std::size_t firstFlaglessMarker_ = 0;          // marker line of question waiting_[kFlag]
    Found badFlag_;                                // the first "flag=" line that is not a number
    std::array<Found, kShowNum - kShowTime + 1> show_;
};

Result<Base> FullRead::finish(std::shared_ptr<const std::string> bytes) {
    if (lineCount_ == 0)
        return fail(Failure::EmptyFile, 0, "в файле нет ни одной строки");
    if (questionCount_ == 0)
        return fail(Failure::NoQuestions, 0, "ни одна строка не содержит \"[QUESTION]\"");
    if (first_[0].find(kHeader) == std::string_view::npos)
        return fail(Failure::WrongHeader, 1, "строка 1 не содержит \"[VarnekonBaseFile.2.0]\"");
    for (std::size_t n = 2; n <= 4; ++n)
        if (lineCount_ < n)
            return fail(Failure::FormatError, n, "нет строки " + std::to_string(n));
    // The questions are checked in order: the first one whose "flag=" line is
    // bad got it before any question that found none.
    if (badFlag_.line)
        return fail(Failure::FormatError, badFlag_.line,
                    "значение \"flag=\" " + quoted(badFlag_.value) + " не целое число от 0 до 255");
    if (waiting_[kFlag] < questionCount_)
        return fail(Failure::FormatError, firstFlaglessMarker_, "после вопроса нет строки \"flag=\"");

    Base b;
    bool* const flags[] = {&b.flags.ShowTime,         &b.flags.ShowQuestionTime,
                           &b.flags.ShowQuestionTest, &b.flags.ShowFalseAnswers,
                           &b.flags.ShowTrueAnswers,  &b.flags.ShowNum};
    for (int k = 0; k < 6; ++k) {
        const Key key = static_cast<Key>(kShowTime + k);
        const auto upperKey = [&] { return k == 5 ? std::string("SHOW_NUM=") : std::string(kKeys[key]); };
        const Found& f = show_[k];
        if (!f.line)
            return fail(Failure::FormatError, lastMarker_,
                        "после последнего вопроса нет строки \"" + upperKey() + "\"");
        const auto value = parseFlag(f.value);
        if (!value)
            return fail(Failure::FormatError, f.line,
                        "значение \"" + upperKey() + "\" " + quoted(f.value) + " не True, False и не число");
        *flags[k] = *value;
    }
    b.lineCount = lineCount_;
    b.title = mid(first_[1], 3);
    b.testLimitText = mid(first_[2], 9, 8);
    b.questionLimitText = mid(first_[3], 16, 8);
    b.testLimitParts = timeParts(first_[2], 9);
    b.questionLimitParts = timeParts(first_[3], 16);
    b.questionCount = questionCount_;
    b.questions = std::move(questions_);
    b.bytes = std::move(bytes);
    return b;
}

} // namespace

Result<Base> readBase(std::shared_ptr<const std::string> bytes, const ReadOptions& options) {
    const std::string_view all = *bytes;
    // Line numbers and offsets are kept in 32 bits elsewhere (Lines).
    if (all.size() >= std::numeric_limits<std::uint32_t>::max())
        return fail(Failure::FormatError, 0, "файл слишком велик");
    FullRead read(options);
    if (options.keepQuestions)
        read.reserve(estimateQuestions(all));
    forEachLine(all, [&](std::string_view line, bool marker) __attribute__((always_inline)) { read.line(line, marker); });
    return read.finish(std::move(bytes));
}

Result<Base> readBase(std::string_view bytes, const ReadOptions& options) {
    return readBase(std::make_shared<const std::string>(bytes), options);
}

Result<Base> readBaseFile(const fs::path& path, const ReadOptions& options) {
    Result<std::string> bytes = readFile(path);
    if (!bytes) {
        Error e = bytes.error();
        e.failure = Failure::FormatError;
        e.detail = "не удаётся прочитать файл: " + e.detail;
        return e;
    }
    // Moving the string hands over its buffer as read, huge pages and all.
    Result<Base> read = readBase(std::make_shared<const std::string>(std::move(*bytes)), options);
    if (!read) {
        Error e = read.error();
        e.path = path;
        return e;
    }
    return read;
}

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

} // namespace bse
