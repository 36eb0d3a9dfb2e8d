// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool results and report: the teacher's reading of the results journal.
#include "base.h"
#include "commands.h"
#include "db_commands.h"
#include "journal.h"
#include "json.h"
#include "report.h"
#include "statistics.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tools {
namespace {

namespace fs = std::filesystem;

// Turns the command line into Options and prints from them either a list of runs or a report by
// topic. Runs from files go through forEachFileRecord, which merges them by date and hands them
// one at a time to a callback that measures or prints a row; with a connection setting they come
// from the server functions instead. CSV needs one pass, the table two, since its widths must be
// known before its first row. The report works on finished TopicStats and writes them as JSON or
// as an HTML page. Problems in the input do not stop the output but make the exit code 1.
struct Options {
    std::vector<std::string> files;
    std::string db; // a results server's connection setting instead of files
    results::JournalFilter filter;
    bool csv = false;
    bool json = false;
    std::string output;
    std::string bases;
};

// Reads the command line; false (after a message) when it is wrong.
bool parseOptions(int argc, char** argv, bool forReport, Options& o) {
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as an option or a file. Whatever follows is taken, even if it starts with a dash:
        // "--topic --csv" looks for the topic "--csv".
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "bsetool: " << a << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--topic")
            ok = value(o.filter.topic);
        else if (a == "--learner")
            ok = value(o.filter.learner);
        else if (a == "--since" || a == "--until") {
            // Bound to the filter's own field, so the day is stored before it is checked; a bad
            // one does no harm because the false result makes the callers drop the options.
            std::string& day = a == "--since" ? o.filter.since : o.filter.until;
            ok = value(day);
            if (ok && !results::isJournalDay(day)) {
                std::cerr << "bsetool: " << a << " wants a date YYYY-MM-DD, not \"" << day
                          << "\"\n";
                ok = false;
            }
        } else if (!forReport && a == "--csv")
            o.csv = true;
        else if (forReport && a == "--json")
            o.json = true;
        else if (forReport && a == "-o")
            ok = value(o.output);
        else if (forReport && a == "--bases")
            ok = value(o.bases);
        else if (a == "--db")
            ok = value(o.db);
        else if (a.starts_with("postgresql://") || a.starts_with("postgres://"))
            o.db = a;
        else if (a.starts_with("-") && a.size() > 1) {
            // Options of the other command end up here too, such as --json given to results. A
            // lone "-" does not: it is taken as a file name.
            std::cerr << "bsetool: unknown option " << a << "\n";
            ok = false;
        } else
            o.files.emplace_back(a);
        if (!ok)
            return false;
    }
    // Equal means both missing or both given, and exactly one source is wanted. An empty --db
    // value counts as missing.
    if (o.files.empty() == o.db.empty()) {
        std::cerr << (o.db.empty() ? "bsetool: no journal given\n"
                                   : "bsetool: journals or a results server, not both\n");
        return false;
    }
    // Only JSON may go without -o; report then writes it to standard output.
    if (forReport && !o.json && o.output.empty()) {
        std::cerr << "bsetool: report needs -o FILE\n";
        return false;
    }
    return true;
}

// How many records the merge by date holds back, over all files: a file's
// record out of date order by fewer places than its share is put in its
// place (clocks of classroom computers differ, a run taken up again ends
// late); one further out comes where the file has it.
constexpr std::size_t kMergeWindow = 16384;
// The least share of one file, however many there are. With many files the total held therefore
// grows past kMergeWindow: 1000 files may hold 64000 records.
constexpr std::size_t kLeastFileWindow = 64;

// One file's records, the next few held in date order: the records in
// slots, a heap of their places (small to move) with the oldest on top.
struct FileRecords {
    struct Held {
        // Compared first, and false is less than true, which puts records without a date before
        // the dated ones.
        bool dated;
        long long instant;
        // Breaks ties between equal instants, as a heap by itself does not keep the order in which
        // equal entries came.
        std::uint64_t arrived; // in the file
        std::size_t slot;
        // The standard heap functions keep the greatest on top; ordering by std::greater, which
        // calls this, turns that round and brings the oldest to the front.
        bool operator>(const Held& o) const {
            return std::tie(dated, instant, arrived) > std::tie(o.dated, o.instant, o.arrived);
        }
    };
    results::ResultsStream stream;
    // A heap at all times: entries come in through hold() and leave through dropOldest(), and any
    // other change would break next() and oldest().
    std::vector<Held> held;
    std::vector<results::JournalRecord> slots;
    // Places in slots whose record has been dropped. hold() fills these first, so slots grows no
    // longer than the most records held at one time.
    std::vector<std::size_t> freeSlots;
    std::uint64_t arrived = 0;
    bool ended = false;

    // Needs a record held; the merge checks that held is not empty before it asks.
    const Held& next() const { return held.front(); }

    // Moves the record into a free slot, or a new one at the end, and pushes only its small Held
    // entry onto the heap.
    void hold(results::JournalRecord&& r, std::optional<long long> instant) {
        std::size_t slot = slots.size();
        if (freeSlots.empty()) {
            slots.push_back(std::move(r));
        } else {
            slot = freeSlots.back();
            freeSlots.pop_back();
            slots[slot] = std::move(r);
        }
        // The 0 for a missing instant is never weighed against a real one, because dated is
        // compared before it.
        held.push_back({instant.has_value(), instant.value_or(0), arrived++, slot});
        std::push_heap(held.begin(), held.end(), std::greater<>());
    }

    // The oldest record held, let go once the caller has it.
    const results::JournalRecord& oldest() const { return slots[held.front().slot]; }
    // The slot number is read before pop_heap moves the front entry away. The record itself stays
    // in its slot until a later hold() overwrites it, so a reference from oldest() must not be
    // used past the next hold().
    void dropOldest() {
        freeSlots.push_back(held.front().slot);
        std::pop_heap(held.begin(), held.end(), std::greater<>());
        held.pop_back();
    }
};

// The records of the files that pass the filter, merged by date, records
// without a date first and a tie to the file named first, each file read in
// one pass. The problems of each file go to standard error; false when any
// file had one.
bool forEachFileRecord(const Options& o,
                       const std::function<void(const results::JournalRecord&)>& take,
                       bool tellProblems = true) {
    bool clean = true;
    // Shares the window among the files: one file gets 16384 places, four get 4096 each, and from
    // 256 files on each gets 64. The inner max keeps an empty list from dividing by zero.
    const std::size_t window =
        std::max(kLeastFileWindow, kMergeWindow / std::max<std::size_t>(o.files.size(), 1));
    std::vector<FileRecords> files;
    files.reserve(o.files.size());
    for (const std::string& file : o.files)
        files.push_back({results::ResultsStream(fs::path(file)), {}, {}, {}});
    // Tops up one file's heap to the window, or until the file ends. After it a heap is empty only
    // if its file has no more matching records.
    const auto fill = [&](std::size_t f) {
        FileRecords& in = files[f];
        const auto problem = [&](std::string&& p) {
            if (tellProblems)
                std::cerr << o.files[f] << ": " << p << '\n';
            // Set even when the problem is not printed, so the result does not depend on
            // tellProblems.
            clean = false;
        };
        // Records the filter turns away take no place in the window, so one call may read far into
        // a file, or to its end, to find enough that match.
        while (!in.ended && in.held.size() < window) {
            std::optional<results::JournalRecord> r = in.stream.next(problem);
            if (!r) {
                in.ended = true;
                break;
            }
            // Worked out once, for both the filter and the heap; an unreadable date leaves it
            // empty, and the record counts as undated.
            const std::optional<long long> instant = results::journalInstant(r->date);
            if (!o.filter.matches(*r, instant.has_value()))
                continue;
            in.hold(std::move(*r), instant);
        }
    };
    // Every heap must be filled before the first choice, since the oldest record of all may be in
    // any file.
    for (std::size_t f = 0; f < files.size(); ++f)
        fill(f);
    while (true) {
        // Picks the file whose oldest held record is the oldest overall by looking at the front of
        // each heap.
        std::optional<std::size_t> first;
        for (std::size_t f = 0; f < files.size(); ++f) {
            if (files[f].held.empty())
                continue;
            const auto& h = files[f].next();
            // While nothing is chosen, best is just h itself, to give the reference something to
            // bind to; the test of first below then decides.
            const auto& best = first ? files[*first].next() : h;
            // Strictly less, so a tie stays with the earlier file: if files 0 and 1 both offer
            // instant 100, file 0 is chosen and 100 < 100 does not replace it.
            if (!first || std::pair(h.dated, h.instant) < std::pair(best.dated, best.instant))
                first = f;
        }
        // No heap has a record left, and as fill() leaves one empty only at the end of its file,
        // all files are done.
        if (!first)
            return clean;
        FileRecords& in = files[*first];
        // The callback gets a reference into the slot, so it must be done with the record before
        // it returns: the fill() below may put another one there.
        take(in.oldest());
        in.dropOldest();
        // Only the chosen file lost a record, so only its heap needs topping up; the others still
        // have their full window.
        fill(*first);
    }
}

// Joins the numbers with single spaces: 3, 1, 4 become "3 1 4", and an empty list an empty text.
std::string numbers(const std::vector<int>& list) {
    std::string out;
    out.reserve(list.size() * 2);
    // Room for any 32-bit int: the longest, -2147483648, takes 11 characters.
    char digits[16];
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += ' ';
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, list[i]);
        out.append(digits, ec == std::errc() ? end : digits);
    }
    return out;
}

// The journal's columns of a record, its texts guarded as the journal
// guards them: a spreadsheet that opens the output runs no learner's formula.
std::vector<std::string> columns(const results::JournalRecord& r) {
    // The order has to follow results::kJournalColumns, from which printCsvHead writes the head; a
    // column moved or added in one place only would put values under the wrong names.
    return {r.date,
            results::formulaGuarded(r.topic),
            results::formulaGuarded(r.base),
            results::formulaGuarded(r.learner),
            std::to_string(r.questions),
            std::to_string(r.right),
            std::to_string(r.wrong),
            r.time,
            r.ended ? std::string(results::endedName(*r.ended)) : std::string(),
            numbers(r.answers),
            numbers(r.rightAnswers),
            results::formulaGuarded(r.host),
            r.continued ? std::to_string(*r.continued) : std::string(),
            r.focusLost ? std::to_string(*r.focusLost) : std::string(),
            r.away,
            r.runId};
}

// A text for the terminal: control characters, which could drive it (C0,
// DEL, and the C1 range of U+0080 to U+009F, whose CSI a terminal obeys
// too), shown escaped as \xHH or \u00HH, so the text is shown, not run.
std::string terminalText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A byte below 0x20 or DEL becomes four printable characters: 0x1B gives "\x1b", its high
        // and low four bits looked up in kHex. A backslash already in the text is not escaped, so
        // the result is for reading and cannot be decoded back with certainty.
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto c1 = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kHex[c1 >> 4];
            out += kHex[c1 & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Columns are as wide as the most code points they hold.
std::size_t shownWidth(std::string_view utf8) {
    // Counts the bytes that do not continue a UTF-8 sequence, those not of the form 10xxxxxx. A
    // Cyrillic word of three letters takes six bytes and counts 3, where size() would pad its
    // column too little.
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Output in large writes, not one per row.
class Out {
public:
    // Writes what is left below the flush limit; without it the last rows would be lost.
    ~Out() { flush(); }
    // Flushes only after the whole text is in the buffer, so a text is not split between two
    // writes, and the buffer may go past the limit by its length.
    void operator+=(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    void flush() {
        std::cout.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    std::string buffer_;
};

// tableRow must give its cells in this order and number: widths are indexed by cell, and printRow
// aligns column 3, "right", by its position.
const std::vector<std::string> kTableHead = {"date", "topic", "learner", "right", "time", "ended"};

std::vector<std::string> tableRow(const results::JournalRecord& r) {
    // Drops what follows the seconds and puts a space for the T: "2024-05-17T09:30:00+03:00" is
    // shown as "2024-05-17 09:30:00". A shorter date is kept whole.
    std::string date = r.date.size() >= 19 ? r.date.substr(0, 19) : r.date;
    if (date.size() > 10 && date[10] == 'T')
        date[10] = ' ';
    // The texts are escaped here, before they are measured, so widen and printRow see exactly what
    // the terminal will show.
    return {terminalText(date),      terminalText(r.topic),
            terminalText(r.learner), std::to_string(r.right) + "/" + std::to_string(r.questions),
            terminalText(r.time),    r.ended ? std::string(results::endedName(*r.ended)) : "-"};
}

// Only ever raises a width. The width list must have an entry for every cell of the row.
void widen(std::vector<std::size_t>& width, const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c)
        width[c] = std::max(width[c], shownWidth(row[c]));
}

void printRow(Out& out, const std::vector<std::size_t>& width,
              const std::vector<std::string>& row) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c)
            line += "  ";
        // A row written to the journal between the two passes may be wider.
        const std::size_t shown = shownWidth(row[c]);
        // The sizes are unsigned, so without the test a cell of 7 in a column of 5 would ask for a
        // huge number of spaces instead of none.
        const std::size_t pad = width[c] > shown ? width[c] - shown : 0;
        if (c == 3) // the score lines up on the right
            line += std::string(pad, ' ') + row[c];
        else
            line += row[c] + (c + 1 < row.size() ? std::string(pad, ' ') : "");
    }
    // An empty last cell would otherwise leave the gap and padding before it at the end of the
    // line.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    out += line;
    out += "\n";
}

void printCsvHead(Out& out) {
    std::string line;
    for (std::size_t c = 0; c < std::size(results::kJournalColumns); ++c)
        line += (c ? "," : "") + std::string(results::kJournalColumns[c]);
    out += line;
    out += "\n";
}

void printCsvRow(Out& out, const results::JournalRecord& r) {
    std::string line;
    const auto cols = columns(r);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (c)
            line += ',';
        line += results::csvField(cols[c], ',');
    }
    line += '\n';
    out += line;
}

// The runs of a results server, as the server orders them, printed as they
// come: CSV at once, a table after a first pass over them has measured its
// columns.
int serverResults(const Options& o) {
    Out out;
    if (o.csv) {
        // Written before the server is asked, so the head is there even when no run matches.
        printCsvHead(out);
        return serverRuns(o.db, o.filter, [&](results::JournalRecord&& r) { printCsvRow(out, r); })
                   ? 0
                   : 1;
    }
    std::vector<std::size_t> width(kTableHead.size());
    // Starting from the head's own widths keeps a column at least as wide as its title.
    widen(width, kTableHead);
    bool headed = false;
    const auto head = [&] {
        // exchange returns the old value, so the head is printed on the first call and later calls
        // do nothing.
        if (!std::exchange(headed, true))
            printRow(out, width, kTableHead);
    };
    const bool read = serverRunsTwice(
        o.db, o.filter, [&](results::JournalRecord&& r) { widen(width, tableRow(r)); },
        [&](results::JournalRecord&& r) {
            // Waits for the second pass, because the widths are final only when the first one is
            // over.
            head();
            printRow(out, width, tableRow(r));
        });
    // With no runs the callback never called head(), so the empty table gets its head here; a read
    // that failed before its first row prints none.
    if (read)
        head();
    return read ? 0 : 1;
}

int results(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, false, o))
        return usageError();
    if (!o.db.empty())
        return serverResults(o);
    Out out;
    bool clean = true;
    if (o.csv) {
        printCsvHead(out);
        clean = forEachFileRecord(o, [&](const results::JournalRecord& r) { printCsvRow(out, r); });
    } else {
        // The columns' widths in a first pass over the files, the rows in a
        // second: the table lines up without holding its rows.
        std::vector<std::size_t> width(kTableHead.size());
        widen(width, kTableHead);
        clean = forEachFileRecord(
            o, [&](const results::JournalRecord& r) { widen(width, tableRow(r)); });
        printRow(out, width, kTableHead);
        // Reads the files again from the start. Problems were told and counted in the first pass,
        // so this one is silent and its result is not used.
        forEachFileRecord(
            o, [&](const results::JournalRecord& r) { printRow(out, width, tableRow(r)); }, false);
    }
    return clean ? 0 : 1;
}

// to_chars writes the shortest digits that read back as the same value, with a point whatever the
// locale, as JSON needs: 0.25 gives "0.25".
void appendNumber(std::string& out, double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc() ? end : buf);
}

void appendOptional(std::string& out, const std::optional<double>& v) {
    if (v)
        appendNumber(out, *v);
    else
        out += "null";
}

// Builds the JSON by hand; each list writes its separator in front of every element but the first,
// so no comma trails.
std::string reportJson(const std::vector<results::TopicStats>& topics) {
    std::string out = "{\"topics\": [";
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const auto& t = topics[i];
        out += i ? ",\n  {\"topic\": " : "\n  {\"topic\": ";
        appendJsonString(out, t.topic);
        out += ", \"runs\": " + std::to_string(t.scored) + ", \"mean\": ";
        // Without a scored run there is no mean or median, and null says so where a number would
        // look like a result.
        appendOptional(out, t.scored ? std::optional<double>(t.mean) : std::nullopt);
        out += ", \"median\": ";
        appendOptional(out, t.scored ? std::optional<double>(t.median) : std::nullopt);
        out += ", \"kr20\": ";
        appendOptional(out, t.kr20);
        out += ", \"cancelled\": " + std::to_string(t.cancelled) +
               ", \"interrupted\": " + std::to_string(t.interrupted) + ", \"focus_lost\": [";
        for (std::size_t k = 0; k < t.focusLost.size(); ++k) {
            const auto& f = t.focusLost[k];
            out += k ? ", {\"learner\": " : "{\"learner\": ";
            appendJsonString(out, f.learner);
            out += ", \"runs\": " + std::to_string(f.runs) +
                   ", \"times\": " + std::to_string(f.times) +
                   ", \"away_seconds\": " + std::to_string(f.away) + "}";
        }
        out += "]";
        out += ", \"questions\": [";
        for (std::size_t k = 0; k < t.questions.size(); ++k) {
            const auto& q = t.questions[k];
            out += k ? ",\n    {\"number\": " : "\n    {\"number\": ";
            out += std::to_string(q.number) + ", \"difficulty\": ";
            appendNumber(out, q.difficulty);
            out += ", \"discrimination\": ";
            appendOptional(out, q.discrimination);
            out += ", \"variants\": [";
            for (std::size_t v = 0; v < 4; ++v)
                out += (v ? ", " : "") + std::to_string(q.variants[v]);
            out += std::string("], \"flagged\": ") + (q.flagged() ? "true" : "false") + "}";
        }
        // The bracket goes on its own line only after questions that were written on lines of
        // their own; an empty list closes at once as [].
        out += t.questions.empty() ? "]}" : "\n  ]}";
    }
    out += topics.empty() ? "]}\n" : "\n]}\n";
    return out;
}

int report(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, true, o))
        return usageError();
    results::JournalReportRequest request;
    request.journals.assign(o.files.begin(), o.files.end());
    // The request is filled in for a server as well, since reportBaseFolders takes it below
    // whichever source the figures come from.
    request.filter = o.filter;
    request.bases = o.bases;
    std::vector<results::TopicStats> topics;
    bool clean = true;
    if (!o.db.empty()) {
        // A failed read ends the command before anything is written, so an earlier report in the
        // output file stays as it was.
        if (!serverStatistics(o.db, o.filter, topics))
            return 1;
    } else {
        // A problem in a journal is told and remembered, yet the report is still made from what
        // could be read; only the exit code shows it.
        topics = results::journalStatistics(request, [&](std::string&& p) {
            std::cerr << p << '\n';
            clean = false;
        });
    }

    const std::string bytes =
        o.json ? reportJson(topics)
               : results::reportPage(topics, results::reportBaseFolders(request));
    // An empty name gets this far only with --json, as parseOptions insists on -o for the page.
    if (o.output.empty() || o.output == "-") {
        std::cout << bytes;
    } else if (const bse::Result<void> written = bse::writeFileAtomically(o.output, bytes);
               !written) {
        std::cerr << o.output << ": " << written.error().detail << '\n';
        return 1;
    }
    return clean ? 0 : 1;
}

} // namespace

std::span<const Command> resultsCommands() {
    // Static because the returned span only points at the array; a local one would be gone when
    // the caller reads it.
    static constexpr Command commands[] = {
        {"results",
         "  results JOURNAL... [--csv] [--topic TEXT] [--learner TEXT] [--since DATE] [--until "
         "DATE]\n"
         "                  the runs of results journals (Results.csv) or result logs\n"
         "                  (Result.res), newest last, as a table or as CSV (UTF-8, comma):\n"
         "                  the files' runs merged by date in one pass over each file (a\n"
         "                  journal is appended as runs end; a run further than 16384\n"
         "                  runs, shared among the files, from its place in its file\n"
         "                  stays where the file has it),\n"
         "                  runs without a date first, at equal dates the file named first;\n"
         "                  topic and learner match case-insensitive parts, dates are YYYY-MM-DD;\n"
         "                  a postgresql:// URI or --db CONNINFO in place of the journals reads\n"
         "                  the school's results server\n",
         results},
        {"report",
         "  report JOURNAL... -o FILE [--topic TEXT] [--learner TEXT] [--since DATE]\n"
         "                  [--until DATE] [--bases DIR] [--json]\n"
         "                  the teacher's report as one HTML page (or its figures as JSON,\n"
         "                  to FILE or standard output); question texts from the bases in\n"
         "                  DIR or in Tests/ beside the journal; the filters as for results;\n"
         "                  the figures count every run, each topic's table lists the\n"
         "                  newest 3 runs of each learner; from a results server (a\n"
         "                  postgresql:// URI or --db CONNINFO) with the counts made there\n",
         report},
    };
    return commands;
}

} // namespace tools
