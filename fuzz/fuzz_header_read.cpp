// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the header read, the line splitting and the key lookup against
// plain restatements of their rules; the file read must match the byte read.
#include "base.h"
#include "lines.h"
#include "memory_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_header_read: %s\n", what);
        std::abort();
    }
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The lines, each with its own line end, give back the bytes.
void checkLines(std::string_view bytes, const bse::Lines& lines) {
    std::size_t at = 0;
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        const std::string_view l = lines[n];
        require(l.data() == bytes.data() + at, "a line does not start where the last one ended");
        require(l.find('\n') == std::string_view::npos, "a line holds a line feed");
        at += l.size();
        if (bytes.substr(at, 2) == "\r\n")
            at += 2;
        else if (bytes.substr(at, 1) == "\n" || (at + 1 == bytes.size() && bytes[at] == '\r'))
            at += 1; // a last line may end in a CR LF cut short after its CR
        else
            require(at == bytes.size(), "a line ends before a line end");
    }
    require(at == bytes.size(), "the lines do not cover the bytes");
}

// GetSet against its rule: the first line from start whose prefix is the key.
void checkGetSet(const bse::Lines& lines, std::string_view key, std::size_t start) {
    std::string_view expected;
    for (std::size_t n = start < 1 ? 1 : start; n <= lines.size(); ++n) {
        const std::string_view l = lines[n];
        if (l.size() >= key.size() && upper(l.substr(0, key.size())) == upper(key)) {
            expected = l.substr(key.size());
            break;
        }
    }
    require(bse::GetSet(lines, key, start) == expected, "GetSet differs from its rule");
}

void checkHeader(std::string_view bytes, const bse::Lines& lines,
                 const bse::Result<bse::Header>& h) {
    const bool listed = lines.size() >= 1 && upper(lines[1]) == "[VARNEKONBASEFILE.2.0]";
    if (!listed) {
        require(h && !h->topic, "a file without the header is taken");
        return;
    }
    if (lines.size() < 2) {
        require(!h && h.error().failure == bse::Failure::PastEnd && h.error().line == 2,
                "a header without line 2 is taken");
        return;
    }
    require(h && h->topic, "a file with the header is not taken");
    const std::string_view line2 = lines[2];
    require(h->title == (line2.size() > 2 ? line2.substr(2) : std::string_view{}), "wrong title");
    (void)bytes;
}

// The same bytes through a file: readHeaderFile must agree with readHeader.
void checkFileRead(std::string_view bytes, const bse::Result<bse::Header>& h) {
    const fuzzing::MemoryFile file(bytes);
    if (!file.complete())
        return;
    const auto f = bse::readHeaderFile(file.path());
    const bool same = f.ok() == h.ok() && (f ? f->topic == h->topic && f->title == h->title
                                             : f.error().failure == h.error().failure &&
                                                   f.error().line == h.error().line);
    require(same, "the file read differs from the byte read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bse::Lines lines(bytes);
    checkLines(bytes, lines);
    const bse::Result<bse::Header> h = bse::readHeader(bytes);
    checkHeader(bytes, lines, h);
    checkFileRead(bytes, h);
    static constexpr std::string_view keys[] = {
        "[QUESTION]=", "ANSWER3=", "HELP=", "flag=", "SHOW_num="};
    const std::size_t start = size ? data[0] % 8 : 0;
    for (std::string_view key : keys)
        checkGetSet(lines, key, start);
    return 0;
}
