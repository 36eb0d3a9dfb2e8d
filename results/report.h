// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The teacher's report: one self-contained HTML page in Russian (styles and
// charts inline, nothing fetched), to print or to send.
#include "result.h"
#include "statistics.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

// The texts of a topic's base, UTF-8, where the base was found.
struct BaseTexts {
    std::vector<std::string> questions;
    std::vector<std::array<std::string, 4>> variants; // "none" marks a variant not offered
};

// Looks for the base file name in each folder in turn and takes the first
// that reads as a base of questionCount questions. A name with a folder in
// it, or anything but a regular file, is never read.
std::optional<BaseTexts> findBaseTexts(const std::vector<std::filesystem::path>& folders,
                                       std::string_view baseFileName, int questionCount);

// Text made safe to stand in HTML, in element content and in quoted attributes.
std::string htmlEscape(std::string_view text);

// A share (0 to 1) as Russian percent with one decimal: "57,1 %".
std::string percentText(double share);
// A figure with two decimals, a decimal comma and a real minus: "−0,26".
std::string figureText(double value);

// The page. texts[i] belongs to topics[i] (may be shorter: no texts).
std::string reportHtml(const std::vector<TopicStats>& topics,
                       const std::vector<std::optional<BaseTexts>>& texts);

// A topic's table of runs lists this many of each learner's newest: the
// page grows with the learners, not with their runs.
inline constexpr std::size_t kReportRunsPerLearner = 3;

// A report over results journals (or result logs): which runs, and where
// the bases' texts are looked for first (empty: only in Tests/ beside each
// journal, where the runner keeps them).
struct JournalReportRequest {
    std::vector<std::filesystem::path> journals;
    JournalFilter filter;
    std::filesystem::path bases;
    // How many of each learner's newest runs a topic's table lists (0: all);
    // the figures are over every run all the same.
    std::size_t runsPerLearner = kReportRunsPerLearner;
};

// The figures of the runs in the request's journals that pass its filter,
// read in one pass holding counts, not runs; each problem a file had goes
// to problem as "FILE: MESSAGE".
std::vector<TopicStats> journalStatistics(const JournalReportRequest& request,
                                          const std::function<void(std::string&&)>& problem);

// The folders the request's bases are looked for in, in order.
std::vector<std::filesystem::path> reportBaseFolders(const JournalReportRequest& request);

// The page of the topics, with the texts of the bases found in folders.
std::string reportPage(const std::vector<TopicStats>& topics,
                       const std::vector<std::filesystem::path>& folders);

// Writes the request's page to output, never half-written. The problems the
// journals had (the report is written all the same), or why it was not.
bse::Result<std::vector<std::string>> writeJournalReport(const JournalReportRequest& request,
                                                         const std::filesystem::path& output);

} // namespace results
