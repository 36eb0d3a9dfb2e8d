// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of a run in progress as it is kept on disk, so that a run cut
// off (the power gone, the program killed) can be taken up again or at least
// recorded. Standard C++ only, like the format library it builds on.
//
// The file is UTF-8 text, one "key=value" per line, LF line ends:
//
//     quiz-suite run 1
//     learner=Иванов
//     ...
//     end=1a2b3c4d
//
// The first line names the format and its version; the last holds the
// CRC-32 (hex) of every byte before it, so that a file cut short or garbled
// is never taken for a run. In values "\\", "\n" and "\r" stand for a
// backslash, a line feed and a carriage return.
#include "result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct SavedRun {
    std::string learner;
    std::string basePath; // the base as the runner opened it
    std::string title;
    std::string host;            // the computer the run went on
    std::vector<int> order;      // the questions in the order asked, from 1
    std::vector<int> answers;    // per question in order: 0 none yet, else 1 to 4
    int question = 1;            // the question shown, from 1
    int chosen = 1;              // the variant chosen now, 1 to 4
    std::int64_t testMs = 0;     // spent on the test
    std::int64_t questionMs = 0; // spent on the question shown
    int continued = 0;           // times the run was taken up again
    int focusLost = 0;           // times the test window lost the focus to another window
    std::int64_t awayMs = 0;     // time spent in other windows
    bool operator==(const SavedRun&) const = default;
};

inline constexpr int kSavedRunVersion = 1;

// The file's bytes for run.
std::string formatSavedRun(const SavedRun& run);

// The run in bytes; a FormatError with the line for anything else: another
// format or version, a missing or garbled last line, a checksum that does
// not match, a key missing, repeated or unknown, a value out of its range.
bse::Result<SavedRun> readSavedRun(std::string_view bytes);

// CRC-32 (IEEE 802.3, as zlib computes it).
std::uint32_t crc32(std::string_view bytes);

} // namespace runner
