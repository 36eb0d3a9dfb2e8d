// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the reader of a kept run: whatever it takes, written again, reads
// back the same; and a run it takes keeps within its ranges.
#include "savedRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_saved_run: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bse::Result<runner::SavedRun> read = runner::readSavedRun(bytes);
    if (!read)
        return 0;
    const runner::SavedRun& r = *read;
    require(!r.order.empty() && r.order.size() == r.answers.size(), "questions and answers");
    require(r.question >= 1 && r.question <= static_cast<int>(r.order.size()), "question");
    require(r.chosen >= 1 && r.chosen <= 4, "chosen");
    for (const int a : r.answers)
        require(a >= 0 && a <= 4, "an answer out of range");
    require(r.testMs >= 0 && r.questionMs >= 0 && r.awayMs >= 0, "a negative time");
    const std::string again = runner::formatSavedRun(r);
    const bse::Result<runner::SavedRun> back = runner::readSavedRun(again);
    require(bool(back), "a written run does not read");
    require(*back == r, "a written run reads back differently");
    require(runner::formatSavedRun(*back) == again, "writing is not stable");
    return 0;
}
