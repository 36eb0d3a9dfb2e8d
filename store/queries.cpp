// SPDX-License-Identifier: GPL-3.0-or-later
#include "queries.h"

#include <cstdlib>

namespace store {
namespace {

constexpr int kFetchRows = 5000;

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

} // namespace

std::string whereClause(const RunFilter& filter, std::vector<std::optional<std::string>>& params) {
    std::string where = "TRUE";
    const auto param = [&](const std::string& value) {
        params.emplace_back(value);
        return "$" + std::to_string(params.size());
    };
    // strpos rather than LIKE: a '%' or '_' in what the teacher typed is
    // just a character.
    if (!filter.topic.empty())
        where += " AND strpos(lower(topic), lower(" + param(filter.topic) + ")) > 0";
    if (!filter.learner.empty())
        where += " AND strpos(lower(learner), lower(" + param(filter.learner) + ")) > 0";
    // Local dates: the moment shifted by the computer's own offset. The
    // first condition of each pair lets the index on date narrow the scan
    // (no offset is more than 15 hours).
    const char* local = "(date AT TIME ZONE 'UTC' + utc_offset * interval '1 second')::date";
    if (!filter.since.empty()) {
        const std::string p = param(filter.since);
        where += " AND date >= (" + p + "::date - interval '15 hours') AT TIME ZONE 'UTC'";
        where += std::string(" AND ") + local + " >= " + p + "::date";
    }
    if (!filter.until.empty()) {
        const std::string p = param(filter.until);
        where += " AND date < (" + p + "::date + interval '39 hours') AT TIME ZONE 'UTC'";
        where += std::string(" AND ") + local + " <= " + p + "::date";
    }
    return where;
}

void forEachRun(Session& db, const RunFilter& filter,
                const std::function<void(exchange::JournalRecord&&)>& take) {
    std::vector<std::optional<std::string>> params;
    const std::string where = whereClause(filter, params);
    db.command("BEGIN READ ONLY");
    try {
        db.run("DECLARE quiz_runs NO SCROLL CURSOR FOR SELECT"
               " to_char(date AT TIME ZONE 'UTC' + utc_offset * interval '1 second',"
               "  'YYYY-MM-DD\"T\"HH24:MI:SS'), utc_offset, topic, base, learner, questions,"
               " \"right\", wrong, floor(extract(epoch FROM time))::bigint, ended,"
               " array_to_string(answers, ' '), array_to_string(right_answers, ' '), host"
               " FROM runs WHERE " +
                   where + " ORDER BY date, run_id",
               params);
        while (true) {
            const Rows rows = db.run("FETCH " + std::to_string(kFetchRows) + " FROM quiz_runs");
            for (int i = 0; i < rows.size(); ++i) {
                exchange::JournalRecord r;
                r.date = std::string(rows.text(i, 0)) + offsetText(rows.integer(i, 1));
                r.topic = rows.text(i, 2);
                r.base = rows.text(i, 3);
                r.learner = rows.text(i, 4);
                r.questions = static_cast<int>(rows.integer(i, 5));
                r.right = static_cast<int>(rows.integer(i, 6));
                r.wrong = static_cast<int>(rows.integer(i, 7));
                r.time = spentText(rows.integer(i, 8));
                if (!rows.null(i, 9))
                    r.ended = exchange::endedFromName(rows.text(i, 9));
                r.answers = numbers(rows.text(i, 10));
                r.rightAnswers = numbers(rows.text(i, 11));
                r.host = rows.text(i, 12);
                take(std::move(r));
            }
            if (rows.size() < kFetchRows)
                break;
        }
        db.command("COMMIT");
    } catch (...) {
        try {
            db.command("ROLLBACK");
        } catch (const Error&) {
        }
        throw;
    }
}

} // namespace store
