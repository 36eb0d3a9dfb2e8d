// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the full read: it must agree with the literal line-by-line read, and
// a base it reads must survive a save and a second read unchanged. The read
// that keeps no questions, over the bytes, block by block and in parts, must
// answer the same.
#include "base.h"
#include "internal.h"
#include "lines.h"
#include "memory_file.h"
#include "reference_read.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_full_read: %s\n", what);
        std::abort();
    }
}

// formatBase writes each text on one line at a fixed place, so the read gives
// the texts back unless a text holds a question marker (it would start a
// question of its own; a save refuses those) or a time part is not two
// characters wide.
bool survivesSave(const bse::BaseData& d) {
    if (!bse::checkTexts(d))
        return false;
    for (const bse::TimeParts* t : {&d.testLimit, &d.questionLimit})
        for (const std::string* p : {&t->hours, &t->minutes, &t->seconds})
            if (p->size() != 2)
                return false;
    return true;
}

void checkAgainstReference(std::string_view bytes, const bse::Result<bse::Base>& r,
                           std::size_t markerCalls) {
    const reference::Outcome expected = reference::read(bytes);
    const reference::Outcome got = reference::fromFastRead(r);
    require(got.failure == expected.failure, "failure differs from the literal read");
    if (expected.failure)
        return;
    require(got.data == expected.data, "data differ from the literal read");
    require(got.testLimitText == expected.testLimitText, "test limit text differs");
    require(got.questionLimitText == expected.questionLimitText, "question limit text differs");
    require(got.questionCount == expected.questionCount, "question count differs");
    require(r->questions.size() == r->questionCount, "kept questions differ from the count");
    require(markerCalls == r->questionCount, "marker callback count differs from the count");
    require(r->lineCount == bse::Lines(bytes).size(), "line count differs");
}

void checkRoundTrip(const bse::Base& base) {
    const bse::BaseData data = bse::toData(base);
    if (!survivesSave(data))
        return;
    const bse::Result<bse::Base> again = bse::readBase(bse::formatBase(data));
    require(static_cast<bool>(again), "a saved base does not read back");
    require(bse::toData(*again) == data, "a saved base reads back different");
}

// The same bytes through a file: readBaseFile, which decides a wrong header
// from line 1 and only scans the rest, must agree with the byte read.
void checkFileRead(std::string_view bytes, const bse::Result<bse::Base>& r) {
    const fuzzing::MemoryFile file(bytes);
    if (!file.complete())
        return;
    const bse::Result<bse::Base> f = bse::readBaseFile(file.path());
    require(static_cast<bool>(f) == static_cast<bool>(r), "the file read succeeds differently");
    if (r)
        require(bse::toData(*f) == bse::toData(*r), "the file read reads differently");
    else
        require(f.error().failure == r.error().failure && f.error().line == r.error().line,
                "the file read reports a different failure");
}

// Everything but the questions: what the counting reads must give as the full read does.
void requireSameAnswers(const bse::Result<bse::Base>& a, const bse::Result<bse::Base>& b,
                        const char* what) {
    require(static_cast<bool>(a) == static_cast<bool>(b), what);
    if (!a) {
        require(a.error().failure == b.error().failure && a.error().line == b.error().line &&
                    a.error().detail == b.error().detail,
                what);
        return;
    }
    const bse::Base &x = *a, &y = *b;
    require(x.questionCount == y.questionCount && x.lineCount == y.lineCount &&
                x.title == y.title && x.testLimitText == y.testLimitText &&
                x.questionLimitText == y.questionLimitText &&
                x.testLimitParts == y.testLimitParts &&
                x.questionLimitParts == y.questionLimitParts && x.flags == y.flags,
            what);
}

// The bytes with a tail past the first block: the file read must answer as
// the read from memory does, and a line 1 without the header in that block
// is a wrong header whatever the rest holds.
void checkPastFirstBlock(std::string_view bytes, char tailByte) {
    std::string padded(bytes);
    padded.append(bse::detail::kFirstBlock, tailByte);
    const bse::Result<bse::Base> r = bse::readBase(padded);
    const std::string_view first = std::string_view(padded).substr(0, bse::detail::kFirstBlock);
    if (first.substr(0, first.find('\n')).find(bse::kHeader) == std::string_view::npos)
        require(!r && r.error().failure == bse::Failure::WrongHeader && r.error().line == 1,
                "a line 1 without the header in the first block is no wrong header");
    checkFileRead(padded, r);
    bse::ReadOptions counting;
    counting.keepQuestions = false;
    requireSameAnswers(bse::readBase(padded, counting), r,
                       "counting read past the first block answers differently");
    requireSameAnswers(bse::detail::readInPieces(padded, 4096, 4093), r,
                       "block-by-block read past the first block answers differently");
}

// The counting read cut into parts, at every step-th line start after the
// first four lines (at most eight parts), answers as the read in one pass.
void checkParts(std::string_view bytes, const bse::Result<bse::Base>& r, std::size_t block,
                std::uint8_t seed) {
    const std::size_t step = 1 + seed % 5;
    std::vector<std::uint64_t> cuts{0};
    std::size_t lines = 0;
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos && at + 1 < bytes.size();
         at = bytes.find('\n', at + 1))
        if (++lines >= 4 && (lines - 4) % step == 0 && cuts.size() < 8)
            cuts.push_back(at + 1);
    if (cuts.size() > 1)
        requireSameAnswers(bse::detail::readInPartsAt(bytes, cuts, block), r,
                           "counting read in parts answers differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t markerCalls = 0;
    bse::ReadOptions options;
    options.onMarkerLine = [&] { ++markerCalls; };
    const bse::Result<bse::Base> r = bse::readBase(bytes, options);
    checkAgainstReference(bytes, r, markerCalls);
    checkFileRead(bytes, r);

    bse::ReadOptions counting;
    counting.keepQuestions = false;
    const bse::Result<bse::Base> c = bse::readBase(bytes, counting);
    requireSameAnswers(c, r, "counting read answers differently");
    // Block and piece sizes from the first bytes, small, so that lines cross the blocks.
    const std::size_t block = size > 0 ? 1 + data[0] % 97 : 1;
    const std::size_t piece = size > 1 ? 1 + data[1] % 131 : 1;
    requireSameAnswers(bse::detail::readInPieces(bytes, block, piece), r,
                       "block-by-block read answers differently");
    checkParts(bytes, r, block, size > 3 ? data[3] : 0);
    require(static_cast<bool>(c) == static_cast<bool>(r), "counting read fails differently");
    if (r) {
        require(c->questionCount == r->questionCount && c->questions.empty(),
                "counting read counts differently");
        checkRoundTrip(*r);
    } else {
        require(c.error().failure == r.error().failure && c.error().line == r.error().line,
                "counting read reports a different failure");
    }
    // One input in eight again with a tail past the first block (costly: 64 KiB more).
    if (size > 2 && data[2] % 8 == 0)
        checkPastFirstBlock(bytes, static_cast<char>(data[size - 1]));
    return 0;
}
