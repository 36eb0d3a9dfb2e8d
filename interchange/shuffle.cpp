// SPDX-License-Identifier: GPL-3.0-or-later
// Random orders of questions and variants, the same on every machine for one seed.
#include "shuffle.h"

namespace interchange {

std::size_t Shuffler::below(std::size_t n) {
    // Rejection keeps the draw uniform; the standard distributions are not
    // specified draw for draw, so they would differ between libraries.
    const std::uint64_t range = n;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t v;
    do {
        v = engine_();
    } while (v >= limit);
    return static_cast<std::size_t>(v % range);
}

std::vector<bse::BaseData::Record> shuffleRecords(std::vector<bse::BaseData::Record> records,
                                                  Shuffler& rng, std::optional<std::size_t> keep,
                                                  bool keepAnswers, std::vector<Note>& notes) {
    return shuffled(std::move(records), rng, keep, keepAnswers, notes);
}

} // namespace interchange
