// SPDX-License-Identifier: GPL-3.0-or-later
#include "testRun.h"

#include "clock.h"

#include <algorithm>

namespace runner {

namespace {

const QLatin1String kNoLimit("00:00:00");

// The limits hold only ASCII when they are times at all.
QString latin1(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

bool isNoAnswer(std::string_view text) {
    return latin1(text).toUpper() == QLatin1String("NONE");
}

Seconds secondsBetween(SteadyTime start, SteadyTime now) {
    return std::chrono::floor<Seconds>(now - start);
}

} // namespace

TestRun::TestRun(bse::Base base, RunSubject subject, SteadyTime now)
    : TestRun(std::move(base), std::move(subject), RunProgress{}, now) {}

TestRun::TestRun(bse::Base base, RunSubject subject, const RunProgress& progress, SteadyTime now)
    : base_(std::move(base)), subject_(std::move(subject)) {
    answers_ = progress.answers;
    answers_.resize(base_.questionCount, 0);
    current_ = std::clamp(progress.question, 1, std::max(1, questionCount()));
    chosen_ = std::clamp(progress.chosen, 1, 4);
    continued_ = progress.continued;
    focusLost_ = progress.focusLost;
    awayBefore_ = progress.away;
    lastSeen_ = now;
    for (int q = 1; q <= questionCount(); ++q)
        right_ += answer(q) != 0 && answer(q) == question(q).rightAnswer ? 1 : 0;
    testStart_ = now - progress.testTime;
    questionStart_ = now - progress.questionTime;
}

bse::QuestionView TestRun::question(int q) const {
    return base_.questions.at(static_cast<std::size_t>(q - 1));
}

bool TestRun::offers(int k) const {
    return k >= 1 && k <= 4 &&
           !isNoAnswer(question(current_).answers[static_cast<std::size_t>(k - 1)]);
}

int TestRun::wrongSoFar() const {
    return current_ - right_ - 1;
}

QString TestRun::testLimitText() const {
    return latin1(base_.testLimitText);
}
QString TestRun::questionLimitText() const {
    return latin1(base_.questionLimitText);
}
bool TestRun::hasTestLimit() const {
    return testLimitText() != kNoLimit;
}
bool TestRun::hasQuestionLimit() const {
    return questionLimitText() != kNoLimit;
}

QString TestRun::resultTime() const {
    return formatDuration(shownTest_.value_or(Seconds(0)).count());
}

RunProgress TestRun::progress(SteadyTime now) const {
    RunProgress p;
    p.answers = answers_;
    p.question = current_;
    p.chosen = chosen_;
    p.testTime = now - testStart_;
    p.questionTime = now - questionStart_;
    p.continued = continued_;
    p.focusLost = focusLost_;
    p.away = awayBefore_ + (awaySince_ ? std::max(now, *awaySince_) - *awaySince_ : SteadyTime(0));
    return p;
}

void TestRun::choose(int k) {
    if (!running() || k == chosen_ || !offers(k))
        return;
    chosen_ = k;
    emit choiceChanged(k);
}

void TestRun::next(SteadyTime now) {
    if (!running())
        return;
    saw(now);
    const int q = current_;
    // The question clock starts again; the countdown reads it as 0 until
    // the next tick, never the last question's time.
    questionStart_ = now;
    shownQuestion_ = Seconds(0);
    if (question(q).rightAnswer == chosen_)
        ++right_;
    answers_[static_cast<std::size_t>(q - 1)] = chosen_;
    if (q == questionCount()) {
        emit answered(q);
        end(Ending::Finished);
        return;
    }
    ++current_;
    // Told once the run stands at the next question, so that whoever saves
    // it saves a run that goes on there.
    emit answered(q);
    // The choice stays: the variant chosen is the next question's answer too
    // unless the learner chooses again.
    emit questionChanged(current_);
}

void TestRun::cancel() {
    if (running())
        end(Ending::Cancelled);
}

void TestRun::interrupt() {
    if (running())
        end(Ending::Interrupted);
}

std::chrono::milliseconds TestRun::awayTime() const {
    return awayBefore_ + (awaySince_ ? lastSeen_ - *awaySince_ : SteadyTime(0));
}

void TestRun::leaveWindow(SteadyTime now) {
    if (!running() || awaySince_)
        return;
    saw(now);
    ++focusLost_;
    awaySince_ = lastSeen_;
}

void TestRun::returnToWindow(SteadyTime now) {
    if (!running() || !awaySince_)
        return;
    saw(now);
    awayBefore_ += lastSeen_ - *awaySince_;
    awaySince_.reset();
}

void TestRun::tick(SteadyTime now) {
    if (!running())
        return;
    saw(now);
    shownTest_ = secondsBetween(testStart_, now);
    shownQuestion_ = secondsBetween(questionStart_, now);
    emit clocksChanged();
}

// A limit that is not a time (hours 99), or no elapsed time shown yet,
// counts nothing.
std::optional<Seconds> TestRun::remaining(const QString& limit,
                                          std::optional<Seconds> elapsed) const {
    const auto l = readDuration(limit);
    if (!running() || !l || !elapsed)
        return std::nullopt;
    return Seconds(*l) - *elapsed;
}

void TestRun::countDownTest() {
    if (!hasTestLimit())
        return;
    const auto left = remaining(testLimitText(), shownTest_);
    if (!left)
        return;
    testRemaining_ = left;
    emit clocksChanged();
    if (*left <= Seconds(0))
        end(Ending::Time);
}

void TestRun::countDownQuestion(SteadyTime now) {
    if (!hasQuestionLimit())
        return;
    saw(now);
    const auto left = remaining(questionLimitText(), shownQuestion_);
    if (!left)
        return;
    questionRemaining_ = left;
    emit clocksChanged();
    if (*left <= Seconds(0))
        next(now);
}

void TestRun::end(Ending how) {
    // A spell away ends with the run, as far as the clock was read.
    if (awaySince_) {
        awayBefore_ += lastSeen_ - *awaySince_;
        awaySince_.reset();
    }
    ending_ = how;
    emit ended(how);
}

} // namespace runner
