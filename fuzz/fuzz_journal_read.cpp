// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the results journal's reader and the old result log's: whatever a
// read takes, written again and read again, must come back the same; the
// streaming read, in blocks of any size, must take and tell what the
// whole-file read does, and so must the read in parts; the statistics over it must stay finite and
// within their ranges, and taken run by run in reverse must be those of the runs.
#include "journal.h"
#include "memory_file.h"
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The streaming read of bytes in reads of block bytes, the source giving at
// most chunk at a time.
results::JournalRead streamed(std::string_view bytes, std::size_t block, std::size_t chunk) {
    results::JournalRead out;
    std::size_t at = 0;
    results::forEachResultsRecord(
        [&](char* data, std::size_t size) -> bse::Result<std::size_t> {
            const std::size_t n = std::min({size, chunk, bytes.size() - at});
            std::memcpy(data, bytes.data() + at, n);
            at += n;
            return n;
        },
        [&](results::JournalRecord&& r) { out.records.push_back(std::move(r)); },
        [&](std::string&& p) { out.problems.push_back(std::move(p)); }, block);
    return out;
}

void checkStream(std::string_view bytes, const results::JournalRead& whole) {
    // Block sizes taken from the input, so that the fuzzer moves the edges.
    const std::size_t block = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 37;
    const std::size_t chunk = bytes.size() < 2 ? 1 : 1 + static_cast<unsigned char>(bytes[1]) % 11;
    for (const auto& read :
         {streamed(bytes, block, chunk), streamed(bytes, 1 << 16, bytes.size() + 1)}) {
        require(read.records == whole.records, "the streaming read takes other records");
        require(read.problems == whole.problems, "the streaming read tells other problems");
    }
}

// The journal read in parts on threads, from guessed row starts, must give
// the records and problems of the one-pass read.
void checkParts(std::string_view bytes) {
    const fuzzing::MemoryFile file(bytes);
    if (!file.complete())
        return;
    const results::JournalRead whole = results::readResultsFile(file.path());
    const std::size_t parts = 2 + (bytes.size() < 3 ? 0 : static_cast<unsigned char>(bytes[2]) % 9);
    std::vector<std::vector<results::JournalRecord>> taken(parts);
    results::JournalRead read;
    if (!results::forEachJournalRecordInParts(
            file.path(), parts,
            [&](std::size_t p, results::JournalRecord&& r) { taken[p].push_back(std::move(r)); },
            [&](std::size_t p) { taken[p].clear(); },
            [&](std::string&& p) { read.problems.push_back(std::move(p)); }))
        return;
    for (auto& part : taken)
        read.records.insert(read.records.end(), part.begin(), part.end());
    require(read.records == whole.records, "the read in parts takes other records");
    require(read.problems == whole.problems, "the read in parts tells other problems");
}

void checkAccumulator(const results::JournalRead& read) {
    const auto plain = results::topicStatistics(read.records);
    results::StatisticsAccumulator reversed;
    for (auto r = read.records.rbegin(); r != read.records.rend(); ++r)
        reversed.add(results::JournalRecord(*r));
    const auto taken = reversed.topics();
    require(taken.size() == plain.size(), "run by run gives other topics");
    for (std::size_t i = 0; i < taken.size(); ++i) {
        require(taken[i].runCount == plain[i].runCount && taken[i].scored == plain[i].scored &&
                    taken[i].histogram == plain[i].histogram &&
                    taken[i].median == plain[i].median &&
                    taken[i].questions.size() == plain[i].questions.size(),
                "run by run in reverse gives other figures");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both readers on every input, and the one the file would get.
    for (const auto& read : {results::readJournal(bytes), results::readResultLog(bytes)}) {
        checkRoundTrip(read);
        checkStatistics(read);
        checkAccumulator(read);
    }
    checkStream(bytes, results::looksLikeJournal(bytes) ? results::readJournal(bytes)
                                                        : results::readResultLog(bytes));
    checkParts(bytes);
    (void)results::looksLikeJournal(bytes);
    return 0;
}
