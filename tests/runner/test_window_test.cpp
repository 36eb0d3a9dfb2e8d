// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure.h"
#include "log_capture.h"
#include "resultsWindow.h"
#include "runner_fixture.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <cstring>

using namespace runnertest;
using runner::TestWindow;

namespace {

class TestWindowTest : public RunnerFixture {
protected:
    // Loads the test window on a base written with bytes.
    TestWindow* load(std::string_view bytes, const char* title = "Проба") {
        const auto path = dir / "base.bse";
        testfs::writeBytes(path, bytes);
        state.BasePath = qpath(path);
        state.TopicTitle = QString::fromUtf8(title);
        state.LearnerName = QStringLiteral("Ученик");
        windows.showTest();
        return window<TestWindow>("frmMain");
    }
    static bool ticked(QLabel* opt, const TestWindow& w) {
        return opt->pixmap().toImage() == w.Image2->pixmap().toImage();
    }
    static bool empty(QLabel* opt, const TestWindow& w) {
        return opt->pixmap().toImage() == w.Image1->pixmap().toImage();
    }
    bool logExists() const { return std::filesystem::exists(dir / "Result.res"); }
};

std::string withFirstLine(std::string bytes, std::string_view line1) {
    bytes.replace(0, bytes.find("\r\n"), line1);
    return bytes;
}

} // namespace

TEST_F(TestWindowTest, LoadFailuresAreReportedAndFollowedAsTheyShouldBe) {
    const std::string good = baseWith({question("Q", 1)});
    std::string badFlag = good;
    badFlag.replace(badFlag.find("flag=1"), 6, "flag=x");
    struct Case {
        const char* what;
        std::string bytes;
        QString message;
        bool backToStart;
    };
    const Case cases[] = {
        {"empty file", "", QStringLiteral("Пустой файл!"), false},
        {"no questions", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "T=x", "a", "b"}),
         QStringLiteral("База не содержит вопросов!"), false},
        {"wrong header", withFirstLine(good, "[varnekonbasefile.2.0]"),
         QStringLiteral("Неверная кодировка базы!"), true},
        {"unreadable flag", badFlag,
         QStringLiteral("Данный файл не соответствует кодировке Varnekon Base File 2.0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        EXPECT_EQ(load(c.bytes), nullptr);
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].text, c.message);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(desktop.endCount, c.backToStart ? 0 : 1);
        auto* start = window<runner::StartWindow>("frmChose");
        EXPECT_EQ(start != nullptr, c.backToStart);
        if (start) {
            EXPECT_TRUE(start->isModal());
        }
        EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
        EXPECT_FALSE(logExists());
    }
}

TEST_F(TestWindowTest, AFailedLoadIsLoggedWithItsCausePathAndLine) {
    std::string badFlag = baseWith({question("Q", 1)});
    badFlag.replace(badFlag.find("flag=1"), 6, "flag=x");
    testui::LogCapture log;
    EXPECT_EQ(load(badFlag), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    const QString where = qpath(dir / "base.bse") + QStringLiteral(":11");
    EXPECT_EQ(log.warnings("quiz.runner",
                           {QStringLiteral("cannot load the base"), QStringLiteral("format error"),
                            where, QStringLiteral("flag=")}),
              1);

    freshProgram();
    testui::LogCapture missing;
    state.BasePath = qpath(dir / "missing.bse");
    windows.showTest();
    EXPECT_EQ(missing.warnings("quiz.runner", {qpath(dir / "missing.bse"),
                                               QString::fromStdString(bse::failureText(ENOENT))}),
              1);
}

TEST_F(TestWindowTest, AFileThatCannotBeOpenedEndsTheProgram) {
    state.BasePath = qpath(dir / "missing.bse");
    windows.showTest();
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    EXPECT_EQ(desktop.texts(),
              QStringList{
                  QStringLiteral("Данный файл не соответствует кодировке Varnekon Base File 2.0")});
    EXPECT_EQ(desktop.endCount, 1);
}

TEST_F(TestWindowTest, LoadShowsQuestionOneWithVariantOneChosen) {
    TestWindow* w =
        load(baseWith({question("Первый?", 2, {"да", "нет", "может", "никогда"}, "Подумай"),
                       question("Второй?", 1)}));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Проба (2)"));
    EXPECT_EQ(w->Text1->toPlainText(), QStringLiteral("Первый?"));
    EXPECT_EQ(w->txtA->toPlainText(), QStringLiteral("да"));
    EXPECT_EQ(w->txtD->toPlainText(), QStringLiteral("никогда"));
    EXPECT_EQ(w->Image3->toolTip(), QStringLiteral("Подумай"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("1"));
    EXPECT_EQ(w->lblTrue->text(), QStringLiteral("0"));
    EXPECT_EQ(w->lblFalse->text(), QStringLiteral("0"));
    EXPECT_EQ(w->Label10->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(w->Label11->text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(state.NoTestLimit);
    EXPECT_TRUE(state.NoQuestionLimit);
    EXPECT_TRUE(state.Chosen1 && !state.Chosen2 && !state.Chosen3 && !state.Chosen4);
    EXPECT_TRUE(ticked(w->Opt1, *w));
    EXPECT_TRUE(empty(w->Opt2, *w));
    EXPECT_EQ(state.CurrentQuestion, 1);
    EXPECT_EQ(state.GivenAnswers, (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_EQ(w->TestStartTime, QStringLiteral("10:00:00"));
    EXPECT_EQ(w->QuestionStartTime, QStringLiteral("10:00:00"));
    EXPECT_EQ(w->Image1->pixmap().size(), QSize(17, 17));
    EXPECT_EQ(w->Image2->pixmap().size(), QSize(17, 17));
    EXPECT_FALSE(w->Image1->isVisible());
    EXPECT_FALSE(w->LabelD->isVisible());
    EXPECT_EQ(w->Timer1->interval(), 100);
    EXPECT_EQ(w->Timer2->interval(), 300);
    EXPECT_EQ(w->Timer3->interval(), 300);
    EXPECT_TRUE(w->Timer1->isActive() && w->Timer2->isActive() && w->Timer3->isActive());
    EXPECT_EQ(w->cmdNext->toolTip(), QStringLiteral("Следующий вопрос"));
    EXPECT_EQ(w->cmdCancel->toolTip(), QStringLiteral("Выход из теста"));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(TestWindowTest, AnEmptyTitleLeavesTheSpaceBeforeTheCount) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1)}, ""), "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" (2)"));
}

TEST_F(TestWindowTest, LimitTextsComeFromLinesThreeAndFour) {
    bse::BaseData d;
    d.title = "T";
    d.testLimit = {"00", "10", "00"};
    d.questionLimit = {"00", "00", "30"};
    d.questions = {question("Q", 1)};
    TestWindow* w = load(bse::formatBase(d));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TestLimitText, QStringLiteral("00:10:00"));
    EXPECT_EQ(w->QuestionLimitText, QStringLiteral("00:00:30"));
    EXPECT_EQ(w->Label10->text(), QStringLiteral("00:10:00"));
    EXPECT_EQ(w->Label11->text(), QStringLiteral("00:00:30"));
    EXPECT_FALSE(state.NoTestLimit);
    EXPECT_FALSE(state.NoQuestionLimit);
}

TEST_F(TestWindowTest, CoversHideTheValuesWhoseFlagIsOff) {
    const bse::Flags cases[] = {
        {false, false, false, false, false, false},
        {true, false, true, false, true, false},
        {false, true, false, true, false, true},
    };
    for (const bse::Flags& f : cases) {
        TestWindow* w = load(baseWith({question("Q", 1)}, "T", f));
        ASSERT_NE(w, nullptr);
        const bool flags[] = {false,
                              f.ShowTime,
                              f.ShowQuestionTime,
                              f.ShowQuestionTest,
                              f.ShowFalseAnswers,
                              f.ShowTrueAnswers,
                              f.ShowNum};
        QLabel* const values[] = {nullptr,     w->Label6,  w->Label11, w->Label10,
                                  w->lblFalse, w->lblTrue, w->Label5};
        for (std::size_t i = 1; i <= 6; ++i) {
            QLabel* cover = w->Label1[i];
            EXPECT_EQ(cover->objectName(), QStringLiteral("Label1(%1)").arg(i));
            EXPECT_EQ(cover->isVisible(), !flags[i]) << i;
            EXPECT_EQ(cover->parentWidget(), values[i]->parentWidget()) << i;
            EXPECT_TRUE(values[i]->isVisible()) << i; // the value runs on underneath
            EXPECT_TRUE(cover->parentWidget()->isVisible()) << i;
        }
        closeAll();
    }
}

TEST_F(TestWindowTest, AVariantWithoutAnswerIsBlankAndDisabled) {
    TestWindow* w = load(baseWith({question("Q", 1, {"a", "none", "c", "NoNe"})}));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->txtA->isEnabled() && w->Opt1->isEnabled());
    EXPECT_FALSE(w->txtB->isEnabled());
    EXPECT_FALSE(w->Opt2->isEnabled());
    EXPECT_EQ(w->txtB->toPlainText(), QString());
    EXPECT_FALSE(w->txtD->isEnabled());
    EXPECT_FALSE(w->Opt4->isEnabled());
    QTest::mouseClick(w->Opt2, Qt::LeftButton);
    EXPECT_TRUE(state.Chosen1);
    EXPECT_FALSE(state.Chosen2);
}

TEST_F(TestWindowTest, AClickOnTheMarkOrTheTextChoosesTheVariant) {
    TestWindow* w = load(baseWith({question("Q", 1)}));
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->Opt3, Qt::LeftButton);
    EXPECT_TRUE(state.Chosen3 && !state.Chosen1);
    EXPECT_TRUE(ticked(w->Opt3, *w));
    EXPECT_TRUE(empty(w->Opt1, *w));
    QTest::mouseClick(w->txtB->viewport(), Qt::LeftButton);
    EXPECT_TRUE(state.Chosen2 && !state.Chosen3);
    EXPECT_TRUE(ticked(w->Opt2, *w));
    EXPECT_TRUE(empty(w->Opt3, *w));
    QTest::mouseClick(w->Opt2, Qt::LeftButton); // already chosen: nothing changes
    EXPECT_TRUE(state.Chosen2);
    EXPECT_TRUE(ticked(w->Opt2, *w));
}

TEST_F(TestWindowTest, TheChoiceCarriesOverToTheNextQuestion) {
    TestWindow* w = load(baseWith({question("Q1", 3), question("Q2", 1),
                                   question("Q3", 1, {"a", "b", "none", "d"}), question("Q4", 3)}));
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->Opt3, Qt::LeftButton);
    w->cmdNext->click();
    EXPECT_EQ(state.CurrentQuestion, 2);
    EXPECT_TRUE(state.Chosen3);
    EXPECT_TRUE(ticked(w->Opt3, *w));
    w->cmdNext->click(); // at once: в) again
    // Question 3 has в) switched off; the tick stays on the disabled mark.
    EXPECT_FALSE(w->Opt3->isEnabled());
    EXPECT_TRUE(state.Chosen3);
    EXPECT_TRUE(ticked(w->Opt3, *w));
    w->cmdNext->click();
    EXPECT_EQ(state.GivenAnswers, (std::vector<std::int16_t>{0, 3, 3, 3, 0}));
    EXPECT_EQ(state.RightCount, 1);
    EXPECT_EQ(w->Label5->text(), QStringLiteral("4"));
    EXPECT_EQ(w->lblTrue->text(), QStringLiteral("1"));
    EXPECT_EQ(w->lblFalse->text(), QStringLiteral("2"));
}

TEST_F(TestWindowTest, ACorrectAnswerOutsideOneToFourNeverScores) {
    for (int right : {0, 5, 255}) {
        TestWindow* w = load(baseWith({question("Q1", right), question("Q2", 1)}));
        ASSERT_NE(w, nullptr);
        for (int k = 1; k <= 4; ++k) {
            w->Opt_Click(k);
            EXPECT_EQ(state.RightCount, 0);
        }
        w->cmdNext->click();
        EXPECT_EQ(state.RightCount, 0) << right;
        EXPECT_EQ(state.GivenAnswers[1], 4);
        EXPECT_EQ(w->lblFalse->text(), QStringLiteral("1"));
        closeAll();
        state.RightCount = 0;
    }
}

TEST_F(TestWindowTest, EnterPressesNextWhereverTheFocusIs) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1), question("Q3", 1),
                                   question("Q4", 1), question("Q5", 1)}));
    ASSERT_NE(w, nullptr);
    QWidget* const targets[] = {w->txtA, w->Text1, w->cmdCancel, w};
    int expected = 1;
    for (QWidget* target : targets) {
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(state.CurrentQuestion, ++expected) << target->objectName().toStdString();
    }
    QTest::keyClick(w->txtD, Qt::Key_Enter); // the keypad's Enter as well
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd") != nullptr, true);
}

TEST_F(TestWindowTest, CancelAsksAndStopsOnlyOnYes) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1)}));
    ASSERT_NE(w, nullptr);
    desktop.answers = {ui::Answer::No};
    w->cmdCancel->click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Вы уверены, что хотите прекратить тестирование?"));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(window<TestWindow>("frmMain"), w);
    EXPECT_EQ(desktop.endCount, 0);
    w->cmdNext->click();
    EXPECT_EQ(state.CurrentQuestion, 2); // the run goes on

    desktop.answers = {ui::Answer::Yes};
    w->cmdCancel->click();
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_FALSE(logExists());
    EXPECT_EQ(desktop.unexpected, 0);
}

// The clocks run on while the learner is asked; a time-out then ends the
// run under the open box. The window, the box's parent, must outlive the
// box, and Yes afterwards changes nothing.
TEST(CancelBox, ARunThatTimesOutWhileTheLearnerIsAskedEndsWithItsResults) {
    testfs::TempDir dir;
    LoopingDesktop desktop;
    runner::RunnerState state;
    state.ProgramDir = QFile::decodeName(dir.path().c_str());
    bse::BaseData d;
    d.title = "T";
    d.testLimit = {"00", "00", "10"};
    d.questions = {{"Q1", {"a", "b", "c", "d"}, "", 1}, {"Q2", {"a", "b", "c", "d"}, "", 1}};
    testfs::writeBytes(dir / "t.bse", bse::formatBase(d));
    state.BasePath = QFile::decodeName((dir / "t.bse").c_str());
    runner::RunnerWindows windows(state, desktop);
    windows.showTest();
    QPointer<TestWindow> w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<TestWindow*>(top))
            w = m;
    ASSERT_TRUE(w);

    desktop.answers = {ui::Answer::Yes};
    desktop.duringMessage = [&] {
        desktop.advance(10);
        w->Timer1_Timer();
        w->Timer2_Timer();
    };
    w->cmdCancel_Click();
    EXPECT_EQ(desktop.parentsLost, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()); // gone once the box is
    EXPECT_EQ(state.ResultTime, QStringLiteral("0:00:10"));
    EXPECT_EQ(desktop.endCount, 0);
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"),
              testfs::cp1251Lines({"=   0  0  True= 0  False= 2"}));
    bool resultsShown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        resultsShown |= top->objectName() == QLatin1String("frmEnd") && top->isVisible();
    EXPECT_TRUE(resultsShown);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName().startsWith(QLatin1String("frm")))
            top->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TestWindowTest, TheCloseBoxEndsTheProgramWithoutResults) {
    TestWindow* w = load(baseWith({question("Q1", 1)}));
    ASSERT_NE(w, nullptr);
    w->close();
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_FALSE(logExists());
}

TEST_F(TestWindowTest, NoHandlerRunsOnceTheProgramEnds) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1)}));
    ASSERT_NE(w, nullptr);
    desktop.quit();
    w->cmdNext_Click();
    w->Opt_Click(3);
    w->cmdCancel_Click();
    w->EndWithResults(results::Ended::Time);
    EXPECT_EQ(state.CurrentQuestion, 1);
    EXPECT_TRUE(state.Chosen1);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_FALSE(w->running());
}

TEST_F(TestWindowTest, TheLastQuestionEndsTheRunWithTheShownTime) {
    TestWindow* w = load(baseWith({question("Q1", 2)}));
    ASSERT_NE(w, nullptr);
    w->Label6->setText(QStringLiteral("0:00:07")); // as the clock last showed it
    w->Opt_Click(2);
    w->cmdNext->click();
    EXPECT_EQ(state.ResultTime, QStringLiteral("0:00:07"));
    EXPECT_EQ(state.RightCount, 1);
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->lblAll->text(), QStringLiteral("1"));
    EXPECT_EQ(desktop.endCount, 0);
}

TEST_F(TestWindowTest, LoadHoldsTheMinimumOuterSize) {
    TestWindow* w = load(baseWith({question("Q1", 1)}));
    ASSERT_NE(w, nullptr);
    const QSize margins = w->frameGeometry().size() - w->size();
    EXPECT_EQ(w->minimumSize() + margins, QSize(641, 489));
    EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}
