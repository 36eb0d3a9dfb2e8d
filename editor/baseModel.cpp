// SPDX-License-Identifier: GPL-3.0-or-later
#include "baseModel.h"

#include <charconv>

namespace editor {

namespace {

template <typename F> void forEachArray(mdlConst& m, F f) {
    f(m.Questions);
    f(m.Answer1);
    f(m.Answer2);
    f(m.Answer3);
    f(m.Answer4);
    f(m.RightAnswer);
    f(m.Hints);
}

} // namespace

void fillFromBase(mdlConst& m, const bse::Base& base) {
    const std::size_t n = base.questions.size();
    forEachArray(m, [n](std::vector<std::string>& a) {
        a.clear();
        a.reserve(n);
    });
    for (const bse::QuestionView& q : base.questions) {
        m.Questions.emplace_back(q.text);
        m.Answer1.emplace_back(q.answers[0]);
        m.Answer2.emplace_back(q.answers[1]);
        m.Answer3.emplace_back(q.answers[2]);
        m.Answer4.emplace_back(q.answers[3]);
        m.RightAnswer.push_back(std::to_string(q.rightAnswer));
        m.Hints.emplace_back(q.hint);
    }
    m.BaseTitle = base.title;
    m.ShowTime = base.flags.ShowTime;
    m.ShowQuestionTime = base.flags.ShowQuestionTime;
    m.ShowQuestionTest = base.flags.ShowQuestionTest;
    m.ShowFalseAnswers = base.flags.ShowFalseAnswers;
    m.ShowTrueAnswers = base.flags.ShowTrueAnswers;
    m.ShowNum = base.flags.ShowNum;
    m.TestHours = base.testLimitParts.hours;
    m.TestMinutes = base.testLimitParts.minutes;
    m.TestSeconds = base.testLimitParts.seconds;
    m.QuestionHours = base.questionLimitParts.hours;
    m.QuestionMinutes = base.questionLimitParts.minutes;
    m.QuestionSeconds = base.questionLimitParts.seconds;
    m.QuestionCount = static_cast<int>(n);
    m.CurrentQuestion = 1;
}

int rightAnswerNumber(const std::string& text) {
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

bse::BaseData toBaseData(const mdlConst& m) {
    bse::BaseData d;
    d.title = m.BaseTitle;
    d.testLimit = {m.TestHours, m.TestMinutes, m.TestSeconds};
    d.questionLimit = {m.QuestionHours, m.QuestionMinutes, m.QuestionSeconds};
    d.flags = {m.ShowTime,         m.ShowQuestionTime, m.ShowQuestionTest,
               m.ShowFalseAnswers, m.ShowTrueAnswers,  m.ShowNum};
    const auto n = static_cast<std::size_t>(m.QuestionCount);
    d.questions.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        bse::BaseData::Record& r = d.questions[i];
        r.question = m.Questions[i];
        r.answers = {m.Answer1[i], m.Answer2[i], m.Answer3[i], m.Answer4[i]};
        r.hint = m.Hints[i];
        r.rightAnswer = rightAnswerNumber(m.RightAnswer[i]);
    }
    return d;
}

void insertBlankQuestion(mdlConst& m, int at) {
    const auto pos = static_cast<std::ptrdiff_t>(at - 1);
    forEachArray(m,
                 [pos](std::vector<std::string>& a) { a.insert(a.begin() + pos, std::string()); });
    m.RightAnswer[static_cast<std::size_t>(pos)] = "1";
}

void removeQuestion(mdlConst& m, int at) {
    const auto pos = static_cast<std::ptrdiff_t>(at - 1);
    forEachArray(m, [pos](std::vector<std::string>& a) { a.erase(a.begin() + pos); });
}

} // namespace editor
