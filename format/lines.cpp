// SPDX-License-Identifier: GPL-3.0-or-later
#include "lines.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace bse {

// Indexes the line starts in one pass, so that a line is later cut out by number without
// searching. The size is stored after the last start, which lets operator[] end each line where
// the next begins: "a\nb" gives 0, 2, 3. GetSet walks these lines and tests each with
// startsWithKey.
Lines::Lines(std::string_view bytes) : bytes_(bytes) {
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("file too large");
    if (bytes.empty())
        return;
    starts_.reserve(bytes.size() / 24 + 2);
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    while (p < end) {
        starts_.push_back(static_cast<std::uint32_t>(p - begin));
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        p = lf ? lf + 1 : end;
    }
    starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
}

std::string_view Lines::operator[](std::size_t n) const {
    // n must lie in 1 to size().
    std::size_t b = starts_[n - 1];
    std::size_t e = starts_[n];
    if (e > b && bytes_[e - 1] == '\n')
        --e;
    // Tested after the LF is dropped, and once only: "a\r\r\n" keeps one CR.
    if (e > b && bytes_[e - 1] == '\r')
        --e;
    return bytes_.substr(b, e - b);
}

bool startsWithKey(std::string_view line, std::string_view key) {
    if (line.size() < key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char a = line[i], b = key[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

std::string_view GetSet(const Lines& arr, std::string_view sValue, std::size_t StartPos) {
    for (std::size_t i = StartPos < 1 ? 1 : StartPos; i <= arr.size(); ++i) {
        const std::string_view line = arr[i];
        if (startsWithKey(line, sValue))
            return line.substr(sValue.size());
    }
    return {};
}

} // namespace bse
