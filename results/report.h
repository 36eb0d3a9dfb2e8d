// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The teacher's report: one self-contained HTML page in Russian (styles and
// charts inline, nothing fetched), to print or to send.
#include "statistics.h"

#include <array>
#include <filesystem>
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

} // namespace results
