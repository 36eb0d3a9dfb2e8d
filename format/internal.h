// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers the format library's own sources share; not part of its interface.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace bse::detail {

// The keys of a base's lines, as readers look them up. None is a prefix of another, so a line
// matches at most one of them.
enum Key : std::uint8_t {
    kQuestion,
    kAnswer1,
    kAnswer2,
    kAnswer3,
    kAnswer4,
    kHelp,
    kFlag,
    kShowTime,
    kShowQuestionTime,
    kShowQuestionTest,
    kShowFalseAnswers,
    kShowTrueAnswers,
    kShowNum,
    kKeyCount,
    kNoKey = kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "[QUESTION]=",        "ANSWER1=",          "ANSWER2=",          "ANSWER3=",
    "ANSWER4=",           "HELP=",             "flag=",             "SHOW_TIME=",
    "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=", "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=",
    "SHOW_num=",
};


// Characters from the 1-based position pos, at most count of them.
std::string_view mid(std::string_view s, std::size_t pos,
                     std::size_t count = std::string_view::npos);

// Equal length and equal letters, ASCII letters compared ignoring case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Asks for huge pages under a large buffer that is about to be filled: on a
// big base, faulting in fresh memory 4 KiB at a time costs more than the read.
void preferHugePages(void* data, std::size_t size);

// The system's description of an errno value.
std::string errnoText(int e);

// A failure of file access: the path and the system's reason for errno e.
Error systemError(Failure f, const std::filesystem::path& path, int e);

} // namespace bse::detail
