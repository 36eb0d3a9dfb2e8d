// SPDX-License-Identifier: GPL-3.0-or-later
#include "baseModel.h"

#include "cp1251.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>

namespace editor {

namespace {

// "0" to "255", the texts of every correct answer a base can hold, for the
// right answers' column to take its views from.
struct DecimalTexts {
    // The digits of all the numbers run together, "0123456789101112..."; the entries of the table
    // are views into this string. A copy of the struct would still point into the first one's
    // string.
    std::string all;
    std::array<std::string_view, 256> of;
    DecimalTexts() {
        std::array<std::size_t, 256> at{};
        for (std::size_t n = 0; n < at.size(); ++n) {
            // Only offsets are noted in this pass, because the string may move in memory as it
            // grows. The views are taken once it has its final length.
            at[n] = all.size();
            all += std::to_string(n);
        }
        // The length follows from the number of digits: 12 starts at offset 14 (ten single digits,
        // then "10" and "11") and is 2 long.
        for (std::size_t n = 0; n < at.size(); ++n)
            of[n] = std::string_view(all).substr(at[n], n < 10 ? 1 : n < 100 ? 2 : 3);
    }
};

const DecimalTexts& decimalTexts() {
    // Built on first use and kept until the program ends, so columns may hold views into it.
    static const DecimalTexts texts;
    return texts;
}

template <typename F> void forEachArray(EditorState& m, F f) {
    // The order matters to takeQuestion and putBackQuestion, which number the texts by it: 0 is
    // the question, 1 to 4 the variants, 5 the right answer, 6 the hint.
    f(m.Questions);
    f(m.Answer1);
    f(m.Answer2);
    f(m.Answer3);
    f(m.Answer4);
    f(m.RightAnswer);
    f(m.Hints);
}

// The runner takes "none" in any letter case for a variant not offered.
bool isSwitchedOff(std::string_view variant) {
    // Equal lengths keep the index below inside kNoAnswer.
    if (variant.size() != bse::kNoAnswer.size())
        return false;
    // The cast is needed because Cyrillic letters in Windows-1251 are bytes above 127, which
    // tolower must not get as negative values.
    for (std::size_t k = 0; k < variant.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(variant[k])) != bse::kNoAnswer[k])
            return false;
    return true;
}

} // namespace

void fillFromBase(EditorState& m, const bse::Base& base) {
    const std::size_t n = base.questions.size();
    // The texts stay views into the base's bytes, which the columns share;
    // bytes the base does not keep alive are copied.
    const std::string_view backing = base.bytes ? base.all : std::string_view();
    forEachArray(m, [&](TextColumn& a) {
        a.reset(base.bytes, backing);
        a.reserve(n);
    });
    const DecimalTexts& decimal = decimalTexts();
    // The right answers are numbers in the base and have no text there to view, so this column is
    // set to the shared decimal texts instead.
    m.RightAnswer.reset(nullptr, decimal.all);
    for (const bse::QuestionView& q : base.questions) {
        m.Questions.push_back(q.text);
        m.Answer1.push_back(q.answers[0]);
        m.Answer2.push_back(q.answers[1]);
        m.Answer3.push_back(q.answers[2]);
        m.Answer4.push_back(q.answers[3]);
        // The number is used as an index into 256 entries, so it must lie within 0 to 255.
        m.RightAnswer.push_back(decimal.of[q.rightAnswer]);
        m.Hints.push_back(q.hint);
    }
    m.BaseTitle = base.title;
    m.DisplayFlags = base.flags;
    m.TestHours = base.testLimitParts.hours;
    m.TestMinutes = base.testLimitParts.minutes;
    m.TestSeconds = base.testLimitParts.seconds;
    m.QuestionHours = base.questionLimitParts.hours;
    m.QuestionMinutes = base.questionLimitParts.minutes;
    m.QuestionSeconds = base.questionLimitParts.seconds;
    m.QuestionCount = static_cast<int>(n);
    m.CurrentQuestion = 1;
}

bse::Result<bse::Base> rereadAsUtf8(const bse::Base& base, std::vector<char32_t>& unheld) {
    std::string_view utf8 = base.all;
    // The byte-order mark is three bytes in UTF-8 and would otherwise stand in front of the first
    // line.
    if (utf8.starts_with("\xEF\xBB\xBF"))
        utf8.remove_prefix(3);
    return bse::readBase(std::make_shared<const std::string>(bse::cp1251FromUtf8(utf8, &unheld)));
}

int rightAnswerNumber(std::string_view text) {
    // from_chars leaves v alone when no number can be read or it does not fit, so such text gives
    // 0. It stops at the first other character: "3x" gives 3.
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

bse::BaseData toBaseData(const EditorState& m) {
    bse::BaseData d;
    d.title = m.BaseTitle;
    d.testLimit = {m.TestHours, m.TestMinutes, m.TestSeconds};
    d.questionLimit = {m.QuestionHours, m.QuestionMinutes, m.QuestionSeconds};
    d.flags = m.DisplayFlags;
    // Each column must hold at least QuestionCount elements, and the shown question must have been
    // stored first, or its latest edits are missing.
    const auto n = static_cast<std::size_t>(m.QuestionCount);
    d.questions.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        bse::BaseData::Record& r = d.questions[i];
        r.question = m.Questions[i];
        r.answers = {std::string(m.Answer1[i]), std::string(m.Answer2[i]),
                     std::string(m.Answer3[i]), std::string(m.Answer4[i])};
        r.hint = m.Hints[i];
        r.rightAnswer = rightAnswerNumber(m.RightAnswer[i]);
    }
    return d;
}

std::vector<Unanswerable> unanswerableQuestions(const EditorState& m) {
    std::vector<Unanswerable> out;
    const auto n = static_cast<std::size_t>(m.QuestionCount);
    for (std::size_t i = 0; i < n; ++i) {
        const int right = rightAnswerNumber(m.RightAnswer[i]);
        const int question = static_cast<int>(i) + 1;
        if (right < 1 || right > 4) {
            out.push_back({question, right, Unanswerable::Why::NoSuchVariant});
            // Without this, answers() would take a number such as 7 as variant 4 and judge the
            // wrong text.
            continue;
        }
        const std::string_view variant = answers(m, right)[i];
        if (variant.empty())
            out.push_back({question, right, Unanswerable::Why::Empty});
        else if (isSwitchedOff(variant))
            out.push_back({question, right, Unanswerable::Why::SwitchedOff});
    }
    return out;
}

void insertBlankQuestion(EditorState& m, int at) {
    // at may be one past the last question, which appends. QuestionCount and CurrentQuestion are
    // left to the caller. With "1" as the right answer and no texts, the question counts as
    // unanswerable until variant 1 is filled in.
    const auto pos = static_cast<std::size_t>(at - 1);
    forEachArray(m, [pos](TextColumn& a) { a.insert(pos, {}); });
    m.RightAnswer.set(pos, "1");
}

void removeQuestion(EditorState& m, int at) {
    const auto pos = static_cast<std::size_t>(at - 1);
    forEachArray(m, [pos](TextColumn& a) { a.erase(pos); });
}

RemovedQuestion takeQuestion(EditorState& m, int at) {
    RemovedQuestion q{at, {}};
    const auto pos = static_cast<std::size_t>(at - 1);
    std::size_t k = 0;
    // The texts are copied into owned strings before removeQuestion takes them out of the columns.
    forEachArray(m, [&](TextColumn& a) { q.texts[k++] = a[pos]; });
    removeQuestion(m, at);
    return q;
}

int putBackQuestion(EditorState& m, const RemovedQuestion& q) {
    // A question removed as number 8 from a base that now has 4 comes back as 5. The limit relies
    // on QuestionCount not yet including it.
    const int at = std::clamp(q.at, 1, m.QuestionCount + 1);
    const auto pos = static_cast<std::size_t>(at - 1);
    std::size_t k = 0;
    forEachArray(m, [&](TextColumn& a) { a.insert(pos, q.texts[k++]); });
    return at;
}

} // namespace editor
