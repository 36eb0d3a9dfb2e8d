// SPDX-License-Identifier: GPL-3.0-or-later
#include "queries.h"

#include "internal.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <span>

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

std::optional<double> optionalReal(const Rows& rows, int i, int c) {
    if (rows.null(i, c))
        return std::nullopt;
    return rows.real(i, c);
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

std::vector<results::TopicStats> statistics(Session& db, const results::JournalFilter& filter,
                                            std::size_t newestRuns) {
    std::vector<std::optional<std::string>> params;
    const std::string where = whereClause(filter, params);
    // Topics in the order of their bytes, as the journal's figures sort them.
    const std::string runs = "(SELECT * FROM runs WHERE " + where + ")";
    const std::string counted =
        "r.ended IS DISTINCT FROM 'cancelled' AND r.ended IS DISTINCT FROM 'interrupted'"
        " AND r.questions > 0";
    std::map<std::string, results::TopicStats> topics;
    orThrow(db.command("BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ"));
    try {
        // Per topic: the counts, the mean and median share, the histogram.
        std::string sql = "SELECT topic, count(*), count(*) FILTER (WHERE ended = 'cancelled'),"
                          " count(*) FILTER (WHERE ended = 'interrupted'),"
                          " count(*) FILTER (WHERE " +
                          counted + "), avg(\"right\"::float8 / questions) FILTER (WHERE " +
                          counted +
                          "), percentile_cont(0.5) WITHIN GROUP (ORDER BY \"right\"::float8 / "
                          "questions) FILTER (WHERE " +
                          counted + ")";
        for (int bin = 0; bin < 10; ++bin)
            sql += ", count(*) FILTER (WHERE " + counted +
                   " AND least(9, \"right\" * 10 / questions) = " + std::to_string(bin) + ")";
        sql += " FROM " + runs + " r GROUP BY topic";
        const Rows summary = orThrow(db.run(sql, params));
        for (int i = 0; i < summary.size(); ++i) {
            results::TopicStats& t = topics[std::string(summary.text(i, 0))];
            t.topic = summary.text(i, 0);
            t.runCount = static_cast<std::size_t>(summary.integer(i, 1));
            t.cancelled = static_cast<int>(summary.integer(i, 2));
            t.interrupted = static_cast<int>(summary.integer(i, 3));
            t.scored = static_cast<int>(summary.integer(i, 4));
            t.mean = summary.null(i, 5) ? 0 : summary.real(i, 5);
            t.median = summary.null(i, 6) ? 0 : summary.real(i, 6);
            for (int bin = 0; bin < 10; ++bin)
                t.histogram[static_cast<std::size_t>(bin)] =
                    static_cast<int>(summary.integer(i, 7 + bin));
        }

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
        const Rows newest = orThrow(
            db.run(std::string("SELECT ") + kRunColumns +
                       " FROM (SELECT *, row_number() OVER"
                       " (PARTITION BY topic ORDER BY date DESC, run_id DESC) AS place FROM " +
                       runs + " r) n WHERE place <= " + std::to_string(newestRuns) +
                       " ORDER BY topic, date, run_id",
                   params));
        for (int i = 0; i < newest.size(); ++i) {
            results::JournalRecord r = decodeRun(newest, i);
            topics[r.topic].runs.push_back(std::move(r));
        }
        for (auto& [name, t] : topics)
            if (!t.runs.empty())
                t.base = t.runs.back().base;

        // The questions are those of the newest counted run with its keys;
        // the item runs are the counted runs with as many questions.
        const std::string keyed =
            "(SELECT DISTINCT ON (topic) topic, questions, base, right_answers"
            " FROM " +
            runs + " r WHERE " + counted +
            " AND cardinality(right_answers) = questions"
            " ORDER BY topic, date DESC, run_id DESC)";
        const std::string items =
            "(SELECT r.topic, r.answers, r.right_answers, k.questions AS k,"
            " (SELECT count(*) FROM unnest(r.answers, r.right_answers) AS v(a, key)"
            "  WHERE a BETWEEN 1 AND 4 AND a = key)::float8 AS total"
            " FROM " +
            runs + " r JOIN keyed k USING (topic) WHERE " + counted +
            " AND r.questions = k.questions"
            " AND cardinality(r.answers) = r.questions AND cardinality(r.right_answers) = "
            "r.questions)";
        // The best 27 % by score, ties at the edge all in.
        const std::string edges = "(SELECT topic, count(*) AS n, var_samp(total) AS variance,"
                                  " (array_agg(total ORDER BY total "
                                  "DESC))[greatest(ceil(0.27::float8 * count(*))::integer, 1)]"
                                  " AS edge FROM items GROUP BY topic)";
        // Each computed once: left to itself the planner may search for the
        // newest run once for every run.
        std::string itemSql = "WITH keyed AS MATERIALIZED " + keyed + ", items AS MATERIALIZED " +
                              items + ", edges AS MATERIALIZED " + edges +
                              " SELECT i.topic, u.q, e.n, e.variance, k.questions, k.base,"
                              " k.right_answers[u.q], sum(u.x), corr(u.x, i.total - u.x)";
        for (int v = 1; v <= 4; ++v)
            itemSql += ", count(*) FILTER (WHERE u.a = " + std::to_string(v) + ")";
        for (int v = 1; v <= 4; ++v)
            itemSql +=
                ", count(*) FILTER (WHERE u.a = " + std::to_string(v) + " AND i.total >= e.edge)";
        itemSql +=
            " FROM items i JOIN edges e USING (topic) JOIN keyed k USING (topic),"
            " LATERAL (SELECT q, a, (a BETWEEN 1 AND 4 AND a = key)::integer::float8 AS x"
            "  FROM unnest(i.answers, i.right_answers) WITH ORDINALITY AS w(a, key, q)) u"
            " GROUP BY i.topic, u.q, e.n, e.variance, k.questions, k.base, k.right_answers[u.q]"
            " ORDER BY i.topic, u.q";
        const Rows item = orThrow(db.run(itemSql, params));
        std::map<std::string, double> itemVariances;
        for (int i = 0; i < item.size(); ++i) {
            results::TopicStats& t = topics[std::string(item.text(i, 0))];
            const long long n = item.integer(i, 2);
            t.itemRuns = static_cast<int>(n);
            t.questionCount = static_cast<int>(item.integer(i, 4));
            t.base = item.text(i, 5);
            results::QuestionStats q;
            q.number = static_cast<int>(item.integer(i, 1));
            q.rightAnswer = static_cast<int>(item.integer(i, 6));
            q.difficulty = item.real(i, 7) / static_cast<double>(n);
            q.discrimination = n >= 2 ? optionalReal(item, i, 8) : std::nullopt;
            std::array<long long, 4> best{};
            int chosen = 0;
            for (std::size_t v = 0; v < 4; ++v) {
                q.variants[v] = static_cast<int>(item.integer(i, 9 + static_cast<int>(v)));
                chosen += q.variants[v];
                best[v] = item.integer(i, 13 + static_cast<int>(v));
            }
            q.unanswered = static_cast<int>(n) - chosen;
            if (n >= results::kMinRunsForReliability) {
                q.negativeDiscrimination = q.discrimination && *q.discrimination < 0;
                if (q.rightAnswer >= 1 && q.rightAnswer <= 4)
                    for (std::size_t v = 0; v < 4; ++v)
                        if (static_cast<int>(v) + 1 != q.rightAnswer &&
                            best[v] > best[static_cast<std::size_t>(q.rightAnswer - 1)])
                            q.bestPreferWrong = true;
            }
            if (n > 1)
                itemVariances[t.topic] += q.difficulty * (1 - q.difficulty) *
                                          static_cast<double>(n) / static_cast<double>(n - 1);
            const int k = t.questionCount;
            if (q.number == k && n >= results::kMinRunsForReliability && k >= 2 &&
                !item.null(i, 3)) {
                const double variance = item.real(i, 3);
                if (variance >= 1e-12)
                    t.kr20 =
                        static_cast<double>(k) / (k - 1) * (1 - itemVariances[t.topic] / variance);
            }
            t.questions.push_back(q);
        }
        orThrow(db.command("COMMIT"));
    } catch (...) {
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
