// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces the journal readers share: a CSV row taken from bytes that may
// not all be there yet, the header's columns, one row as a record, and one
// line of the old result log. The whole-file read and the streaming read are
// built on these and read alike.
#include "journal.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results::detail {

inline constexpr char kJournalSeparator = ';';

struct Row {
    std::size_t line = 0; // where the row begins, from 1
    std::vector<std::string> fields;
    bool unended = false; // the input ended inside it, with no line end
};

enum class RowEnd {
    Whole,    // row holds the row, at and line are past it
    More,     // the bytes end inside the row and more may follow: nothing taken
    Unclosed, // a quoted field is not closed before the input's end
};

// RFC 4180 over bytes from at, CR LF or LF line ends. final says the bytes
// are all there are: only then does a row end without its line end. row's
// strings are reused.
RowEnd parseRow(std::string_view bytes, std::size_t& at, std::size_t& line, bool final, Row& row);

// A row of one empty field: a blank line, skipped.
inline bool blankRow(const Row& row) {
    return row.fields.size() == 1 && row.fields[0].empty();
}

// "line N: a quoted field is not closed".
std::string unclosedProblem(std::size_t line);

// Where each known column sits in a journal's rows, in the order of
// kJournalTitles (width for a column the journal lacks), and how many fields
// its rows have.
struct JournalLayout {
    std::size_t width = 0;
    std::array<std::size_t, std::size(kJournalTitles)> at{};
};

// The layout the header row gives, or nothing after a problem (a column
// every journal has is missing).
std::optional<JournalLayout> journalLayout(const Row& header, std::vector<std::string>& problems);

// The record of one row after the header, or nothing after a problem.
std::optional<JournalRecord> journalRecordOf(const Row& row, const JournalLayout& layout,
                                             std::vector<std::string>& problems);

// The record of line n of a result log (its line end taken off), or nothing:
// for an empty line quietly, else after a problem.
std::optional<JournalRecord> resultLogRecordOf(std::string_view line, std::size_t n,
                                               std::vector<std::string>& problems);

} // namespace results::detail
