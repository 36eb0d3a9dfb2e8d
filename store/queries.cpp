// SPDX-License-Identifier: GPL-3.0-or-later
#include "queries.h"

#include "internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <span>
#include <thread>
#include <utility>

namespace store {
namespace {

using detail::orThrow;

constexpr int kFetchRows = 5000;

// The journal's case folding (results::foldCase: Latin and Cyrillic
// letters) in SQL, whatever the database's locale.
std::string folded(const std::string& column) {
    return "translate(" + column +
           ", 'ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏ',"
           " 'abcdefghijklmnopqrstuvwxyzабвгдежзийклмнопрстуфхцчшщъыьэюяѐёђѓєѕіїјљњћќѝўџ')";
}

// The columns a run is read back with, in the order decodeRun takes them.
const char* const kRunColumns =
    "to_char(date AT TIME ZONE 'UTC' + utc_offset * interval '1 second',"
    " 'YYYY-MM-DD\"T\"HH24:MI:SS'), utc_offset, topic, base, learner, questions, \"right\","
    " wrong, floor(extract(epoch FROM time))::bigint, ended, array_to_string(answers, ' '),"
    " array_to_string(right_answers, ' '), host, continued, focus_lost,"
    " floor(extract(epoch FROM away))::bigint";

std::string twoDigits(long long v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string offsetText(long long seconds) {
    const char sign = seconds < 0 ? '-' : '+';
    const long long a = std::llabs(seconds);
    return sign + twoDigits(a / 3600) + ":" + twoDigits(a % 3600 / 60);
}

std::string spentText(long long seconds) {
    return std::to_string(seconds / 3600) + ":" + twoDigits(seconds % 3600 / 60) + ":" +
           twoDigits(seconds % 60);
}

std::vector<int> numbers(std::string_view spaced) {
    std::vector<int> out;
    std::size_t i = 0;
    while (i < spaced.size()) {
        const std::size_t end = std::min(spaced.find(' ', i), spaced.size());
        out.push_back(std::atoi(std::string(spaced.substr(i, end - i)).c_str()));
        i = end + 1;
    }
    return out;
}

// The run in row i, from column `at` on (kRunColumns).
results::JournalRecord decodeRun(const Rows& rows, int i, int at = 0) {
    results::JournalRecord r;
    r.date = std::string(rows.text(i, at)) + offsetText(rows.integer(i, at + 1));
    r.topic = rows.text(i, at + 2);
    r.base = rows.text(i, at + 3);
    r.learner = rows.text(i, at + 4);
    r.questions = static_cast<int>(rows.integer(i, at + 5));
    r.right = static_cast<int>(rows.integer(i, at + 6));
    r.wrong = static_cast<int>(rows.integer(i, at + 7));
    r.time = spentText(rows.integer(i, at + 8));
    if (!rows.null(i, at + 9))
        r.ended = results::endedFromName(rows.text(i, at + 9));
    r.answers = numbers(rows.text(i, at + 10));
    r.rightAnswers = numbers(rows.text(i, at + 11));
    r.host = rows.text(i, at + 12);
    if (!rows.null(i, at + 13))
        r.continued = static_cast<int>(rows.integer(i, at + 13));
    if (!rows.null(i, at + 14))
        r.focusLost = static_cast<int>(rows.integer(i, at + 14));
    if (!rows.null(i, at + 15))
        r.away = spentText(rows.integer(i, at + 15));
    return r;
}

// Ends a failed transaction; a connection already lost has nothing to end.
void rollback(Session& db) {
    [[maybe_unused]] const bse::Result<void> ended = db.command("ROLLBACK");
}

} // namespace

std::string whereClause(const results::JournalFilter& filter,
                        std::vector<std::optional<std::string>>& params) {
    std::string where = "TRUE";
    const auto param = [&](const std::string& value) {
        params.emplace_back(value);
        return "$" + std::to_string(params.size());
    };
    // strpos rather than LIKE: a '%' or '_' in what the teacher typed is
    // just a character.
    if (!filter.topic.empty())
        where += " AND strpos(" + folded("topic") + ", " + param(results::foldCase(filter.topic)) +
                 ") > 0";
    if (!filter.learner.empty())
        where += " AND strpos(" + folded("learner") + ", " +
                 param(results::foldCase(filter.learner)) + ") > 0";
    // Local dates: the moment shifted by the computer's own offset. The
    // first condition of each pair lets the index on date narrow the scan
    // (no offset is more than 16 hours).
    const char* local = "(date AT TIME ZONE 'UTC' + utc_offset * interval '1 second')::date";
    if (!filter.since.empty()) {
        const std::string p = param(filter.since);
        where += " AND date >= (" + p + "::date - interval '16 hours') AT TIME ZONE 'UTC'";
        where += std::string(" AND ") + local + " >= " + p + "::date";
    }
    if (!filter.until.empty()) {
        const std::string p = param(filter.until);
        where += " AND date < (" + p + "::date + interval '40 hours') AT TIME ZONE 'UTC'";
        where += std::string(" AND ") + local + " <= " + p + "::date";
    }
    return where;
}

namespace {

void readRuns(Session& db, const results::JournalFilter& filter,
              std::span<const std::function<void(results::JournalRecord&&)>> passes) {
    std::vector<std::optional<std::string>> params;
    const std::string where = whereClause(filter, params);
    orThrow(db.command("BEGIN READ ONLY"));
    try {
        // A second pass reads the cursor again from its start: the same
        // runs of the same snapshot, which the server keeps, not this side.
        orThrow(db.run(std::string("DECLARE quiz_runs ") +
                           (passes.size() > 1 ? "SCROLL" : "NO SCROLL") + " CURSOR FOR SELECT " +
                           kRunColumns + " FROM runs WHERE " + where + " ORDER BY date, run_id",
                       params));
        for (std::size_t pass = 0; pass < passes.size(); ++pass) {
            if (pass > 0)
                orThrow(db.command("MOVE ABSOLUTE 0 IN quiz_runs"));
            while (true) {
                const Rows rows =
                    orThrow(db.run("FETCH " + std::to_string(kFetchRows) + " FROM quiz_runs"));
                for (int i = 0; i < rows.size(); ++i)
                    passes[pass](decodeRun(rows, i));
                if (rows.size() < kFetchRows)
                    break;
            }
        }
        orThrow(db.command("COMMIT"));
    } catch (...) {
        rollback(db);
        throw;
    }
}

// What counts towards a topic's scores: finished or ended by the time; the
// columns of the runs named `r`.
constexpr const char* kCounted =
    "r.ended IS DISTINCT FROM 'cancelled' AND r.ended IS DISTINCT FROM 'interrupted'"
    " AND r.questions > 0";

// A text array of the server ('{"a","b"}') holding the given texts.
std::string textArray(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (const std::string& t : texts) {
        out += out.size() > 1 ? ",\"" : "\"";
        for (const char c : t) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The numbers of an array as the server writes it ("{1,2,0}").
void arrayNumbers(std::string_view text, std::vector<int>& out) {
    out.clear();
    int v = 0;
    bool in = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            in = true;
        } else if (in) {
            out.push_back(v);
            v = 0;
            in = false;
        }
    }
}

// The item figures of one topic, tallied run by run: per question, how often
// each variant (0 for none) was chosen by the runs of each total score, and
// how often it was answered right by them. The figures come out as
// results::topicStatistics computes them over the same runs.
class ItemTally {
public:
    explicit ItemTally(int questions)
        : k_(static_cast<std::size_t>(questions)), byTotal_(k_ + 1), chosen_(k_ * 5 * (k_ + 1)),
          right_(k_ * (k_ + 1)) {}

    void add(const std::vector<int>& answers, const std::vector<int>& keys) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < k_; ++i)
            total += answers[i] >= 1 && answers[i] <= 4 && answers[i] == keys[i];
        ++byTotal_[total];
        for (std::size_t i = 0; i < k_; ++i) {
            const int a = answers[i] >= 1 && answers[i] <= 4 ? answers[i] : 0;
            ++chosen_[(i * 5 + static_cast<std::size_t>(a)) * (k_ + 1) + total];
            if (a != 0 && a == keys[i])
                ++right_[i * (k_ + 1) + total];
        }
    }

    // Adds the runs another tally of the same questions counted.
    void merge(const ItemTally& other) {
        for (auto [into, from] :
             {std::pair{&byTotal_, &other.byTotal_}, std::pair{&chosen_, &other.chosen_},
              std::pair{&right_, &other.right_}})
            for (std::size_t i = 0; i < into->size(); ++i)
                (*into)[i] += (*from)[i];
    }

    // Fills the topic's item figures; keys are those of its newest keyed run.
    void fill(results::TopicStats& t, const std::vector<int>& keys) const {
        long long n = 0;
        for (const long long c : byTotal_)
            n += c;
        t.itemRuns = static_cast<int>(n);
        if (n == 0)
            return;
        const auto dn = static_cast<double>(n);
        // The best 27 % by score, ties at the edge all in.
        const auto bestCount = static_cast<long long>(std::ceil(0.27 * dn));
        std::size_t edge = k_;
        for (long long seen = 0;; --edge) {
            seen += byTotal_[edge];
            if (seen >= std::max<long long>(bestCount, 1) || edge == 0)
                break;
        }
        double totalSum = 0;
        for (std::size_t s = 0; s <= k_; ++s)
            totalSum += static_cast<double>(byTotal_[s]) * static_cast<double>(s);
        const bool enough = n >= results::kMinRunsForReliability;
        double itemVariances = 0;
        for (std::size_t i = 0; i < k_; ++i) {
            results::QuestionStats q;
            q.number = static_cast<int>(i) + 1;
            q.rightAnswer = keys[i];
            std::array<long long, 5> best{};
            long long right = 0;
            for (std::size_t s = 0; s <= k_; ++s) {
                for (std::size_t a = 0; a < 5; ++a) {
                    const long long c = chosen_[(i * 5 + a) * (k_ + 1) + s];
                    if (a > 0)
                        q.variants[a - 1] += static_cast<int>(c);
                    else
                        q.unanswered += static_cast<int>(c);
                    if (s >= edge)
                        best[a] += c;
                }
                right += right_[i * (k_ + 1) + s];
            }
            q.difficulty = static_cast<double>(right) / dn;
            q.discrimination = correlation(i, static_cast<double>(right), totalSum, dn);
            if (n > 1)
                itemVariances += q.difficulty * (1 - q.difficulty) * dn / (dn - 1);
            if (enough) {
                q.negativeDiscrimination = q.discrimination && *q.discrimination < 0;
                if (q.rightAnswer >= 1 && q.rightAnswer <= 4)
                    for (std::size_t v = 1; v <= 4; ++v)
                        if (static_cast<int>(v) != q.rightAnswer &&
                            best[v] > best[static_cast<std::size_t>(q.rightAnswer)])
                            q.bestPreferWrong = true;
            }
            t.questions.push_back(q);
        }
        const int k = static_cast<int>(k_);
        if (!enough || k < 2)
            return;
        const double mean = totalSum / dn;
        double variance = 0;
        for (std::size_t s = 0; s <= k_; ++s)
            variance += static_cast<double>(byTotal_[s]) * (static_cast<double>(s) - mean) *
                        (static_cast<double>(s) - mean);
        variance /= dn - 1;
        if (variance >= 1e-12)
            t.kr20 = static_cast<double>(k) / (k - 1) * (1 - itemVariances / variance);
    }

private:
    // Pearson's correlation of question i's right answers with the rest of
    // the score, over the runs grouped by total; nothing without spread.
    std::optional<double> correlation(std::size_t i, double right, double totalSum,
                                      double n) const {
        if (n < 2)
            return std::nullopt;
        const double mx = right / n, my = (totalSum - right) / n;
        double sxy = 0, sxx = 0, syy = 0;
        for (std::size_t s = 0; s <= k_; ++s) {
            const auto ones = static_cast<double>(right_[i * (k_ + 1) + s]);
            const double zeros = static_cast<double>(byTotal_[s]) - ones;
            const double total = static_cast<double>(s);
            for (const auto& [x, c] : {std::pair{1.0, ones}, std::pair{0.0, zeros}}) {
                const double dx = x - mx, dy = total - x - my;
                sxy += c * dx * dy;
                sxx += c * dx * dx;
                syy += c * dy * dy;
            }
        }
        constexpr double kNone = 1e-12;
        if (sxx < kNone || syy < kNone)
            return std::nullopt;
        return sxy / std::sqrt(sxx * syy);
    }

    std::size_t k_;
    std::vector<long long> byTotal_; // runs by total score
    std::vector<long long> chosen_;  // [question][variant 0-4][total]
    std::vector<long long> right_;   // [question][total]
};

// The median of the shares of the runs, given how many runs had each share.
double medianShare(std::map<double, long long>& shares, long long n) {
    const auto at = [&](long long place) {
        long long seen = 0;
        for (const auto& [share, count] : shares) {
            seen += count;
            if (seen > place)
                return share;
        }
        return 0.0;
    };
    return n % 2 ? at(n / 2) : (at(n / 2 - 1) + at(n / 2)) / 2;
}

// The keys of the newest keyed run of each topic that has one.
using TopicKeys = std::map<std::string, std::vector<int>>;
using Tallies = std::map<std::string, ItemTally>;

// The pages of the runs table from `from` to before `to` (to the end when
// to is nothing), as a condition on the rows' place, its bounds appended
// to params.
std::string pageRange(long long from, std::optional<long long> to,
                      std::vector<std::optional<std::string>>& params) {
    params.emplace_back("(" + std::to_string(from) + ",0)");
    std::string range = "r.ctid >= $" + std::to_string(params.size()) + "::tid";
    if (to) {
        params.emplace_back("(" + std::to_string(*to) + ",0)");
        range += " AND r.ctid < $" + std::to_string(params.size()) + "::tid";
    }
    return range;
}

// Tallies the item runs (counted, with as many questions, answers and keys
// as the topic's newest keyed run) of the topics in keys that lie in `pages`
// of the table, as they come a few thousand at a time, into tallies.
void tallyItems(Session& db, const std::string& where, const std::string& pages,
                const std::vector<std::optional<std::string>>& params, const TopicKeys& keys,
                Tallies& tallies) {
    orThrow(db.run("DECLARE quiz_items NO SCROLL CURSOR FOR SELECT r.topic, r.questions,"
                   " r.answers, r.right_answers FROM runs r WHERE (" +
                       where + ") AND " + pages + " AND " + kCounted +
                       " AND cardinality(r.answers) = r.questions"
                       " AND cardinality(r.right_answers) = r.questions",
                   params));
    std::vector<int> answers, runKeys;
    while (true) {
        const Rows rows =
            orThrow(db.run("FETCH " + std::to_string(kFetchRows) + " FROM quiz_items"));
        for (int i = 0; i < rows.size(); ++i) {
            const auto k = keys.find(std::string(rows.text(i, 0)));
            if (k == keys.end() || static_cast<std::size_t>(rows.integer(i, 1)) != k->second.size())
                continue;
            arrayNumbers(rows.text(i, 2), answers);
            arrayNumbers(rows.text(i, 3), runKeys);
            tallies.try_emplace(k->first, static_cast<int>(k->second.size()))
                .first->second.add(answers, runKeys);
        }
        if (rows.size() < kFetchRows)
            break;
    }
    orThrow(db.command("CLOSE quiz_items"));
}

// The same on a session of its own in the snapshot of the report's; false
// when no second session can be had (the caller reads the pages itself).
bool tallyItemsBeside(const Session& db, const std::string& snapshot, const std::string& where,
                      const std::string& pages,
                      const std::vector<std::optional<std::string>>& params, const TopicKeys& keys,
                      Tallies& tallies) {
    bse::Result<Session> other = db.another();
    if (!other)
        return false;
    orThrow(other->command("BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ"));
    // The name the server gave the snapshot: hexadecimal digits and dashes.
    if (snapshot.empty() ||
        snapshot.find_first_not_of("0123456789ABCDEFabcdef-") != std::string::npos)
        detail::fail("the results server named its snapshot strangely");
    orThrow(other->command("SET TRANSACTION SNAPSHOT '" + snapshot + "'"));
    tallyItems(*other, where, pages, params, keys, tallies);
    orThrow(other->command("COMMIT"));
    return true;
}

// The answers of the item runs are the bulk of what the report reads: they
// are read in this many parts of the table at once, each on a session of its
// own, while the report's session reads the rest.
constexpr int kItemParts = 3;

// One part of the table whose item runs are tallied beside the report's
// session.
struct ItemPart {
    std::string pages;
    std::vector<std::optional<std::string>> params;
    Tallies tallies;
    std::optional<bse::Result<bool>> done;
    std::thread reader;
};

// Every figure of the report, from the server: the counts it groups (runs by
// topic, end, questions and right answers; focus lost by learner), the newest
// runs and the newest keyed run of each topic through the index on date, and
// the item figures tallied from the answers of the runs that take part, read
// beside the rest on a second session. All in one snapshot.
std::vector<results::TopicStats> statistics(Session& db, const results::JournalFilter& filter,
                                            std::size_t newestRuns) {
    std::vector<std::optional<std::string>> params;
    const std::string where = whereClause(filter, params);
    const std::string runs = "(SELECT * FROM runs WHERE " + where + ")";
    std::map<std::string, results::TopicStats> topics;
    orThrow(db.command("BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ"));
    std::vector<ItemPart> parts(kItemParts);
    try {
        const std::string snapshot(orThrow(db.run("SELECT pg_export_snapshot()")).text(0, 0));
        // The questions are those of the newest counted run with its keys,
        // found for each topic through the index on topic and date.
        std::vector<std::optional<std::string>> listed = params;
        const Rows newestKeyed = orThrow(
            db.run("WITH RECURSIVE names AS (SELECT min(topic) AS name FROM runs UNION ALL"
                   " SELECT (SELECT min(topic) FROM runs WHERE topic > names.name) FROM names"
                   " WHERE names.name IS NOT NULL)"
                   " SELECT t.name, k.base, k.right_answers FROM names t CROSS JOIN LATERAL"
                   " (SELECT base, right_answers FROM " +
                       runs + " r WHERE r.topic = t.name AND " + kCounted +
                       " AND cardinality(r.right_answers) = r.questions"
                       " ORDER BY date DESC, run_id DESC LIMIT 1) k",
                   params));
        TopicKeys keys;
        for (int i = 0; i < newestKeyed.size(); ++i) {
            std::vector<int>& k = keys[std::string(newestKeyed.text(i, 0))];
            arrayNumbers(newestKeyed.text(i, 2), k);
            results::TopicStats& t = topics[std::string(newestKeyed.text(i, 0))];
            t.questionCount = static_cast<int>(k.size());
            t.base = newestKeyed.text(i, 1);
        }

        // The item runs, part by part of the table, beside the rest.
        const long long pages = orThrow(db.run("SELECT pg_relation_size('runs')"
                                               " / current_setting('block_size')::bigint"))
                                    .integer(0, 0);
        for (int p = 0; p < kItemParts; ++p) {
            ItemPart& part = parts[static_cast<std::size_t>(p)];
            part.params = params;
            part.pages = pageRange(pages * p / kItemParts,
                                   p + 1 < kItemParts ? std::optional(pages * (p + 1) / kItemParts)
                                                      : std::nullopt,
                                   part.params);
            part.reader = std::thread([&db, &snapshot, &where, &keys, &part] {
                part.done = detail::guarded([&] {
                    return tallyItemsBeside(db, snapshot, where, part.pages, part.params, keys,
                                            part.tallies);
                });
            });
        }

        // The scores: runs by topic, end, questions and right answers.
        const Rows scores = orThrow(db.run(
            std::string("SELECT topic, coalesce(ended, ''), questions, \"right\", count(*) FROM ") +
                runs + " r GROUP BY 1, 2, 3, 4",
            params));
        std::map<std::string, std::map<double, long long>> shares;
        std::map<std::string, std::map<int, long long>> rightByQuestions;
        for (int i = 0; i < scores.size(); ++i) {
            const std::string topic(scores.text(i, 0));
            results::TopicStats& t = topics[topic];
            t.topic = topic;
            const std::string_view ended = scores.text(i, 1);
            const long long questions = scores.integer(i, 2), right = scores.integer(i, 3);
            const long long count = scores.integer(i, 4);
            t.runCount += static_cast<std::size_t>(count);
            if (ended == "cancelled")
                t.cancelled += static_cast<int>(count);
            if (ended == "interrupted")
                t.interrupted += static_cast<int>(count);
            if (ended == "cancelled" || ended == "interrupted" || questions <= 0)
                continue;
            t.scored += static_cast<int>(count);
            shares[topic][static_cast<double>(right) / static_cast<double>(questions)] += count;
            rightByQuestions[topic][static_cast<int>(questions)] += right * count;
            t.histogram[static_cast<std::size_t>(std::min<long long>(9, right * 10 / questions))] +=
                static_cast<int>(count);
        }
        std::vector<std::string> names;
        for (auto& [name, t] : topics) {
            names.push_back(name);
            if (t.scored == 0)
                continue;
            double sum = 0;
            for (const auto& [questions, right] : rightByQuestions[name])
                sum += static_cast<double>(right) / questions;
            t.mean = sum / t.scored;
            t.median = medianShare(shares[name], t.scored);
        }
        listed.emplace_back(textArray(names));
        const std::string topicList = "unnest($" + std::to_string(listed.size()) + "::text[])";

        // Per topic and learner: the runs with the focus lost, in the order
        // of each learner's first such run.
        const Rows lost =
            orThrow(db.run("SELECT topic, learner, count(*), sum(focus_lost),"
                           " coalesce(floor(extract(epoch FROM sum(away)))::bigint, 0) FROM " +
                               runs +
                               " r WHERE focus_lost > 0 GROUP BY topic, learner"
                               " ORDER BY topic, min(date), learner",
                           params));
        for (int i = 0; i < lost.size(); ++i)
            topics[std::string(lost.text(i, 0))].focusLost.push_back(
                {std::string(lost.text(i, 1)), static_cast<int>(lost.integer(i, 2)),
                 static_cast<int>(lost.integer(i, 3)), lost.integer(i, 4)});

        // The newest runs of each topic for the table, oldest of them first.
        const Rows newest =
            orThrow(db.run(std::string("SELECT ") + kRunColumns + " FROM " + topicList +
                               " AS t(name) CROSS JOIN LATERAL (SELECT * FROM " + runs +
                               " r WHERE r.topic = t.name ORDER BY date DESC, run_id DESC LIMIT " +
                               std::to_string(newestRuns) + ") n ORDER BY topic, date, run_id",
                           listed));
        for (int i = 0; i < newest.size(); ++i) {
            results::JournalRecord r = decodeRun(newest, i);
            topics[r.topic].runs.push_back(std::move(r));
        }
        for (auto& [name, t] : topics)
            if (!t.runs.empty() && t.questionCount == 0)
                t.base = t.runs.back().base;

        Tallies tallies;
        for (ItemPart& part : parts) {
            part.reader.join();
            // A server with no connection to spare: the part is read here.
            if (!orThrow(*std::move(part.done)))
                tallyItems(db, where, part.pages, part.params, keys, part.tallies);
            for (auto& [name, tally] : part.tallies)
                tallies.try_emplace(name, static_cast<int>(keys.at(name).size()))
                    .first->second.merge(tally);
        }
        for (const auto& [name, k] : keys)
            if (topics.contains(name))
                tallies.try_emplace(name, static_cast<int>(k.size()))
                    .first->second.fill(topics[name], k);
        orThrow(db.command("COMMIT"));
    } catch (...) {
        for (ItemPart& part : parts)
            if (part.reader.joinable())
                part.reader.join();
        rollback(db);
        throw;
    }
    std::vector<results::TopicStats> out;
    out.reserve(topics.size());
    for (auto& [name, t] : topics)
        out.push_back(std::move(t));
    return out;
}

} // namespace

bse::Result<void> forEachRun(Session& db, const results::JournalFilter& filter,
                             const std::function<void(results::JournalRecord&&)>& take) {
    return detail::guarded([&] { readRuns(db, filter, std::span(&take, 1)); });
}

bse::Result<void> forEachRunTwice(Session& db, const results::JournalFilter& filter,
                                  const std::function<void(results::JournalRecord&&)>& first,
                                  const std::function<void(results::JournalRecord&&)>& second) {
    const std::function<void(results::JournalRecord &&)> passes[] = {first, second};
    return detail::guarded([&] { readRuns(db, filter, passes); });
}

bse::Result<std::vector<results::TopicStats>>
topicStatistics(Session& db, const results::JournalFilter& filter, std::size_t newestRuns) {
    return detail::guarded([&] { return statistics(db, filter, newestRuns); });
}

} // namespace store
