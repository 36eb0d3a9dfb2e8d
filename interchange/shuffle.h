// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shuffle over any record with four answers and a right-answer number.
#include "interchange.h"

#include <string>
#include <vector>

namespace interchange {

// Puts records and the variants inside them into random order while the right-answer number keeps
// pointing at the same text. shuffled draws the question order first, then calls shuffleVariants
// on each record it keeps, unless answers are to stay put. Both draw from one Shuffler, so the
// order of these calls decides the result for a seed.
template <class Record>
void shuffleVariants(Record& r, Shuffler& rng, std::size_t number, std::vector<Note>& notes) {
    std::vector<std::size_t> used, unused;
    for (std::size_t k = 0; k < 4; ++k)
        (isUnused(r.answers[k]) ? unused : used).push_back(k);
    const bool rightOffered = r.rightAnswer >= 1 && r.rightAnswer <= 4 &&
                              !isUnused(r.answers[static_cast<std::size_t>(r.rightAnswer - 1)]);
    if (!rightOffered) {
        notes.push_back({0, "question " + std::to_string(number) + ": the right answer " +
                                std::to_string(r.rightAnswer) +
                                " names no offered variant; its variants keep their order"});
        return;
    }
    rng.shuffle(used);
    std::vector<std::size_t> order = used;
    // Unused slots go last, so offered variants close up. With slot 2 unused, right answer 4 and
    // used drawn as 3, 0, 1, order is 3, 0, 1, 2 and the right answer becomes 1.
    order.insert(order.end(), unused.begin(), unused.end());
    auto answers = r.answers;
    int right = r.rightAnswer;
    for (std::size_t k = 0; k < 4; ++k) {
        answers[k] = r.answers[order[k]];
        if (static_cast<int>(order[k]) + 1 == r.rightAnswer)
            right = static_cast<int>(k) + 1;
    }
    r.answers = std::move(answers);
    r.rightAnswer = right;
}

template <class Record>
std::vector<Record> shuffled(std::vector<Record> records, Shuffler& rng,
                             std::optional<std::size_t> keep, bool keepAnswers,
                             std::vector<Note>& notes) {
    // Each question keeps its number in the input for the notes.
    std::vector<std::size_t> order(records.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    rng.shuffle(order);
    // Cutting after the shuffle makes the kept questions a random selection rather than the first
    // ones.
    if (keep && *keep < order.size())
        order.resize(*keep);
    std::vector<Record> out;
    out.reserve(order.size());
    for (std::size_t k : order) {
        out.push_back(std::move(records[k]));
        if (!keepAnswers)
            shuffleVariants(out.back(), rng, k + 1, notes);
    }
    return out;
}

} // namespace interchange
