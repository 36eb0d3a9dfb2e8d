// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the results journal's reader and the old result log's: whatever a
// read takes, written again and read again, must come back the same; the
// statistics over it must stay finite and within their ranges.
#include "journal.h"
#include "statistics.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_journal_read: %s\n", what);
        std::abort();
    }
}

// Written again as a journal begun now, and as one begun with the English
// titles goes on, the records read back the same.
void checkRoundTrip(const results::JournalRead& read) {
    const std::vector<std::string> english(std::begin(results::kJournalColumns),
                                           std::end(results::kJournalColumns));
    std::string again = std::string(results::kUtf8Bom) + results::journalHeader();
    std::string older;
    for (std::size_t c = 0; c < english.size(); ++c)
        older += (c ? ";" : "") + english[c];
    older += "\r\n";
    for (const auto& r : read.records) {
        again += results::formatJournalRecord(r);
        older += results::formatJournalRecord(r, english);
    }
    for (const std::string& bytes : {again, older}) {
        const results::JournalRead back = results::readJournal(bytes);
        require(back.problems.empty(), "a written journal does not read cleanly");
        require(back.records == read.records, "a written journal reads back differently");
    }
}

void checkStatistics(const results::JournalRead& read) {
    for (const auto& t : results::topicStatistics(read.records)) {
        require(t.mean >= 0 && t.mean <= 1 && t.median >= 0 && t.median <= 1, "score out of range");
        if (t.kr20)
            require(std::isfinite(*t.kr20), "KR-20 not finite");
        for (const auto& q : t.questions) {
            require(q.difficulty >= 0 && q.difficulty <= 1, "difficulty out of range");
            if (q.discrimination)
                require(*q.discrimination >= -1.000001 && *q.discrimination <= 1.000001,
                        "discrimination out of range");
        }
        require(t.scored + t.cancelled + t.interrupted <= static_cast<int>(t.runs.size()),
                "more runs counted than the topic has");
        for (const auto& f : t.focusLost)
            require(f.runs >= 1 && f.times >= f.runs && f.away >= 0, "focus lost out of range");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both readers on every input, and the one the file would get.
    for (const auto& read : {results::readJournal(bytes), results::readResultLog(bytes)}) {
        checkRoundTrip(read);
        checkStatistics(read);
    }
    (void)results::looksLikeJournal(bytes);
    return 0;
}
