// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a base file and the key lookup over them.
#include <cstdint>
#include <string_view>
#include <vector>

namespace bse {

// Lines as views into bytes that outlive this object. A line ends at LF or
// CR LF; a last line without a line end still counts; a file that ends with a
// line end has no empty line after it. Lines are numbered from 1.
class Lines {
public:
    Lines() = default;
    explicit Lines(std::string_view bytes);

    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::string_view operator[](std::size_t n) const;

private:
    std::string_view bytes_;
    std::vector<std::uint32_t> starts_; // start of line n at [n-1]; one past the end last
};

// The key lookup: the rest of the first line from startPos on whose first
// key.size() characters equal key, ASCII letters compared ignoring case;
// the empty text when no line matches. Scans, so it costs the lines it passes.
std::string_view GetSet(const Lines& arr, std::string_view sValue, std::size_t StartPos);

// True when line starts with key, ASCII letters compared ignoring case.
bool startsWithKey(std::string_view line, std::string_view key);

} // namespace bse
