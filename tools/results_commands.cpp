// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool results and report: the teacher's reading of the results journal.
#include "base.h"
#include "commands.h"
#include "db_commands.h"
#include "journal.h"
#include "json.h"
#include "report.h"
#include "statistics.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {
namespace {

namespace fs = std::filesystem;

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
        else if (!forReport && a == "--learner")
            ok = value(o.filter.learner);
        else if (!forReport && (a == "--since" || a == "--until")) {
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
            std::cerr << "bsetool: unknown option " << a << "\n";
            ok = false;
        } else
            o.files.emplace_back(a);
        if (!ok)
            return false;
    }
    if (o.files.empty() == o.db.empty()) {
        std::cerr << (o.db.empty() ? "bsetool: no journal given\n"
                                   : "bsetool: journals or a results server, not both\n");
        return false;
    }
    if (forReport && !o.json && o.output.empty()) {
        std::cerr << "bsetool: report needs -o FILE\n";
        return false;
    }
    return true;
}

// Every record of the files that passes the filter, newest last; the
// problems of each file go to standard error. False when any file had one.
bool readAll(const Options& o, std::vector<results::JournalRecord>& out) {
    bool clean = true;
    for (const std::string& file : o.files) {
        results::JournalRead read = results::readResultsFile(file);
        for (const std::string& p : read.problems)
            std::cerr << file << ": " << p << '\n';
        clean = clean && read.problems.empty();
        for (results::JournalRecord& r : read.records)
            if (o.filter.matches(r))
                out.push_back(std::move(r));
    }
    results::sortByDate(out);
    return clean;
}

std::string numbers(const std::vector<int>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? " " : "") + std::to_string(list[i]);
    return out;
}

// The journal's columns of a record, its texts guarded as the journal
// guards them: a spreadsheet that opens the output runs no learner's formula.
std::vector<std::string> columns(const results::JournalRecord& r) {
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
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Standard output a piece at a time, so that no listing is held whole.
class Output {
public:
    ~Output() { flush(); }
    void add(const std::string& text) {
        buffer_ += text;
        if (buffer_.size() >= 1 << 16)
            flush();
    }
    void flush() {
        std::cout << buffer_;
        buffer_.clear();
    }

private:
    std::string buffer_;
};

// The table of runs: its columns as wide as their widest cell, measured over
// every run before the first line is printed.
class Table {
public:
    Table() { measure(head()); }
    void measure(const results::JournalRecord& r) { measure(cells(r)); }
    std::string headLine() const { return line(head()); }
    std::string line(const results::JournalRecord& r) const { return line(cells(r)); }

private:
    static std::vector<std::string> head() {
        return {"date", "topic", "learner", "right", "time", "ended"};
    }
    static std::vector<std::string> cells(const results::JournalRecord& r) {
        std::string date = r.date.size() >= 19 ? r.date.substr(0, 19) : r.date;
        if (date.size() > 10 && date[10] == 'T')
            date[10] = ' ';
        return {
            terminalText(date),      terminalText(r.topic),
            terminalText(r.learner), std::to_string(r.right) + "/" + std::to_string(r.questions),
            terminalText(r.time),    r.ended ? std::string(results::endedName(*r.ended)) : "-"};
    }
    void measure(const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < row.size(); ++c)
            width_[c] = std::max(width_[c], shownWidth(row[c]));
    }
    std::string line(const std::vector<std::string>& row) const {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c)
                line += "  ";
            const std::size_t pad = width_[c] - std::min(width_[c], shownWidth(row[c]));
            if (c == 3) // the score lines up on the right
                line += std::string(pad, ' ') + row[c];
            else
                line += row[c] + (c + 1 < row.size() ? std::string(pad, ' ') : "");
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line + '\n';
    }
    std::array<std::size_t, 6> width_{};
};

std::string csvHead() {
    std::string out;
    for (std::size_t c = 0; c < std::size(results::kJournalColumns); ++c)
        out += (c ? "," : "") + std::string(results::kJournalColumns[c]);
    return out + '\n';
}

std::string csvLine(const results::JournalRecord& r) {
    std::string out;
    const auto cols = columns(r);
    for (std::size_t c = 0; c < cols.size(); ++c)
        out += (c ? "," : "") + results::csvField(cols[c], ',');
    return out + '\n';
}

// The runs on the server, printed as they come: CSV at once, a table after
// a first pass over them has measured its columns.
bool printServerRuns(const Options& o) {
    Output out;
    if (o.csv) {
        out.add(csvHead());
        return serverRuns(o.db, o.filter, [&](results::JournalRecord&& r) { out.add(csvLine(r)); });
    }
    Table table;
    bool headed = false;
    const auto head = [&] {
        if (!std::exchange(headed, true))
            out.add(table.headLine());
    };
    const bool read = serverRunsTwice(
        o.db, o.filter, [&](results::JournalRecord&& r) { table.measure(r); },
        [&](results::JournalRecord&& r) {
            head();
            out.add(table.line(r));
        });
    if (read)
        head();
    return read;
}

int results(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, false, o))
        return usageError();
    if (!o.db.empty())
        return printServerRuns(o) ? 0 : 1;
    std::vector<results::JournalRecord> records;
    const bool clean = readAll(o, records);
    Output out;
    if (o.csv) {
        out.add(csvHead());
        for (const auto& r : records)
            out.add(csvLine(r));
    } else {
        Table table;
        for (const auto& r : records)
            table.measure(r);
        out.add(table.headLine());
        for (const auto& r : records)
            out.add(table.line(r));
    }
    return clean ? 0 : 1;
}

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

std::string reportJson(const std::vector<results::TopicStats>& topics) {
    std::string out = "{\"topics\": [";
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const auto& t = topics[i];
        out += i ? ",\n  {\"topic\": " : "\n  {\"topic\": ";
        appendJsonString(out, t.topic);
        out += ", \"runs\": " + std::to_string(t.scored) + ", \"mean\": ";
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
    request.filter = o.filter;
    request.bases = o.bases;
    std::vector<results::TopicStats> topics;
    bool clean = true;
    if (!o.db.empty()) {
        if (!serverStatistics(o.db, o.filter, topics))
            return 1;
    } else {
        topics = results::journalStatistics(request, [&](std::string&& p) {
            std::cerr << p << '\n';
            clean = false;
        });
    }

    const std::string bytes =
        o.json ? reportJson(topics)
               : results::reportPage(topics, results::reportBaseFolders(request));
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
    static constexpr Command commands[] = {
        {"results",
         "  results JOURNAL... [--csv] [--topic TEXT] [--learner TEXT] [--since DATE] [--until "
         "DATE]\n"
         "                  the runs of results journals (Results.csv) or result logs\n"
         "                  (Result.res), newest last, as a table or as CSV (UTF-8, comma);\n"
         "                  topic and learner match case-insensitive parts, dates are YYYY-MM-DD;\n"
         "                  a postgresql:// URI or --db CONNINFO in place of the journals reads\n"
         "                  the school's results server\n",
         results},
        {"report",
         "  report JOURNAL... -o FILE [--topic TEXT] [--bases DIR] [--json]\n"
         "                  the teacher's report as one HTML page (or its figures as JSON,\n"
         "                  to FILE or standard output); question texts from the bases in\n"
         "                  DIR or in Tests/ beside the journal; from a results server (a\n"
         "                  postgresql:// URI or --db CONNINFO) with the figures computed there\n",
         report},
    };
    return commands;
}

} // namespace tools
