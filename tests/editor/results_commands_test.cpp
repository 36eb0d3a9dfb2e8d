// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's Results menu and its guide: the report dialog, the page it
// writes and hands to the browser, the journal handed to the spreadsheet
// program, the guide; all through the scripted desktop.
#include "a11y.h"
#include "editor_fixture.h"
#include "path.h"
#include "reportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <set>

namespace editortest {
namespace {

// One finished run of two questions, keyed 1 and 2.
std::string run(const std::string& day, const std::string& topic, const std::string& learner,
                const std::string& answers, const std::string& time) {
    // Relies on one-digit answers parted by one space, so the two answers sit at index 0 and 2.
    // With the key 1 and 2, "1 1" gives one right and one wrong, and "2 1" gives none right.
    const int right = (answers[0] == '1') + (answers[2] == '2');
    // The fields follow the order of the heading in journalBytes, twelve in all; a field added in
    // one place must be added in the other.
    return day + "T09:00:00+03:00;" + topic + ";" + topic + ".bse;" + learner + ";2;" +
           std::to_string(right) + ";" + std::to_string(2 - right) + ";" + time + ";finished;" +
           answers + ";1 2;pc\r\n";
}

// Two learners and two topics, on two days; then rows cut short.
std::string journalBytes(int brokenRows = 0) {
    // Starts with the UTF-8 byte order mark. The literal is broken off after it on purpose: a hex
    // escape takes in as many hex digits as follow, so joined to "date" it would swallow the d and
    // the a.
    std::string out = "\xEF\xBB\xBF"
                      "date;topic;base;learner;questions;right;wrong;time;ended;answers;"
                      "right_answers;host\r\n";
    // Each run has a time of its own, so a test can tell from the times alone which rows reached
    // the page. The right answers come to 2, 1, 0 and 1.
    out += run("2026-12-01", "Физика", "Иванов Пётр", "1 2", "0:01:00");
    out += run("2026-12-01", "История", "Сидорова Анна", "1 1", "0:02:00");
    out += run("2026-12-20", "История", "Иванов Пётр", "2 1", "0:03:00");
    out += run("2026-12-20", "Физика", "Сидорова Анна", "1 1", "0:04:00");
    // Such a row has three of the twelve fields. With the default of zero the journal is whole.
    for (int k = 0; k < brokenRows; ++k)
        out += "2026-12-20T10:00:00+03:00;Физика;Физика.bse\r\n";
    return out;
}

QString local(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Runs the dialog's OK and the event loop until the dialog has ended (a
// minute at most); its result.
int pressOkAndWait(editor::ReportDialog& dialog) {
    // Connected before the click, so the signal cannot be missed however soon the dialog ends.
    bool ended = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&ended] { ended = true; });
    dialog.okButton_->click();
    // Waiting runs the event loop, which lets the dialog finish. It is EXPECT because ASSERT
    // returns without a value and cannot be used in a function that returns int; after a timeout
    // the current result is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 60000)) << "the report never ended";
    return dialog.result();
}

// Puts a sample base in the editor and points its program and report folders into the temporary
// folder. Modal dialogs are passed to inDialog, so a test sets that, runs a command of the window
// and then looks at what the desktop recorded.
class ResultsCommands : public EditorTest {
protected:
    std::filesystem::path programDir, reports;
    // What the test does with the dialog once it is up.
    std::function<int(editor::ReportDialog&)> inDialog;
    int dialogs = 0;

    // The folders are set on the window only after openSample has opened it. The report folder is
    // named but not created, yet the tests that go through reportCommand expect the page in it.
    void SetUp() override {
        programDir = dir / "prog";
        reports = dir / "cache";
        std::filesystem::create_directories(programDir / "Tests");
        openSample(1);
        w->programDir = local(programDir);
        w->reportFolder = local(reports);
        // inDialog is looked up when a dialog comes up, not now, so a test can set or change it
        // after SetUp. With none set, or with a dialog of another class, the dialog is answered as
        // cancelled.
        desktop.onModal = [this](QDialog& d) {
            ++dialogs;
            auto* report = qobject_cast<editor::ReportDialog*>(&d);
            EXPECT_NE(report, nullptr) << d.objectName().toStdString();
            return report && inDialog ? inDialog(*report) : int(QDialog::Rejected);
        };
    }

    void writeJournal(int brokenRows = 0) {
        testfs::writeBytes(programDir / "Results.csv", journalBytes(brokenRows));
    }
    QString journal() const { return local(programDir / "Results.csv"); }
    // The page handed to the browser, read; empty when none was.
    std::string openedPage() const {
        // More than one opened address also gives an empty page, so a page opened twice fails the
        // searches instead of passing unnoticed.
        if (desktop.openedUrls.size() != 1)
            return {};
        // Kept as bytes, so the searches compare the UTF-8 text of the test with what was written.
        return testfs::readBytes(ui::toFsPath(desktop.openedUrls[0].toLocalFile()));
    }
};

TEST_F(ResultsCommands, TheDialogOffersTheProgramFoldersJournalWhenThereIsOne) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "a journal" : "no journal");
        // Both turns use the same folder, so the journal of the first must go before the second.
        // Removing a file that is not there is no error.
        std::filesystem::remove(programDir / "Results.csv");
        if (present)
            writeJournal();
        // Built directly and not through reportCommand, so its fields can be read without showing
        // it. The last argument is the file the page would be written to.
        editor::ReportDialog dialog(desktop, local(programDir), local(reports / "r.html"));
        EXPECT_EQ(dialog.journalBox_->text(), present ? journal() : QString());
        // No date limit until one is asked for; the day offered is today's.
        EXPECT_FALSE(dialog.sinceMark_->isChecked());
        EXPECT_FALSE(dialog.untilMark_->isChecked());
        EXPECT_FALSE(dialog.sinceBox_->isEnabled());
        // Compared with the desktop's scripted clock, so the result does not depend on the day the
        // test is run.
        EXPECT_EQ(dialog.untilBox_->date(), desktop.clock.date());
        // The choice taken from an untouched dialog sets no limit at all: both dates are absent
        // and both texts empty.
        const editor::ReportChoice c = dialog.choice();
        EXPECT_FALSE(c.since);
        EXPECT_FALSE(c.until);
        EXPECT_TRUE(c.learner.isEmpty());
        EXPECT_TRUE(c.topic.isEmpty());
    }
}

TEST_F(ResultsCommands, BrowseTakesTheJournalFromTheOpenDialog) {
    editor::ReportDialog dialog(desktop, local(programDir), local(reports / "r.html"));
    desktop.openNames.push_back(std::nullopt); // cancelled: the field stays
    dialog.browseButton_->click();
    // Empty from the start, since no journal was written in this test; the cancelled dialog left
    // it so.
    EXPECT_EQ(dialog.journalBox_->text(), QString());
    desktop.openNames.push_back(QStringLiteral("/srv/class/Results.csv"));
    dialog.browseButton_->click();
    EXPECT_EQ(dialog.journalBox_->text(), QStringLiteral("/srv/class/Results.csv"));
    // The cancelled dialog is counted too, which makes two. The size is asserted first because the
    // next line reads an element.
    ASSERT_EQ(desktop.openDialogFilters.size(), 2);
    EXPECT_TRUE(desktop.openDialogFilters[0].contains(QStringLiteral("*.csv")));
    EXPECT_EQ(desktop.unexpected, 0);
}

TEST_F(ResultsCommands, OnlyTheRunsAskedForReachThePage) {
    struct Case {
        const char* name;
        QString learner, topic;
        std::optional<QDate> since, until;
        std::vector<std::string> shown, left;
    };
    // The texts match a part of the name, whatever the letter case and with outer blanks dropped:
    // " физ " finds Физика. Filters combine, so сидорова with история leaves one run, the one of
    // 0:02:00. Both dates are inclusive, so 1 December to 1 December keeps the two runs of that
    // day.
    const Case cases[] = {
        {"everything",
         {},
         {},
         {},
         {},
         {"Иванов Пётр", "Сидорова Анна", "Физика", "История", "0:01:00", "0:04:00"},
         {}},
        {"a learner by a part in other letter case",
         QStringLiteral("иВАНОВ"),
         {},
         {},
         {},
         {"Иванов Пётр", "Физика", "История"},
         {"Сидорова"}},
        {"a topic by a part",
         {},
         QStringLiteral(" физ "),
         {},
         {},
         {"Физика", "Иванов Пётр", "Сидорова Анна"},
         {"История"}},
        {"learner and topic",
         QStringLiteral("сидорова"),
         QStringLiteral("история"),
         {},
         {},
         {"Сидорова Анна", "История"},
         {"Иванов", "Физика"}},
        {"from a day on", {}, {}, QDate(2026, 12, 20), {}, {"0:03:00", "0:04:00"}, {"0:01:00"}},
        {"up to a day, both ends included",
         {},
         {},
         QDate(2026, 12, 1),
         QDate(2026, 12, 1),
         {"0:01:00", "0:02:00"},
         {"0:03:00", "0:04:00"}},
    };
    writeJournal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // openedPage needs exactly one address, so those of the case before must be dropped.
        desktop.openedUrls.clear();
        // Takes the case by reference, which holds because reportCommand calls it before this turn
        // of the loop ends.
        inDialog = [&c](editor::ReportDialog& d) {
            d.learnerBox_->setText(c.learner);
            d.topicBox_->setText(c.topic);
            d.sinceMark_->setChecked(c.since.has_value());
            // The dates are filled in even where the mark is off. The stand-by days, 1 January and
            // 31 December, lie on either side of all the runs.
            d.sinceBox_->setDate(c.since.value_or(QDate(2026, 1, 1)));
            d.untilMark_->setChecked(c.until.has_value());
            d.untilBox_->setDate(c.until.value_or(QDate(2026, 12, 31)));
            return pressOkAndWait(d);
        };
        // Returns only after the handler above has filled in the dialog, pressed OK and waited for
        // the page, so the results can be read straight away.
        w->reportCommand();
        ASSERT_EQ(desktop.openedUrls.size(), 1);
        const QUrl url = desktop.openedUrls[0];
        EXPECT_TRUE(url.isLocalFile());
        // In the report folder, by the time it was asked for.
        EXPECT_EQ(url.toLocalFile(), local(reports / "results-report-2026-12-21-100000.html"));
        // The name comes from the scripted clock, which gives the same time in each case, so a
        // later page replaces the one before it. It is therefore read within the same turn.
        const std::string page = openedPage();
        EXPECT_NE(page.find("<html"), std::string::npos);
        for (const std::string& s : c.shown)
            EXPECT_NE(page.find(s), std::string::npos) << s;
        for (const std::string& s : c.left)
            EXPECT_EQ(page.find(s), std::string::npos) << s;
    }
    // Checked once for all the cases, as the messages are never cleared: a journal without errors
    // gives a report without any message.
    EXPECT_EQ(desktop.messages.size(), 0u) << desktop.texts().join('|').toStdString();
}

TEST_F(ResultsCommands, TheJournalsProblemsAreShownInOneMessageAfterThePageOpens) {
    struct Case {
        int brokenRows;
        qsizetype linesShown; // under the heading
        QString last;         // of the lines, a part
    };
    // At most ten problems are listed. One broken row gives one line; twelve give ten lines and an
    // eleventh that counts the remaining 12 - 10 = 2.
    const Case cases[] = {
        {1, 1, QStringLiteral(": ")},
        {12, 11, QStringLiteral("... и ещё 2")},
    };
    inDialog = pressOkAndWait;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brokenRows);
        // Rewritten for each case, with the four good runs followed by that many broken rows.
        writeJournal(c.brokenRows);
        desktop.messages.clear();
        desktop.openedUrls.clear();
        w->reportCommand();
        ASSERT_EQ(desktop.openedUrls.size(), 1);
        ASSERT_EQ(desktop.messages.size(), 1u);
        const testui::Shown& shown = desktop.messages[0];
        // A warning and not an error, because the page was written in spite of the bad rows.
        EXPECT_EQ(shown.icon, ui::Icon::Warning);
        // The lines of this message are parted by a carriage return alone. With the heading there
        // are 2 lines in the first case and 12 in the second.
        const QStringList lines = shown.text.split(QLatin1Char('\r'));
        ASSERT_EQ(lines.size(), 1 + c.linesShown) << shown.text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Отчёт записан, но в журнале нашлись ошибки:"));
        // Each problem names its journal first.
        EXPECT_TRUE(lines[1].startsWith(journal() + QStringLiteral(": ")))
            << lines[1].toStdString();
        EXPECT_TRUE(lines.back().contains(c.last)) << lines.back().toStdString();
        // The rows that read are in the page all the same.
        EXPECT_NE(openedPage().find("Сидорова Анна"), std::string::npos);
    }
}

TEST_F(ResultsCommands, AReportThatCannotBeWrittenSaysWhereAndWhy) {
    writeJournal();
    // A folder stands where the page would go.
    const std::filesystem::path page = reports / "results-report-2026-12-21-100000.html";
    // A file cannot be written over a folder, so this makes the write fail at the very name the
    // scripted clock will produce.
    std::filesystem::create_directories(page);
    inDialog = pressOkAndWait;
    w->reportCommand();
    // Nothing goes to the browser when there is no page.
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    ASSERT_EQ(desktop.messages.size(), 1u);
    const testui::Shown& shown = desktop.messages[0];
    EXPECT_EQ(shown.icon, ui::Icon::Critical);
    EXPECT_TRUE(
        shown.text.startsWith(QStringLiteral("Не удаётся записать отчёт в файл ") + local(page)))
        << shown.text.toStdString();
    // Here the parts are separated by a line feed: first the sentence with the path, then the
    // reason. The reason is only required not to be blank, as its wording is not fixed by this
    // test.
    const QStringList parts = shown.text.split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_FALSE(parts[1].trimmed().isEmpty()) << "the reason";
}

TEST_F(ResultsCommands, TheDialogRefusesWhatCannotBeAReport) {
    struct Case {
        const char* name;
        QString journal;
        std::optional<QDate> since, until;
        QString message;
    };
    writeJournal();
    // A folder counts as a missing file, though the path exists. The last case has a good journal,
    // so only its dates, 20 December before 1 December, can be refused. A date left empty keeps
    // its mark off.
    const Case cases[] = {
        {"no journal", {}, {}, {}, QStringLiteral("Выберите файл журнала")},
        {"a journal that is not there",
         local(programDir / "gone.csv"),
         {},
         {},
         QStringLiteral("Файл журнала не найден: ") + local(programDir / "gone.csv")},
        {"a folder",
         local(programDir),
         {},
         {},
         QStringLiteral("Файл журнала не найден: ") + local(programDir)},
        {"the dates the wrong way round", journal(), QDate(2026, 12, 20), QDate(2026, 12, 1),
         QStringLiteral("Начальная дата позже конечной")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.messages.clear();
        editor::ReportDialog dialog(desktop, local(programDir), local(reports / "r.html"));
        // The dialog has already filled in the journal from the program folder, so the text is set
        // in each case, even to nothing.
        dialog.journalBox_->setText(c.journal);
        dialog.sinceMark_->setChecked(c.since.has_value());
        dialog.untilMark_->setChecked(c.until.has_value());
        if (c.since)
            dialog.sinceBox_->setDate(*c.since);
        if (c.until)
            dialog.untilBox_->setDate(*c.until);
        // The refusal comes within the click itself, so there is no need to wait for the dialog to
        // end.
        dialog.okButton_->click();
        // After a refusal nothing is being written and OK can be pressed again, so the user can
        // correct the entry and retry.
        EXPECT_FALSE(dialog.writing());
        EXPECT_TRUE(dialog.okButton_->isEnabled());
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].text, c.message);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        EXPECT_FALSE(std::filesystem::exists(reports / "r.html"));
    }
}

TEST_F(ResultsCommands, WhileThePageIsWrittenTheDialogStaysAndCannotBeLeft) {
    writeJournal();
    // The dialog is used here without reportCommand, so the test makes the folder for the page
    // itself.
    std::filesystem::create_directories(reports);
    editor::ReportDialog dialog(desktop, local(programDir), local(reports / "r.html"));
    // Shown with show() and not exec(), which would not return until the dialog ended and would
    // leave no chance to look at it halfway.
    dialog.show();
    bool ended = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&ended] { ended = true; });
    dialog.okButton_->click();
    // The click returns while the page is still being written. The test runs no event loop until
    // qWaitFor below, so the checks in between see the dialog at work.
    ASSERT_TRUE(dialog.writing());
    EXPECT_TRUE(dialog.statusLabel_->isVisible());
    EXPECT_FALSE(dialog.okButton_->isEnabled());
    EXPECT_FALSE(dialog.cancelButton_->isEnabled());
    // overrideCursor() is null when no override is set. The arrow then takes its place, so the
    // comparison fails instead of reading through a null pointer.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                             : Qt::ArrowCursor,
              Qt::WaitCursor);
    dialog.reject(); // Esc or the close box
    EXPECT_TRUE(dialog.isVisible());
    // The refused reject has not stopped the writing: the dialog still ends by itself, and as
    // accepted.
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 60000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Null means that no override is left, so the wait cursor was taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Asserted before the next line looks inside the outcome.
    ASSERT_TRUE(dialog.outcome());
    EXPECT_FALSE(dialog.outcome()->failure);
    EXPECT_TRUE(std::filesystem::is_regular_file(reports / "r.html"));
}

TEST_F(ResultsCommands, EveryControlOfTheDialogIsNamedAndReachedInReadingOrder) {
    editor::ReportDialog dialog(desktop, local(programDir), local(reports / "r.html"));
    // A disabled box takes no keyboard focus, and the date boxes are disabled until their marks
    // are set.
    dialog.sinceMark_->setChecked(true);
    dialog.untilMark_->setChecked(true);
    dialog.show();
    // Compared with an empty list, so a failure prints the controls that have no name.
    EXPECT_EQ(testui::unnamedControls(&dialog), QStringList());
    const std::vector<QWidget*> order{dialog.journalBox_,  dialog.browseButton_, dialog.sinceMark_,
                                      dialog.sinceBox_,    dialog.untilMark_,    dialog.untilBox_,
                                      dialog.learnerBox_,  dialog.topicBox_,     dialog.okButton_,
                                      dialog.cancelButton_};
    const std::vector<QWidget*> chain = testui::tabChain(dialog.journalBox_);
    // A date box hands the focus on to its own line inside it.
    std::vector<QWidget*> reached;
    // Keeps the controls of the expected order and passes over other widgets. A control reached
    // twice or out of turn still shows up as a difference.
    for (QWidget* w : chain)
        if (std::find(order.begin(), order.end(), w) != order.end())
            reached.push_back(w);
    EXPECT_EQ(reached, order);
    EXPECT_EQ(testui::accessibleName(dialog.sinceBox_), QStringLiteral("Начальная дата"));
    // Each label and mark has a letter of its own; the labels lead to their boxes.
    std::set<QChar> letters;
    // The letter after the ampersand is the shortcut. The set refuses one it already holds, and
    // lower-casing makes А and а count as the same letter. A failed ASSERT leaves this lambda
    // only, not the test.
    const auto letterOf = [&letters](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << text.toStdString();
        EXPECT_TRUE(letters.insert(text[at + 1].toLower()).second) << text.toStdString();
    };
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Left out because it tells how the writing goes and does not stand for a box.
        if (label == dialog.statusLabel_)
            continue;
        letterOf(label->text());
        // The buddy is the widget that gets the focus when the label's letter is pressed; without
        // one the letter would lead nowhere.
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
    // The marks and the browse button act on their own letters, so they need no buddy, but they
    // share the set with the labels and must not repeat a letter.
    letterOf(dialog.sinceMark_->text());
    letterOf(dialog.untilMark_->text());
    letterOf(dialog.browseButton_->text());
}

TEST_F(ResultsCommands, TheJournalOpensInTheSpreadsheetProgram) {
    writeJournal();
    w->journalTableCommand();
    // The list must hold just this address: the journal is opened once, directly from the program
    // folder.
    EXPECT_EQ(desktop.openedUrls, QList<QUrl>{QUrl::fromLocalFile(journal())});
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ResultsCommands, AMissingJournalIsSaidAndAnotherMayBeChosen) {
    struct Case {
        const char* name;
        ui::Answer answer;
        std::optional<QString> chosen;
        QList<QUrl> opened;
    };
    const QString other = QStringLiteral("/srv/class/Results.csv");
    // An empty chosen name stands for a cancelled file dialog. A chosen file is opened as it is
    // given, wherever it lies; the other two cases open nothing.
    const Case cases[] = {
        {"No", ui::Answer::No, {}, {}},
        {"Yes, then cancelled", ui::Answer::Yes, std::nullopt, {}},
        {"Yes and a file", ui::Answer::Yes, other, {QUrl::fromLocalFile(other)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.messages.clear();
        desktop.openedUrls.clear();
        desktop.answers.push_back(c.answer);
        // A name is queued only when the file dialog should come up. Together with the check below
        // that the queue is empty, this shows that the dialog was really asked after Yes.
        if (c.answer == ui::Answer::Yes)
            desktop.openNames.push_back(c.chosen);
        w->journalTableCommand();
        ASSERT_EQ(desktop.messages.size(), 1u);
        // The missing journal is put as a question, not just reported, since Yes leads on to
        // choosing another file.
        EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
        EXPECT_TRUE(desktop.messages[0].text.startsWith(
            QStringLiteral("Журнал результатов не найден:\r") + journal()))
            << desktop.messages[0].text.toStdString();
        EXPECT_EQ(desktop.openedUrls, c.opened);
        EXPECT_EQ(desktop.unexpected, 0);
        EXPECT_TRUE(desktop.openNames.empty());
    }
}

TEST_F(ResultsCommands, TheGuideOpensFromTheProgramFolder) {
    // Only the name and place matter to the command, so a minimal page is enough.
    testfs::writeBytes(programDir / "guide-ru.html", "<html><body>Руководство</body></html>");
    w->guideCommand();
    EXPECT_EQ(desktop.openedUrls,
              QList<QUrl>{QUrl::fromLocalFile(local(programDir / "guide-ru.html"))});
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ResultsCommands, AMissingGuideSaysWhereItWasLookedFor) {
    // No guide was written in this test, so the program folder has none to open.
    w->guideCommand();
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Руководство не найдено. Оно должно быть в файле ") +
                  local(programDir / "guide-ru.html"));
}

// A desktop with no program for what is handed to it.
class RefusingDesktop : public testui::ScriptedDesktop {
public:
    // Records the address before refusing, so a test can tell that the opening was tried and
    // failed from one that was never tried.
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return false;
    }
};

// Does without the fixture because the window must be built on the refusing desktop. The files for
// all three commands are there, so the refusal is the only thing that can go wrong.
TEST(ResultsCommandsRefused, WhatNoProgramTakesIsSaid) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "base.bse", testfs::sampleBase(1));
    testfs::writeBytes(dir / "guide-ru.html", "<html></html>");
    testfs::writeBytes(dir / "Results.csv", journalBytes());
    RefusingDesktop desktop;
    editor::EditorState m;
    m.BasePath = local(dir / "base.bse");
    // Declared after the state and the desktop it is built on, so it is destroyed before them.
    editor::EditorWindow w(m, desktop);
    ASSERT_EQ(w.loadBase(), editor::EditorWindow::LoadOutcome::Loaded);
    w.programDir = local(dir.path());
    w.reportFolder = local(dir / "cache");
    // Carries the report through to its end, so the page has been written by the time the desktop
    // is asked to open it.
    desktop.onModal = [](QDialog& d) {
        return pressOkAndWait(*qobject_cast<editor::ReportDialog*>(&d));
    };
    // Holds the command as a pointer to a member function, so the three commands go through the
    // same checks.
    struct Case {
        const char* name;
        void (editor::EditorWindow::*command)();
        QString message;
    };
    // In the report case the message says where the page was written, since the file exists even
    // though no program would show it.
    const Case cases[] = {
        {"the guide", &editor::EditorWindow::guideCommand,
         QStringLiteral("Не удаётся открыть руководство ") + local(dir / "guide-ru.html")},
        {"the journal", &editor::EditorWindow::journalTableCommand,
         QStringLiteral("Не удаётся открыть журнал ") + local(dir / "Results.csv")},
        {"the report", &editor::EditorWindow::reportCommand,
         QStringLiteral("Отчёт записан в файл ") +
             local(dir / "cache" / "results-report-2026-12-21-100000.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.messages.clear();
        desktop.openedUrls.clear();
        (w.*c.command)();
        // One attempt and no second try after the refusal.
        EXPECT_EQ(desktop.openedUrls.size(), 1);
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        // Only the start is compared: what failed and the full path, with the rest of the wording
        // left open.
        EXPECT_TRUE(desktop.messages[0].text.startsWith(c.message))
            << desktop.messages[0].text.toStdString();
    }
}

} // namespace
} // namespace editortest
