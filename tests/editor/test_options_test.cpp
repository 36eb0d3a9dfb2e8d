// SPDX-License-Identifier: GPL-3.0-or-later
// The test settings dialog over the program-wide state.
#include "testOptionsDialog.h"

#include "scripted_desktop.h"
#include "testfs.h"
#include "windowText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using editor::EditorState;
using editor::TestOptionsDialog;

namespace {

// Runs the settings dialog against an EditorState built here and a scripted desktop. The dialog
// works on the caller's state: constructing it loads the controls, OK writes them back into the
// same object, and Cancel or closing must leave it alone. Tests find the controls by object name,
// act on them, and then read the state. Each call returns a fresh, equal state, so a second call
// serves as the untouched baseline in comparisons. Flags not set here are expected to load as
// unticked.
EditorState sampleState() {
    EditorState m;
    m.BaseTitle = ui::toCp1251(QStringLiteral("Физика"));
    m.TestHours = "01";
    m.TestMinutes = "30";
    m.TestSeconds = "05";
    m.QuestionHours = "00";
    m.QuestionMinutes = "05";
    m.QuestionSeconds = "59";
    m.DisplayFlags.ShowTime = true;
    m.DisplayFlags.ShowQuestionTest = true;
    m.DisplayFlags.ShowNum = true;
    return m;
}

// The settings the dialog edits, for comparing states.
auto settings(const EditorState& m) {
    // The tuple holds copies, so two states can be compared in one step. A setting left out of
    // this list could change on Cancel without a test noticing.
    return std::make_tuple(m.BaseTitle, m.TestHours, m.TestMinutes, m.TestSeconds, m.QuestionHours,
                           m.QuestionMinutes, m.QuestionSeconds, m.DisplayFlags.ShowTime,
                           m.DisplayFlags.ShowQuestionTime, m.DisplayFlags.ShowQuestionTest,
                           m.DisplayFlags.ShowFalseAnswers, m.DisplayFlags.ShowTrueAnswers,
                           m.DisplayFlags.ShowNum);
}

// Numbers run from 1: Combo1 to Combo3 are hours, minutes and seconds for the test, Combo4 to
// Combo6 the same for a question. An unknown number gives null, which callers here dereference
// unchecked.
QComboBox* combo(QWidget& w, int i) {
    return w.findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i));
}
// Check1 to Check6 follow the flag order used in settings(), from ShowTime to ShowNum.
QCheckBox* check(QWidget& w, int i) {
    return w.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i));
}
QLineEdit* text1(QWidget& w) {
    return w.findChild<QLineEdit*>(QStringLiteral("Text1"));
}

// The kind letter is case-sensitive: "H" gives 24 rows, while "h" matches no kind and leaves the
// list empty.
TEST(TimeList, FillsHourAndMinuteListsAndSelects00) {
    struct Case {
        const char* kind;
        int count;
        const char* last;
    } cases[] = {{"H", 24, "23"}, {"M", 60, "59"}, {"S", 60, "59"}, {"h", 0, ""}};
    for (const Case& c : cases) {
        QComboBox box;
        TestOptionsDialog::fillTimeList(&box, QString::fromLatin1(c.kind));
        ASSERT_EQ(box.count(), c.count) << c.kind;
        // An empty list has no first, eighth or last row to compare.
        if (c.count == 0)
            continue;
        EXPECT_EQ(box.itemText(0), QStringLiteral("00"));
        // Row number and value agree, padded to two digits: row 7 reads "07", and with 24 rows the
        // last, row 23, reads "23".
        EXPECT_EQ(box.itemText(7), QStringLiteral("07"));
        EXPECT_EQ(box.itemText(c.count - 1), QString::fromLatin1(c.last));
        EXPECT_EQ(box.currentText(), QStringLiteral("00"));
    }
}

TEST(TestOptions, TheControlsAreThere) {
    EditorState m = sampleState();
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Настройка теста"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("Label2"))->text(),
              QStringLiteral("Название базы:"));
    EXPECT_EQ(text1(dlg)->maxLength(), 100);
    EXPECT_EQ(dlg.findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(),
              QStringLiteral("Время"));
    QStringList labels;
    // Both labels share one object name, so the index property tells them apart. Inserting at that
    // index needs the label with index 0 to be found first, as the list is still empty then.
    for (QLabel* l : dlg.findChildren<QLabel*>(QStringLiteral("Label1")))
        labels.insert(l->property("index").toInt(), l->text());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("на тест:"), QStringLiteral("на вопрос:")}));
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(combo(dlg, i)->isEditable()) << i;
    const auto* frame2 = dlg.findChild<QGroupBox*>(QStringLiteral("Frame2"));
    EXPECT_TRUE(frame2->title().isEmpty());
    EXPECT_EQ(frame2->palette().color(QPalette::Window), QColor(Qt::white));
    // White as drawn, inside the panel and behind a box's caption.
    const QImage drawn = dlg.grab().toImage();
    // The point lies 6 pixels in from the panel's right and top edges, clear of its border. The
    // panel's geometry is relative to its parent, so it serves as a position in the grabbed image
    // only while the panel sits directly on the dialog.
    const QPoint inside = frame2->geometry().topLeft() + QPoint(frame2->width() - 6, 6);
    EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::white));
    const QWidget* box = check(dlg, 6);
    // The box is nested in the panel, so its own coordinates must be mapped to the dialog before
    // they can index the image.
    const QPoint behind = box->mapTo(&dlg, QPoint(box->width() - 3, 2));
    EXPECT_EQ(drawn.pixelColor(behind), QColor(Qt::white));
    // The six boxes in one font.
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(check(dlg, i)->font(), check(dlg, 1)->font()) << i;
    EXPECT_EQ(check(dlg, 4)->text(), QStringLiteral("Показывать количество неправильных ответов"));
    EXPECT_EQ(check(dlg, 4)->parent(), frame2);
    const auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    EXPECT_EQ(ok->text(), QString::fromUtf8("\xd0\x9e\xd0\x9a")); // Cyrillic О and К
    EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(),
              QStringLiteral("Отмена"));
}

// Nothing is called after construction, so the constructor itself must have filled the controls.
TEST(TestOptions, LoadShowsTheGlobals) {
    EditorState m = sampleState();
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    EXPECT_EQ(text1(dlg)->text(), QStringLiteral("Физика"));
    const char* parts[6] = {"01", "30", "05", "00", "05", "59"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(combo(dlg, i + 1)->currentText(), QString::fromLatin1(parts[i])) << i;
    // Only boxes 1, 3 and 6 are ticked, matching the three flags that sampleState() sets.
    const bool ticked[6] = {true, false, true, false, false, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(check(dlg, i + 1)->isChecked(), ticked[i]) << i;
}

// The new time parts all differ from the sample's, so a part that is not copied shows up. The
// blanks around the title must survive as well.
TEST(TestOptions, OkCopiesEveryControlIntoTheGlobals) {
    EditorState m = sampleState();
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    text1(dlg)->setText(QStringLiteral(" Химия "));
    const char* parts[6] = {"23", "00", "59", "02", "10", "00"};
    // On a list that takes no typing, setCurrentText selects the row with exactly this text and
    // does nothing if there is none.
    for (int i = 0; i < 6; ++i)
        combo(dlg, i + 1)->setCurrentText(QString::fromLatin1(parts[i]));
    // Ticks boxes 2, 4 and 6 and clears 1, 3 and 5.
    for (int i = 1; i <= 6; ++i)
        check(dlg, i)->setChecked(i % 2 == 0);
    // A real click also tests that the button is connected to the slot, which other tests call
    // directly.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ui::fromCp1251(m.BaseTitle), QStringLiteral(" Химия "));
    EXPECT_EQ((std::vector<std::string>{m.TestHours, m.TestMinutes, m.TestSeconds, m.QuestionHours,
                                        m.QuestionMinutes, m.QuestionSeconds}),
              (std::vector<std::string>{"23", "00", "59", "02", "10", "00"}));
    EXPECT_EQ((std::vector<bool>{m.DisplayFlags.ShowTime, m.DisplayFlags.ShowQuestionTime,
                                 m.DisplayFlags.ShowQuestionTest, m.DisplayFlags.ShowFalseAnswers,
                                 m.DisplayFlags.ShowTrueAnswers, m.DisplayFlags.ShowNum}),
              (std::vector<bool>{false, true, false, true, false, true}));
}

// Loading and storing must be exact inverses when nothing is touched. An emptied title is stored
// as empty and does not fall back to the old one.
TEST(TestOptions, OkWithoutChangesAndAnEmptyTitle) {
    EditorState m = sampleState();
    {
        // The inner block destroys the first dialog before a second one is built on the same
        // state.
        testui::ScriptedDesktop desktop;
        TestOptionsDialog dlg(m, desktop);
        dlg.onOkClicked();
    }
    EXPECT_EQ(settings(m), settings(sampleState()));
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    text1(dlg)->clear();
    dlg.onOkClicked();
    EXPECT_EQ(m.BaseTitle, "");
}

// Row 11 reads "11", a value no time part in sampleState() has, and each box is flipped. Any
// setting that leaks through therefore makes the comparison fail.
void changeEverything(TestOptionsDialog& dlg) {
    text1(dlg)->setText(QStringLiteral("другое"));
    for (int i = 1; i <= 6; ++i) {
        combo(dlg, i)->setCurrentIndex(11);
        check(dlg, i)->setChecked(!check(dlg, i)->isChecked());
    }
}

TEST(TestOptions, CancelAndTheCloseBoxChangeNothing) {
    for (bool closeBox : {false, true}) {
        EditorState m = sampleState();
        testui::ScriptedDesktop desktop;
        TestOptionsDialog dlg(m, desktop);
        // The dialog must be shown first, or the later check that it is hidden would pass without
        // Cancel or close() doing anything.
        dlg.show();
        changeEverything(dlg);
        if (closeBox)
            dlg.close();
        else
            QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(settings(m), settings(sampleState())) << (closeBox ? "close box" : "Cancel");
    }
}

// Types text key by key, as a keyboard with Cyrillic letters would.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // Key code 0 leaves only the event's text for the edit box to insert. sendEvent delivers
        // at once, so an event on the stack lives long enough.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

TEST(TestOptions, TheHundredAndFirstCharacterIsRefused) {
    EditorState m;
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    text1(dlg)->setFocus();
    // 99 Cyrillic letters and "a" make 100 characters; "b" is the 101st and must not appear.
    const QString typed = QString(99, QChar(u'ж')) + QStringLiteral("ab");
    typeText(text1(dlg), typed);
    EXPECT_EQ(text1(dlg)->text(), typed.left(100));
    dlg.onOkClicked();
    // Windows-1251 takes one byte a character, so 100 characters give 100 bytes. In UTF-8 the same
    // text would take 99 * 2 + 1 = 199.
    EXPECT_EQ(m.BaseTitle.size(), 100u);
}

// "24" is past the last hour, "5" lacks its leading zero and "" is no row at all, so none can be
// selected. OK must skip a list without a selection, or it would overwrite the stored part with an
// empty text.
TEST(TestOptions, AnOddStoredTimePartLeavesItsListEmptyAndIsKept) {
    EditorState m = sampleState();
    m.TestHours = "24";
    m.QuestionMinutes = "5";
    m.QuestionSeconds = "";
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    EXPECT_EQ(combo(dlg, 1)->currentIndex(), -1);
    EXPECT_EQ(combo(dlg, 5)->currentIndex(), -1);
    EXPECT_EQ(combo(dlg, 6)->currentIndex(), -1);
    EXPECT_EQ(combo(dlg, 2)->currentText(), QStringLiteral("30"));
    // Once the user picks a row, the odd value does give way: the empty seconds become "15".
    combo(dlg, 6)->setCurrentText(QStringLiteral("15"));
    dlg.onOkClicked();
    EXPECT_EQ(m.TestHours, "24");
    EXPECT_EQ(m.QuestionMinutes, "5");
    EXPECT_EQ(m.QuestionSeconds, "15");
}

// The limit of 100 characters applies to typing only. QLineEdit cuts text set from code to its
// maximum length too, so a stored title of 150 needs more room before it is loaded, or OK would
// shorten it.
TEST(TestOptions, ALongTitleFromAFileIsShownAndKeptWhole) {
    EditorState m = sampleState();
    m.BaseTitle = std::string(150, 'x');
    testui::ScriptedDesktop desktop;
    TestOptionsDialog dlg(m, desktop);
    EXPECT_EQ(text1(dlg)->text().size(), 150);
    dlg.onOkClicked();
    EXPECT_EQ(m.BaseTitle, std::string(150, 'x'));
}

} // namespace
