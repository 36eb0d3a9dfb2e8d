// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figures a teacher reads from the results journal: per topic the scores of
// its runs, and per question how hard it was, whether it tells the stronger
// learners from the weaker, and whether its key looks wrong.
#include "journal.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

// The moment a journal date names, in seconds since 1970 UTC; nothing when
// the text is not of the form 2026-12-21T14:03:05+03:00 (or ...Z).
std::optional<long long> journalInstant(std::string_view date);

// Records in time order, newest last; records without a date (the old
// result log) keep their order and come first.
void sortByDate(std::vector<JournalRecord>& records);

// Lower case of UTF-8 text for Latin and Cyrillic letters, the rest as it is.
std::string foldCase(std::string_view utf8);

// Which records the teacher asked for. Texts match as case-insensitive
// substrings; since and until are dates YYYY-MM-DD, both days included, on
// the record's own local date. A record without a date passes only when no
// date is asked for.
struct JournalFilter {
    std::string topic, learner, since, until;
    bool matches(const JournalRecord& r) const;
    // The same where the record's date is already known to read (dated) or not.
    bool matches(const JournalRecord& r, bool dated) const;
};

// True when text is a date YYYY-MM-DD.
bool isJournalDay(std::string_view text);

struct QuestionStats {
    int number = 0;                       // from 1
    int rightAnswer = 0;                  // as the newest run's base keys it
    double difficulty = 0;                // share of the runs that answered it right
    std::optional<double> discrimination; // nothing where it is undefined
    std::array<int, 4> variants{};        // how often each variant was chosen
    int unanswered = 0;
    bool negativeDiscrimination = false;
    bool bestPreferWrong = false; // the best 27 % chose a wrong variant more than the right one
    bool flagged() const { return negativeDiscrimination || bestPreferWrong; }
};

// The runs of one learner during which the test window lost the focus.
struct FocusLost {
    std::string learner;
    int runs = 0;       // runs with the focus lost at least once
    int times = 0;      // how often, over those runs
    long long away = 0; // seconds without the focus, over those runs
    bool operator==(const FocusLost&) const = default;
};

struct TopicStats {
    std::string topic;
    std::string base; // the newest run's base file name
    // The runs for the table, newest last, cancelled ones too: every run, or
    // the newest as runsPerLearner says (a report over journals), or the
    // topic's newest (a report from the results server).
    std::vector<JournalRecord> runs;
    // How many runs the topic has; more than runs.size() when runs holds only
    // the newest.
    std::size_t runCount = 0;
    // Where not 0, runs holds the newest this many runs of each learner (a
    // report over journals), all the topic's runs otherwise.
    std::size_t runsPerLearner = 0;
    int scored = 0; // runs that count: finished or ended by the time
    int cancelled = 0;
    int interrupted = 0; // the runner stopped during the run, which was not taken up again
    std::vector<FocusLost> focusLost; // by learner, in the order of their first such run
    double mean = 0;                  // mean share of right answers over the scored runs
    double median = 0;
    std::array<int, 10> histogram{}; // scored runs by share: 0-9 %, ..., 90-100 %
    int questionCount = 0;           // of the newest scored run; the questions below are its
    int itemRuns = 0;                // scored runs with that many questions and their keys
    std::optional<double> kr20;      // at least 5 item runs and a spread of scores
    std::vector<QuestionStats> questions;
};

// Item figures and the flags need this many runs to mean anything.
inline constexpr int kMinRunsForReliability = 5;

// The figures of each topic, topics in name order; records as read.
std::vector<TopicStats> topicStatistics(std::vector<JournalRecord> records);

// The same figures taken run by run, in any order, holding counts, not runs:
// per topic the scores' distribution, per question count and score the
// choices of each question (what the best 27 %, the correlations and KR-20
// need), per learner the lost focus and the newest runs for the table.
// Memory grows with topics, learners, question counts and distinct scores,
// never with the runs.
class StatisticsAccumulator {
public:
    // runsPerLearner: how many of each learner's newest runs a topic keeps
    // for its table; 0 keeps them all.
    explicit StatisticsAccumulator(std::size_t runsPerLearner = 0);
    ~StatisticsAccumulator();
    StatisticsAccumulator(const StatisticsAccumulator&) = delete;
    StatisticsAccumulator& operator=(const StatisticsAccumulator&) = delete;

    // A run; instant is journalInstant(record.date), read once by the caller.
    void add(JournalRecord&& record, std::optional<long long> instant);
    void add(JournalRecord&& record);

    // Adds the runs later took, as if they came after these (at equal dates
    // they come after), leaving later empty: runs counted in parts, one
    // part per thread, then joined in the parts' order.
    void merge(StatisticsAccumulator&& later);

    // The figures of each topic, topics in name order, as topicStatistics
    // gives them for the same runs.
    std::vector<TopicStats> topics() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace results
