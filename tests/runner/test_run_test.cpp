// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs played on the run model with a fake steady clock, no widgets:
// each round of ticks is the elapsed clock, then both countdowns.
#include "testRun.h"

#include "base.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using runner::Ending;
using runner::SteadyTime;
using runner::TestRun;

namespace {

// A base of questions with these right answers and limits (hh:mm:ss).
bse::Base baseOf(const std::vector<int>& rights, const std::string& testLimit,
                 const std::string& questionLimit) {
    const auto parts = [](const std::string& t) {
        return bse::TimeParts{t.substr(0, 2), t.substr(3, 2), t.substr(6, 2)};
    };
    bse::BaseData d;
    d.title = "T";
    d.testLimit = parts(testLimit);
    d.questionLimit = parts(questionLimit);
    for (const int r : rights)
        d.questions.push_back({"Q", {"a", "b", "c", "d"}, "", r});
    return *bse::readBase(std::make_shared<const std::string>(bse::formatBase(d)));
}

// What the learner or the clock does at a step.
struct Act {
    enum Kind { Wait, Choose, Next, Cancel } kind;
    int value = 0; // seconds waited (then a round of ticks), or the variant chosen
};

struct Case {
    const char* name;
    std::vector<int> rights;
    const char* testLimit;
    const char* questionLimit;
    std::vector<Act> acts;
    Ending ending;
    std::vector<int> answers;
    int right;
    const char* resultTime;
};

const Case kCases[] = {
    {"all answered, two of three right",
     {2, 3, 1},
     "00:00:00",
     "00:00:00",
     {{Act::Wait, 2},
      {Act::Choose, 2},
      {Act::Next},
      {Act::Choose, 4},
      {Act::Next},
      {Act::Wait, 3},
      {Act::Choose, 1},
      {Act::Next}},
     Ending::Finished,
     {2, 4, 1},
     2,
     "0:00:05"},
    {"the choice carries over to the next question",
     {3, 3},
     "00:00:00",
     "00:00:00",
     {{Act::Choose, 3}, {Act::Next}, {Act::Next}},
     Ending::Finished,
     {3, 3},
     2,
     "0:00:00"},
    {"a right answer outside 1 to 4 never scores",
     {0, 5},
     "00:00:00",
     "00:00:00",
     {{Act::Next}, {Act::Next}},
     Ending::Finished,
     {1, 1},
     0,
     "0:00:00"},
    {"the question time-out moves on with the chosen variant",
     {1, 2, 2},
     "00:00:00",
     "00:00:05",
     {{Act::Wait, 0}, {Act::Wait, 5}, {Act::Choose, 2}, {Act::Wait, 5}, {Act::Wait, 5}},
     Ending::Finished,
     {1, 2, 2},
     3,
     "0:00:15"},
    {"the test time-out ends the run, questions not reached none",
     {1, 1, 1},
     "00:00:10",
     "00:00:00",
     {{Act::Wait, 4}, {Act::Next}, {Act::Wait, 7}},
     Ending::Time,
     {1, 0, 0},
     1,
     "0:00:11"},
    {"cancelled on the second question",
     {1, 1},
     "00:00:10",
     "00:00:00",
     {{Act::Wait, 3}, {Act::Next}, {Act::Cancel}},
     Ending::Cancelled,
     {1, 0},
     1,
     "0:00:03"},
};

struct Player {
    TestRun run;
    qint64 ms = 5000; // the steady clock; anything but 0
    explicit Player(bse::Base base) : run(std::move(base), {}, SteadyTime(5000)) {}
    void round() {
        run.tick(SteadyTime(ms));
        run.countDownTest();
        run.countDownQuestion(SteadyTime(ms));
    }
    void play(const Act& a) {
        switch (a.kind) {
        case Act::Wait:
            ms += static_cast<long long>(a.value) * 1000;
            round();
            break;
        case Act::Choose:
            run.choose(a.value);
            break;
        case Act::Next:
            run.next(SteadyTime(ms));
            break;
        case Act::Cancel:
            run.cancel();
            break;
        }
    }
};

} // namespace

TEST(TestRun, WholeRunsToEachEnding) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Player p(baseOf(c.rights, c.testLimit, c.questionLimit));
        QSignalSpy ended(&p.run, &TestRun::ended);
        QSignalSpy answered(&p.run, &TestRun::answered);
        for (const Act& a : c.acts)
            p.play(a);
        ASSERT_FALSE(p.run.running());
        EXPECT_EQ(p.run.ending(), c.ending);
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(p.run.answers(), c.answers);
        EXPECT_EQ(p.run.rightCount(), c.right);
        EXPECT_EQ(p.run.wrongCount(), static_cast<int>(c.rights.size()) - c.right);
        EXPECT_EQ(p.run.resultTime(), QString::fromLatin1(c.resultTime));
        int given = 0;
        for (const int a : c.answers)
            given += a != 0 ? 1 : 0;
        EXPECT_EQ(answered.count(), given); // a signal after every answer
        // An ended run takes nothing more.
        p.play({Act::Next});
        p.play({Act::Wait, 100});
        EXPECT_EQ(p.run.answers(), c.answers);
        EXPECT_EQ(ended.count(), 1);
    }
}

TEST(TestRun, CountdownsWaitForTheFirstTickAndABadLimitNeverExpires) {
    Player p(baseOf({1, 1}, "99:00:00", "00:00:05"));
    p.ms += 30000;
    p.run.countDownTest();
    p.run.countDownQuestion(SteadyTime(p.ms));
    EXPECT_FALSE(p.run.testRemaining());
    EXPECT_FALSE(p.run.questionRemaining());
    EXPECT_EQ(p.run.currentQuestion(), 1);
    p.round(); // now the question limit applies, the test limit never does
    EXPECT_EQ(p.run.currentQuestion(), 2);
    EXPECT_FALSE(p.run.testRemaining());
    EXPECT_EQ(p.run.questionRemaining(), runner::Seconds(-25)); // as the late tick found it
    // Before the next elapsed tick the new question counts from 0, so one
    // late tick leaves one question, not two.
    p.run.countDownQuestion(SteadyTime(p.ms));
    EXPECT_EQ(p.run.questionRemaining(), runner::Seconds(5));
    EXPECT_EQ(p.run.currentQuestion(), 2);
}

TEST(TestRun, AWallClockJumpDoesNotCount) {
    // The run is measured on the steady clock alone: the window passes it
    // the desktop's steadyMs(), which a wall-clock jump leaves alone.
    Player p(baseOf({1}, "00:00:10", "00:00:00"));
    p.play({Act::Wait, 4});
    EXPECT_EQ(p.run.testRemaining(), runner::Seconds(6));
    EXPECT_EQ(p.run.testTime(), runner::Seconds(4));
    p.play({Act::Wait, 5});
    EXPECT_TRUE(p.run.running());
    p.play({Act::Wait, 1});
    EXPECT_EQ(p.run.ending(), Ending::Time);
}

TEST(TestRun, ARunTakenUpAgainGoesOnWhereItStood) {
    Player first(baseOf({2, 3, 1}, "00:01:00", "00:00:00"));
    first.play({Act::Choose, 2});
    first.play({Act::Next});
    first.play({Act::Wait, 20});
    first.play({Act::Choose, 4});
    const runner::RunProgress saved = first.run.progress(SteadyTime(first.ms));
    EXPECT_EQ(saved.answers, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(saved.question, 2);
    EXPECT_EQ(saved.chosen, 4);
    EXPECT_EQ(saved.testTime, std::chrono::seconds(20));
    EXPECT_EQ(saved.questionTime, std::chrono::seconds(20));

    runner::RunProgress again = saved;
    again.continued = 1;
    TestRun later(baseOf({2, 3, 1}, "00:01:00", "00:00:00"), {}, again, SteadyTime(900000));
    EXPECT_EQ(later.rightCount(), 1);
    EXPECT_EQ(later.currentQuestion(), 2);
    EXPECT_EQ(later.chosen(), 4);
    EXPECT_EQ(later.continued(), 1);
    later.tick(SteadyTime(900000 + 39000));
    later.countDownTest();
    EXPECT_TRUE(later.running()); // 20 s before, 39 s since: one to go
    EXPECT_EQ(later.testRemaining(), runner::Seconds(1));
    later.tick(SteadyTime(900000 + 40000));
    later.countDownTest();
    EXPECT_EQ(later.ending(), Ending::Time);
    EXPECT_EQ(later.answers(), (std::vector<int>{2, 0, 0}));
}

TEST(TestRun, AVariantTheQuestionDoesNotOfferIsNotChosen) {
    bse::BaseData d;
    d.title = "T";
    d.questions = {{"Q", {"a", "NoNe", "c", "d"}, "", 1}};
    TestRun run(*bse::readBase(std::make_shared<const std::string>(bse::formatBase(d))), {},
                SteadyTime(0));
    QSignalSpy changed(&run, &TestRun::choiceChanged);
    run.choose(2);
    run.choose(1); // already chosen
    EXPECT_EQ(run.chosen(), 1);
    EXPECT_EQ(changed.count(), 0);
    run.choose(3);
    EXPECT_EQ(run.chosen(), 3);
    EXPECT_EQ(changed.count(), 1);
}
