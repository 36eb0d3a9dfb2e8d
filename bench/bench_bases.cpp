// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_bases.h"

#include "cp1251.h"

#include <array>
#include <cstdint>
#include <vector>

namespace benchbase {
namespace {

// A small fixed generator, so the bases are the same on every machine.
class Lcg {
public:
    std::uint32_t next() {
        // Unsigned overflow wraps modulo 2^64, which is the modulus this generator needs. Changing
        // the seed or either constant changes every generated base.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 31 bits, so results stay below 2^31; the low bits of such a
        // generator repeat after short periods.
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    // n must not be zero; the result lies in 0 to n-1.
    std::size_t below(std::size_t n) { return next() % n; }

private:
    std::uint64_t state_ = 20261221;
};

const std::vector<std::string>& words() {
    // Converted once, on the first call, so sentences are joined from bytes already in
    // Windows-1251.
    static const std::vector<std::string> w = [] {
        std::vector<std::string> out;
        for (const char* u :
             {"столица", "река",  "город",      "сколько", "будет",     "какой",  "море",
              "число",   "слово", "пишется",    "гора",    "страна",    "самый",  "длинный",
              "век",     "год",   "правило",    "ответ",   "вопрос",    "Европы", "Азии",
              "Волга",   "Париж", "двенадцать", "корень",  "приставка", "суффикс"})
            out.push_back(bse::cp1251FromUtf8(u));
        return out;
    }();
    return w;
}

std::string sentence(Lcg& rng, std::size_t minWords, std::size_t spread) {
    const auto& w = words();
    std::string s;
    // The last count is exclusive: minWords 5 and spread 6 give 5 to 10 words.
    const std::size_t count = minWords + rng.below(spread);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            s += ' ';
        s += w[rng.below(w.size())];
    }
    return s;
}

} // namespace

bse::BaseData data(std::size_t n) {
    // A new generator on each call makes equal n give equal data, and a smaller base matches the
    // start of a larger one. Reordering the draws below changes the records.
    Lcg rng;
    bse::BaseData d;
    d.title = bse::cp1251FromUtf8("Проверочная база");
    d.testLimit = {"01", "30", "00"};
    d.questionLimit = {"00", "01", "00"};
    d.flags = {true, true, true, false, true, true};
    d.questions.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        bse::BaseData::Record r;
        r.question = std::to_string(i + 1) + ". " + sentence(rng, 5, 6) + "?";
        // below(10) is 0 for about one draw in ten, and that answer becomes kNoAnswer.
        for (auto& a : r.answers)
            a = rng.below(10) ? sentence(rng, 1, 3) : std::string(bse::kNoAnswer);
        r.hint = sentence(rng, 3, 5);
        r.rightAnswer = 1 + static_cast<int>(rng.below(4));
        d.questions.push_back(std::move(r));
    }
    return d;
}

std::string wellFormed(std::size_t n) {
    return bse::formatBase(data(n));
}

std::string withoutHintsAndAnswer3(std::size_t n) {
    const std::string full = wellFormed(n);
    std::string out;
    out.reserve(full.size());
    std::size_t at = 0;
    while (at < full.size()) {
        std::size_t end = full.find('\n', at);
        // end goes one past the line feed, so kept lines keep theirs; a last line without one ends
        // at full.size().
        end = end == std::string::npos ? full.size() : end + 1;
        const std::string_view line(full.data() + at, end - at);
        if (!line.starts_with("HELP=") && !line.starts_with("ANSWER3="))
            out.append(line);
        at = end;
    }
    return out;
}

} // namespace benchbase
