// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A literal, slow transcription of the full read, line by line with the
// scanning GetSet. Tests and the fuzzer hold the fast read against it.
#include "base.h"

#include <optional>
#include <string>
#include <string_view>

namespace reference {

struct Outcome {
    std::optional<bse::Failure> failure;
    bse::BaseData data; // valid when no failure
    std::string testLimitText, questionLimitText;
    std::size_t questionCount = 0;
};

Outcome read(std::string_view bytes);

// The fast read's outcome in the same shape.
Outcome fromFastRead(const bse::Result<bse::Base>& r);

} // namespace reference
