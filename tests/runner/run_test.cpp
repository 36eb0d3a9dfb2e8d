// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultsWindow.h"
#include "runner_fixture.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace runnertest;

// Plays one learner's whole session through the real windows: name and topic in the start window,
// three questions in the test window, then the results window and the log file. Input goes through
// mouse and key events where the learner would use them, and the clock is moved by hand. Each
// window must have opened the next before the test can look it up by name.
TEST_F(RunnerFixture, AWholeRunFromTheStartWindowToTheLog) {
    writeTopic("a_arith.bse", baseWith({question("1+1?", 1)}, "Арифметика"));
    writeTopic("b_geo.bse",
               baseWith({question("Столица Франции?", 2, {"Лион", "Париж", "Ницца", "none"}),
                         question("Самая длинная река?", 1, {"Нил", "Волга", "Дон", "Обь"}),
                         question("Где Эверест?", 3, {"Альпы", "Анды", "Гималаи", "Урал"})},
                        "География"));
    // An earlier learner's line is already in the log, so the final comparison shows that the new
    // line is appended and the old one kept.
    testfs::writeBytes(dir / "Result.res",
                       testfs::cp1251Lines({"Прежний=   1  True= 1  False= 0"}));

    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    typeText(start->nameBox_, QStringLiteral("Анна Петрова"));
    // The topic is picked by its title, since the list holds two.
    start->topicBox_->setCurrentIndex(start->topicBox_->findText(QStringLiteral("География")));
    QTest::keyClick(start->nameBox_, Qt::Key_Return);

    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->windowTitle(), QStringLiteral("География (3)"));
    // Question 1: Париж, right.
    EXPECT_EQ(test->questionText_->toPlainText(), QStringLiteral("Столица Франции?"));
    QTest::mouseClick(test->markB_, Qt::LeftButton);
    QTest::mouseClick(test->nextButton_, Qt::LeftButton);
    // Question 2: Волга, wrong.
    EXPECT_EQ(test->numberLabel_->text(), QStringLiteral("2"));
    EXPECT_EQ(test->rightLabel_->text(), QStringLiteral("1"));
    // A text edit takes mouse clicks on its viewport, so the click goes there; it marks the
    // variant, and Return then leaves the question.
    QTest::mouseClick(test->variantTextB_->viewport(), Qt::LeftButton);
    QTest::keyClick(test->variantTextB_, Qt::Key_Return);
    // Question 3: Гималаи, right.
    EXPECT_EQ(test->wrongLabel_->text(), QStringLiteral("1"));
    QTest::mouseClick(test->markC_, Qt::LeftButton);
    desktop.advance(65); // the clock shows 0:01:05
    // The tick is called directly so the test needn't wait for a real timer.
    test->onClockTick();
    QTest::mouseClick(test->nextButton_, Qt::LeftButton);

    EXPECT_EQ(window<runner::TestWindow>("frmMain"), nullptr);
    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->learnerLabel_->text(), QStringLiteral("Анна Петрова"));
    EXPECT_EQ(end->questionsLabel_->text(), QStringLiteral("3"));
    EXPECT_EQ(end->rightLabel_->text(), QStringLiteral("2"));
    EXPECT_EQ(end->wrongLabel_->text(), QStringLiteral("1"));
    EXPECT_EQ(end->timeLabel_->text(), QStringLiteral("0:01:05"));
    // The answers 2, 2, 3 against the right ones 2, 1, 3 give two right and one wrong.
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"),
              testfs::cp1251Lines({"Прежний=   1  True= 1  False= 0",
                                   "Анна Петрова=   2  2  3  True= 2  False= 1"}));
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(desktop.endCount, 0);

    // Nothing has ended the program until this click, which must do so exactly once and leave no
    // window open.
    end->exitButton_->click();
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_FALSE(anyWindowOpen());
}
