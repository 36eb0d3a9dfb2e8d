// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics taken run by run against the same figures computed the
// plain way, over every run held and sorted: the accumulator must give what
// this gives, for runs in any order.
#include "statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>

namespace {

using results::Ended;
using results::FocusLost;
using results::JournalRecord;
using results::QuestionStats;
using results::TopicStats;

// --- The plain computation: every run held, sorted by date, per topic. ---

bool counts(const JournalRecord& r) {
    // Decides which runs enter the scores. A run with no recorded ending counts, since an empty
    // optional differs from both values. The test on questions also guards the divisions by it in
    // plainStatistics.
    return r.ended != Ended::Cancelled && r.ended != Ended::Interrupted && r.questions > 0;
}

// Each colon multiplies what has been read so far by 60: "01:02:03" goes 60, then (60 + 2) * 60 =
// 3720, then 3723. Expects only digits and colons; an empty string gives 0.
long long seconds(const std::string& hms) {
    long long s = 0, part = 0;
    for (const char c : hms)
        if (c == ':') {
            s = (s + part) * 60;
            part = 0;
        } else {
            part = part * 10 + (c - '0');
        }
    return s + part;
}

// The correlation of two lists of equal length. There is none for fewer than two values or when
// either list does not vary, as when everyone answered a question right.
std::optional<double> pearson(const std::vector<double>& a, const std::vector<double>& b) {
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
    // Compared with a small bound and not with zero, because rounding in the mean can leave a tiny
    // remainder where the values are equal.
    if (saa < 1e-12 || sbb < 1e-12)
        return std::nullopt;
    return sab / std::sqrt(saa * sbb);
}

// Fills the figures per question. The runs must be sorted oldest first and each must hold k
// answers and k keys, since both are indexed up to k without a check.
void plainItems(TopicStats& t, const std::vector<const JournalRecord*>& runs, int k) {
    const std::size_t n = runs.size(), uk = static_cast<std::size_t>(k);
    t.itemRuns = static_cast<int>(n);
    if (n == 0)
        return;
    std::vector<std::vector<double>> x(uk, std::vector<double>(n));
    std::vector<double> total(n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < uk; ++i) {
            const int a = runs[j]->answers[i];
            // Each run is scored by its own key, so a key that was changed later does not alter
            // the score of older runs. An answer outside 1 to 4 is never right.
            x[i][j] = a >= 1 && a <= 4 && a == runs[j]->rightAnswers[i] ? 1 : 0;
            total[j] += x[i][j];
        }
    std::vector<double> sorted = total;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // The lowest score within the best 27 %. With 12 runs, ceil(3.24) = 4, so the edge is the
    // fourth highest total. Later runs are compared with >=, so ties at the edge all belong to the
    // best group, which may then hold more than four.
    const auto best = static_cast<std::size_t>(std::ceil(0.27 * static_cast<double>(n)));
    const double edge = sorted[std::max<std::size_t>(best, 1) - 1];
    const bool enough = static_cast<int>(n) >= results::kMinRunsForReliability;
    double itemVariances = 0;
    for (std::size_t i = 0; i < uk; ++i) {
        QuestionStats q;
        q.number = static_cast<int>(i) + 1;
        // The key shown is that of the newest run, which is last in the list. The check for a
        // preferred wrong variant uses it too.
        q.rightAnswer = runs.back()->rightAnswers[i];
        std::vector<double> rest(n);
        std::array<int, 4> bestChose{};
        double right = 0;
        for (std::size_t j = 0; j < n; ++j) {
            right += x[i][j];
            // The question's own point is taken out of the total, as otherwise it would correlate
            // with itself and look better than it is.
            rest[j] = total[j] - x[i][j];
            const int a = runs[j]->answers[i];
            if (a >= 1 && a <= 4) {
                ++q.variants[static_cast<std::size_t>(a - 1)];
                if (total[j] >= edge)
                    ++bestChose[static_cast<std::size_t>(a - 1)];
            } else {
                ++q.unanswered;
            }
        }
        q.difficulty = right / static_cast<double>(n);
        q.discrimination = pearson(x[i], rest);
        // The sample variance of a list of zeros and ones, p(1 - p) * n / (n - 1). With n = 4 and
        // half of them right it is 0.25 * 4 / 3, about 0.33. The variance of the totals below
        // divides by n - 1 as well, and the two must agree for the KR-20 ratio.
        if (n > 1)
            itemVariances += q.difficulty * (1 - q.difficulty) * static_cast<double>(n) /
                             static_cast<double>(n - 1);
        // With too few runs both warnings stay off, though the discrimination itself is still
        // given. A wrong variant must be chosen by strictly more of the best than the right one; a
        // tie raises nothing.
        if (enough) {
            q.negativeDiscrimination = q.discrimination && *q.discrimination < 0;
            if (q.rightAnswer >= 1 && q.rightAnswer <= 4)
                for (int v = 1; v <= 4; ++v)
                    if (v != q.rightAnswer &&
                        bestChose[static_cast<std::size_t>(v - 1)] >
                            bestChose[static_cast<std::size_t>(q.rightAnswer - 1)])
                        q.bestPreferWrong = true;
        }
        t.questions.push_back(q);
    }
    // KR-20 divides by k - 1, so one question is not enough.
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
    // When all the totals are equal there is no variance to divide by and kr20 stays empty. For k
    // = 5, item variances of 1 in sum and a variance of 2, it is 5/4 * (1 - 1/2) = 0.625.
    if (variance >= 1e-12)
        t.kr20 = static_cast<double>(k) / (k - 1) * (1 - itemVariances / variance);
}

// Takes its own copy of the records, because it sorts them and then moves them into the topics.
std::vector<TopicStats> plainStatistics(std::vector<JournalRecord> records) {
    // Runs without a readable date come first. The sort is stable, so these, and runs with equal
    // dates, keep the order they came in. That order decides which run is the newest, so the sort
    // must not be replaced by an unstable one.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        const auto ia = results::journalInstant(a.date), ib = results::journalInstant(b.date);
        if (!ia || !ib)
            return !ia && ib;
        return *ia < *ib;
    });
    // A map, so the topics come out ordered by name.
    std::map<std::string, TopicStats> byTopic;
    for (JournalRecord& r : records) {
        TopicStats& t = byTopic[r.topic];
        // Copied before the record is moved on the next line, which may leave its topic empty.
        t.topic = r.topic;
        t.runs.push_back(std::move(r));
    }
    std::vector<TopicStats> out;
    for (auto& [name, t] : byTopic) {
        std::vector<double> shares;
        // Points into t.runs, as do the items below, so that vector must not grow or be moved
        // until plainItems is done.
        const JournalRecord* newest = nullptr;
        for (const JournalRecord& r : t.runs) {
            t.cancelled += r.ended == Ended::Cancelled;
            t.interrupted += r.ended == Ended::Interrupted;
            // Lost focus is counted before the check on the ending, so cancelled and interrupted
            // runs add to it too. Learners are listed in the order of their oldest run with lost
            // focus.
            if (r.focusLost.value_or(0) > 0) {
                auto f = std::find_if(t.focusLost.begin(), t.focusLost.end(),
                                      [&](const FocusLost& l) { return l.learner == r.learner; });
                if (f == t.focusLost.end())
                    f = t.focusLost.insert(t.focusLost.end(), FocusLost{r.learner});
                ++f->runs;
                f->times += *r.focusLost;
                f->away += seconds(r.away);
            }
            if (!counts(r))
                continue;
            shares.push_back(static_cast<double>(r.right) / r.questions);
            // Tenths by whole division: 3 of 4 gives 30 / 4 = 7. A full score gives 10 and is put
            // into the last bin, 9, together with the scores from 90 %.
            ++t.histogram[static_cast<std::size_t>(std::min(9, r.right * 10 / r.questions))];
            // The runs go from oldest to newest, so the last one that passes is kept. Without a
            // full key a run still counts in the scores but cannot set the question count.
            if (r.rightAnswers.size() == static_cast<std::size_t>(r.questions))
                newest = &r;
        }
        t.scored = static_cast<int>(shares.size());
        if (!shares.empty()) {
            double sum = 0;
            for (const double s : shares)
                sum += s;
            t.mean = sum / static_cast<double>(shares.size());
            std::sort(shares.begin(), shares.end());
            const std::size_t n = shares.size();
            // For an even count this is the mean of the two middle shares: with four of them,
            // numbers 1 and 2 counting from 0.
            t.median = n % 2 ? shares[n / 2] : (shares[n / 2 - 1] + shares[n / 2]) / 2;
        }
        t.runCount = t.runs.size();
        // A first choice, the newest run of any kind. It is replaced below when there is a newest
        // counted run with a full key.
        if (!t.runs.empty())
            t.base = t.runs.back().base;
        if (newest) {
            t.questionCount = newest->questions;
            t.base = newest->base;
            // Only runs with the same number of questions as the newest one can be set side by
            // side. If a base went from 6 questions to 3, the runs of the other size stay in the
            // scores but are left out here.
            std::vector<const JournalRecord*> items;
            for (const JournalRecord& r : t.runs)
                if (counts(r) && r.questions == newest->questions &&
                    r.rightAnswers.size() == static_cast<std::size_t>(r.questions) &&
                    r.answers.size() == static_cast<std::size_t>(r.questions))
                    items.push_back(&r);
            plainItems(t, items, t.questionCount);
        }
        out.push_back(std::move(t));
    }
    return out;
}

// --- A varied table of runs. ---

std::string two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Runs of three topics by six learners over a few days, in several time
// zones, with equal dates, undated runs, runs of an edited base (another
// question count), unanswered questions, a key that changed, every ending,
// lost focus, and scores that tie at the best 27 % edge.
std::vector<JournalRecord> variedRuns(unsigned seed, int count) {
    // One engine supplies each draw, so adding, removing or moving a call to below changes all the
    // data that follows for the same seed.
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<JournalRecord> runs;
    for (int i = 0; i < count; ++i) {
        JournalRecord r;
        const int topic = below(3);
        r.topic = std::string("Тема ") + "ABC"[topic];
        r.learner = "Ученик " + std::to_string(below(6));
        if (below(15) == 0)
            r.date = ""; // from the old result log
        else
            r.date = "2026-12-" + two(20 + below(3)) + "T" + two(8 + below(4)) + ":" +
                     two(below(3) * 20) + ":00" + (below(2) ? "+03:00" : "Z");
        r.questions = topic == 2 && below(4) == 0 ? 3 : 4 + topic; // an edited base
        // The file name carries the question count, so taking the base from the wrong run shows up
        // as a different name.
        r.base = r.topic + std::to_string(r.questions) + ".bse";
        // About one run in twelve has no key. Its score is still set below, so it must appear in
        // the mean but not in the figures per question.
        const bool keyed = below(12) != 0;
        const int skill = below(5);
        for (int q = 0; q < r.questions; ++q) {
            // Keys go round from 1 to 4, shifted by the topic: question 3 of topic 1 gets 1 + 4 %
            // 4 = 1.
            int key = 1 + (q + topic) % 4;
            if (q == 0 && below(10) == 0)
                key = 1 + key % 4; // the key was changed once
            // Skill runs from 0 to 4. At 4 the key is picked four times in five, at 0 the answer
            // is a plain draw from 0 to 4, where 0 means unanswered.
            int answer = below(5) < skill ? key : below(5);
            if (topic == 1 && q == 1 && skill >= 3 && below(3) != 0)
                answer = 1 + key % 4; // miskeyed: the strong choose another variant
            if (topic == 0 && q == 2 && skill <= 1 && below(2) == 0)
                answer = key; // answered right by the weak: a negative discrimination
            r.answers.push_back(answer);
            if (keyed)
                r.rightAnswers.push_back(key);
            r.right += answer == key;
        }
        r.wrong = r.questions - r.right;
        const int end = below(10);
        // Six runs in ten finish, and one in ten goes to each other ending and to no ending at
        // all.
        r.ended = end < 6   ? std::optional(Ended::Finished)
                  : end < 7 ? std::optional(Ended::Time)
                  : end < 8 ? std::optional(Ended::Cancelled)
                  : end < 9 ? std::optional(Ended::Interrupted)
                            : std::nullopt;
        if (below(4) == 0) {
            r.focusLost = 1 + below(3);
            // The hour has a single digit here, which seconds reads just as well.
            r.away = "0:0" + std::to_string(below(10)) + ":" + two(below(60));
        }
        runs.push_back(std::move(r));
    }
    return runs;
}

int flags = 0; // of the plain computation: the table must raise some

// Sums that depend on the order of adding are compared within a tolerance. The median and the
// difficulty must match exactly: one comes from sorted shares, the other is a whole number divided
// by the run count.
void expectSame(const std::vector<TopicStats>& got, const std::vector<TopicStats>& want,
                const std::string& what) {
    constexpr double kRounding = 1e-12; // the same sums added in another order
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const TopicStats &g = got[i], &w = want[i];
        SCOPED_TRACE(what + ", topic " + w.topic);
        EXPECT_EQ(g.topic, w.topic);
        EXPECT_EQ(g.base, w.base);
        EXPECT_EQ(g.runs, w.runs);
        EXPECT_EQ(g.runCount, w.runCount);
        EXPECT_EQ(g.scored, w.scored);
        EXPECT_EQ(g.cancelled, w.cancelled);
        EXPECT_EQ(g.interrupted, w.interrupted);
        EXPECT_EQ(g.focusLost, w.focusLost);
        EXPECT_NEAR(g.mean, w.mean, kRounding);
        EXPECT_EQ(g.median, w.median);
        EXPECT_EQ(g.histogram, w.histogram);
        EXPECT_EQ(g.questionCount, w.questionCount);
        EXPECT_EQ(g.itemRuns, w.itemRuns);
        // Stops on a mismatch, so neither side is dereferenced while empty.
        ASSERT_EQ(g.kr20.has_value(), w.kr20.has_value());
        if (w.kr20) {
            EXPECT_NEAR(*g.kr20, *w.kr20, kRounding);
        }
        ASSERT_EQ(g.questions.size(), w.questions.size());
        for (std::size_t k = 0; k < g.questions.size(); ++k) {
            const QuestionStats &gq = g.questions[k], &wq = w.questions[k];
            SCOPED_TRACE("question " + std::to_string(wq.number));
            EXPECT_EQ(gq.number, wq.number);
            EXPECT_EQ(gq.rightAnswer, wq.rightAnswer);
            EXPECT_EQ(gq.difficulty, wq.difficulty);
            ASSERT_EQ(gq.discrimination.has_value(), wq.discrimination.has_value());
            if (wq.discrimination) {
                EXPECT_NEAR(*gq.discrimination, *wq.discrimination, kRounding);
            }
            EXPECT_EQ(gq.variants, wq.variants);
            EXPECT_EQ(gq.unanswered, wq.unanswered);
            EXPECT_EQ(gq.negativeDiscrimination, wq.negativeDiscrimination);
            EXPECT_EQ(gq.bestPreferWrong, wq.bestPreferWrong);
            // Counts warnings in the expected figures over all the cases. If none were ever
            // raised, the two comparisons above would only have matched false with false.
            flags += wq.bestPreferWrong + 2 * wq.negativeDiscrimination;
        }
    }
}

TEST(StatisticsAccumulator, GivesThePlainFiguresForRunsInAnyOrder) {
    struct Case {
        unsigned seed;
        int runs;
    };
    // From too few runs for the item figures to enough for every score to tie.
    for (const Case c : {Case{1, 1}, Case{2, 4}, Case{3, 5}, Case{4, 12}, Case{5, 40}, Case{6, 200},
                         Case{7, 1500}}) {
        const std::vector<JournalRecord> runs = variedRuns(c.seed, c.runs);
        const std::vector<TopicStats> want = plainStatistics(runs);
        // In the order written, newest first, and shuffled.
        std::vector<JournalRecord> reversed(runs.rbegin(), runs.rend());
        std::vector<JournalRecord> shuffled = runs;
        // Seeded by the case, so a failure can be repeated with the same library.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(c.seed));
        for (const auto& [order, records] :
             {std::pair{"as written", runs}, std::pair{"reversed", reversed},
              std::pair{"shuffled", shuffled}}) {
            const std::string what = std::to_string(c.runs) + " runs " + order;
            // Equal dates keep the order the runs came in: the plain
            // computation must see them in that order too.
            expectSame(results::topicStatistics(records), plainStatistics(records), what);
            results::StatisticsAccumulator one;
            // Each record is taken by value, so moving it into the accumulator leaves the table
            // whole for the checks that follow.
            for (JournalRecord r : records)
                one.add(std::move(r));
            expectSame(one.topics(), plainStatistics(records), what + ", one by one");
            // Counted in parts (as threads count a large journal), then joined.
            std::vector<std::unique_ptr<results::StatisticsAccumulator>> parts;
            parts.reserve(3);
            for (int p = 0; p < 3; ++p)
                parts.push_back(std::make_unique<results::StatisticsAccumulator>());
            // Splits the table into three runs of neighbours: four records go to parts 0, 0, 1 and
            // 2. With one record, parts 1 and 2 stay empty and are merged that way.
            for (std::size_t i = 0; i < records.size(); ++i)
                parts[i * 3 / records.size()]->add(JournalRecord(records[i]));
            // Merged in rising order, so runs with equal dates meet in the order of the table,
            // which is what the plain computation sees.
            for (int p = 1; p < 3; ++p)
                parts[0]->merge(std::move(*parts[static_cast<std::size_t>(p)]));
            expectSame(parts[0]->topics(), plainStatistics(records), what + ", in parts");
        }
        expectSame(results::topicStatistics(runs), want, std::to_string(c.runs) + " runs");
    }
    EXPECT_GT(flags, 0);
}

TEST(StatisticsAccumulator, KeepsTheNewestRunsOfEachLearnerAndCountsThemAll) {
    const std::vector<JournalRecord> runs = variedRuns(9, 300);
    // 1000 is more than the 300 runs in the table, so with it no run may be dropped.
    for (const std::size_t keep : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        results::StatisticsAccumulator some(keep), later(keep);
        std::vector<JournalRecord> shuffled = runs;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(9));
        // The two halves are counted apart and then merged, so the limit per learner must hold
        // across the merge as well: each half may bring up to `keep` runs of the same learner.
        for (std::size_t i = 0; i < shuffled.size(); ++i)
            (i < shuffled.size() / 2 ? some : later).add(JournalRecord(shuffled[i]));
        some.merge(std::move(later));
        const std::vector<TopicStats> all = plainStatistics(shuffled);
        const std::vector<TopicStats> got = some.topics();
        ASSERT_EQ(got.size(), all.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("keep " + std::to_string(keep) + ", topic " + all[i].topic);
            // The limit affects only the runs that are listed. The counts and the median must
            // still cover those that were dropped.
            EXPECT_EQ(got[i].runCount, all[i].runCount);
            EXPECT_EQ(got[i].runsPerLearner, keep);
            EXPECT_EQ(got[i].scored, all[i].scored);
            EXPECT_EQ(got[i].median, all[i].median);
            // What the table lists: each learner's newest `keep`, oldest first.
            std::map<std::string, std::size_t> seen;
            std::vector<JournalRecord> newest;
            // Goes from newest to oldest and takes a run while its learner has fewer than `keep`.
            // Putting each one at the front turns the list back to oldest first.
            for (auto r = all[i].runs.rbegin(); r != all[i].runs.rend(); ++r)
                if (seen[r->learner]++ < keep)
                    newest.insert(newest.begin(), *r);
            EXPECT_EQ(got[i].runs, newest);
        }
    }
}

} // namespace
