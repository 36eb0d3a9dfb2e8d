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
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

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
template <std::size_t N> BSE_INLINE bool hasKey(std::string_view line, const char (&key)[N]) {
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
        const bool key =
            std::memcmp(line.data(), "ANSWER", 6) == 0 || startsWithKey(line, "ANSWER");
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
    constexpr std::size_t kSample = std::size_t{32} * 1024;
    if (bytes.size() <= kSample)
        return 0;
    const double density =
        static_cast<double>(countMarkerLines(bytes.substr(0, kSample))) / kSample;
    const auto estimate =
        static_cast<std::size_t>(density * 1.0625 * static_cast<double>(bytes.size()));
    return std::min(estimate, bytes.size() / 64) + 16;
}

// Calls onLine.line(line, holdsMarker) for each line of bytes, in order, the
// line without its line end. One pass finds the line ends and the '[' that may
// start a marker, 64 bytes at a time where the processor allows.
//
// Sparse, it may instead only count lines, through onLine.skip(count), past
// the first four: those that start with none of f, F, s, S and hold no '['
// (the counting read needs no other lines than the flag and display lines,
// the markers and the header).
template <class OnLine, bool Sparse> class LineScan {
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
    static BSE_INLINE bool mayMatter(char c) {
        const char lower = static_cast<char>(c | 0x20);
        return lower == 'f' || lower == 's';
    }

#if defined(__x86_64__) && defined(__GNUC__)
    // The bytes of one 64-byte block: where its LFs, its '[' and (sparse) the
    // letters that may start a line that matters stand.
    BSE_INLINE void block(const char* p, std::uint64_t ends, std::uint64_t brackets,
                          std::uint64_t letters) {
        if constexpr (Sparse) {
            const std::uint64_t starts = ends << 1 | (lineStart_ == p ? 1u : 0u);
            const bool openMatters = lineStart_ < p && (marker_ || mayMatter(*lineStart_));
            if (linesSeen_ >= 4 && !brackets && !(starts & letters) && !openMatters) {
                if (ends) {
                    const auto n = static_cast<std::size_t>(__builtin_popcountll(ends));
                    linesSeen_ += n;
                    onLine_.skip(n);
                    lineStart_ = p + 64 - __builtin_clzll(ends);
                }
                return;
            }
        } else {
            (void)letters;
        }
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

    // Where f, F, s or S stand.
    static BSE_INLINE std::uint64_t lettersMask16(const char* p) {
        const __m128i v =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('f')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('s')));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }

    const char* blocksSse2(const char* p) {
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i bracket = _mm_set1_epi8('[');
        for (; end_ - p >= 64; p += 64) {
            std::uint64_t ends = 0, brackets = 0, letters = 0;
            for (std::ptrdiff_t i = 0; i < 4; ++i) {
                ends |= mask16(p + 16 * i, lf) << (16 * i);
                brackets |= mask16(p + 16 * i, bracket) << (16 * i);
                if constexpr (Sparse)
                    letters |= lettersMask16(p + 16 * i) << (16 * i);
            }
            block(p, ends, brackets, letters);
        }
        return p;
    }

    __attribute__((target("avx2"))) const char* blocksAvx2(const char* p) {
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i bracket = _mm256_set1_epi8('[');
        const auto mask = [](const __m256i& a, const __m256i& b, __m256i c)
            __attribute__((always_inline, target("avx2"))) {
            const auto lo =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c)));
            const auto hi =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c)));
            return std::uint64_t{lo} | std::uint64_t{hi} << 32;
        };
        const __m256i caseBit = _mm256_set1_epi8(0x20);
        const __m256i f = _mm256_set1_epi8('f');
        const __m256i s = _mm256_set1_epi8('s');
        for (; end_ - p >= 64; p += 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
            std::uint64_t letters = 0;
            if constexpr (Sparse) {
                const __m256i la = _mm256_or_si256(a, caseBit);
                const __m256i lb = _mm256_or_si256(b, caseBit);
                letters = mask(la, lb, f) | mask(la, lb, s);
            }
            block(p, mask(a, b, lf), mask(a, b, bracket), letters);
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
        if constexpr (Sparse) {
            if (linesSeen_ >= 4 && !marker_ && lineStart_ < e && !mayMatter(*lineStart_)) {
                ++linesSeen_;
                onLine_.skip(1);
                lineStart_ = next;
                return;
            }
        }
        if (e > lineStart_ && e[-1] == '\r')
            --e;
        onLine_.line(std::string_view(lineStart_, static_cast<std::size_t>(e - lineStart_)),
                     marker_);
        if constexpr (Sparse)
            ++linesSeen_;
        marker_ = false;
        lineStart_ = next;
    }

    const char* const begin_;
    const char* const end_;
    const char* lineStart_;
    OnLine& onLine_;
    bool marker_ = false;
    std::size_t linesSeen_ = 0; // sparse: lines passed, counted or not
};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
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

std::string quotedUtf8(std::string_view bytes) {
    std::string out = "\"";
    out.append(utf8FromCp1251(bytes)).append("\"");
    return out;
}

Error fail(Failure f, std::size_t line, std::string detail) {
    return Error{f, line, {}, std::move(detail), 0};
}

Error wrongHeader() {
    return fail(Failure::WrongHeader, 1, "строка 1 не содержит \"[VarnekonBaseFile.2.0]\"");
}

// A file longer than its first block (kFirstBlock) whose line 1 does not
// hold the header within that block is a wrong header at once, whatever
// follows: a file of zeros or a stray archive is refused without reading (or
// holding) the rest. A file that fits in the block is read whole and answers
// in the usual order.
// first: the file's first kFirstBlock bytes (all of it when shorter); more:
// whether bytes follow them.
bool wrongAtFirstBlock(std::string_view first, bool more) {
    return more && first.substr(0, first.find('\n')).find(kHeader) == std::string_view::npos;
}

// The same over the whole of a file's bytes.
bool wrongAtFirstBlock(std::string_view all) {
    return wrongAtFirstBlock(all.substr(0, kFirstBlock), all.size() > kFirstBlock);
}

// Copied in for each question: copying a constant compiles to plain stores.
constexpr Questions::Entry kNoQuestion{};

// The full read in one pass over the lines. GetSet from a marker line takes
// the first line from there on that holds the key; so a key line gives its
// value to every question that started at or before it and has none for that
// key yet, and the questions waiting for a key are always the last ones.

// A "flag=" value as a correct answer number. One digit is what the writers
// write; anything else takes the full rule.
BSE_INLINE std::optional<int> flagNumber(std::string_view value) {
    return value.size() == 1 && value[0] >= '0' && value[0] <= '9'
               ? std::optional<int>(value[0] - '0')
               : parseAnswerNumber(value);
}

class FullRead {
public:
    FullRead(const ReadOptions& options, std::string_view bytes)
        : options_(options), begin_(bytes.data()), questions_(base_.questions.entries()) {
        base_.questions.setBytes(bytes);
    }

    // The counting read of one part of the lines, from a line start on, as
    // if nothing stood before it; absorb joins it onto the parts before it.
    struct Part {};
    FullRead(const ReadOptions& options, Part) : FullRead(options, std::string_view()) {
        part_ = true;
    }

    BSE_INLINE void line(std::string_view text, bool marker) {
        ++lineCount_;
        if (lineCount_ <= first_.size() && !part_)
            keepFirst(text);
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

    // Lines passed uncounted by a sparse scan: none of them matters here.
    BSE_INLINE void skip(std::size_t lines) { lineCount_ += lines; }

    Result<Base> finish(std::shared_ptr<const void> bytes);

    // Joins the counting read of the part that follows the lines read so far.
    void absorb(const FullRead& part);

    // Keeps copies of the first lines, for a read whose bytes go as it runs;
    // what finish is then given to keep alive is returned here.
    std::shared_ptr<const void> ownFirstLines() {
        ownFirst_ = std::make_shared<std::array<std::string, 4>>();
        return ownFirst_;
    }

    // Room for the questions up front: growing the vector as they come would
    // copy them over and over on a large base.
    void reserve(std::size_t questions) {
        try {
            questions_.reserve(questions);
        } catch (const std::bad_alloc&) {
            return; // the array grows as the questions come instead
        }
        preferHugePages(questions_.data(), questions_.capacity() * sizeof(Questions::Entry));
    }

private:
    // A value kept to the end of the read, copied: the bytes may be gone by then.
    struct Found {
        std::size_t line = 0; // 0: none
        std::string value;
    };

    void keepFirst(std::string_view text) {
        std::string_view& kept = first_[lineCount_ - 1];
        if (!ownFirst_) {
            kept = text;
            return;
        }
        std::string& copy = (*ownFirst_)[lineCount_ - 1];
        copy = text;
        kept = copy;
    }

    void startQuestion() {
        if (questionCount_ == waiting_[kFlag])
            firstFlaglessMarker_ = lineCount_;
        ++questionCount_;
        lastMarker_ = lineCount_;
        for (Found& f : show_)
            f.line = 0;
        if (options_.keepQuestions)
            questions_.push_back(kNoQuestion);
        if (options_.onMarkerLine)
            options_.onMarkerLine();
    }

    BSE_INLINE void recordLine(Key k, std::string_view value) {
        if (part_ && k == kFlag && !firstFlag_.line)
            firstFlag_ = {lineCount_, std::string(value)};
        std::size_t& from = waiting_[k];
        if (from == questionCount_)
            return;
        if (k == kFlag) {
            const auto number = flagNumber(value);
            if (!number && !badFlag_.line)
                badFlag_ = {lineCount_, std::string(value)};
            if (number && options_.keepQuestions)
                for (std::size_t i = from; i < questionCount_; ++i)
                    questions_[i].rightAnswer = static_cast<std::uint8_t>(*number);
        } else if (options_.keepQuestions) {
            // Texts in the order of the keys: question, the four answers, hint.
            const auto at = static_cast<std::uint32_t>(value.data() - begin_);
            for (std::size_t i = from; i < questionCount_; ++i)
                questions_[i].at[k] = at;
        }
        from = questionCount_;
    }

    // The display flags are looked up from the last marker line: each keeps
    // the first line of its key since the latest marker.
    void showLine(Key k, std::string_view value) {
        Found& f = show_[k - kShowTime];
        if (!f.line && questionCount_) {
            f.line = lineCount_;
            f.value.assign(value);
        } else if (part_ && !questionCount_ && !firstShow_[k - kShowTime].line) {
            firstShow_[k - kShowTime] = {lineCount_, std::string(value)};
        }
    }

    const ReadOptions& options_;
    std::size_t lineCount_ = 0;
    std::array<std::string_view, 4> first_;
    std::shared_ptr<std::array<std::string, 4>> ownFirst_; // when the bytes do not stay
    std::size_t questionCount_ = 0;
    std::size_t lastMarker_ = 0;
    const char* const begin_; // of the bytes, which the texts' places count from
    Base base_;
    std::vector<Questions::Entry>& questions_;
    std::array<std::size_t, kShowTime>
        waiting_{};                       // per record key: the first question without its line
    std::size_t firstFlaglessMarker_ = 0; // marker line of question waiting_[kFlag]
    Found badFlag_;                       // the first "flag=" line that is not a number
    std::array<Found, kShowNum - kShowTime + 1> show_;
    // A part: its first "flag=" line, and its display lines before its first marker.
    bool part_ = false;
    Found firstFlag_;
    std::array<Found, kShowNum - kShowTime + 1> firstShow_;
};

void FullRead::absorb(const FullRead& part) {
    const std::size_t lines = lineCount_;
    const std::size_t questions = questionCount_;
    const auto moved = [lines](const Found& f) {
        return Found{f.line ? lines + f.line : 0, f.value};
    };
    // The part's first "flag=" line gives its value to the questions here
    // that wait for one, wherever in the part it stands.
    const bool waited = waiting_[kFlag] < questions;
    if (waited && part.firstFlag_.line) {
        if (!badFlag_.line && !flagNumber(part.firstFlag_.value))
            badFlag_ = moved(part.firstFlag_);
        waiting_[kFlag] = questions;
    }
    if (!badFlag_.line && part.badFlag_.line)
        badFlag_ = moved(part.badFlag_);
    if (waiting_[kFlag] == questions) { // none waits from before the part
        waiting_[kFlag] = questions + part.waiting_[kFlag];
        if (part.waiting_[kFlag] < part.questionCount_)
            firstFlaglessMarker_ = lines + part.firstFlaglessMarker_;
    }
    if (part.questionCount_) {
        for (std::size_t k = 0; k < show_.size(); ++k)
            show_[k] = moved(part.show_[k]);
        lastMarker_ = lines + part.lastMarker_;
    } else if (questions) {
        for (std::size_t k = 0; k < show_.size(); ++k)
            if (!show_[k].line && part.firstShow_[k].line)
                show_[k] = moved(part.firstShow_[k]);
    }
    lineCount_ += part.lineCount_;
    questionCount_ += part.questionCount_;
}

Result<Base> FullRead::finish(std::shared_ptr<const void> bytes) {
    if (lineCount_ == 0)
        return fail(Failure::EmptyFile, 0, "в файле нет ни одной строки");
    if (questionCount_ == 0)
        return fail(Failure::NoQuestions, 0, "ни одна строка не содержит \"[QUESTION]\"");
    if (first_[0].find(kHeader) == std::string_view::npos)
        return wrongHeader();
    for (std::size_t n = 2; n <= 4; ++n)
        if (lineCount_ < n)
            return fail(Failure::FormatError, n, "нет строки " + std::to_string(n));
    // The questions are checked in order: the first one whose "flag=" line is
    // bad got it before any question that found none.
    if (badFlag_.line)
        return fail(Failure::FormatError, badFlag_.line,
                    "значение \"flag=\" " + quotedUtf8(badFlag_.value) +
                        " не целое число от 0 до 255");
    if (waiting_[kFlag] < questionCount_)
        return fail(Failure::FormatError, firstFlaglessMarker_,
                    "после вопроса нет строки \"flag=\"");

    Base b = std::move(base_);
    bool* const flags[] = {&b.flags.ShowTime,         &b.flags.ShowQuestionTime,
                           &b.flags.ShowQuestionTest, &b.flags.ShowFalseAnswers,
                           &b.flags.ShowTrueAnswers,  &b.flags.ShowNum};
    for (int k = 0; k < 6; ++k) {
        const Key key = static_cast<Key>(kShowTime + k);
        const auto upperKey = [&] {
            return k == 5 ? std::string("SHOW_NUM=") : std::string(kKeys[key]);
        };
        const Found& f = show_[k];
        if (!f.line)
            return fail(Failure::FormatError, lastMarker_,
                        "после последнего вопроса нет строки \"" + upperKey() + "\"");
        const auto value = parseFlag(f.value);
        if (!value)
            return fail(Failure::FormatError, f.line,
                        "значение \"" + upperKey() + "\" " + quotedUtf8(f.value) +
                            " не True, False и не число");
        *flags[k] = *value;
    }
    b.lineCount = lineCount_;
    b.title = mid(first_[1], 3);
    b.testLimitText = mid(first_[2], 9, 8);
    b.questionLimitText = mid(first_[3], 16, 8);
    b.testLimitParts = timeParts(first_[2], 9);
    b.questionLimitParts = timeParts(first_[3], 16);
    b.questionCount = questionCount_;
    b.bytes = std::move(bytes);
    return b;
}

// Line numbers and offsets are kept in 32 bits elsewhere (Lines).
constexpr std::uint64_t kTooLarge = std::numeric_limits<std::uint32_t>::max();

Error tooLarge() {
    return fail(Failure::FormatError, 0, "файл слишком велик");
}

// A file that cannot be read is a format error of the full read.
Error cannotRead(Error e) {
    e.failure = Failure::FormatError;
    e.detail = "не удаётся прочитать файл: " + e.detail;
    return e;
}

// The lines of bytes into read; a read that keeps no questions scans sparse.
void scan(std::string_view bytes, FullRead& read, bool keepQuestions) {
    if (keepQuestions)
        LineScan<FullRead, false>(bytes, read).run();
    else
        LineScan<FullRead, true>(bytes, read).run();
}

Result<Base> readBytes(std::string_view all, std::shared_ptr<const void> owner,
                       const ReadOptions& options) {
    if (wrongAtFirstBlock(all))
        return wrongHeader();
    if (all.size() >= kTooLarge)
        return tooLarge();
    FullRead read(options, all);
    if (options.keepQuestions)
        read.reserve(estimateQuestions(all));
    scan(all, read, options.keepQuestions);
    Result<Base> r = read.finish(std::move(owner));
    if (r && options.keepQuestions)
        r->all = all;
    return r;
}

// The whole file in one buffer that nothing fills before the read does.
Result<Base> readWholeFile(FileReader& file, const ReadOptions& options) {
    std::size_t room = file.sizeHint() > 0 ? file.sizeHint() + 1 : std::size_t{1} << 16;
    std::unique_ptr<char[]> buf(new char[room]);
    preferHugePages(buf.get(), room);
    std::size_t size = 0;
    while (true) {
        if (size == room) { // the file grew since it was opened
            std::unique_ptr<char[]> bigger(new char[room * 2]);
            std::memcpy(bigger.get(), buf.get(), size);
            buf = std::move(bigger);
            room *= 2;
        }
        const Result<std::size_t> n = file.read(buf.get() + size, room - size);
        if (!n)
            return cannotRead(n.error());
        if (*n == 0)
            break;
        size += *n;
    }
    const std::string_view all(buf.get(), size);
    return readBytes(all, std::shared_ptr<const char[]>(buf.release()), options);
}

// The read that keeps no questions goes through the file a block at a time,
// so the file is never held whole: each block is scanned up to its last line
// end, and the unfinished line moves to the front of the next.
template <class Source> Result<void> streamLines(Source& file, FullRead& read, std::size_t block) {
    std::size_t room = block;
    std::unique_ptr<char[]> buf(new char[room]);
    std::size_t held = 0; // the unfinished line at the front of buf
    std::uint64_t total = 0;
    while (true) {
        if (held == room && total < kTooLarge) { // one line longer than the buffer
            std::unique_ptr<char[]> bigger(new char[room * 2]);
            std::memcpy(bigger.get(), buf.get(), held);
            buf = std::move(bigger);
            room *= 2;
        }
        const std::size_t at = held == room ? 0 : held; // past the size limit the bytes only count
        const Result<std::size_t> n = file.read(buf.get() + at, room - at);
        if (!n)
            return cannotRead(n.error());
        total += *n;
        if (total >= kTooLarge) {
            held = room;
            if (*n == 0)
                return tooLarge();
            continue;
        }
        if (*n == 0) { // the rest is a last line without a line end
            scan(std::string_view(buf.get(), held), read, false);
            break;
        }
        const std::size_t filled = held + *n;
        const auto* lf = static_cast<const char*>(::memrchr(buf.get() + held, '\n', *n));
        if (!lf) {
            held = filled;
            continue;
        }
        const auto whole = static_cast<std::size_t>(lf - buf.get()) + 1;
        scan(std::string_view(buf.get(), whole), read, false);
        held = filled - whole;
        std::memmove(buf.get(), buf.get() + whole, held);
    }
    return {};
}

template <class Source>
Result<Base> readStreamed(Source& file, const ReadOptions& options, std::size_t block) {
    FullRead read(options, std::string_view());
    std::shared_ptr<const void> firstLines = read.ownFirstLines();
    if (Result<void> done = streamLines(file, read, block); !done)
        return done.error();
    return read.finish(std::move(firstLines));
}

// Reads [at, end) of what readAt reads by place; an end of ~0 reads on to
// the end of the file, as far as it has grown.
template <class ReadAt> struct Range {
    ReadAt& readAt;
    std::uint64_t at;
    std::uint64_t end;
    Result<std::size_t> read(char* data, std::size_t size) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - at));
        if (n == 0)
            return std::size_t{0};
        Result<std::size_t> r = readAt(data, n, at);
        if (r)
            at += *r;
        return r;
    }
};

// The counting read in parts that start at starts (line starts, the first 0,
// each after the first four lines), each part read on a thread of its own
// and the parts joined in order: a large file is scanned by several cores.
template <class ReadAt>
Result<Base> readInParts(ReadAt& readAt, const std::vector<std::uint64_t>& starts,
                         const ReadOptions& options, std::size_t block) {
    FullRead whole(options, std::string_view());
    std::shared_ptr<const void> firstLines = whole.ownFirstLines();
    std::vector<std::unique_ptr<FullRead>> parts;
    parts.reserve(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k)
        parts.push_back(k == 0 ? nullptr : std::make_unique<FullRead>(options, FullRead::Part{}));
    std::vector<std::optional<Result<void>>> done(starts.size());
    // What a part throws (no room for its buffer) is thrown here once every
    // thread has ended, as the read in one pass would throw it.
    std::vector<std::exception_ptr> thrown(starts.size());
    const auto readPart = [&](std::size_t k) {
        try {
            const std::uint64_t end = k + 1 < starts.size() ? starts[k + 1] : ~std::uint64_t{0};
            Range<ReadAt> range{readAt, starts[k], end};
            done[k] = streamLines(range, k == 0 ? whole : *parts[k], block);
        } catch (...) {
            thrown[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(starts.size());
    std::size_t inlineFrom = starts.size();
    for (std::size_t k = 1; k < starts.size(); ++k) {
        try {
            threads.emplace_back(readPart, k);
        } catch (const std::system_error&) {
            inlineFrom = k; // no thread to spare: the rest is read here
            break;
        }
    }
    readPart(0);
    for (std::size_t k = inlineFrom; k < starts.size(); ++k)
        readPart(k);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : thrown)
        if (e)
            std::rethrow_exception(e);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        if (!*done[k])
            return done[k]->error();
        if (k > 0)
            whole.absorb(*parts[k]);
    }
    return whole.finish(std::move(firstLines));
}

// Where parts of a file of size bytes may start for a read in parts: line
// starts near equal shares, past the first four lines, which first (the file's
// first block) must hold. Nothing when no such places are found.
template <class ReadAt>
std::optional<std::vector<std::uint64_t>> partStarts(ReadAt& readAt, std::uint64_t size,
                                                     std::string_view first, std::size_t parts) {
    std::size_t fourth = 0;
    for (int k = 0; k < 4; ++k) {
        fourth = first.find('\n', fourth);
        if (fourth == std::string_view::npos)
            return std::nullopt;
        ++fourth;
    }
    std::vector<std::uint64_t> starts{0};
    std::vector<char> look(kFirstBlock);
    for (std::size_t k = 1; k < parts; ++k) {
        std::uint64_t at = std::max<std::uint64_t>(size / parts * k,
                                                   std::max<std::uint64_t>(fourth, starts.back()));
        // The next line start from there, looked for in one block.
        const Result<std::size_t> n = readAt(look.data(), look.size(), at);
        if (!n)
            return std::nullopt;
        const auto* lf = static_cast<const char*>(std::memchr(look.data(), '\n', *n));
        if (!lf)
            continue;
        at += static_cast<std::uint64_t>(lf - look.data()) + 1;
        if (at < size && at > starts.back())
            starts.push_back(at);
    }
    if (starts.size() < 2)
        return std::nullopt;
    return starts;
}

} // namespace

Result<Base> readBase(std::shared_ptr<const std::string> bytes, const ReadOptions& options) {
    const std::string_view all = *bytes;
    return readBytes(all, std::move(bytes), options);
}

Result<Base> readBase(std::string_view bytes, const ReadOptions& options) {
    return readBase(std::make_shared<const std::string>(bytes), options);
}

Result<Base> readBaseFile(const fs::path& path, const ReadOptions& options) {
    FileReader file;
    if (Result<void> opened = file.open(path); !opened)
        return cannotRead(opened.error());
    // The first block is looked at before the size or the rest; the read
    // proper reads it again (64 KiB at most, from the page cache).
    Result<Base> read = [&]() -> Result<Base> {
        const std::unique_ptr<char[]> first(new char[kFirstBlock + 1]);
        const Result<std::size_t> n = file.readStart(first.get(), kFirstBlock + 1);
        if (!n)
            return cannotRead(n.error());
        const std::string_view firstBlock(first.get(), std::min(*n, kFirstBlock));
        if (wrongAtFirstBlock(firstBlock, *n > kFirstBlock))
            return wrongHeader();
        if (Result<void> fits = file.fitsToHold(); !fits)
            return cannotRead(fits.error());
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        if (options.keepQuestions)
            return readWholeFile(file, options);
        // A large file is counted in parts, one for each of up to four cores;
        // a read that calls back for each question stays on its own thread.
        constexpr std::size_t kPartBytes = std::size_t{32} << 20;
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t parts = std::min<std::size_t>({cores, 4, file.sizeHint() / kPartBytes});
        if (parts >= 2 && !options.onMarkerLine) {
            const auto readAt = [&file](char* data, std::size_t size, std::uint64_t at) {
                return file.readAt(data, size, at);
            };
            if (const auto starts = partStarts(readAt, file.sizeHint(), firstBlock, parts))
                return readInParts(readAt, *starts, options, kBlock);
        }
        return readStreamed(file, options, kBlock);
    }();
    if (!read && read.error().path.empty()) {
        Error e = read.error();
        e.path = path;
        return e;
    }
    return read;
}

namespace detail {

Result<Base> readInPieces(std::string_view bytes, std::size_t block, std::size_t piece,
                          const ReadOptions& options) {
    struct Pieces {
        std::string_view rest;
        std::size_t piece;
        Result<std::size_t> read(char* data, std::size_t size) {
            const std::size_t n = std::min({size, piece, rest.size()});
            rest.copy(data, n);
            rest.remove_prefix(n);
            return n;
        }
    } source{bytes, std::max<std::size_t>(piece, 1)};
    if (wrongAtFirstBlock(bytes))
        return wrongHeader();
    ReadOptions counting = options;
    counting.keepQuestions = false;
    return readStreamed(source, counting, std::max<std::size_t>(block, 1));
}

Result<Base> readInPartsAt(std::string_view bytes, const std::vector<std::uint64_t>& starts,
                           std::size_t block, const ReadOptions& options) {
    if (wrongAtFirstBlock(bytes))
        return wrongHeader();
    const auto readAt = [bytes](char* data, std::size_t size, std::uint64_t at) {
        const std::string_view rest = bytes.substr(std::min<std::uint64_t>(at, bytes.size()));
        return Result<std::size_t>(rest.copy(data, size));
    };
    ReadOptions counting = options;
    counting.keepQuestions = false;
    return readInParts(readAt, starts, counting, std::max<std::size_t>(block, 1));
}

} // namespace detail

std::string_view Questions::text(std::uint32_t at) const {
    if (at == kNone)
        return {};
    // The rest of the line from at: to its LF or the end, a CR before that not counted.
    const char* const from = bytes_.data() + at;
    const char* const end = bytes_.data() + bytes_.size();
    const auto* lf =
        static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
    const char* e = lf ? lf : end;
    if (e > from && e[-1] == '\r')
        --e;
    return {from, static_cast<std::size_t>(e - from)};
}

QuestionView Questions::operator[](std::size_t i) const {
    const Entry& e = entries_[i];
    QuestionView q;
    q.text = text(e.at[kQuestion]);
    for (int k = 0; k < 4; ++k)
        q.answers[k] = text(e.at[kAnswer1 + k]);
    q.hint = text(e.at[kHelp]);
    q.rightAnswer = e.rightAnswer;
    return q;
}

QuestionView Questions::at(std::size_t i) const {
    if (i >= entries_.size())
        throw std::out_of_range("no such question");
    return (*this)[i];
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
