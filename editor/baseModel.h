// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving a whole base between the editor's state and the format library.
#include "base.h"
#include "editorState.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// Replaces the base held in m by a read base, wholesale: title, time parts,
// flags, the question arrays and QuestionCount (CurrentQuestion becomes 1).
void fillFromBase(EditorState& m, const bse::Base& base);

// The base read again from its bytes taken as UTF-8 (a byte-order mark
// dropped): its texts become Windows-1251, and each character the page
// cannot hold becomes "?" and is listed once in unheld. The keys are ASCII,
// so the lines and questions stay as they were read.
bse::Result<bse::Base> rereadAsUtf8(const bse::Base& base, std::vector<char32_t>& unheld);

// What a save of m writes.
bse::BaseData toBaseData(const EditorState& m);

// A correct-answer text as the number a save writes: the load and the
// answer box only ever leave plain decimal text of 0 to 255 there.
int rightAnswerNumber(std::string_view text);

// A question the runner can never score as right: its right answer is no
// variant's number, or names a variant the question does not offer ("none"
// in any letter case) or one with no text.
struct Unanswerable {
    enum class Why { NoSuchVariant, SwitchedOff, Empty };
    int question = 0; // 1-based
    int rightAnswer = 0;
    Why why = Why::NoSuchVariant;
    bool operator==(const Unanswerable&) const = default;
};
// The unanswerable questions of m, in order.
std::vector<Unanswerable> unanswerableQuestions(const EditorState& m);

// Inserts a blank question (correct answer "1") so that it becomes question
// at (1-based); the later questions move up by one.
void insertBlankQuestion(EditorState& m, int at);

// Removes question at (1-based); the later questions move down by one.
void removeQuestion(EditorState& m, int at);

// A question taken out of the base and the number it had: its seven texts
// (question, four variants, right answer, hint) as owned bytes.
struct RemovedQuestion {
    int at = 0;
    std::array<std::string, 7> texts;
};
// Removes question at as removeQuestion does, and gives it back.
RemovedQuestion takeQuestion(EditorState& m, int at);
// Puts a removed question back at its number, or at the end when the base
// has grown shorter since (QuestionCount is not counted up yet, as with
// insertBlankQuestion); the later questions move up by one. Its number.
int putBackQuestion(EditorState& m, const RemovedQuestion& q);

} // namespace editor
