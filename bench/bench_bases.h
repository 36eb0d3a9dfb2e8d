// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Deterministic generated bases for the benchmarks.
#include "base.h"

#include <cstddef>
#include <string>

namespace benchbase {

// A base of n questions with Russian texts of ordinary length.
bse::BaseData data(std::size_t n);

// The bytes a save writes for data(n).
std::string wellFormed(std::size_t n);

// The same questions written without their "HELP=" and "ANSWER3=" lines, so
// each record's lookups run on to the following records.
std::string withoutHintsAndAnswer3(std::size_t n);

} // namespace benchbase
