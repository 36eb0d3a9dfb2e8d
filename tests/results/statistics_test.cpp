// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's figures on small journals worked out by hand.
#include "statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using results::Ended;
using results::JournalRecord;

JournalRecord run(const std::string& topic, std::vector<int> answers, std::vector<int> keys,
                  int minute, Ended ended = Ended::Finished) {
    JournalRecord r;
    r.date = "2026-12-21T10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) +
             ":00+03:00";
    r.topic = topic;
    r.base = topic + ".bse";
    r.learner = "L" + std::to_string(minute);
    r.questions = static_cast<int>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        r.right += answers[i] == keys[i] ? 1 : 0;
    r.wrong = r.questions - r.right;
    r.time = "0:05:00";
    r.ended = ended;
    r.answers = std::move(answers);
    r.rightAnswers = std::move(keys);
    return r;
}

// Topic "A", keys 1 2 3 4, seven scored runs and one cancelled:
//   answers   item scores   total
//   1 2 3 1   1 1 1 0       3
//   1 2 3 1   1 1 1 0       3
//   1 2 4 4   1 1 0 1       3
//   1 3 3 1   1 0 1 0       2
//   1 3 1 4   1 0 0 1       2
//   1 0 2 4   1 0 0 1       2
//   1 0 0 0   1 0 0 0       1   (ended by the time)
// Q1: everyone right, so its score does not vary: discrimination undefined.
// Q2: p = 3/7; with the rest scores 2 2 2 2 2 2 0 (rest of the run without
//     Q2), the sums of products about the means are Sxy = 3/7, Sxx = 12/7,
//     Syy = 6/7, so r = (3/7) / sqrt(12/7 * 6/7) = 3 / sqrt(72) = 0.353553.
// Q3: p = 3/7; Sxy = -4/7, Sxx = 12/7, Syy = 20/7: r = -4 / sqrt(240) = -0.258199.
// Q4: p = 3/7; Sxy = -11/7, Sxx = 12/7, Syy = 34/7: r = -11 / sqrt(408) = -0.544581.
// KR-20 with sample variances: items 3 * (3/7 * 4/7 * 7/6) = 6/7, totals
// (mean 16/7) 4/7, so 4/3 * (1 - (6/7) / (4/7)) = -2/3.
// Best 27 %: ceil(0.27 * 7) = 2 runs, and the third run ties with them at 3,
// so the best are the first three. On Q4 they chose 1, 1, 4: the wrong
// variant 1 twice against the key once: flagged. Q3 is flagged for its
// negative discrimination (the best chose the key 3 twice, 4 once).
// Scores as shares: 3/4 three times, 1/2 three times, 1/4: mean 4/7, median 1/2.
std::vector<JournalRecord> topicA() {
    const std::vector<int> keys = {1, 2, 3, 4};
    return {
        run("A", {1, 2, 3, 1}, keys, 1), run("A", {1, 2, 3, 1}, keys, 2),
        run("A", {1, 2, 4, 4}, keys, 3), run("A", {2, 2, 0, 0}, keys, 4, Ended::Cancelled),
        run("A", {1, 3, 3, 1}, keys, 5), run("A", {1, 3, 1, 4}, keys, 6),
        run("A", {1, 0, 2, 4}, keys, 7), run("A", {1, 0, 0, 0}, keys, 8, Ended::Time),
    };
}

// Topic "B", keys 1 1 1, five runs:
//   answers   item scores   total
//   1 1 1     1 1 1         3
//   1 1 2     1 1 0         2
//   1 2 1     1 0 1         2
//   2 2 1     0 0 1         1
//   2 2 2     0 0 0         0
// Q1: p = 3/5; rest 2 1 1 1 0; Sxy = 1, Sxx = 6/5, Syy = 2: r = sqrt(5/12) = 0.645497.
// Q2: p = 2/5; rest 2 1 2 1 0; Sxy = 3/5, Sxx = 6/5, Syy = 14/5: r = 3 / sqrt(84) = 0.327327.
// Q3: p = 3/5; rest 2 2 1 0 0; Sxy = 0: r = 0.
// KR-20: item sample variances 3/5 * 2/5 * 5/4 = 0.3 each, 0.9 in all; totals
// mean 1.6, squares about it 5.2, sample variance 1.3; 3/2 * (1 - 0.9 / 1.3) = 6/13.
// (With the items' population variances it would be 0.669.)
std::vector<JournalRecord> topicB() {
    const std::vector<int> keys = {1, 1, 1};
    return {
        run("B", {1, 1, 1}, keys, 11), run("B", {1, 1, 2}, keys, 12), run("B", {1, 2, 1}, keys, 13),
        run("B", {2, 2, 1}, keys, 14), run("B", {2, 2, 2}, keys, 15),
    };
}

constexpr double kTolerance = 1e-6;

TEST(TopicStatistics, FiguresOfAMiskeyedTopic) {
    auto records = topicB();
    const auto a = topicA();
    records.insert(records.begin(), a.rbegin(), a.rend()); // order does not matter
    const auto topics = results::topicStatistics(records);
    ASSERT_EQ(topics.size(), 2u);
    const auto& t = topics[0];
    EXPECT_EQ(t.topic, "A");
    EXPECT_EQ(t.runs.size(), 8u);
    EXPECT_EQ(t.runs.front().learner, "L1"); // newest last
    EXPECT_EQ(t.runs.back().learner, "L8");
    EXPECT_EQ(t.scored, 7);
    EXPECT_EQ(t.cancelled, 1);
    EXPECT_EQ(t.itemRuns, 7);
    EXPECT_EQ(t.questionCount, 4);
    EXPECT_NEAR(t.mean, 4.0 / 7, kTolerance);
    EXPECT_NEAR(t.median, 0.5, kTolerance);
    EXPECT_EQ(t.histogram, (std::array<int, 10>{0, 0, 1, 0, 0, 3, 0, 3, 0, 0}));
    ASSERT_TRUE(t.kr20);
    EXPECT_NEAR(*t.kr20, -2.0 / 3, kTolerance);

    struct Expected {
        double difficulty;
        std::optional<double> discrimination;
        std::array<int, 4> variants;
        int unanswered;
        bool negative, bestPreferWrong;
    } expected[] = {
        {1.0, std::nullopt, {7, 0, 0, 0}, 0, false, false},
        {3.0 / 7, 3 / std::sqrt(72.0), {0, 3, 2, 0}, 2, false, false},
        {3.0 / 7, -4 / std::sqrt(240.0), {1, 1, 3, 1}, 1, true, false},
        {3.0 / 7, -11 / std::sqrt(408.0), {3, 0, 0, 3}, 1, true, true},
    };
    ASSERT_EQ(t.questions.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("question " + std::to_string(i + 1));
        const auto& q = t.questions[i];
        const auto& e = expected[i];
        EXPECT_EQ(q.number, static_cast<int>(i) + 1);
        EXPECT_EQ(q.rightAnswer, static_cast<int>(i) + 1);
        EXPECT_NEAR(q.difficulty, e.difficulty, kTolerance);
        ASSERT_EQ(q.discrimination.has_value(), e.discrimination.has_value());
        if (e.discrimination) {
            EXPECT_NEAR(*q.discrimination, *e.discrimination, kTolerance);
        }
        EXPECT_EQ(q.variants, e.variants);
        EXPECT_EQ(q.unanswered, e.unanswered);
        EXPECT_EQ(q.negativeDiscrimination, e.negative);
        EXPECT_EQ(q.bestPreferWrong, e.bestPreferWrong);
        EXPECT_EQ(q.flagged(), e.negative || e.bestPreferWrong);
    }
}

TEST(TopicStatistics, FiguresOfASoundTopic) {
    const auto topics = results::topicStatistics(topicB());
    ASSERT_EQ(topics.size(), 1u);
    const auto& t = topics[0];
    ASSERT_TRUE(t.kr20);
    EXPECT_NEAR(*t.kr20, 6.0 / 13, kTolerance);
    EXPECT_NEAR(t.mean, 8.0 / 15, kTolerance);
    EXPECT_NEAR(t.median, 2.0 / 3, kTolerance);
    const double discrimination[] = {std::sqrt(5.0 / 12), 3 / std::sqrt(84.0), 0};
    const double difficulty[] = {0.6, 0.4, 0.6};
    ASSERT_EQ(t.questions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.questions[i].discrimination);
        EXPECT_NEAR(*t.questions[i].discrimination, discrimination[i], kTolerance);
        EXPECT_NEAR(t.questions[i].difficulty, difficulty[i], kTolerance);
        EXPECT_FALSE(t.questions[i].flagged());
    }
}

TEST(TopicStatistics, ReliabilityAndFlagsWaitForFiveRuns) {
    auto records = topicA();
    records.resize(4); // three scored runs and the cancelled one
    const auto t = results::topicStatistics(records).at(0);
    EXPECT_EQ(t.itemRuns, 3);
    EXPECT_FALSE(t.kr20);
    for (const auto& q : t.questions)
        EXPECT_FALSE(q.flagged());
    // Three runs are enough for a correlation: Q3's is defined.
    EXPECT_TRUE(t.questions.at(2).discrimination);
}

TEST(TopicStatistics, RunsOfAnEditedBaseCountInTheScoresButNotInTheItems) {
    auto records = topicB();
    records.push_back(run("B", {1, 1}, {1, 1}, 1)); // an older run, two questions then
    JournalRecord old;                              // a line of the old log: no keys
    old.topic = "B";
    old.questions = 3;
    old.right = 0;
    old.wrong = 3;
    old.answers = {4, 4, 4};
    records.push_back(old);
    const auto t = results::topicStatistics(records).at(0);
    EXPECT_EQ(t.scored, 7);
    EXPECT_EQ(t.itemRuns, 5);
    EXPECT_NEAR(*t.kr20, 6.0 / 13, kTolerance);
    EXPECT_NEAR(t.mean, (8.0 / 3 + 1 + 0) / 7, kTolerance);
    EXPECT_EQ(t.runs.front().date, ""); // undated first
}

TEST(JournalInstant, DatesWithTheirOffsetsOrderByTheMomentTheyName) {
    struct Case {
        const char* date;
        std::optional<long long> instant;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01T03:00:00+03:00", 0},
        {"2026-12-21T14:03:05+03:00", 1797850985},
        {"2024-02-29T23:59:59-05:30", 1709270999},
        {"2026-02-29T10:00:00+03:00", std::nullopt},
        {"2026-12-21 14:03:05+03:00", std::nullopt},
        {"2026-12-21T14:03:05", std::nullopt},
        {"2026-12-21T24:00:00+03:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(results::journalInstant(c.date), c.instant) << c.date;

    std::vector<JournalRecord> records(3);
    records[0].date = "2026-12-21T12:00:00+03:00"; // 09:00 UTC
    records[1].date = "2026-12-21T10:00:00+00:00"; // 10:00 UTC
    records[2].date = "2026-12-21T08:30:00+00:00"; // 08:30 UTC
    results::sortByDate(records);
    EXPECT_EQ(records[0].date, "2026-12-21T08:30:00+00:00");
    EXPECT_EQ(records[2].date, "2026-12-21T10:00:00+00:00");
}

TEST(JournalFilter, TopicLearnerAndDaysMatchAsATeacherAsks) {
    JournalRecord r;
    r.topic = "Алгебра, 7 класс";
    r.learner = "Ёлкина Мария";
    r.date = "2026-12-21T23:30:00+03:00";
    struct Case {
        results::JournalFilter filter;
        bool matches;
    } cases[] = {
        {{}, true},
        {{"АЛГЕБРА", "", "", ""}, true},
        {{"геометрия", "", "", ""}, false},
        {{"", "ёлкина", "", ""}, true},
        {{"", "ЁЛК", "", ""}, true},
        {{"", "елкина", "", ""}, false},
        {{"", "", "2026-12-21", "2026-12-21"}, true}, // the local day, not the UTC one
        {{"", "", "2026-12-22", ""}, false},
        {{"", "", "", "2026-12-20"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter.matches(r), c.matches)
            << c.filter.topic << "|" << c.filter.learner << "|" << c.filter.since;
    JournalRecord undated = r;
    undated.date.clear();
    EXPECT_TRUE(results::JournalFilter{}.matches(undated));
    EXPECT_FALSE((results::JournalFilter{"", "", "2000-01-01", ""}.matches(undated)));
}

} // namespace

TEST(TopicStatistics, InterruptedRunsCountApartAndLostFocusIsTakenByLearner) {
    // Topic A with an interrupted run added: the figures of the scored runs
    // stay as they were.
    std::vector<JournalRecord> records = topicA();
    records.push_back(run("A", {1, 2, 3, 4}, {1, 2, 3, 4}, 9, Ended::Interrupted));
    const auto lost = [&](std::size_t k, const char* learner, int times, const char* away) {
        records[k].learner = learner;
        records[k].focusLost = times;
        records[k].away = away;
    };
    lost(0, "Аня", 2, "0:01:30");
    lost(1, "Боря", 1, "");
    lost(3, "Аня", 3, "1:00:00"); // the cancelled run
    lost(8, "Аня", 0, "0:00:00"); // the focus never lost: not listed
    records[8].learner = "Вера";
    records[2].focusLost = std::nullopt; // a journal that does not say
    const auto stats = results::topicStatistics(records);
    ASSERT_EQ(stats.size(), 1u);
    const auto& t = stats[0];
    EXPECT_EQ(t.scored, 7);
    EXPECT_EQ(t.cancelled, 1);
    EXPECT_EQ(t.interrupted, 1);
    EXPECT_NEAR(t.mean, 4.0 / 7, 1e-12);
    const std::vector<results::FocusLost> expected = {
        {"Аня", 2, 5, 90 + 3600},
        {"Боря", 1, 1, 0},
    };
    EXPECT_EQ(t.focusLost, expected);
}
