// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics.h"

#include "cp1251.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace results {

namespace {

bool digitsAt(std::string_view s, std::size_t at, std::size_t n, int& value) {
    if (at + n > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool validDay(int y, int m, int d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m != 2 || d <= 28 || leap;
}

double shareOf(const JournalRecord& r) {
    return static_cast<double>(r.right) / static_cast<double>(r.questions);
}

bool counts(const JournalRecord& r) {
    return r.ended != Ended::Cancelled && r.ended != Ended::Interrupted && r.questions > 0;
}

// Seconds of an H:MM:SS the journal reader has checked; 0 for an empty one.
long long durationSeconds(std::string_view hms) {
    long long seconds = 0, part = 0;
    for (const char c : hms) {
        if (c == ':') {
            seconds = (seconds + part) * 60;
            part = 0;
        } else {
            part = part * 10 + (c - '0');
        }
    }
    return seconds + part;
}

void countFocusLost(TopicStats& t, const JournalRecord& r) {
    if (r.focusLost.value_or(0) <= 0)
        return;
    auto learner = std::find_if(t.focusLost.begin(), t.focusLost.end(),
                                [&](const FocusLost& f) { return f.learner == r.learner; });
    if (learner == t.focusLost.end())
        learner = t.focusLost.insert(t.focusLost.end(), FocusLost{r.learner});
    ++learner->runs;
    learner->times += *r.focusLost;
    learner->away += durationSeconds(r.away);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pearson's correlation; nothing when either side does not vary.
std::optional<double> correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = a.size();
    if (n < 2)
        return std::nullopt;
    double ma = 0, mb = 0;
    for (std::size_t j = 0; j < n; ++j) {
        ma += a[j];
        mb += b[j];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t j = 0; j < n; ++j) {
        sab += (a[j] - ma) * (b[j] - mb);
        saa += (a[j] - ma) * (a[j] - ma);
        sbb += (b[j] - mb) * (b[j] - mb);
    }
    // Sums of squares of whole-number scores: zero spread is exactly zero
    // up to rounding far below one item.
    constexpr double kNone = 1e-12;
    if (saa < kNone || sbb < kNone)
        return std::nullopt;
    return sab / std::sqrt(saa * sbb);
}

// The item figures of one topic over its runs with `k` keyed questions.
void itemStatistics(TopicStats& t, const std::vector<const JournalRecord*>& runs, int k) {
    const std::size_t n = runs.size();
    const auto uk = static_cast<std::size_t>(k);
    t.itemRuns = static_cast<int>(n);
    if (n == 0)
        return;
    std::vector<std::vector<double>> x(uk, std::vector<double>(n));
    std::vector<double> total(n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < uk; ++i) {
            const int a = runs[j]->answers[i];
            x[i][j] = a >= 1 && a <= 4 && a == runs[j]->rightAnswers[i] ? 1 : 0;
            total[j] += x[i][j];
        }

    // The best 27 % by score, ties at the edge all in: a cut that splits
    // equal scores would pick among them by chance.
    std::vector<double> sorted = total;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const auto bestCount = static_cast<std::size_t>(std::ceil(0.27 * static_cast<double>(n)));
    const double bestEdge = sorted[std::max<std::size_t>(bestCount, 1) - 1];

    const bool enough = static_cast<int>(n) >= kMinRunsForReliability;
    double itemVariances = 0;
    for (std::size_t i = 0; i < uk; ++i) {
        QuestionStats q;
        q.number = static_cast<int>(i) + 1;
        q.rightAnswer = runs.back()->rightAnswers[i];
        std::vector<double> rest(n);
        std::array<int, 4> bestChose{};
        double right = 0;
        for (std::size_t j = 0; j < n; ++j) {
            right += x[i][j];
            rest[j] = total[j] - x[i][j];
            const int a = runs[j]->answers[i];
            if (a >= 1 && a <= 4) {
                ++q.variants[static_cast<std::size_t>(a - 1)];
                if (total[j] >= bestEdge)
                    ++bestChose[static_cast<std::size_t>(a - 1)];
            } else {
                ++q.unanswered;
            }
        }
        q.difficulty = right / static_cast<double>(n);
        q.discrimination = correlation(x[i], rest);
        if (n > 1)
            itemVariances += q.difficulty * (1 - q.difficulty) * static_cast<double>(n) /
                             static_cast<double>(n - 1);
        if (enough) {
            q.negativeDiscrimination = q.discrimination && *q.discrimination < 0;
            if (q.rightAnswer >= 1 && q.rightAnswer <= 4) {
                const int keyed = bestChose[static_cast<std::size_t>(q.rightAnswer - 1)];
                for (int v = 1; v <= 4; ++v)
                    if (v != q.rightAnswer && bestChose[static_cast<std::size_t>(v - 1)] > keyed)
                        q.bestPreferWrong = true;
            }
        }
        t.questions.push_back(q);
    }

    if (!enough || k < 2)
        return;
    double mean = 0;
    for (const double v : total)
        mean += v;
    mean /= static_cast<double>(n);
    double variance = 0;
    for (const double v : total)
        variance += (v - mean) * (v - mean);
    variance /= static_cast<double>(n - 1);
    if (variance < 1e-12)
        return;
    t.kr20 = static_cast<double>(k) / (k - 1) * (1 - itemVariances / variance);
}

} // namespace

std::optional<long long> journalInstant(std::string_view s) {
    int y, mo, d, h, mi, se;
    if (!digitsAt(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digitsAt(s, 5, 2, mo) ||
        s[7] != '-' || !digitsAt(s, 8, 2, d) || s[10] != 'T' || !digitsAt(s, 11, 2, h) ||
        s[13] != ':' || !digitsAt(s, 14, 2, mi) || s[16] != ':' || !digitsAt(s, 17, 2, se))
        return std::nullopt;
    if (!validDay(y, mo, d) || h > 23 || mi > 59 || se > 60)
        return std::nullopt;
    int offset = 0;
    const std::string_view zone = s.substr(19);
    if (zone != "Z") {
        int oh, om;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digitsAt(zone, 1, 2, oh) ||
            zone[3] != ':' || !digitsAt(zone, 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
    }
    return daysFromCivil(y, mo, d) * 86400 + h * 3600LL + mi * 60LL + se - offset;
}

void sortByDate(std::vector<JournalRecord>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const JournalRecord& a, const JournalRecord& b) {
                         const auto ia = journalInstant(a.date), ib = journalInstant(b.date);
                         if (!ia || !ib)
                             return !ia && ib;
                         return *ia < *ib;
                     });
}

std::string foldCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0 && i + 1 < s.size() &&
            (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            if (c >= 0x410 && c <= 0x42F)
                c += 0x20; // А-Я
            else if (c >= 0x400 && c <= 0x40F)
                c += 0x50; // Ѐ-Џ, Ё among them
            bse::appendUtf8(out, c);
            i += 2;
            continue;
        }
        out += s[i++];
    }
    return out;
}

bool isJournalDay(std::string_view text) {
    int y, m, d;
    return text.size() == 10 && digitsAt(text, 0, 4, y) && text[4] == '-' &&
           digitsAt(text, 5, 2, m) && text[7] == '-' && digitsAt(text, 8, 2, d) &&
           validDay(y, m, d);
}

bool JournalFilter::matches(const JournalRecord& r) const {
    const auto has = [](const std::string& text, const std::string& part) {
        return part.empty() || foldCase(text).find(foldCase(part)) != std::string::npos;
    };
    if (!has(r.topic, topic) || !has(r.learner, learner))
        return false;
    if (since.empty() && until.empty())
        return true;
    if (!journalInstant(r.date))
        return false;
    const std::string_view day = std::string_view(r.date).substr(0, 10);
    return (since.empty() || day >= since) && (until.empty() || day <= until);
}

std::vector<TopicStats> topicStatistics(std::vector<JournalRecord> records) {
    sortByDate(records);
    std::map<std::string, TopicStats> byTopic;
    for (JournalRecord& r : records) {
        TopicStats& t = byTopic[r.topic];
        t.topic = r.topic;
        t.runs.push_back(std::move(r));
    }
    std::vector<TopicStats> out;
    for (auto& [name, t] : byTopic) {
        std::vector<double> shares;
        const JournalRecord* newest = nullptr;
        for (const JournalRecord& r : t.runs) {
            if (r.ended == Ended::Cancelled)
                ++t.cancelled;
            if (r.ended == Ended::Interrupted)
                ++t.interrupted;
            countFocusLost(t, r);
            if (!counts(r))
                continue;
            shares.push_back(shareOf(r));
            ++t.histogram[static_cast<std::size_t>(std::min(9, r.right * 10 / r.questions))];
            if (r.rightAnswers.size() == static_cast<std::size_t>(r.questions))
                newest = &r;
        }
        t.scored = static_cast<int>(shares.size());
        if (!shares.empty()) {
            double sum = 0;
            for (const double s : shares)
                sum += s;
            t.mean = sum / static_cast<double>(shares.size());
            t.median = median(shares);
        }
        t.runCount = t.runs.size();
        if (!t.runs.empty())
            t.base = t.runs.back().base;
        if (newest) {
            t.questionCount = newest->questions;
            t.base = newest->base;
            std::vector<const JournalRecord*> itemRuns;
            for (const JournalRecord& r : t.runs)
                if (counts(r) && r.questions == newest->questions &&
                    r.rightAnswers.size() == static_cast<std::size_t>(r.questions) &&
                    r.answers.size() == static_cast<std::size_t>(r.questions))
                    itemRuns.push_back(&r);
            itemStatistics(t, itemRuns, t.questionCount);
        }
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace results
