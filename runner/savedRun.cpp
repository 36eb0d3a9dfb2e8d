// SPDX-License-Identifier: GPL-3.0-or-later
#include "savedRun.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <type_traits>

namespace runner {

namespace {

// Turns a run in progress into checksummed text and back. formatSavedRun writes a version line,
// one key=value line per field, and an end line with the CRC-32 of everything above it.
// readSavedRun checks that checksum first, then the line structure, then the values and their
// ranges, so a caller gets a complete run or an error. Both sides must agree on the keys and on
// the escaping of texts, so a new field needs changes in the writer, the reader and kKeys.
constexpr std::string_view kFirstLine = "quiz-suite run 1";
constexpr std::string_view kEnd = "end=";
// Far beyond any real run, small enough that no sum overflows.
constexpr std::int64_t kMaxMs = std::int64_t{10} * 366 * 24 * 3600 * 1000;
constexpr int kMaxCount = 1'000'000;
// Also the largest question number accepted, so it must fit an int.
constexpr std::size_t kMaxQuestions = 1'000'000;

// The reader refuses a key not listed here, and refuses a file that lacks one that is.
constexpr std::array<std::string_view, 13> kKeys = {
    "learner", "base",    "title",       "host",      "order",      "answers", "question",
    "chosen",  "test_ms", "question_ms", "continued", "focus_lost", "away_ms"};

// A line of 0 marks a fault that belongs to no single line, such as a missing key.
bse::Error bad(std::size_t line, std::string detail) {
    bse::Error e;
    e.failure = bse::Failure::FormatError;
    e.line = line;
    e.detail = std::move(detail);
    return e;
}

// Keeps a text on one line, since a raw line break would end its value early. The backslash is
// doubled so that unescape can tell a written escape from the text's own characters. An equals
// sign needs no escape, because the reader splits at the first one.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The text behind an escaped value; nothing for a lone or unknown escape.
std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // Steps onto the character after the backslash; a value that ends in a backslash has none.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool isUtf8(std::string_view s) {
    // Each turn reads one character: the lead byte gives the count n of bytes to follow and the
    // first bits of c. For E2 82 AC, n is 2 and c goes from 0x2 to 0x82 to 0x20AC.
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only begin an overlong form of a value below
        // 0x80, so two-byte forms need no check further down.
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the character's last byte, which must lie inside the text.
        if (i + n >= s.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        // Refuses what the lead byte alone cannot rule out: E0 80 80 gives 0, below 0x800, and F4
        // 90 80 80 gives 0x110000, above the top.
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A whole decimal number from 0 to max, or nothing. The first character must be a digit, as
// from_chars would take a minus sign. 19 digits is the longest an int64 can have, and one that
// still overflows is caught through ec. Text left over, as in "12x", is refused too.
std::optional<std::int64_t> number(std::string_view text, std::int64_t max) {
    std::int64_t n = 0;
    if (text.empty() || text.size() > 19 || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > max)
        return std::nullopt;
    return n;
}

// Numbers separated by single spaces, each from 0 to max.
std::optional<std::vector<int>> numbers(std::string_view text, int max) {
    std::vector<int> out;
    if (text.empty())
        return out;
    for (std::size_t at = 0;;) {
        const std::size_t space = text.find(' ', at);
        // For the last number space is npos, and substr cuts the huge length to the end of the
        // text. A double or trailing space gives an empty piece, which number refuses.
        const auto n = number(text.substr(at, space - at), max);
        if (!n || out.size() >= kMaxQuestions)
            return std::nullopt;
        out.push_back(static_cast<int>(*n));
        if (space == std::string_view::npos)
            return out;
        at = space + 1;
    }
}

// The inverse of numbers: 2, 0, 1 becomes "2 0 1", and an empty list an empty string.
std::string joined(const std::vector<int>& values) {
    std::string out;
    for (const int v : values) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(v);
    }
    return out;
}

std::string hex8(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(8, '0');
    // Fills from the right, the lowest four bits first, so leading zeros stay: 0x1A2B gives
    // "00001a2b".
    for (int i = 7; i >= 0; --i, v >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    return out;
}

// Sorts its own copy, so the caller's order is kept. 3, 1, 2 passes; 1, 1, 3 fails at the second
// place, where 2 is expected. An empty list passes, so the reader tests for that separately.
bool isPermutation(std::vector<int> order) {
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] != static_cast<int>(i + 1))
            return false;
    return true;
}

} // namespace

// The common reflected CRC-32, one table lookup per byte. The table is built on the first call.
// The text "123456789" gives 0xCBF43926, and empty input gives 0.
std::uint32_t crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string formatSavedRun(const SavedRun& run) {
    std::string body = std::string(kFirstLine) + "\n";
    const auto line = [&body](std::string_view key, const std::string& value) {
        body += key;
        body += '=';
        body += value;
        body += '\n';
    };
    line("learner", escape(run.learner));
    line("base", escape(run.basePath));
    line("title", escape(run.title));
    line("host", escape(run.host));
    line("order", joined(run.order));
    line("answers", joined(run.answers));
    line("question", std::to_string(run.question));
    line("chosen", std::to_string(run.chosen));
    line("test_ms", std::to_string(run.testMs));
    line("question_ms", std::to_string(run.questionMs));
    line("continued", std::to_string(run.continued));
    line("focus_lost", std::to_string(run.focusLost));
    line("away_ms", std::to_string(run.awayMs));
    // The checksum covers the body up to and including its last line break, but not the end line
    // itself.
    return body + std::string(kEnd) + hex8(crc32(body)) + "\n";
}

bse::Result<SavedRun> readSavedRun(std::string_view bytes) {
    // The last line first: it decides whether the rest is whole.
    if (bytes.empty() || bytes.back() != '\n')
        return bad(0, "the last line is missing or cut short");
    const std::size_t lastStart = bytes.rfind('\n', bytes.size() - 2) + 1; // npos + 1 == 0
    const std::string_view body = bytes.substr(0, lastStart);
    const std::string_view last = bytes.substr(lastStart, bytes.size() - 1 - lastStart);
    // Compared as text, so the digits must be lower case and exactly eight, as hex8 writes them.
    if (last.substr(0, kEnd.size()) != kEnd || last.substr(kEnd.size()) != hex8(crc32(body)))
        return bad(0, "the checksum line is missing or does not match");

    std::map<std::string, std::string, std::less<>> values;
    std::size_t lineNo = 0;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t end = body.find('\n', at);
        const std::string_view line = body.substr(at, end - at);
        at = end + 1;
        if (++lineNo == 1) {
            if (line != kFirstLine)
                return bad(1, "not a saved run of this version");
            continue;
        }
        // Only the first equals sign splits, so "base=/a=b" gives the key "base" and the value
        // "/a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return bad(lineNo, "a line without '='");
        const std::string_view key = line.substr(0, eq);
        if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end())
            return bad(lineNo, "an unknown key");
        // emplace does not overwrite, so a repeated key is reported instead of one value silently
        // winning.
        if (!values.emplace(std::string(key), std::string(line.substr(eq + 1))).second)
            return bad(lineNo, "a key given twice");
    }
    // Reached by an empty body: a file of just "end=00000000" and a line break passes the
    // checksum, since the CRC of nothing is 0.
    if (lineNo == 0)
        return bad(1, "not a saved run of this version");
    // The keys are known and distinct by now, so an equal count means that none is missing. The
    // lookups below rely on this and use find without checking its result.
    if (values.size() != kKeys.size())
        return bad(0, "a key is missing");

    SavedRun run;
    const auto text = [&values](std::string_view key, std::string& out) {
        auto v = unescape(values.find(key)->second);
        if (!v || !isUtf8(*v))
            return false;
        out = std::move(*v);
        return true;
    };
    // The range is checked before the value is cast to the field's own type.
    const auto whole = [&values](std::string_view key, std::int64_t max, auto& out) {
        const auto n = number(values.find(key)->second, max);
        if (!n)
            return false;
        out = static_cast<std::remove_reference_t<decltype(out)>>(*n);
        return true;
    };
    if (!text("learner", run.learner) || !text("base", run.basePath) || !text("title", run.title) ||
        !text("host", run.host))
        return bad(0, "a text that does not read");
    auto order = numbers(values.find("order")->second, static_cast<int>(kMaxQuestions));
    // Answers run from 0, none given, to 4, while the chosen answer below must be at least 1.
    auto answers = numbers(values.find("answers")->second, 4);
    if (!order || !answers || order->empty() || answers->size() != order->size() ||
        !isPermutation(*order))
        return bad(0, "the questions or answers do not read");
    run.order = std::move(*order);
    run.answers = std::move(*answers);
    // The order must already be in run, because its size is the upper limit for the question
    // number.
    if (!whole("question", static_cast<std::int64_t>(run.order.size()), run.question) ||
        run.question < 1 || !whole("chosen", 4, run.chosen) || run.chosen < 1 ||
        !whole("test_ms", kMaxMs, run.testMs) || !whole("question_ms", kMaxMs, run.questionMs) ||
        !whole("continued", kMaxCount, run.continued) ||
        !whole("focus_lost", kMaxCount, run.focusLost) || !whole("away_ms", kMaxMs, run.awayMs))
        return bad(0, "a number out of its range");
    return run;
}

} // namespace runner
