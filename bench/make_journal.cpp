// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a large results journal for the report and results benches:
//   make_journal FILE RUNS [TOPICS] [LEARNERS]
// Deterministic (a fixed linear congruential generator), dated in end order
// a minute apart, rows as the runner writes them (formatJournalRecord), so
// the bytes follow the journal's own columns.
#include "journal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each draw advances this one state, so adding, removing or reordering a call to next changes the
// rows that follow.
std::uint64_t state = 20261221;

unsigned next(unsigned below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the high 31 bits, because the low bits of such a generator repeat in short
    // cycles. below must not be 0.
    return static_cast<unsigned>((state >> 33) % below);
}

std::string two(long long n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Minutes from 2026-01-01 00:00 as a journal date, months of 28 days: a
// bench needs order, not a calendar.
std::string dateOf(long long minutes) {
    // Minute 43200 is day 30: 30 / 28 % 12 + 1 gives month 2 and 30 % 28 + 1 gives day 3, so
    // 2026-02-03.
    const long long day = minutes / 1440, year = 2026 + day / 336, month = day / 28 % 12 + 1;
    return std::to_string(year) + "-" + two(month) + "-" + two(day % 28 + 1) + "T" +
           two(minutes / 60 % 24) + ":" + two(minutes % 60) + ":" + two(next(60)) + "+03:00";
}

std::string runId(unsigned long long n) {
    char text[48];
    // The masks hold the two numbers to 8 and 12 hex digits, so the text is 36 characters and fits
    // the buffer.
    std::snprintf(text, sizeof text, "%08llx-0000-4000-8000-%012llx", n & 0xffffffffULL,
                  n & 0xffffffffffffULL);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_journal FILE RUNS [TOPICS] [LEARNERS]\n");
        return 2;
    }
    const long long runs = std::atoll(argv[2]);
    const unsigned topics = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 20;
    const unsigned learners = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 300;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    std::string bytes = std::string(results::kUtf8Bom) + results::journalHeader();
    for (long long i = 0; i < runs; ++i) {
        results::JournalRecord r;
        const unsigned topic = next(topics);
        r.date = dateOf(i);
        r.topic = "Тема " + std::to_string(topic + 1);
        r.base = "topic" + std::to_string(topic + 1) + ".bse";
        r.learner = "Ученик " + std::to_string(next(learners) + 1);
        // The count hangs on the topic alone, so runs of one topic agree: topic 13 gives 20 + 2 =
        // 22.
        r.questions = 20 + static_cast<int>(topic % 11);
        const unsigned skill = next(100);
        for (int q = 0; q < r.questions; ++q) {
            // No draw here: runs of one topic share their right answers. Topic 2, question 1 gives
            // 1 + 9 % 4 = 2.
            const int key = 1 + (q * 7 + static_cast<int>(topic)) % 4;
            r.rightAnswers.push_back(key);
            const bool right = next(100) < skill;
            // A miss draws 0 to 4 and may still hit the key, so the score below compares the
            // answer itself and does not use right.
            const int answer = right ? key : static_cast<int>(next(5));
            r.answers.push_back(answer);
            r.right += answer == key;
        }
        r.wrong = r.questions - r.right;
        r.time = "0:" + two(5 + next(50)) + ":" + two(next(60));
        const unsigned end = next(100);
        // Of the 100 equally likely draws 90 finish, 5 run out of time, 3 are cancelled and 2 are
        // interrupted.
        r.ended = end < 90   ? results::Ended::Finished
                  : end < 95 ? results::Ended::Time
                  : end < 98 ? results::Ended::Cancelled
                             : results::Ended::Interrupted;
        r.host = "pc-" + std::to_string(next(30) + 1);
        r.continued = end >= 98 ? 1 : 0;
        r.focusLost = next(10) == 0 ? static_cast<int>(1 + next(3)) : 0;
        r.away = *r.focusLost ? "0:00:" + two(next(60)) : "0:00:00";
        r.runId = runId(static_cast<unsigned long long>(i) + 1);
        bytes += results::formatJournalRecord(r);
        // Written out about every MiB, so memory does not grow with RUNS.
        if (bytes.size() > (1u << 20)) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            bytes.clear();
        }
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    // fclose flushes what stdio still holds, so a failure there must reach the exit status.
    return std::fclose(out) == 0 ? 0 : 1;
}
