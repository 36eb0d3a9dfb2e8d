// SPDX-License-Identifier: GPL-3.0-or-later
// Question editing: the "Нет ответа" marks, browsing, the list, add and delete.
#include "editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace editortest {
namespace {

using Outcome = editor::EditorWindow::LoadOutcome;
// Expected in two situations: when a loaded question has all four variants off, and when the
// author tries to switch off the last one left.
const QString kOneAnswer = QStringLiteral("Хотябы один из ответов должен быть доступен");

TEST_F(EditorTest, AllFourStoredAsNoneLeavesTheFourthEnabledAndEmpty) {
    // The second record gives Next somewhere to go; moving on is what stores the shown question in
    // the model. Marks and boxes are numbered from 1, as on screen, while the model's arrays start
    // at 0, so question 1 is at index 0.
    ASSERT_EQ(open(baseOf(record("Q", "none", "none", "none", "none", "h", "1") +
                          record("Q2", "a", "b", "c", "d", "h", "1"))),
              Outcome::Loaded);
    EXPECT_EQ(desktop.texts(), QStringList{kOneAnswer});
    EXPECT_TRUE(mark(1)->isChecked());
    EXPECT_TRUE(mark(2)->isChecked());
    EXPECT_TRUE(mark(3)->isChecked());
    EXPECT_FALSE(mark(4)->isChecked());
    EXPECT_EQ(w->answerBoxes_[4]->text(), QString());
    EXPECT_TRUE(w->answerBoxes_[4]->isEnabled());
    w->nextButton_->click();
    EXPECT_EQ(m.Answer1[0], "none");
    EXPECT_EQ(m.Answer3[0], "none");
    // The repair reaches the model as an empty answer rather than "none", so this question no
    // longer has all its variants off.
    EXPECT_EQ(m.Answer4[0], "");
}

TEST_F(EditorTest, NoneInAnotherLetterCaseIsOrdinaryText) {
    // Only the exact lower-case word switches a variant off. Three variants stay available here,
    // so no message is due.
    ASSERT_EQ(open(baseOf(record("Q", "None", "NONE", "nOne", "none", "h", "1"))), Outcome::Loaded);
    EXPECT_FALSE(mark(1)->isChecked());
    EXPECT_FALSE(mark(2)->isChecked());
    EXPECT_FALSE(mark(3)->isChecked());
    EXPECT_TRUE(mark(4)->isChecked());
    EXPECT_EQ(w->answerBoxes_[1]->text(), QStringLiteral("None"));
    EXPECT_EQ(w->answerBoxes_[2]->text(), QStringLiteral("NONE"));
    EXPECT_EQ(w->answerBoxes_[4]->text(), QString());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(EditorTest, TextTypedIntoACheckedVariantIsStoredAsNone) {
    openSample(2);
    clickMark(3);
    // The mark is set first and the text put in afterwards. On saving, the mark wins: "typed" is
    // dropped, and coming back shows an empty box.
    answerBox(3)->setText(QStringLiteral("typed"));
    w->nextButton_->click();
    EXPECT_EQ(m.Answer3[0], "none");
    w->backButton_->click();
    EXPECT_TRUE(mark(3)->isChecked());
    EXPECT_EQ(w->answerBoxes_[3]->text(), QString());
}

TEST_F(EditorTest, TypingNoneSwitchesTheVariantOffOnTheNextVisit) {
    openSample(2);
    // The reverse case: the word is typed with no mark set. It is stored as ordinary text, but the
    // same text means "switched off" when the question is loaded again.
    w->answerBoxes_[2]->setText(QStringLiteral("none"));
    w->nextButton_->click();
    w->backButton_->click();
    EXPECT_TRUE(mark(2)->isChecked());
    EXPECT_EQ(w->answerBoxes_[2]->text(), QString());
}

TEST_F(EditorTest, TheFourthMarkIsRefusedAndCleared) {
    openSample(1);
    // Three marks in arbitrary order are accepted in silence, which leaves variant 3 as the last
    // one available; the next click is the one refused.
    for (int j : {2, 4, 1})
        clickMark(j);
    EXPECT_TRUE(desktop.messages.empty());
    clickMark(3);
    EXPECT_EQ(desktop.texts(), QStringList{kOneAnswer});
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("Quizwright"));
    EXPECT_FALSE(mark(3)->isChecked());
    EXPECT_TRUE(mark(1)->isChecked() && mark(2)->isChecked() && mark(4)->isChecked());
    // Checking neither clears nor locks the box.
    EXPECT_EQ(w->answerBoxes_[1]->text(), QStringLiteral("a1"));
    EXPECT_TRUE(w->answerBoxes_[1]->isEnabled());
}

TEST_F(EditorTest, TheHintAloneIsLimitedToAThousandCharacters) {
    openSample(1);
    EXPECT_EQ(w->hintBox_->maxLength(), 1000);
    // setText() cuts to the box's maximum length, so 1200 characters become 1000.
    w->hintBox_->setText(QString(1200, QLatin1Char('x')));
    EXPECT_EQ(w->hintBox_->text().size(), 1000);
    // QLineEdit holds 32767 characters unless told otherwise, so 40000 shows that the limit of
    // these boxes was really raised.
    const QString longText(40000, QLatin1Char('y'));
    for (QLineEdit* box : {w->questionBox_, w->answerBoxes_[1], w->answerBoxes_[2],
                           w->answerBoxes_[3], w->answerBoxes_[4]}) {
        box->setText(longText);
        EXPECT_EQ(box->text(), longText) << box->objectName().toStdString();
    }
}

TEST_F(EditorTest, ALongerHintFromTheFileIsKeptWhole) {
    // Longer than the 1000 characters the hint box accepts. Next stores the shown question, so a
    // hint cut by the box would overwrite the full one in the model.
    const std::string hint(1500, 'h');
    ASSERT_EQ(open(baseOf(record("Q", "a", "b", "c", "d", hint, "1") +
                          record("Q2", "a", "b", "c", "d", "x", "1"))),
              Outcome::Loaded);
    w->nextButton_->click();
    EXPECT_EQ(m.Hints[0], hint);
    // The second question has a short hint, and the usual limit holds again there.
    EXPECT_EQ(w->hintBox_->maxLength(), 1000);
}

TEST_F(EditorTest, BrowsingStopsAtBothEnds) {
    openSample(3);
    EXPECT_FALSE(w->backButton_->isEnabled());
    w->nextButton_->click();
    EXPECT_TRUE(w->backButton_->isEnabled());
    EXPECT_TRUE(w->nextButton_->isEnabled());
    w->nextButton_->click();
    EXPECT_EQ(m.CurrentQuestion, 3);
    EXPECT_FALSE(w->nextButton_->isEnabled());
    EXPECT_EQ(selectedEntry(), QStringLiteral("3"));
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q3"));
    // Called past the end, the handlers leave the question where it is.
    w->onNextClicked();
    EXPECT_EQ(m.CurrentQuestion, 3);
    w->backButton_->click();
    w->backButton_->click();
    EXPECT_EQ(m.CurrentQuestion, 1);
    // The Back button is disabled at this point and click() on a disabled button does nothing, so
    // the handler is called directly to reach its own bounds check.
    w->onBackClicked();
    EXPECT_EQ(m.CurrentQuestion, 1);
    EXPECT_FALSE(w->backButton_->isEnabled());
}

TEST_F(EditorTest, BrowsingStoresWhatWasTyped) {
    openSample(2);
    w->questionBox_->setText(QStringLiteral("Вопрос"));
    w->answerBoxes_[1]->setText(QStringLiteral("ответ"));
    w->hintBox_->setText(QStringLiteral("подсказка"));
    // The box index starts at 0 and the stored number at 1, so index 3 is saved as "4".
    w->rightAnswerBox_->setCurrentIndex(3);
    w->nextButton_->click();
    // The model holds encoded bytes and the boxes hold QString, so the expected Cyrillic text goes
    // through cp() before it is compared.
    EXPECT_EQ(m.Questions[0], cp("Вопрос"));
    EXPECT_EQ(m.Answer1[0], cp("ответ"));
    EXPECT_EQ(m.Hints[0], cp("подсказка"));
    EXPECT_EQ(m.RightAnswer[0], "4");
}

TEST_F(EditorTest, TheAuthorsListSelectionSavesAndLoads) {
    openSample(5);
    w->questionBox_->setText(QStringLiteral("edited"));
    // Picking entry 4 must first save question 1, then load question 4. In the other order the new
    // text would be saved under the wrong number or the edit lost.
    pickEntry(4);
    EXPECT_EQ(m.CurrentQuestion, 4);
    EXPECT_EQ(m.Questions[0], "edited");
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q4"));
    // The guard has to be down again once the selection is handled; the second pick below shows
    // that it does not stay up.
    EXPECT_FALSE(m.ListClickGuard);
    pickEntry(2);
    EXPECT_EQ(m.CurrentQuestion, 2);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q2"));
}

TEST_F(EditorTest, TheProgramsOwnSelectionNeitherSavesNorLoads) {
    openSample(3);
    w->questionBox_->setText(QStringLiteral("typed"));
    // Showing the same question again selects its entry without a save.
    w->showQuestion();
    // The typed text has not reached the model: selecting the entry from code did not count as a
    // move by the author.
    EXPECT_EQ(m.Questions[0], "Q1");
    EXPECT_FALSE(m.ListClickGuard);
    // The guard never swallows the author's next selection.
    pickEntry(3);
    EXPECT_EQ(m.CurrentQuestion, 3);
}

TEST_F(EditorTest, AnOutOfRangeCorrectAnswerShowsNoEntryAndIsKept) {
    // Valid answers run from 1 to 4, so 7 and 0 lie on either side of the range. Both show as
    // index -1, no entry.
    ASSERT_EQ(open(baseOf(record("Q1", "a", "b", "c", "d", "h", "7") +
                          record("Q2", "a", "b", "c", "d", "h", "0") +
                          record("Q3", "a", "b", "c", "d", "h", "2"))),
              Outcome::Loaded);
    EXPECT_EQ(w->rightAnswerBox_->currentIndex(), -1);
    EXPECT_EQ(w->rightAnswerBox_->currentText(), QString());
    w->nextButton_->click();
    // Saving with no entry selected must leave the stored text alone. Plain index plus one would
    // turn -1 into "0" and lose the 7.
    EXPECT_EQ(m.RightAnswer[0], "7");
    EXPECT_EQ(w->rightAnswerBox_->currentIndex(), -1);
    w->rightAnswerBox_->setCurrentIndex(1); // the author picks "2"
    w->nextButton_->click();
    EXPECT_EQ(m.RightAnswer[1], "2");
    EXPECT_EQ(w->rightAnswerBox_->currentText(), QStringLiteral("2"));
    w->backButton_->click();
    w->backButton_->click();
    // Back on question 1 the box is blank again, so the pick made on question 2 did not carry
    // over.
    EXPECT_EQ(w->rightAnswerBox_->currentIndex(), -1);
    EXPECT_EQ(m.RightAnswer[0], "7");
}

TEST_F(EditorTest, AddingInTheMiddleInsertsABlankQuestionAfterTheShownOne) {
    openSample(3);
    w->questionBox_->setText(QStringLiteral("kept"));
    // Question 1 is shown, so the blank one goes in at index 1 and becomes question 2. The shown
    // question is saved before the arrays shift, which is why "kept" stays at index 0.
    w->addButton_->click();
    EXPECT_EQ(m.QuestionCount, 4);
    EXPECT_EQ(m.CurrentQuestion, 2);
    EXPECT_EQ(listTexts(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(selectedEntry(), QStringLiteral("2"));
    EXPECT_EQ(m.Questions, (std::vector<std::string>{"kept", "", "Q2", "Q3"}));
    // A new question starts with answer 1 as the correct one, while its texts start empty.
    EXPECT_EQ(m.RightAnswer[1], "1");
    // Old question 2 now sits at index 2, and its fourth answer moved along with its text.
    EXPECT_EQ(m.Answer4[2], "d2");
    EXPECT_EQ(w->questionBox_->text(), QString());
    EXPECT_EQ(w->rightAnswerBox_->currentText(), QStringLiteral("1"));
    for (int j = 1; j <= 4; ++j)
        EXPECT_FALSE(mark(j)->isChecked());
    EXPECT_TRUE(w->backButton_->isEnabled());
    EXPECT_TRUE(w->nextButton_->isEnabled());
}

TEST_F(EditorTest, AddingAtTheEndAppends) {
    openSample(3);
    w->nextButton_->click();
    w->nextButton_->click();
    w->addButton_->click();
    EXPECT_EQ(m.CurrentQuestion, 4);
    EXPECT_EQ(m.Questions.back(), "");
    EXPECT_EQ(m.Questions[2], "Q3");
    EXPECT_FALSE(w->nextButton_->isEnabled());
    EXPECT_EQ(selectedEntry(), QStringLiteral("4"));
    // Seven parallel arrays describe the questions, and one index must mean the same question in
    // all of them. An insertion that missed one would pair texts with another question's answers.
    for (auto* a :
         {&m.Questions, &m.Answer1, &m.Answer2, &m.Answer3, &m.Answer4, &m.RightAnswer, &m.Hints})
        EXPECT_EQ(a->size(), 4u);
}

TEST_F(EditorTest, DeletingInTheMiddleShowsTheNextUnderTheSameNumber) {
    openSample(4);
    w->nextButton_->click();
    // This text belongs to the question being deleted. If it were saved after the removal, it
    // would overwrite Q3, which by then has number 2.
    w->questionBox_->setText(QStringLiteral("dropped"));
    w->deleteButton_->click();
    EXPECT_EQ(m.QuestionCount, 3);
    EXPECT_EQ(m.CurrentQuestion, 2);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q3"));
    EXPECT_EQ(selectedEntry(), QStringLiteral("2"));
    EXPECT_EQ(listTexts(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(m.Questions, (std::vector<std::string>{"Q1", "Q3", "Q4"}));
    EXPECT_EQ(m.Hints, (std::vector<std::string>{"h1", "h3", "h4"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(EditorTest, DeletingTheLastShowsTheOneBefore) {
    openSample(4);
    pickEntry(4);
    w->deleteButton_->click();
    // Number 4 no longer exists after the deletion, so the shown question falls back to 3, the new
    // last one.
    EXPECT_EQ(m.CurrentQuestion, 3);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q3"));
    EXPECT_FALSE(w->nextButton_->isEnabled());
    EXPECT_EQ(selectedEntry(), QStringLiteral("3"));
    EXPECT_EQ(listTexts(), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(m.ListClickGuard);
    EXPECT_EQ(m.Questions, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
}

TEST_F(EditorTest, TheOnlyQuestionCannotBeDeleted) {
    openSample(1);
    w->questionBox_->setText(QStringLiteral("typed"));
    w->deleteButton_->click();
    EXPECT_EQ(desktop.texts(), QStringList{QStringLiteral("Нельзя удалить последний вопрос!")});
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(m.QuestionCount, 1);
    // The refusal changes nothing on either side: the model still has "Q1" and the box still has
    // the unsaved text.
    EXPECT_EQ(m.Questions, std::vector<std::string>{"Q1"});
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("typed"));
    EXPECT_EQ(listTexts(), QStringList{"1"});
    // A null override cursor means that no wait cursor is left on the application after the
    // refusal.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Deletions are undone last first, each back at its number with what the
// author saw in it; the entry is there only while something can be undone.
TEST_F(EditorTest, UndoDeleteBringsTheDeletedQuestionsBackInTheirPlaces) {
    openSample(5);
    EXPECT_FALSE(w->undoDeleteAction_->isEnabled());
    // The list goes Q1 Q3 Q4 Q5, then Q1 Q4 Q5, then Q1 Q4. The first two deletions both happen at
    // number 2, so their places make sense only when they are undone in reverse order.
    pickEntry(2);
    w->questionBox_->setText(QStringLiteral("Q2 typed"));
    clickMark(3);
    w->deleteButton_->click(); // Q2, as typed
    w->deleteButton_->click(); // Q3, now question 2
    pickEntry(3);
    w->deleteButton_->click(); // Q5, the last
    ASSERT_EQ(m.Questions, (std::vector<std::string>{"Q1", "Q4"}));
    EXPECT_TRUE(w->undoDeleteAction_->isEnabled());

    // Each step gives the whole list after one undo and the number shown, which is the place of
    // the question just restored: Q5 at 3, then Q3 at 2, then Q2 at 2 in front of it.
    struct Step {
        std::vector<std::string> questions;
        int shown;
    } steps[] = {
        {{"Q1", "Q4", "Q5"}, 3},
        {{"Q1", "Q3", "Q4", "Q5"}, 2},
        {{"Q1", "Q2 typed", "Q3", "Q4", "Q5"}, 2},
    };
    for (const Step& step : steps) {
        w->undoDeleteAction_->trigger();
        EXPECT_EQ(m.Questions, step.questions);
        EXPECT_EQ(m.QuestionCount, static_cast<int>(step.questions.size()));
        EXPECT_EQ(m.CurrentQuestion, step.shown);
        EXPECT_EQ(selectedEntry(), QString::number(step.shown));
        EXPECT_EQ(listTexts().size(), m.QuestionCount);
        // shown counts from 1, hence the minus one for the vector index.
        EXPECT_EQ(w->questionBox_->text(),
                  QString::fromStdString(step.questions[static_cast<std::size_t>(step.shown - 1)]));
    }
    EXPECT_TRUE(mark(3)->isChecked()); // its mark came back too
    EXPECT_EQ(m.Hints, (std::vector<std::string>{"h1", "h2", "h3", "h4", "h5"}));
    EXPECT_EQ(m.RightAnswer.size(), 5u);
    EXPECT_FALSE(w->undoDeleteAction_->isEnabled());
    w->undoDeleteAction_->trigger(); // nothing left: nothing happens
    EXPECT_EQ(m.QuestionCount, 5);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(EditorTest, UndoDeleteOfAPlacePastTheEndAppends) {
    openSample(3);
    pickEntry(3);
    w->deleteButton_->click();
    w->deleteButton_->click(); // Q2; Q3 waits to come back as question 3
    w->undoDeleteAction_->trigger();
    w->deleteButton_->click();
    // A refused deletion must leave no undo entry. Otherwise the next undo would put a second Q1
    // into the list instead of Q2.
    w->deleteButton_->click(); // refused: the last question
    EXPECT_EQ(m.Questions, std::vector<std::string>{"Q1"});
    // Two entries are waiting, Q2 for place 2 and Q3 for place 3. After the first undo there are
    // two questions, so place 3 is index 2, equal to the size: an append rather than an insertion.
    w->undoDeleteAction_->trigger();
    w->undoDeleteAction_->trigger();
    EXPECT_EQ(m.Questions, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
    EXPECT_EQ(m.CurrentQuestion, 3);
    EXPECT_FALSE(w->nextButton_->isEnabled());
}

TEST_F(EditorTest, ANewBaseHasNothingToUndo) {
    openSample(2);
    w->deleteButton_->click();
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();
    // The deleted question belonged to the base that was replaced; restoring it here would mix it
    // into the new one, whose single question is counted below.
    EXPECT_FALSE(w->undoDeleteAction_->isEnabled());
    w->undoDeleteAction_->trigger();
    EXPECT_EQ(m.QuestionCount, 1);
}

// Ctrl+Z undoes a deletion, except in a text box, where it undoes typing.
TEST_F(EditorTest, CtrlZUndoesADeletionOutsideTheTextBoxes) {
    openSample(3);
    // Focus and shortcuts work only in an active window; without this the key presses would not
    // reach the box or the action as they do for a user.
    QApplication::setActiveWindow(w.get());
    w->deleteButton_->click();
    w->questionBox_->setFocus();
    QTest::keyClicks(w->questionBox_, QStringLiteral("x"));
    QTest::keyClick(w->questionBox_, Qt::Key_Z, Qt::ControlModifier);
    // Deleting Q1 left Q2 on screen, and the typed "x" is undone by the box itself. The count
    // staying at 2 shows that the same key press did not also restore Q1.
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q2"));
    EXPECT_EQ(m.QuestionCount, 2);
    // With the focus on the list, no text box claims Ctrl+Z, so the key reaches the undo action
    // and Q1 comes back in first place.
    w->questionList_->setFocus();
    QTest::keyClick(w->questionList_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m.QuestionCount, 3);
    EXPECT_EQ(m.Questions, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
}

} // namespace
} // namespace editortest
