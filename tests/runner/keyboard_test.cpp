// SPDX-License-Identifier: GPL-3.0-or-later
// The test window answered from the keyboard, the focus it shows and the
// order Tab goes through the controls.
#include "a11y.h"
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
#include <QToolTip>

#include "windowText.h"

using namespace runnertest;

namespace {

// Sends a key press and release with its text to widget.
void press(QWidget* widget, int key, const QString& text,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // QTest::keyClick works out the text from the key code and knows ASCII only, so a Cyrillic
    // letter could not be sent through it. Here code and text travel separately, and
    // Qt::Key_unknown with "б" is a usable pair. QTest::Click sends the press and then the
    // release.
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(key), text, modifiers);
}

} // namespace

// variantForKey is static, so the table needs neither a window nor a run. Text decides where there
// is some: Qt::Key_unknown with "Б" gives 2. With empty text the code decides, as Qt::Key_B shows.
// Shift and the keypad flag do not matter, while Ctrl or Alt turns a key that would match into 0.
TEST(VariantKeys, DigitsCyrillicAndLatinLettersNameTheVariants) {
    struct Case {
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        // 1 to 4 stand for а) to г); 0 means that the key names no variant, which also covers the
        // neighbours just outside the range: 0, 5, "д" and "e".
        int variant;
    } const cases[] = {
        {Qt::Key_1, "1", Qt::NoModifier, 1},       {Qt::Key_4, "4", Qt::KeypadModifier, 4},
        {Qt::Key_unknown, "а", Qt::NoModifier, 1}, {Qt::Key_unknown, "Б", Qt::ShiftModifier, 2},
        {Qt::Key_unknown, "в", Qt::NoModifier, 3}, {Qt::Key_unknown, "г", Qt::NoModifier, 4},
        {Qt::Key_C, "c", Qt::NoModifier, 3},       {Qt::Key_D, "D", Qt::ShiftModifier, 4},
        {Qt::Key_B, "", Qt::NoModifier, 2}, // no text: the key's code
        {Qt::Key_5, "5", Qt::NoModifier, 0},       {Qt::Key_0, "0", Qt::NoModifier, 0},
        {Qt::Key_unknown, "д", Qt::NoModifier, 0}, {Qt::Key_E, "e", Qt::NoModifier, 0},
        {Qt::Key_1, "1", Qt::ControlModifier, 0},  {Qt::Key_A, "a", Qt::AltModifier, 0},
        {Qt::Key_Return, "\r", Qt::NoModifier, 0},
    };
    // The texts are UTF-8 bytes in a const char*, so they go through fromUtf8; read as Latin-1,
    // "а" would become two characters and match nothing.
    for (const Case& c : cases)
        EXPECT_EQ(runner::TestWindow::variantForKey(c.key, QString::fromUtf8(c.text), c.modifiers),
                  c.variant)
            << c.text;
}

// Three questions are answered 2, 1 and 3 where 2, 2 and 3 are right, so the run must end with two
// right answers and one wrong. Each key goes to the widget that holds the focus at that point, or
// is expected to.
TEST_F(RunnerFixture, AWholeRunAnsweredFromTheKeyboardAlone) {
    // The number after each question text is its right variant. "none" in the fourth place of
    // question 1 switches variant г) off; the other two questions offer all four.
    writeTopic("geo.bse",
               baseWith({question("Столица Франции?", 2, {"Лион", "Париж", "Ницца", "none"}),
                         question("Самая длинная река?", 2, {"Нил", "Волга", "Дон", "Обь"}),
                         question("Где Эверест?", 3, {"Альпы", "Анды", "Гималаи", "Урал"})},
                        "География"));
    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    typeText(start->nameBox_, QStringLiteral("Ира"));
    QTest::keyClick(start->nameBox_, Qt::Key_Return);

    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    // QApplication::focusWidget() answers for the active window, so without this the focus checks
    // below would have nothing to look at.
    QApplication::setActiveWindow(test);
    // Question 1: "г" names a variant the question does not offer.
    press(test->questionText_, Qt::Key_unknown, QStringLiteral("г"));
    // A question opens with variant 1 already chosen. Still finding 1 here shows that the key for
    // the missing variant г) was ignored and did not clear the choice.
    EXPECT_TRUE((state.Run->chosen() == 1));
    EXPECT_FALSE((state.Run->chosen() == 4));
    press(test->questionText_, Qt::Key_2, QStringLiteral("2"));
    EXPECT_TRUE((state.Run->chosen() == 2));
    EXPECT_FALSE((state.Run->chosen() == 1));
    // The choice is also told in words, and both marks are checked, because a choice that moves
    // must change the description of the mark it leaves as well.
    EXPECT_EQ(test->markB_->accessibleDescription(), QStringLiteral("выбран"));
    EXPECT_EQ(test->markA_->accessibleDescription(), QStringLiteral("не выбран"));
    // The chosen mark holds the focus and shows it.
    EXPECT_EQ(QApplication::focusWidget(), test->markB_);
    // The focus is drawn as a thicker frame, so the test compares the mark with an unfocused
    // neighbour instead of fixing a width in pixels.
    EXPECT_GT(test->markB_->lineWidth(), test->markA_->lineWidth());
    // Enter is sent to whatever holds the focus, here the mark of б), and must still go on to the
    // next question.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Question 2: Cyrillic "б", then Latin "a" replaces it.
    EXPECT_EQ(test->numberLabel_->text(), QStringLiteral("2"));
    EXPECT_EQ(QApplication::focusWidget(), test->questionText_); // the new question is read
    press(test->questionText_, Qt::Key_unknown, QStringLiteral("б"));
    // The key goes to the mark of б), since choosing that variant by its letter has just moved the
    // focus there.
    press(test->markB_, Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE((state.Run->chosen() == 1));
    // The mark of в) has not been touched in this question, so its width stands for an unfocused
    // mark.
    EXPECT_EQ(test->markB_->lineWidth(), test->markC_->lineWidth()); // the focus left it
    // Qt::Key_Enter is the keypad's key and Qt::Key_Return the main one. Both have to go on, so
    // the run uses each of them.
    QTest::keyClick(test->markA_, Qt::Key_Enter);
    // Question 3: a key held with Ctrl chooses nothing.
    press(test->questionText_, Qt::Key_4, QStringLiteral("4"), Qt::ControlModifier);
    // 1 is the choice the question opened with; had Ctrl+4 been taken as a plain 4, this would be
    // 4.
    EXPECT_TRUE((state.Run->chosen() == 1));
    press(test->questionText_, Qt::Key_unknown, QStringLiteral("в"));
    desktop.advance(42); // the clock shows 0:00:42
    // The test's clock moves only when it is advanced by hand, so the tick is called directly
    // instead of waiting for a timer.
    test->onClockTick();
    QTest::keyClick(test->markC_, Qt::Key_Return);

    // Enter on the last question ends the run: the test window is gone and the results window has
    // taken its place.
    EXPECT_EQ(window<runner::TestWindow>("frmMain"), nullptr);
    ASSERT_NE(window<runner::ResultsWindow>("frmEnd"), nullptr);
    // The answers stand in the order given. Question 2 was answered 1 where 2 is right, hence
    // True= 2 and False= 1. The log is in Windows-1251, so the expected line is encoded before the
    // bytes are compared.
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"),
              testfs::cp1251Lines({"Ира=   2  1  3  True= 2  False= 1"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(RunnerFixture, TabGoesThroughTheTestWindowInReadingOrderPastHiddenControls) {
    writeTopic("a.bse", baseWith({question("Q?", 1, {"x", "none", "y", "z"}, "подсказка")}));
    // A topic file on the command line makes showStart open the test window at once, without the
    // start window.
    state.CommandLine = qpath(tests() / "a.bse");
    windows.showStart();
    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    // Variant б) is switched off, so its mark and text are passed over.
    const std::vector<QWidget*> expected{
        test->questionText_, test->markA_,       test->variantTextA_, test->markC_,
        test->variantTextC_, test->markD_,       test->variantTextD_, test->hintIcon_,
        test->nextButton_,   test->cancelButton_};
    // The expected list begins with the widget handed to tabChain. Comparing whole lists catches a
    // control that is missing, added or out of place in one check, and with б) switched off ten
    // controls remain.
    EXPECT_EQ(testui::tabChain(test->questionText_), expected);
    // The hint is an icon, so a screen reader can tell its text only from the description.
    EXPECT_EQ(test->hintIcon_->accessibleDescription(), QStringLiteral("подсказка"));
}

TEST_F(RunnerFixture, TabGoesThroughTheStartAndResultsWindows) {
    // One question is enough: a single Enter in the test window then leads straight to the results
    // window.
    writeTopic("a.bse", baseWith({question("Q?", 1)}));
    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    const std::vector<QWidget*> startChain{start->nameBox_, start->topicBox_, start->acceptButton_,
                                           start->closeButton_};
    EXPECT_EQ(testui::tabChain(start->nameBox_), startChain);
    // The name box is left empty here, and Enter still starts the test.
    QTest::keyClick(start->nameBox_, Qt::Key_Return);
    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    QTest::keyClick(test->questionText_, Qt::Key_Return);
    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    const std::vector<QWidget*> endChain{end->aboutButton_, end->exitButton_};
    EXPECT_EQ(testui::tabChain(end->aboutButton_), endChain);
}

TEST_F(RunnerFixture, EveryControlOfTheRunnersWindowsHasAName) {
    writeTopic("a.bse", baseWith({question("Q?", 1, {"x", "none", "y", "z"}, "подсказка")}));
    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    // unnamedControls returns a list, so a failure prints the controls that lack a name and not
    // just how many there are.
    EXPECT_EQ(testui::unnamedControls(start), QStringList());
    EXPECT_EQ(testui::accessibleName(start->acceptButton_), QStringLiteral("Принять"));
    // The buddy ties a caption to its field: Qt takes the field's accessible name from the caption
    // when the field has none of its own.
    EXPECT_EQ(start->nameCaption_->buddy(), start->nameBox_);
    EXPECT_EQ(start->topicCaption_->buddy(), start->topicBox_);
    QTest::keyClick(start->nameBox_, Qt::Key_Return);

    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(testui::unnamedControls(test), QStringList());
    // The question and the four variants are read by their names and texts.
    EXPECT_EQ(testui::accessibleName(test->questionText_), QStringLiteral("Вопрос"));
    const char* const variants[] = {"Вариант а)", "Вариант б)", "Вариант в)", "Вариант г)"};
    // Variants count from 1 and the array from 0, hence k - 1. The loop includes variant 2, which
    // "none" switches off here: it keeps its name all the same.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(testui::accessibleName(test->variantText(k)), QString::fromUtf8(variants[k - 1]));
    QAccessibleInterface* question = QAccessible::queryAccessibleInterface(test->questionText_);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->textInterface(), nullptr);
    // The name says what the field is, "Вопрос", while its content comes through the text
    // interface. The end offset is exclusive, so characterCount() covers the whole text.
    EXPECT_EQ(question->textInterface()->text(0, question->textInterface()->characterCount()),
              QStringLiteral("Q?"));
    QTest::keyClick(test->questionText_, Qt::Key_Return);

    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(testui::unnamedControls(end), QStringList());
    EXPECT_EQ(testui::accessibleName(end->aboutButton_), QStringLiteral("О программе"));
    EXPECT_EQ(testui::accessibleName(end->rightLabel_), QStringLiteral("Правильных ответов"));
}

TEST_F(RunnerFixture, ACounterTheBaseHidesIsHiddenFromScreenReadersToo) {
    // Right answers and the question number shown, the other four hidden.
    writeTopic("a.bse",
               baseWith({question("Q?", 1)}, "Проба", {false, false, false, false, true, true}));
    state.CommandLine = qpath(tests() / "a.bse");
    windows.showStart();
    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    struct Case {
        QLabel* counter;
        QString name; // empty: hidden
    } const cases[] = {
        {test->rightLabel_, QStringLiteral("Количество правильных ответов")},
        {test->numberLabel_, QStringLiteral("Номер текущего вопроса")},
        {test->wrongLabel_, QString()},
        {test->elapsedLabel_, QString()},
        {test->testTimeLabel_, QString()},
        {test->questionTimeLabel_, QString()},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.counter);
        ASSERT_NE(a, nullptr);
        // An empty name does double duty in the table: it is the name expected of a hidden counter
        // and the sign that its invisible state must be set. A visible counter must have its name
        // and a clear invisible state.
        EXPECT_EQ(a->text(QAccessible::Name), c.name) << c.counter->objectName().toStdString();
        EXPECT_EQ(a->state().invisible, c.name.isEmpty()) << c.counter->objectName().toStdString();
        if (c.name.isEmpty()) {
            // The value is checked too, because a reader could otherwise still speak the number of
            // a counter that the topic hides.
            EXPECT_EQ(a->text(QAccessible::Value), QString());
        }
    }
}

namespace {

// Sends key to the focus widget of the active window.
void pressOnFocus(int key, const QString& text = QString()) {
    // The focus is looked up anew for each key, so a row of calls follows it as the keys move it.
    // A window must be active and hold the focus, since focusWidget() is null otherwise.
    press(QApplication::focusWidget(), key, text);
}

} // namespace

// The runner's windows opened for their keys.
class KeysTest : public RunnerFixture {
protected:
    // The test window on base from the command line, active so that the
    // focus it sets is the application's.
    runner::TestWindow* openTest(const std::string& base) {
        // The topic file has to exist and be named in CommandLine before showStart runs, because
        // that is when the choice between start window and test window is made. The result is null
        // when no test window came up, so callers assert on it.
        writeTopic("a.bse", base);
        state.CommandLine = qpath(tests() / "a.bse");
        windows.showStart();
        auto* test = window<runner::TestWindow>("frmMain");
        if (test)
            QApplication::setActiveWindow(test);
        return test;
    }
    // The results window, active, after a run of one question.
    runner::ResultsWindow* runToResults() {
        // One question whose right answer is 1, the variant chosen from the outset: a single Enter
        // ends the run with a right answer. A null from openTest is passed on for the caller to
        // assert.
        auto* test = openTest(baseWith({question("Q?", 1)}, "Проба"));
        if (!test)
            return nullptr;
        QTest::keyClick(test->questionText_, Qt::Key_Return);
        auto* end = window<runner::ResultsWindow>("frmEnd");
        if (end)
            QApplication::setActiveWindow(end);
        return end;
    }
    // Enter with the focus on the start window's control named by which
    // starts the second topic.
    template <class Control> void startsOnEnter(Control* runner::StartWindow::*which) {
        // This is a template because the controls differ in type, a button and a combo box, and a
        // pointer to a member of a derived type does not convert to a pointer to a member of type
        // QWidget*.
        writeTopic("a.bse", baseWith({question("Q?", 1)}, "Первая"));
        writeTopic("b.bse", baseWith({question("Q?", 1)}, "Вторая"));
        windows.showStart();
        auto* start = window<runner::StartWindow>("frmChose");
        ASSERT_NE(start, nullptr);
        QApplication::setActiveWindow(start);
        // The second topic is picked so that a start which ignored the list and took the first
        // entry would be noticed. Its title is read from the list, before Enter, so the test does
        // not depend on the order in which the topics are listed.
        start->topicBox_->setCurrentIndex(1);
        const QString topic = start->topicBox_->currentText();
        (start->*which)->setFocus();
        pressOnFocus(Qt::Key_Return);
        ASSERT_NE(window<runner::TestWindow>("frmMain"), nullptr);
        EXPECT_EQ(state.TopicTitle, topic);
    }
};

TEST_F(KeysTest, SpaceTakesTheFocusedMarkAndArrowsMoveThroughTheOfferedOnes) {
    auto* test = openTest(baseWith({question("Q?", 1, {"x", "none", "y", "z"})}));
    ASSERT_NE(test, nullptr);
    // The focus is put on г) while variant 1 is still the chosen one; it is the space key that
    // must carry the choice over to 4.
    test->markD_->setFocus();
    pressOnFocus(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(state.Run->chosen(), 4);
    // From the chosen variant, past the switched-off б), stopping at the ends.
    struct Step {
        int key;
        int chosen;
    } const steps[] = {
        {Qt::Key_Down, 4}, {Qt::Key_Up, 3}, {Qt::Key_Up, 1}, {Qt::Key_Up, 1}, {Qt::Key_Down, 3}};
    for (const Step& s : steps) {
        pressOnFocus(s.key);
        EXPECT_EQ(state.Run->chosen(), s.chosen);
        // Choice and focus must move together, because the next arrow key is sent to the widget
        // that has the focus.
        EXPECT_EQ(QApplication::focusWidget(), test->mark(s.chosen));
    }
    EXPECT_EQ(state.Run->currentQuestion(), 1); // none of them went on
}

TEST_F(KeysTest, EnterPressesTheFocusedButtonAndGoesOnElsewhere) {
    auto* test = openTest(baseWith({question("Q1?", 1), question("Q2?", 1), question("Q3?", 1)}));
    ASSERT_NE(test, nullptr);
    // On this button Enter has to press it and must not count as "next": the question about
    // stopping appears and the run stays on question 1.
    test->cancelButton_->setFocus();
    pressOnFocus(Qt::Key_Return); // answered No: the run goes on
    EXPECT_EQ(desktop.texts(),
              QStringList{QStringLiteral("Вы уверены, что хотите прекратить тестирование?")});
    EXPECT_EQ(state.Run->currentQuestion(), 1);
    EXPECT_TRUE(state.Run->running());
    test->nextButton_->setFocus();
    pressOnFocus(Qt::Key_Enter);
    EXPECT_EQ(state.Run->currentQuestion(), 2);
    // The hint icon takes the focus but is not a button for Enter, so here the key goes on to the
    // next question as it does from the question text.
    test->hintIcon_->setFocus();
    pressOnFocus(Qt::Key_Return);
    EXPECT_EQ(state.Run->currentQuestion(), 3);
    // Still the one message from the cancel button: neither of the two later Enters asked
    // anything.
    EXPECT_EQ(desktop.messages.size(), 1u);
}

TEST_F(KeysTest, F1AndSpaceOnTheHintShowItAsPlainText) {
    // The tags are part of the hint's text and must appear as typed. A tooltip given this string
    // as it is would be taken for rich text by Qt and would show a bold word without its tags.
    const QString hint = QStringLiteral("<b>не</b> жирный");
    auto* test = openTest(baseWith({question("Q?", 1, {"x", "y", "z", "w"}, hint.toStdString())}));
    ASSERT_NE(test, nullptr);
    for (QWidget* from :
         {static_cast<QWidget*>(test->questionText_), static_cast<QWidget*>(test->hintIcon_)}) {
        QToolTip::hideText();
        from->setFocus();
        // The two ways to the hint: the space key on the icon itself and F1 from elsewhere, here
        // from the question text.
        if (from == test->hintIcon_)
            pressOnFocus(Qt::Key_Space, QStringLiteral(" "));
        else
            pressOnFocus(Qt::Key_F1);
        EXPECT_TRUE(QToolTip::isVisible()) << from->objectName().toStdString();
        EXPECT_EQ(QToolTip::text(), ui::plainToolTip(hint));
    }
    QToolTip::hideText();
}

TEST_F(KeysTest, EscInTheResultsWindowExits) {
    auto* end = runToResults();
    ASSERT_NE(end, nullptr);
    // The focus starts on the about button, which makes the next key a real check: Esc has to exit
    // and not act on the focused button.
    EXPECT_EQ(QApplication::focusWidget(), end->aboutButton_);
    pressOnFocus(Qt::Key_Escape);
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_EQ(window<QWidget>("frmAbout"), nullptr);
}

TEST_F(KeysTest, EnterOnTheResultsWindowsExitButtonExits) {
    auto* end = runToResults();
    ASSERT_NE(end, nullptr);
    // The focus decides here. In results_window_test.cpp Enter is sent to the same button without
    // giving it the focus, and there the about box is expected.
    end->exitButton_->setFocus();
    pressOnFocus(Qt::Key_Return);
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_EQ(window<QWidget>("frmAbout"), nullptr);
}

TEST_F(KeysTest, EnterOnAcceptStarts) {
    startsOnEnter(&runner::StartWindow::acceptButton_);
}

TEST_F(KeysTest, EnterInTheTopicListStarts) {
    // Enter in the closed list must start the topic it shows, without a detour through the accept
    // button.
    startsOnEnter(&runner::StartWindow::topicBox_);
}

TEST_F(KeysTest, TheMarksAreRadioButtonsAndTheValuesAreReadWithTheirCaptions) {
    auto* test = openTest(baseWith({question("Q?", 1, {"x", "none", "y", "z"})}));
    ASSERT_NE(test, nullptr);
    // The interface is queried again on each call, so the answer is the state at that moment and
    // can be compared before and after a choice.
    const auto checked = [&](int k) {
        return QAccessible::queryAccessibleInterface(test->mark(k))->state().checked;
    };
    for (int k = 1; k <= 4; ++k) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(test->mark(k));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_TRUE(a->state().checkable);
        // Variant 1 is chosen from the start, so its mark alone reports itself as checked.
        EXPECT_EQ(a->state().checked, k == 1);
        ASSERT_NE(a->actionInterface(), nullptr);
        // A switched-off variant is still a radio button to the reader, but it offers no press
        // action, so it cannot be chosen that way.
        EXPECT_EQ(
            a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
            k != 2); // б) is switched off
    }
    // This is the path a screen reader takes: no key and no mouse, just the action. It must change
    // the run's choice, and the mark of а) must lose its checked state.
    QAccessible::queryAccessibleInterface(test->markC_)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(state.Run->chosen(), 3);
    EXPECT_TRUE(checked(3));
    EXPECT_FALSE(checked(1));

    const auto description = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    // 79 seconds make 1 minute and 19 seconds, which the label's description gives as 0:01:19
    // after the tick.
    desktop.advance(79);
    test->onClockTick();
    EXPECT_EQ(description(test->elapsedLabel_), QStringLiteral("Время: 0:01:19"));
    EXPECT_EQ(description(test->rightLabel_), QStringLiteral("Правильных ответов: 0"));
    EXPECT_EQ(description(test->numberLabel_), QStringLiteral("№ 1"));
    // The value is taken from the label itself, so this checks how caption and value are joined
    // and not which time is left.
    EXPECT_EQ(description(test->testTimeLabel_),
              QStringLiteral("Время на тест: ") + test->testTimeLabel_->text());
    // The press action left 3 chosen. Going back to 1, the right answer, gives the totals checked
    // below: one right and none wrong.
    state.Run->choose(1);
    QTest::keyClick(test->questionText_, Qt::Key_Return);

    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(description(end->rightLabel_), QStringLiteral("Правильных ответов: 1"));
    EXPECT_EQ(description(end->wrongLabel_), QStringLiteral("Неправильных ответов: 0"));
    EXPECT_EQ(description(end->questionsLabel_), QStringLiteral("Всего вопросов: 1"));
    EXPECT_EQ(description(end->learnerLabel_), QStringLiteral("Тестируемый: ") + state.LearnerName);
    EXPECT_EQ(description(end->timeLabel_),
              QStringLiteral("Затрачено времени: ") + end->timeLabel_->text());
}
