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

using namespace runnertest;

namespace {

// Sends a key press and release with its text to widget.
void press(QWidget* widget, int key, const QString& text,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(key), text, modifiers);
}

} // namespace

TEST(VariantKeys, DigitsCyrillicAndLatinLettersNameTheVariants) {
    struct Case {
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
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
    for (const Case& c : cases)
        EXPECT_EQ(runner::TestWindow::variantForKey(c.key, QString::fromUtf8(c.text), c.modifiers),
                  c.variant)
            << c.text;
}

TEST_F(RunnerFixture, AWholeRunAnsweredFromTheKeyboardAlone) {
    writeTopic("geo.bse",
               baseWith({question("Столица Франции?", 2, {"Лион", "Париж", "Ницца", "none"}),
                         question("Самая длинная река?", 2, {"Нил", "Волга", "Дон", "Обь"}),
                         question("Где Эверест?", 3, {"Альпы", "Анды", "Гималаи", "Урал"})},
                        "География"));
    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    typeText(start->Text1, QStringLiteral("Ира"));
    QTest::keyClick(start->Text1, Qt::Key_Return);

    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    QApplication::setActiveWindow(test);
    // Question 1: "г" names a variant the question does not offer.
    press(test->Text1, Qt::Key_unknown, QStringLiteral("г"));
    EXPECT_TRUE(state.Chosen1);
    EXPECT_FALSE(state.Chosen4);
    press(test->Text1, Qt::Key_2, QStringLiteral("2"));
    EXPECT_TRUE(state.Chosen2);
    EXPECT_FALSE(state.Chosen1);
    EXPECT_EQ(test->Opt2->accessibleDescription(), QStringLiteral("выбран"));
    EXPECT_EQ(test->Opt1->accessibleDescription(), QStringLiteral("не выбран"));
    // The chosen mark holds the focus and shows it.
    EXPECT_EQ(QApplication::focusWidget(), test->Opt2);
    EXPECT_GT(test->Opt2->lineWidth(), test->Opt1->lineWidth());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Question 2: Cyrillic "б", then Latin "a" replaces it.
    EXPECT_EQ(test->Label5->text(), QStringLiteral("2"));
    EXPECT_EQ(QApplication::focusWidget(), test->Text1); // the new question is read
    press(test->Text1, Qt::Key_unknown, QStringLiteral("б"));
    press(test->Opt2, Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE(state.Chosen1);
    EXPECT_EQ(test->Opt2->lineWidth(), test->Opt3->lineWidth()); // the focus left it
    QTest::keyClick(test->Opt1, Qt::Key_Enter);
    // Question 3: a key held with Ctrl chooses nothing.
    press(test->Text1, Qt::Key_4, QStringLiteral("4"), Qt::ControlModifier);
    EXPECT_TRUE(state.Chosen1);
    press(test->Text1, Qt::Key_unknown, QStringLiteral("в"));
    test->Label6->setText(QStringLiteral("0:00:42"));
    QTest::keyClick(test->Opt3, Qt::Key_Return);

    EXPECT_EQ(window<runner::TestWindow>("frmMain"), nullptr);
    ASSERT_NE(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"),
              testfs::cp1251Lines({"Ира=   2  1  3  True= 2  False= 1"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(RunnerFixture, TabGoesThroughTheTestWindowInReadingOrderPastHiddenControls) {
    writeTopic("a.bse", baseWith({question("Q?", 1, {"x", "none", "y", "z"}, "подсказка")}));
    state.CommandLine = qpath(tests() / "a.bse");
    windows.showStart();
    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    // Variant б) is switched off, so its mark and text are passed over.
    const std::vector<QWidget*> expected{test->Text1,   test->Opt1,     test->txtA, test->Opt3,
                                         test->txtC,    test->Opt4,     test->txtD, test->Image3,
                                         test->cmdNext, test->cmdCancel};
    EXPECT_EQ(testui::tabChain(test->Text1), expected);
    EXPECT_EQ(test->Image3->accessibleDescription(), QStringLiteral("подсказка"));
}

TEST_F(RunnerFixture, TabGoesThroughTheStartAndResultsWindows) {
    writeTopic("a.bse", baseWith({question("Q?", 1)}));
    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    const std::vector<QWidget*> startChain{start->Text1, start->Combo1, start->Command1,
                                           start->cmdClose};
    EXPECT_EQ(testui::tabChain(start->Text1), startChain);
    QTest::keyClick(start->Text1, Qt::Key_Return);
    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    QTest::keyClick(test->Text1, Qt::Key_Return);
    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    const std::vector<QWidget*> endChain{end->BtnEnh1, end->Command1};
    EXPECT_EQ(testui::tabChain(end->BtnEnh1), endChain);
}

TEST_F(RunnerFixture, EveryControlOfTheRunnersWindowsHasAName) {
    writeTopic("a.bse", baseWith({question("Q?", 1, {"x", "none", "y", "z"}, "подсказка")}));
    windows.showStart();
    auto* start = window<runner::StartWindow>("frmChose");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(testui::unnamedControls(start), QStringList());
    EXPECT_EQ(testui::accessibleName(start->Command1), QStringLiteral("Принять"));
    EXPECT_EQ(start->Label1_1->buddy(), start->Text1);
    EXPECT_EQ(start->Label1_0->buddy(), start->Combo1);
    QTest::keyClick(start->Text1, Qt::Key_Return);

    auto* test = window<runner::TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(testui::unnamedControls(test), QStringList());
    // The question and the four variants are read by their names and texts.
    EXPECT_EQ(testui::accessibleName(test->Text1), QStringLiteral("Вопрос"));
    const char* const variants[] = {"Вариант а)", "Вариант б)", "Вариант в)", "Вариант г)"};
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(testui::accessibleName(test->variantText(k)), QString::fromUtf8(variants[k - 1]));
    QAccessibleInterface* question = QAccessible::queryAccessibleInterface(test->Text1);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->textInterface(), nullptr);
    EXPECT_EQ(question->textInterface()->text(0, question->textInterface()->characterCount()),
              QStringLiteral("Q?"));
    QTest::keyClick(test->Text1, Qt::Key_Return);

    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(testui::unnamedControls(end), QStringList());
    EXPECT_EQ(testui::accessibleName(end->BtnEnh1), QStringLiteral("О программе"));
    EXPECT_EQ(testui::accessibleName(end->lblTrue), QStringLiteral("Правильных ответов"));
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
        {test->lblTrue, QStringLiteral("Количество правильных ответов")},
        {test->Label5, QStringLiteral("Номер текущего вопроса")},
        {test->lblFalse, QString()},
        {test->Label6, QString()},
        {test->Label10, QString()},
        {test->Label11, QString()},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.counter);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), c.name) << c.counter->objectName().toStdString();
        EXPECT_EQ(a->state().invisible, c.name.isEmpty()) << c.counter->objectName().toStdString();
        if (c.name.isEmpty()) {
            EXPECT_EQ(a->text(QAccessible::Value), QString());
        }
    }
}
