// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics.h"

#include "cp1251.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

namespace results {

namespace {

// Counts test runs into the figures of each topic, keeping sums and tallies, plus the runs needed
// for the table. A run gets a Place from its date and its arrival number, then State::add updates
// its topic; State::merge joins the counts of two accumulators, and State::figures turns them into
// TopicStats through median and itemStatistics. Arrival numbers break ties between dates, so runs
// must be added, and accumulators merged, in the order of the journals. Date parsing, case folding
// and the journal filter stand beside this and serve it with checked input.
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
    // The year is made to start in March, so that a leap day falls at its end and does not shift
    // the months before it. January and February belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // The day of that March-based year: (153 * m + 2) / 5 gives the days before month m, with
    // March as 0. For 1 January m is 10, which gives 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years of 146097 days, and 719468 moves day 0 to 1970-01-01. For that date the
    // sum is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool validDay(int y, int m, int d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table. February stands there with 29 days, and the
    // leap rule below takes the 29th away in other years: 2000 has one, 1900 does not.
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m != 2 || d <= 28 || leap;
}

// The caller must have made sure that there are questions; counts does this for the runs that are
// scored.
double shareOf(const JournalRecord& r) {
    return static_cast<double>(r.right) / static_cast<double>(r.questions);
}

// Decides whether a run enters the mean, the median, the histogram and the item figures. A run
// that fails is still counted in runCount and may still be listed.
bool counts(const JournalRecord& r) {
    return r.ended != Ended::Cancelled && r.ended != Ended::Interrupted && r.questions > 0;
}

// Seconds of an H:MM:SS the journal reader has checked; 0 for an empty one.
long long durationSeconds(std::string_view hms) {
    // Each colon moves what was read up by a factor of 60. "1:02:03" goes 1, then 60 + 2 = 62,
    // then 3720 + 3 = 3723. The characters are not checked here.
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

// Where a run stands among the runs by date: those without a date first,
// equal moments in the order they came.
struct Place {
    // Compared first, and false sorts before true, so a run without a readable date is never newer
    // than a dated one.
    bool dated = false;
    long long instant = 0;
    // Differs for each run within an accumulator, so no two places are equal and sorting by place
    // has just one possible outcome.
    std::uint64_t arrived = 0;
    bool operator==(const Place&) const = default;
    bool operator<(const Place& o) const {
        return std::tie(dated, instant, arrived) < std::tie(o.dated, o.instant, o.arrived);
    }
    bool operator>(const Place& o) const { return o < *this; }
    bool operator<=(const Place& o) const { return !(o < *this); }
    bool operator>=(const Place& o) const { return !(*this < o); }
};

// An undated run gets instant 0, so undated runs differ among themselves only by arrival.
Place placeOf(std::optional<long long> instant, std::uint64_t arrived) {
    return {instant.has_value(), instant.value_or(0), arrived};
}

struct Kept {
    Place place;
    JournalRecord record;
};

// One question's choices among the item runs of one score.
struct Cell {
    // Indexed by the choice less one. An answer outside 1 to 4 is counted nowhere and shows up
    // later as the gap to the number of runs.
    std::array<int, 4> chose{};
    int right = 0; // answered as the run's own key says
};

// The item runs of one question count, by score (0 to the count): a score
// no run had holds nothing.
struct ItemCounts {
    struct Score {
        long long runs = 0;
        std::vector<Cell> cells; // per question
    };
    std::vector<Score> byScore;

    // The record must hold as many answers and keys as it has questions, which State::add checks.
    // The score is worked out from the answers and not taken from r.right, so that it agrees with
    // the cells it is stored with.
    void add(const JournalRecord& r) {
        const auto k = static_cast<std::size_t>(r.questions);
        int total = 0;
        for (std::size_t i = 0; i < k; ++i)
            total += right(r, i);
        if (byScore.empty())
            byScore.resize(k + 1);
        Score& score = byScore[static_cast<std::size_t>(total)];
        ++score.runs;
        // Cells are made when a score first occurs, and for later runs this changes nothing. Empty
        // cells therefore mean that no run had this score.
        score.cells.resize(k);
        for (std::size_t i = 0; i < k; ++i) {
            const int a = r.answers[i];
            if (a >= 1 && a <= 4) {
                Cell& c = score.cells[i];
                ++c.chose[static_cast<std::size_t>(a - 1)];
                c.right += a == r.rightAnswers[i];
            }
        }
    }

    void merge(const ItemCounts& later);

    static int right(const JournalRecord& r, std::size_t i) {
        const int a = r.answers[i];
        return a >= 1 && a <= 4 && a == r.rightAnswers[i] ? 1 : 0;
    }
};

// The place of the first such run is kept beside the sums because the table lists the learners in
// that order.
struct FocusOf {
    Place first; // the learner's first run with the focus lost
    FocusLost figures;
};

} // namespace

struct StatisticsAccumulator::State {
    struct Topic {
        std::size_t runCount = 0;
        int cancelled = 0, interrupted = 0, scored = 0;
        double shareSum = 0;
        // Counts how often each share occurred, so memory grows with the different results and not
        // with the runs. Equal fractions such as 1/2 and 2/4 divide to the same double and share
        // an entry.
        std::map<double, long long> shares; // of the scored runs: the median
        std::array<int, 10> histogram{};
        Place newest; // of every run
        std::string newestBase;
        // Can be older than newest, which also covers runs that were stopped or have no keys. Its
        // question count, base and keys are replaced together with it and must stay from the same
        // run.
        std::optional<Place> keyed; // the newest scored run with its keys
        int keyedQuestions = 0;
        std::string keyedBase;
        std::vector<int> keys;
        // Kept apart by question count, as scores out of 20 and out of 30 cannot be correlated
        // together. Only the group of keyedQuestions reaches the report.
        std::map<int, ItemCounts> items; // by question count
        struct Learner {
            std::optional<FocusOf> focus;
            std::vector<Kept> kept; // the newest runs
        };
        std::unordered_map<std::string, Learner> learners;
    };
    // Has no default: whoever makes a State must set it before the first run is added, as the
    // constructor and StatisticsAccumulator::merge do.
    std::size_t runsPerLearner;
    std::uint64_t arrived = 0;
    std::map<std::string, Topic, std::less<>> topics;
    // The topic of the run before: runs of one topic often come together.
    std::pair<const std::string, Topic>* last = nullptr;

    void add(JournalRecord&& r, Place place);
    void merge(State&& later);
    void keep(std::vector<Kept>& kept, JournalRecord&& r, Place place) const;
    TopicStats figures(const std::string& name, const Topic& t) const;
};

namespace {

// The median of counted values in ascending order.
double median(const std::map<double, long long>& values, long long n) {
    // Finds the value at a position of the sorted list without building it. With 0.5 counted twice
    // and 0.8 once, index 1 is less than 2 and gives 0.5; index 2 becomes 0 and gives 0.8.
    const auto at = [&](long long index) {
        for (const auto& [value, count] : values) {
            if (index < count)
                return value;
            index -= count;
        }
        return 0.0;
    };
    // n must be the sum of the counts and above zero. An even number of values takes the mean of
    // the two in the middle.
    return n % 2 ? at(n / 2) : (at(n / 2 - 1) + at(n / 2)) / 2;
}

// Pearson's correlation from the sums of a, a², b, b², ab over n pairs;
// nothing when either side does not vary. Whole-number sums: a spread of
// zero is exactly zero.
std::optional<double> correlation(long double n, long double sa, long double saa, long double sb,
                                  long double sbb, long double sab) {
    if (n < 2)
        return std::nullopt;
    // Both are n² times the variance, and the numerator below is n² times the covariance, so the
    // factor cancels out and no division is needed before the last step.
    const long double va = n * saa - sa * sa, vb = n * sbb - sb * sb;
    if (va <= 0 || vb <= 0)
        return std::nullopt;
    return static_cast<double>((n * sab - sa * sb) / std::sqrt(va * vb));
}

// The item figures of one topic over the counts of its runs with k keyed
// questions, the keys those of the newest.
void itemStatistics(TopicStats& t, const ItemCounts& items, const std::vector<int>& keys) {
    const auto uk = keys.size();
    long long n = 0;
    long double sum = 0, squares = 0;
    // The index is the score itself, so the sums over all runs come from the counts alone: three
    // runs with score 5 add 15 to sum and 75 to squares.
    for (std::size_t total = 0; total < items.byScore.size(); ++total) {
        const long long runs = items.byScore[total].runs;
        n += runs;
        sum += static_cast<long double>(total) * runs;
        squares += static_cast<long double>(total) * total * runs;
    }
    t.itemRuns = static_cast<int>(n);
    // Without item runs the question list stays empty, and the divisions by n below are never
    // reached.
    if (n == 0)
        return;

    // The best 27 % by score, ties at the edge all in: a cut that splits
    // equal scores would pick among them by chance.
    const auto bestCount = static_cast<long long>(std::ceil(0.27 * static_cast<double>(n)));
    const long long rank = std::max<long long>(bestCount, 1);
    std::size_t bestEdge = 0;
    long long above = 0;
    // Walks down from the highest score until enough runs are gathered. With a rank of 3 and
    // scores 9, 8, 8, 8, 5, the edge is 8 and four runs are in the best group.
    for (std::size_t total = items.byScore.size(); total-- > 0;) {
        above += items.byScore[total].runs;
        if (above >= rank) {
            bestEdge = total;
            break;
        }
    }

    // Below this number the figures are still given, but no question is flagged and no reliability
    // is worked out, as a few runs would mostly show chance.
    const bool enough = n >= kMinRunsForReliability;
    const auto ln = static_cast<long double>(n);
    double itemVariances = 0;
    for (std::size_t i = 0; i < uk; ++i) {
        QuestionStats q;
        q.number = static_cast<int>(i) + 1;
        q.rightAnswer = keys[i];
        std::array<int, 4> bestChose{};
        long long right = 0;
        long double rightScores = 0; // the sum of the scores of the runs that got it right
        for (std::size_t total = 0; total < items.byScore.size(); ++total) {
            const ItemCounts::Score& score = items.byScore[total];
            // A score that no run had has no cells, so indexing it would read past the end. The
            // cells that exist are as many as the keys, because both come from the same question
            // count.
            if (score.cells.empty())
                continue;
            const Cell& c = score.cells[i];
            // Counted by the key each run carried, whereas q.rightAnswer is the newest run's key.
            // After a key has changed, the two need not agree.
            right += c.right;
            rightScores += static_cast<long double>(total) * c.right;
            for (std::size_t v = 0; v < 4; ++v) {
                q.variants[v] += c.chose[v];
                if (total >= bestEdge)
                    bestChose[v] += c.chose[v];
            }
        }
        // What is left after the four choices, so an answer outside 1 to 4 counts as none.
        q.unanswered =
            static_cast<int>(n) - (q.variants[0] + q.variants[1] + q.variants[2] + q.variants[3]);
        // The share of right answers, so a higher figure means an easier question.
        q.difficulty = static_cast<double>(right) / static_cast<double>(n);
        // The item x against the rest of the score, total - x.
        const auto lr = static_cast<long double>(right);
        // An answer x is 0 or 1, so x and x² both sum to lr, and the rest comes from expanding
        // (total - x)². With scores 2, 1, 0 and the question right in the first two runs, the rest
        // is 1, 0, 0, and the result is 1 / sqrt(2 * 2) = 0.5.
        q.discrimination =
            correlation(ln, lr, lr, sum - lr, squares - 2 * rightScores + lr, rightScores - lr);
        // The variance of a 0 or 1 item with n - 1 as divisor, the same divisor as the variance of
        // the totals below. Mixing the two kinds would shift the reliability.
        if (n > 1)
            itemVariances += q.difficulty * (1 - q.difficulty) * static_cast<double>(n) /
                             static_cast<double>(n - 1);
        if (enough) {
            q.negativeDiscrimination = q.discrimination && *q.discrimination < 0;
            // A key outside 1 to 4 has no count to compare with, and as an index it would leave
            // the array.
            if (q.rightAnswer >= 1 && q.rightAnswer <= 4) {
                const int keyed = bestChose[static_cast<std::size_t>(q.rightAnswer - 1)];
                // Each wrong variant is compared with the key on its own and must be chosen
                // strictly more often. A tie in the best group raises no flag.
                for (int v = 1; v <= 4; ++v)
                    if (v != q.rightAnswer && bestChose[static_cast<std::size_t>(v - 1)] > keyed)
                        q.bestPreferWrong = true;
            }
        }
        t.questions.push_back(q);
    }

    const auto k = static_cast<int>(uk);
    // KR-20 divides by k - 1, so a single question has no reliability.
    if (!enough || k < 2)
        return;
    const auto variance = static_cast<double>((ln * squares - sum * sum) / (ln * (ln - 1)));
    // When all the runs have the same score there is nothing to divide by. The small bound also
    // catches a remainder left by rounding.
    if (variance < 1e-12)
        return;
    // With 10 questions, item variances of 2 in all and a variance of 5 this is 10 / 9 * (1 -
    // 0.4), about 0.67. It goes below zero when the item variances exceed that of the totals, and
    // is not cut off there.
    t.kr20 = static_cast<double>(k) / (k - 1) * (1 - itemVariances / variance);
}

} // namespace

std::optional<long long> journalInstant(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The length is tested before the first separator is read. 20 characters are the shortest full
    // form, with "Z" as its zone, and they keep the fixed positions below within the text.
    if (!digitsAt(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digitsAt(s, 5, 2, mo) ||
        s[7] != '-' || !digitsAt(s, 8, 2, d) || s[10] != 'T' || !digitsAt(s, 11, 2, h) ||
        s[13] != ':' || !digitsAt(s, 14, 2, mi) || s[16] != ':' || !digitsAt(s, 17, 2, se))
        return std::nullopt;
    // A second of 60 is allowed for a leap second and comes out as the first second of the next
    // minute.
    if (!validDay(y, mo, d) || h > 23 || mi > 59 || se > 60)
        return std::nullopt;
    int offset = 0;
    const std::string_view zone = s.substr(19);
    // Just "Z" or a sign with HH:MM is accepted, directly after the seconds. A fraction of a
    // second or a missing zone makes the whole date unreadable.
    if (zone != "Z") {
        int oh, om;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digitsAt(zone, 1, 2, oh) ||
            zone[3] != ':' || !digitsAt(zone, 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // A zone ahead of UTC has a positive offset, which is subtracted below: 14:03:05+03:00 is
        // the instant 11:03:05 UTC.
        offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
    }
    return daysFromCivil(y, mo, d) * 86400 + h * 3600LL + mi * 60LL + se - offset;
}

// Runs without a readable date go to the front, and equal instants keep their order.
void sortByDate(std::vector<JournalRecord>& records) {
    // Each date read once, not in every comparison.
    std::vector<std::pair<Place, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        order.push_back({placeOf(journalInstant(records[i].date), i), i});
    std::sort(order.begin(), order.end());
    std::vector<JournalRecord> sorted;
    sorted.reserve(records.size());
    for (const auto& [place, i] : order)
        sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
}

// Folds ASCII and the Cyrillic capitals from U+0400 to U+042F, independent of the locale. Other
// characters pass through unchanged.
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
        // A two-byte character is decoded only when its second byte is there and is a continuation
        // byte, so a text cut off in the middle is not read past its end.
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
        // Longer sequences and malformed bytes are copied one byte at a time. Their continuation
        // bytes fail both tests above, so they arrive here in turn and come out as they were.
        out += s[i++];
    }
    return out;
}

bool isJournalDay(std::string_view text) {
    int y, m, d;
    // The length is tested first, which keeps the separators within the text. A date with a time
    // after it is refused.
    return text.size() == 10 && digitsAt(text, 0, 4, y) && text[4] == '-' &&
           digitsAt(text, 5, 2, m) && text[7] == '-' && digitsAt(text, 8, 2, d) &&
           validDay(y, m, d);
}

bool JournalFilter::matches(const JournalRecord& r) const {
    // The date is parsed only when the filter has a day limit; otherwise the other overload does
    // not look at the flag.
    return matches(r, (!since.empty() || !until.empty()) && journalInstant(r.date).has_value());
}

bool JournalFilter::matches(const JournalRecord& r, bool dated) const {
    const auto has = [](const std::string& text, const std::string& part) {
        // Finds the part anywhere in the text, in any case; an empty part leaves the field
        // unfiltered.
        return part.empty() || foldCase(text).find(foldCase(part)) != std::string::npos;
    };
    if (!has(r.topic, topic) || !has(r.learner, learner))
        return false;
    if (since.empty() && until.empty())
        return true;
    // With a limit on either side, a run whose date cannot be read is left out, as nothing shows
    // that it lies within.
    if (!dated)
        return false;
    // YYYY-MM-DD sorts as text just as it does as a date, and both limits are included. The day is
    // the one written, not the UTC day: 2026-12-21T00:30:00+03:00 belongs to the 21st.
    const std::string_view day = std::string_view(r.date).substr(0, 10);
    return (since.empty() || day >= since) && (until.empty() || day <= until);
}

std::vector<TopicStats> topicStatistics(std::vector<JournalRecord> records) {
    StatisticsAccumulator all;
    for (JournalRecord& r : records)
        all.add(std::move(r));
    return all.topics();
}

StatisticsAccumulator::StatisticsAccumulator(std::size_t runsPerLearner)
    : state_(std::make_unique<State>()) {
    state_->runsPerLearner = runsPerLearner;
}

// Defined here and not in the class, because unique_ptr can delete State only where the type is
// complete.
StatisticsAccumulator::~StatisticsAccumulator() = default;

void StatisticsAccumulator::add(JournalRecord&& record) {
    // Must come before the call below, which moves the record and its date away.
    const std::optional<long long> instant = journalInstant(record.date);
    add(std::move(record), instant);
}

void StatisticsAccumulator::add(JournalRecord&& record, std::optional<long long> instant) {
    // The number is taken for each run added, dated or not, so the order of the calls is the order
    // of arrival.
    const Place place = placeOf(instant, state_->arrived++);
    state_->add(std::move(record), place);
}

std::vector<TopicStats> StatisticsAccumulator::topics() const {
    std::vector<TopicStats> out;
    out.reserve(state_->topics.size());
    // The map gives the topics in the byte order of their names. The counts are only read, so more
    // runs may be added afterwards.
    for (const auto& [name, t] : state_->topics)
        out.push_back(state_->figures(name, t));
    return out;
}

void StatisticsAccumulator::State::add(JournalRecord&& r, Place place) {
    // Saves the search in the map when the topic is the same as for the run before.
    if (!last || last->first != r.topic) {
        auto at = topics.find(r.topic);
        if (at == topics.end())
            at = topics.emplace(r.topic, Topic{}).first;
        last = &*at;
    }
    Topic& t = last->second;
    // The first run is taken whatever its place. After that a run has to be newer, so an old
    // journal read last does not change the base name.
    if (t.runCount++ == 0 || t.newest < place) {
        t.newest = place;
        t.newestBase = r.base;
    }
    if (r.ended == Ended::Cancelled)
        ++t.cancelled;
    if (r.ended == Ended::Interrupted)
        ++t.interrupted;
    Topic::Learner& learner = t.learners[r.learner];
    // A missing count is treated like 0, so learners who stayed in the window get no entry in the
    // focus table.
    if (r.focusLost.value_or(0) > 0) {
        if (!learner.focus)
            learner.focus = FocusOf{place, FocusLost{r.learner}};
        FocusOf& f = *learner.focus;
        // Runs may be added out of date order, so the earliest place is looked for and not simply
        // the one that came first.
        f.first = std::min(f.first, place);
        ++f.figures.runs;
        f.figures.times += *r.focusLost;
        f.figures.away += durationSeconds(r.away);
    }
    if (counts(r)) {
        const double share = shareOf(r);
        ++t.scored;
        t.shareSum += share;
        ++t.shares[share];
        // Whole-number tenths: 4 of 7 gives 40 / 7 = 5, the column for 50 to 59 %. A full score
        // would give 10 and is put into the last column.
        ++t.histogram[static_cast<std::size_t>(std::min(9, r.right * 10 / r.questions))];
        const auto k = static_cast<std::size_t>(r.questions);
        if (r.rightAnswers.size() == k) {
            // The keys shown in the report are those of the newest scored run that has a full set,
            // so a corrected key replaces the old one.
            if (!t.keyed || *t.keyed < place) {
                t.keyed = place;
                t.keyedQuestions = r.questions;
                t.keyedBase = r.base;
                t.keys = r.rightAnswers;
            }
            // Item counts need an answer for each question too. A run with keys but without
            // fitting answers still sets the keys above.
            if (r.answers.size() == k)
                t.items[r.questions].add(r);
        }
    }
    // Must stay last: it moves the record, which all the steps above read.
    keep(learner.kept, std::move(r), place);
}

// The other accumulator must hold the runs that came later. It gets a new, empty state with the
// same limit, so it can be used again.
void StatisticsAccumulator::merge(StatisticsAccumulator&& later) {
    state_->merge(std::move(*later.state_));
    later.state_ = std::make_unique<State>();
    later.state_->runsPerLearner = state_->runsPerLearner;
}

void ItemCounts::merge(const ItemCounts& later) {
    // Nothing counted yet, so the other side is taken as a whole. Otherwise both sides have the
    // same question count and their slots match one to one.
    if (byScore.empty()) {
        byScore = later.byScore;
        return;
    }
    for (std::size_t total = 0; total < later.byScore.size() && total < byScore.size(); ++total) {
        const Score& from = later.byScore[total];
        Score& into = byScore[total];
        into.runs += from.runs;
        if (from.cells.empty())
            continue;
        // Makes room when this side had no run with the score; when it had, the size is already
        // the same.
        into.cells.resize(from.cells.size());
        for (std::size_t i = 0; i < from.cells.size(); ++i) {
            for (std::size_t v = 0; v < 4; ++v)
                into.cells[i].chose[v] += from.cells[i].chose[v];
            into.cells[i].right += from.cells[i].right;
        }
    }
}

void StatisticsAccumulator::State::merge(State&& later) {
    // Taken before arrived grows. If 5 runs are held here, the later side's run 0 becomes number
    // 5, so its runs follow all of ours at equal dates.
    const std::uint64_t offset = arrived;
    const auto shifted = [&](Place p) {
        p.arrived += offset;
        return p;
    };
    arrived += later.arrived;
    last = nullptr;
    for (auto& [name, from] : later.topics) {
        auto found = topics.find(name);
        if (found == topics.end())
            found = topics.emplace(name, Topic{}).first;
        Topic& t = found->second;
        // runCount of 0 marks a topic just created, whose newest place means nothing yet. The test
        // must therefore come before the counts are added.
        if (t.runCount == 0 || t.newest < shifted(from.newest)) {
            t.newest = shifted(from.newest);
            t.newestBase = from.newestBase;
        }
        t.runCount += from.runCount;
        t.cancelled += from.cancelled;
        t.interrupted += from.interrupted;
        t.scored += from.scored;
        t.shareSum += from.shareSum;
        for (const auto& [share, count] : from.shares)
            t.shares[share] += count;
        for (std::size_t b = 0; b < t.histogram.size(); ++b)
            t.histogram[b] += from.histogram[b];
        if (from.keyed && (!t.keyed || *t.keyed < shifted(*from.keyed))) {
            t.keyed = shifted(*from.keyed);
            t.keyedQuestions = from.keyedQuestions;
            t.keyedBase = std::move(from.keyedBase);
            t.keys = std::move(from.keys);
        }
        for (const auto& [k, items] : from.items)
            t.items[k].merge(items);
        for (auto& [learnerName, learner] : from.learners) {
            Topic::Learner& into = t.learners[learnerName];
            if (learner.focus) {
                learner.focus->first = shifted(learner.focus->first);
                if (!into.focus) {
                    into.focus = std::move(learner.focus);
                } else {
                    into.focus->first = std::min(into.focus->first, learner.focus->first);
                    into.focus->figures.runs += learner.focus->figures.runs;
                    into.focus->figures.times += learner.focus->figures.times;
                    into.focus->figures.away += learner.focus->figures.away;
                }
            }
            for (Kept& k : learner.kept)
                keep(into.kept, std::move(k.record), shifted(k.place));
        }
    }
}

// The run for the table: every run, or the newest few of its learner.
void StatisticsAccumulator::State::keep(std::vector<Kept>& kept, JournalRecord&& r,
                                        Place place) const {
    if (runsPerLearner == 0 || kept.size() < runsPerLearner) {
        kept.push_back({place, std::move(r)});
        return;
    }
    // The list is not sorted, so the oldest is searched for each time, which is cheap for a few
    // runs. With a limit of 3 and runs of days 1, 4 and 6, day 5 replaces day 1, while day 0 would
    // be dropped.
    const auto oldest = std::min_element(
        kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.place < b.place; });
    if (oldest->place < place) {
        oldest->place = place;
        oldest->record = std::move(r);
    }
}

TopicStats StatisticsAccumulator::State::figures(const std::string& name, const Topic& t) const {
    TopicStats out;
    out.topic = name;
    out.runCount = t.runCount;
    out.runsPerLearner = runsPerLearner;
    out.cancelled = t.cancelled;
    out.interrupted = t.interrupted;
    out.scored = t.scored;
    out.histogram = t.histogram;
    if (t.scored) {
        out.mean = t.shareSum / static_cast<double>(t.scored);
        out.median = median(t.shares, t.scored);
    }

    // Pointers are collected and sorted, so that the records are copied just once, in their final
    // order. They stay valid because the topic is not changed here.
    std::vector<const Kept*> runs;
    std::vector<const FocusOf*> focus;
    for (const auto& [name, learner] : t.learners) {
        for (const Kept& k : learner.kept)
            runs.push_back(&k);
        if (learner.focus)
            focus.push_back(&*learner.focus);
    }
    // The learners come out of an unordered map in no fixed order; sorting by place makes the
    // table run from old to new and the same each time.
    std::sort(runs.begin(), runs.end(),
              [](const Kept* a, const Kept* b) { return a->place < b->place; });
    out.runs.reserve(runs.size());
    for (const Kept* k : runs)
        out.runs.push_back(k->record);

    std::sort(focus.begin(), focus.end(),
              [](const FocusOf* a, const FocusOf* b) { return a->first < b->first; });
    for (const FocusOf* f : focus)
        out.focusLost.push_back(f->figures);

    // The newest run's base is used unless there is a keyed run. Then the keyed run's base
    // replaces it, so that the name, the question count and the keys belong together.
    out.base = t.newestBase;
    if (t.keyed) {
        out.questionCount = t.keyedQuestions;
        out.base = t.keyedBase;
        const auto items = t.items.find(t.keyedQuestions);
        // The group may be missing when the newest keyed runs had no fitting answers. Empty counts
        // then leave the topic with 0 item runs and no questions.
        itemStatistics(out, items == t.items.end() ? ItemCounts{} : items->second, t.keys);
    }
    return out;
}

} // namespace results
