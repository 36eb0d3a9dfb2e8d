// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's program-wide state: one base at a time. main owns one
// instance and hands it to every window; tests make a fresh one per case.
//
// Texts of the base (title, time parts, question arrays) are held as the
// file's own Windows-1251 bytes; they become QStrings only in the controls
// (ui::fromCp1251 / ui::toCp1251). BasePath is a path and so a QString.
//
// The seven question arrays are parallel: question i (1-based, as the
// window numbers them) is element [i - 1] of each. Once a base is loaded
// each holds exactly QuestionCount elements.
#include "base.h"
#include "textColumn.h"

#include <QString>
#include <string>

namespace editor {

struct EditorState {
    QString BasePath; // full path of the base's file; "Безымянный.bse" for a new base
    std::string BaseTitle;   // line 2 from its third character
    int QuestionCount = 0;   // questions held (at least 1 once loaded)
    int CurrentQuestion = 0; // the question shown, 1-based

    TextColumn Questions;
    TextColumn Answer1, Answer2, Answer3, Answer4; // "none" marks a switched-off variant
    TextColumn RightAnswer;                        // decimal text; "1" to "4" name a variant
    TextColumn Hints;

    bse::Flags DisplayFlags; // the six display flags, as the format holds them

    // The two time limits as hour, minute and second parts, two characters
    // each when well formed, held as they stand in the file.
    std::string TestHours, TestMinutes, TestSeconds;
    std::string QuestionHours, QuestionMinutes, QuestionSeconds;

    bool ListClickGuard = false; // raised while the program itself selects a list entry
    bool SkipSavePrompt = false; // closing the editor window asks nothing
    bool IsUntitled = false;     // the base has no file yet: Save runs Save As
};

// The answer array of variant j (1 to 4).
inline TextColumn& answers(EditorState& m, int j) {
    switch (j) {
    case 1:
        return m.Answer1;
    case 2:
        return m.Answer2;
    case 3:
        return m.Answer3;
    default:
        return m.Answer4;
    }
}

inline const TextColumn& answers(const EditorState& m, int j) {
    return answers(const_cast<EditorState&>(m), j);
}

} // namespace editor
