// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving a whole base between the editor's state and the format library.
#include "base.h"
#include "editorState.h"

#include <string_view>

namespace editor {

// Replaces the base held in m by a read base, wholesale: title, time parts,
// flags, the question arrays and QuestionCount (CurrentQuestion becomes 1).
void fillFromBase(EditorState& m, const bse::Base& base);

// What a save of m writes.
bse::BaseData toBaseData(const EditorState& m);

// A correct-answer text as the number a save writes: the load and the
// answer box only ever leave plain decimal text of 0 to 255 there.
int rightAnswerNumber(std::string_view text);

// Inserts a blank question (correct answer "1") so that it becomes question
// at (1-based); the later questions move up by one.
void insertBlankQuestion(EditorState& m, int at);

// Removes question at (1-based); the later questions move down by one.
void removeQuestion(EditorState& m, int at);

} // namespace editor
