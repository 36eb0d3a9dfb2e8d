// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs.h"

#include "internal.h"
#include "runid.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace store {
namespace {

// Stores runs on the results server, given with their ids through insertRuns or as journal records
// through sendJournal. Both check every record with unstorable before the first statement, so one
// bad record stops the call with nothing sent; they then insert in batches and return how many
// rows were really added. sendAll takes ids from journalRunIds and either hands the runs to
// insertAll or, to match by content, numbers equal records and sends importStatement. kColumns,
// kTypes and appendParams share one order of 17 values and must change together.
constexpr std::size_t kBatchRows = 500; // 17 parameters a row, well under libpq's 65535

constexpr const char* kColumns =
    "INSERT INTO runs (run_id, date, utc_offset, topic, base, learner, questions, \"right\", "
    "wrong, time, ended, answers, right_answers, host, continued, focus_lost, away)";
constexpr int kParamsPerRow = 17;

// The server takes text as UTF-8 and refuses anything else; a hand-edited
// journal may hold stray bytes, which become U+FFFD rather than losing the run.
std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
        // A zero byte is replaced as well, because PostgreSQL text cannot hold it.
        bool ok = len > 0 && i + len <= s.size() && c != 0;
        for (std::size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // C0 and C1 could only begin overlong forms of ASCII characters.
        if (ok && len == 2)
            ok = c >= 0xC2;
        // After E0 a second byte below A0 is an overlong form; after ED one from A0 up is a UTF-16
        // surrogate.
        if (ok && len == 3) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        // After F0 a second byte below 90 is an overlong form; F4 90 and beyond lies past
        // U+10FFFF.
        if (ok && len == 4) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            // Only one byte is skipped, so a good character right after a broken one survives: E2
            // followed by "A" gives U+FFFD and "A".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// PostgreSQL's text form of an array, "{2,0,3}", or "{}" when empty. content() uses it too, so
// another spelling here would change the ids of journal runs.
std::string arrayLiteral(const std::vector<int>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out + "}";
}

// Seconds east of UTC of an ISO 8601 time with its offset ("...+03:00",
// "...-05:30", "...Z"); 0 when it carries none.
int utcOffsetSeconds(std::string_view date) {
    if (date.ends_with('Z') || date.size() < 6)
        return 0;
    const std::string_view tail = date.substr(date.size() - 6);
    if ((tail[0] != '+' && tail[0] != '-') || tail[3] != ':')
        return 0;
    // The characters are not checked here; checkStorable has already refused dates without digits
    // in these places. "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    const auto digit = [&](int i) { return tail[static_cast<std::size_t>(i)] - '0'; };
    const int seconds = (digit(1) * 10 + digit(2)) * 3600 + (digit(4) * 10 + digit(5)) * 60;
    return tail[0] == '-' ? -seconds : seconds;
}

// Adds one row's 17 values in the order of kColumns. An absent ending or count and an empty time
// away go as NULL, not as an empty string, which the casts to integer and interval would refuse.
void appendParams(std::vector<std::optional<std::string>>& params, const std::string& id,
                  const results::JournalRecord& r) {
    params.emplace_back(id);
    params.emplace_back(validUtf8(r.date));
    params.emplace_back(std::to_string(utcOffsetSeconds(r.date)));
    params.emplace_back(validUtf8(r.topic));
    params.emplace_back(validUtf8(r.base));
    params.emplace_back(validUtf8(r.learner));
    params.emplace_back(std::to_string(r.questions));
    params.emplace_back(std::to_string(r.right));
    params.emplace_back(std::to_string(r.wrong));
    params.emplace_back(validUtf8(r.time));
    if (r.ended)
        params.emplace_back(std::string(results::endedName(*r.ended)));
    else
        params.emplace_back(std::nullopt);
    params.emplace_back(arrayLiteral(r.answers));
    params.emplace_back(arrayLiteral(r.rightAnswers));
    params.emplace_back(validUtf8(r.host));
    for (const auto& count : {r.continued, r.focusLost})
        params.emplace_back(count ? std::optional<std::string>(std::to_string(*count))
                                  : std::nullopt);
    params.emplace_back(r.away.empty() ? std::nullopt : std::optional<std::string>(r.away));
}

// The rows' values with their types; each row has `extra` more parameters
// after the run's own.
std::string valuesList(std::size_t rows, int extra, const char* const* extraTypes) {
    // The casts are needed because a VALUES list inside a FROM takes untyped parameters as text;
    // the columns without a cast are left as text.
    static constexpr const char* kTypes[kParamsPerRow] = {
        "::uuid",    "::timestamptz", "::integer",    "",          "",
        "",          "::integer",     "::integer",    "::integer", "::interval",
        "",          "::smallint[]",  "::smallint[]", "",          "::integer",
        "::integer", "::interval"};
    std::string sql;
    int n = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        sql += row ? ",(" : "(";
        for (int k = 0; k < kParamsPerRow + extra; ++k) {
            if (k)
                sql += ',';
            // Numbers run on across rows: without extras the second row starts at $18, with two
            // extras at $20.
            sql += '$' + std::to_string(++n) +
                   (k < kParamsPerRow ? kTypes[k] : extraTypes[k - kParamsPerRow]);
        }
        sql += ')';
    }
    return sql;
}

// A run whose id is already stored is skipped without an error and not counted as affected, so
// sending the same runs again adds nothing.
std::string insertStatement(std::size_t rows) {
    return std::string(kColumns) + " VALUES " + valuesList(rows, 0, nullptr) +
           " ON CONFLICT DO NOTHING";
}

// A journal's run goes in unless the server already holds as many runs of
// the same content that were sent by runners (ids other than this content's
// numbered ones) as this is the content's occurrence.
std::string importStatement(std::size_t rows) {
    // Suppose a runner sent one copy and the journal holds two equal records. For the first, 1 < 1
    // fails and it stays out; for the second, 1 < 2 lets it in. On a second import the row just
    // added is left out of the count through numbered, so the second record passes again and its
    // id conflicts instead of adding a third copy. IS NOT DISTINCT FROM lets two runs without an
    // ending match, which = would not.
    static constexpr const char* kExtra[] = {"::integer", "::uuid[]"};
    return std::string(kColumns) +
           " SELECT v.run_id, v.date, v.utc_offset, v.topic, v.base, v.learner, v.questions,"
           " v.\"right\", v.wrong, v.time, v.ended, v.answers, v.right_answers, v.host,"
           " v.continued, v.focus_lost, v.away FROM "
           "(VALUES " +
           valuesList(rows, 2, kExtra) +
           ") AS v (run_id, date, utc_offset, topic, base, learner, questions, \"right\", wrong, "
           "time,"
           " ended, answers, right_answers, host, continued, focus_lost, away, occurrence,"
           " numbered)"
           " WHERE (SELECT count(*) FROM runs r WHERE r.topic = v.topic AND r.date = v.date"
           " AND r.host = v.host AND r.learner = v.learner AND r.base = v.base"
           " AND r.answers = v.answers AND r.time = v.time"
           " AND r.ended IS NOT DISTINCT FROM v.ended AND r.run_id <> ALL (v.numbered)) < "
           "v.occurrence"
           " ON CONFLICT DO NOTHING";
}

// What tells one run from another in a journal, fields joined by the unit
// separator, which none of them holds.
std::string content(const results::JournalRecord& r) {
    // These fields, their order and their spelling decide the ids of records without their own.
    // Changing any of them would give runs already imported new ids, and a later import could
    // store them again.
    std::string name;
    for (const std::string& part :
         {r.date, r.host, r.base, r.topic, r.learner, arrayLiteral(r.answers),
          std::string(r.ended ? results::endedName(*r.ended) : ""), r.time}) {
        name += part;
        name += '\x1f';
    }
    return name;
}

// The separator that ends content keeps the number apart from the last field.
std::string numberedId(const std::string& content, std::size_t occurrence) {
    return nameUuid(content + std::to_string(occurrence));
}

void checkStorable(std::span<const results::JournalRecord> records) {
    for (const results::JournalRecord& r : records)
        if (auto reason = unstorable(r))
            detail::fail(bse::Error{bse::Failure::FormatError, 0, {}, *reason, 0});
}

// Returns false rather than reading past the end, so callers may ask about places the text does
// not have.
bool digits(std::string_view s, std::size_t from, std::size_t count) {
    if (from + count > s.size())
        return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Needs a stretch that digits has accepted; the callers pass 2 or 4 digits, so the int cannot
// overflow.
int number(std::string_view s, std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// YYYY-MM-DDTHH:MM:SS followed by +HH:MM or -HH:MM, in range.
bool isoDate(std::string_view d) {
    // The length is tested first, which makes the fixed indexes after it valid.
    if (d.size() != 25 || !digits(d, 0, 4) || d[4] != '-' || !digits(d, 5, 2) || d[7] != '-' ||
        !digits(d, 8, 2) || d[10] != 'T' || !digits(d, 11, 2) || d[13] != ':' ||
        !digits(d, 14, 2) || d[16] != ':' || !digits(d, 17, 2) || (d[19] != '+' && d[19] != '-') ||
        !digits(d, 20, 2) || d[22] != ':' || !digits(d, 23, 2))
        return false;
    const int year = number(d, 0, 4), month = number(d, 5, 2), day = number(d, 8, 2);
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before it indexes kDays. 2026-02-29 fails because 2026 is no leap year
    // and the limit drops to 28; 2028-02-29 passes.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
           day <= (month == 2 && !leap ? 28 : kDays[month - 1]) && number(d, 11, 2) <= 23 &&
           number(d, 14, 2) <= 59 && number(d, 17, 2) <= 59 && number(d, 20, 2) <= 15 &&
           number(d, 23, 2) <= 59;
}

// H:MM:SS with any number of hours (one digit at least, at most six).
bool spentTime(std::string_view t) {
    // "123:04:09" has its colon at 3 and a length of 3 + 6 = 9. The length is tested before
    // t[colon + 3] is read.
    const std::size_t colon = t.find(':');
    return colon != std::string_view::npos && colon >= 1 && colon <= 6 && digits(t, 0, colon) &&
           t.size() == colon + 6 && digits(t, colon + 1, 2) && t[colon + 3] == ':' &&
           digits(t, colon + 4, 2) && number(t, colon + 1, 2) <= 59 &&
           number(t, colon + 4, 2) <= 59;
}

} // namespace

// Gives the first reason found why the server could not take the record, or nothing when it can.
// The rules follow the column types, so that a bad value is reported in plain words before any row
// is sent. The quoted text goes through validUtf8, so the message is valid UTF-8 even when the
// journal is not.
std::optional<std::string> unstorable(const results::JournalRecord& r) {
    if (!isoDate(r.date))
        return "the date \"" + validUtf8(r.date) +
               "\" is not a local time like 2026-12-21T14:03:05+03:00";
    if (!spentTime(r.time))
        return "the time spent \"" + validUtf8(r.time) + "\" is not H:MM:SS";
    // An empty time away is allowed, as it is stored as NULL.
    if (!r.away.empty() && !spentTime(r.away))
        return "the time away \"" + validUtf8(r.away) + "\" is not H:MM:SS";
    if (r.continued.value_or(0) < 0 || r.focusLost.value_or(0) < 0)
        return std::string("a count is negative");
    // 32767 is the largest smallint, the element type of both arrays.
    for (const auto* list : {&r.answers, &r.rightAnswers})
        for (int v : *list)
            if (v < 0 || v > 32767)
                return std::string("an answer number is out of range");
    if (r.questions < 0 || r.right < 0 || r.wrong < 0)
        return std::string("a count is negative");
    return std::nullopt;
}

std::string newRunId() {
    std::random_device device;
    std::array<std::uint8_t, 16> b{};
    // Four draws of 32 bits fill the 16 bytes. Fixing the version and variant bits below leaves
    // 122 random ones.
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t v = device();
        for (std::size_t k = 0; k < 4; ++k)
            b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // version 4, random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return uuidText(b);
}

// Gives one id for each record, at the same index. A record's own id is kept; the others get one
// made from their content and its occurrence, counted from 1, so records A, B, A are named A1, B1,
// A2. Reading the same journal again, or one with more runs appended, gives the earlier records
// the same ids.
std::vector<std::string> journalRunIds(std::span<const results::JournalRecord> records) {
    std::map<std::string, std::size_t> seen;
    std::vector<std::string> ids;
    ids.reserve(records.size());
    for (const results::JournalRecord& r : records) {
        if (!r.runId.empty()) {
            ids.push_back(r.runId);
            continue;
        }
        const std::string c = content(r);
        ids.push_back(numberedId(c, ++seen[c]));
    }
    return ids;
}

namespace {

long long insertAll(Session& db, std::span<const Run> runs) {
    long long added = 0;
    std::vector<std::optional<std::string>> params;
    // All runs are checked before the first batch goes out, not batch by batch.
    for (const Run& run : runs)
        checkStorable(std::span(&run.record, 1));
    // 1200 runs go as 500, 500 and 200; an empty span sends nothing and returns 0.
    for (std::size_t at = 0; at < runs.size(); at += kBatchRows) {
        const std::size_t rows = std::min(kBatchRows, runs.size() - at);
        // Each statement numbers its parameters from $1 again.
        params.clear();
        for (std::size_t i = 0; i < rows; ++i)
            appendParams(params, runs[at + i].id, runs[at + i].record);
        added += detail::orThrow(db.run(insertStatement(rows), params)).affected();
    }
    return added;
}

long long sendAll(Session& db, std::span<const results::JournalRecord> records, bool matchContent) {
    checkStorable(records);
    if (matchContent) {
        // A record that carries the id its runner gave it is that run, known
        // by the id alone; only records from before ids are matched by content.
        std::vector<results::JournalRecord> named, unnamed;
        for (const results::JournalRecord& r : records)
            (r.runId.empty() ? unnamed : named).push_back(r);
        // The second call holds only records without ids, so it cannot split again. With an empty
        // list it sends nothing and adds 0.
        if (!named.empty())
            return sendAll(db, named, false) + sendAll(db, unnamed, true);
    }
    const std::vector<std::string> ids = journalRunIds(records);
    // Without matching, records lacking an id still get their numbered one, so a repeated send
    // adds nothing. A copy that a runner stored under a random id is not recognised this way,
    // though; that takes the matching below.
    if (!matchContent) {
        std::vector<Run> runs;
        runs.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            runs.push_back({ids[i], records[i]});
        return insertAll(db, runs);
    }
    // Each record's occurrence among the records of the same content, and
    // the ids of all of them.
    std::map<std::string, std::vector<std::size_t>> groups;
    // Indexes are kept in journal order, so the occurrence numbers agree with those journalRunIds
    // used for the ids.
    for (std::size_t i = 0; i < records.size(); ++i)
        groups[content(records[i])].push_back(i);
    std::vector<std::size_t> occurrence(records.size());
    std::vector<std::string> numbered(records.size());
    for (const auto& [c, members] : groups) {
        std::string list = "{";
        for (std::size_t k = 0; k < members.size(); ++k) {
            occurrence[members[k]] = k + 1;
            // The list names the ids of the whole group, not just those of one batch, so rows
            // added by an earlier batch or import are not mistaken for runs sent by runners.
            list += (k ? "," : "") + ids[members[k]];
        }
        list += "}";
        for (std::size_t m : members)
            numbered[m] = list;
    }
    long long added = 0;
    std::vector<std::optional<std::string>> params;
    constexpr std::size_t kImportRows = 400; // 16 parameters a row
    for (std::size_t at = 0; at < records.size(); at += kImportRows) {
        const std::size_t rows = std::min(kImportRows, records.size() - at);
        params.clear();
        for (std::size_t i = at; i < at + rows; ++i) {
            appendParams(params, ids[i], records[i]);
            // These two follow the run's own 17 values, in the order of kExtra.
            params.emplace_back(std::to_string(occurrence[i]));
            params.emplace_back(numbered[i]);
        }
        added += detail::orThrow(db.run(importStatement(rows), params)).affected();
    }
    return added;
}

} // namespace

// The count returned leaves out runs whose id the server already had.
bse::Result<long long> insertRuns(Session& db, std::span<const Run> runs) {
    return detail::guarded([&] { return insertAll(db, runs); });
}

bse::Result<long long> sendJournal(Session& db, std::span<const results::JournalRecord> records,
                                   bool matchContent) {
    return detail::guarded([&] { return sendAll(db, records, matchContent); });
}

} // namespace store
