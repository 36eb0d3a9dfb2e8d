// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal: its rows, its reader, the locked append, the old log.
#include "journal.h"
#include "testfs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using results::Ended;
using results::JournalRecord;

// Most tests here start from this record, whose values agree as the reader demands: right 2 and
// wrong 2 add up to questions 4, and both lists hold four numbers. The topic carries the separator
// and quotes, so that every row made from it exercises quoting. A value changed here must also
// change in kEnglishRow, kOldestRow and the rows spelled out in the tests.
JournalRecord sample() {
    JournalRecord r;
    r.date = "2026-12-21T14:03:05+03:00";
    r.topic = "Журнал; \"проверка\"";
    r.base = "journal.bse";
    r.learner = "Иванов Иван";
    r.questions = 4;
    r.right = 2;
    r.wrong = 2;
    r.time = "0:01:07";
    r.ended = Ended::Time;
    r.answers = {2, 4, 1, 0};
    r.rightAnswers = {2, 3, 1, 4};
    r.host = "class-07";
    r.runId = "0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f";
    r.continued = 1;
    r.focusLost = 3;
    r.away = "0:02:10";
    return r;
}

// The header of the journals begun before the Russian titles, and of the
// ones before the later columns.
const std::string kEnglishHeader =
    "date;topic;base;learner;questions;right;wrong;time;ended;answers;right_answers;host;"
    "continued;focus_lost;away;run_id\r\n";
// Twelve columns, against sixteen in kEnglishHeader: the four from continued to run_id are absent,
// so a record read under this header has no run id to close it.
const std::string kOldestHeader =
    "date;topic;base;learner;questions;right;wrong;time;ended;answers;right_answers;host\r\n";
// sample() as those journals hold it.
const std::string kEnglishRow =
    "2026-12-21T14:03:05+03:00;\"Журнал; \"\"проверка\"\"\";journal.bse;Иванов Иван;4;2;2;"
    "0:01:07;time;2 4 1 0;2 3 1 4;class-07;1;3;0:02:10;0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f\r\n";
// The same fields as kEnglishRow up to the host, where the line ends. It reads back as
// oldestSample(), not as sample().
const std::string kOldestRow =
    "2026-12-21T14:03:05+03:00;\"Журнал; \"\"проверка\"\"\";journal.bse;Иванов Иван;4;2;2;"
    "0:01:07;time;2 4 1 0;2 3 1 4;class-07\r\n";

// The columns a header row names.
std::vector<std::string> columnsOf(const std::string& header) {
    // Splits at plain semicolons and knows nothing of quotes, which is enough for titles. The CR
    // closes the last title: "a;b\r\n" gives "a" and "b", and the search from the LF on finds
    // nothing and ends the loop. A header without a CR would lose its last title.
    std::vector<std::string> columns;
    for (std::size_t at = 0, end; (end = header.find_first_of(";\r", at)) != std::string::npos;
         at = end + 1)
        columns.push_back(header.substr(at, end - at));
    return columns;
}

// sample() without what the oldest journals do not keep.
JournalRecord oldestSample() {
    // The two counts become absent, not 0, because the reader keeps "the journal has no such
    // column" apart from "it happened zero times". The two texts have no such difference and are
    // just empty.
    JournalRecord kept = sample();
    kept.continued.reset();
    kept.focusLost.reset();
    kept.away.clear();
    kept.runId.clear();
    return kept;
}

TEST(JournalRecord, RowIsQuotedAsSpreadsheetsReadIt) {
    // Header and row are spelled out byte for byte here. Many later tests build their input with
    // journalHeader() and formatJournalRecord(), and would not notice a change that the writer and
    // the reader made together.
    EXPECT_EQ(results::journalHeader(),
              "Дата;Смещение UTC;Тема;База;Ученик;Вопросов;Верно;Неверно;Время;Итог;Ответы;"
              "Правильные ответы;Компьютер;Продолжений;Потерь фокуса;Вне окна;Код прогона\r\n");
    // The date is split over two columns: its T becomes a space, and the offset moves to the next
    // field with UTC before it. Only the topic needs quotes, and the quotes inside it are doubled.
    EXPECT_EQ(results::formatJournalRecord(sample()),
              "2026-12-21 14:03:05;UTC+03:00;\"Журнал; \"\"проверка\"\"\";journal.bse;Иванов Иван;"
              "4;2;2;0:01:07;время вышло;2 4 1 0;2 3 1 "
              "4;class-07;1;3;0:02:10;0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f\r\n");
}

TEST(JournalRecord, EachEndHasItsWordInEitherLanguage) {
    struct Case {
        Ended ended;
        const char* english;
        const char* russian;
    } cases[] = {
        {Ended::Finished, "finished", "завершён"},
        {Ended::Time, "time", "время вышло"},
        {Ended::Cancelled, "cancelled", "остановлен"},
        {Ended::Interrupted, "interrupted", "прерван"},
    };
    // Each end is taken through the plain name functions, through rows in both languages, and back
    // through the reader under the header that belongs to each row.
    for (const Case& c : cases) {
        EXPECT_EQ(results::endedName(c.ended), c.english);
        EXPECT_EQ(results::endedWord(c.ended), c.russian);
        EXPECT_EQ(results::endedFromName(c.english), c.ended);
        JournalRecord r = sample();
        r.ended = c.ended;
        const std::string russian = results::formatJournalRecord(r);
        // The separators on both sides make this match a whole field, so a word that is merely
        // part of another field does not count.
        EXPECT_NE(russian.find(";" + std::string(c.russian) + ";"), std::string::npos) << russian;
        // The titles passed in decide the form of the fields. Under "ended" the word is English,
        // and with no offset column in the list the date stays in one piece with its offset.
        EXPECT_EQ(results::formatJournalRecord(r, {"date", "ended", "learner"}),
                  "2026-12-21T14:03:05+03:00;" + std::string(c.english) + ";Иванов Иван\r\n");
        // The row made from kJournalColumns is read under kEnglishHeader below, so the list has to
        // give the same columns in the same order as that header.
        const std::string english = results::formatJournalRecord(
            r, {std::begin(results::kJournalColumns), std::end(results::kJournalColumns)});
        EXPECT_NE(english.find(";" + std::string(c.english) + ";"), std::string::npos) << english;
        for (const std::string& bytes :
             {results::journalHeader() + russian, kEnglishHeader + english}) {
            const auto read = results::readJournal(bytes);
            ASSERT_EQ(read.records.size(), 1u) << bytes;
            EXPECT_EQ(read.records[0].ended, c.ended);
        }
    }
    // The server's and the scripts' names stay English.
    EXPECT_EQ(results::endedFromName("завершён"), std::nullopt);
}

TEST(JournalRecord, FormulaLikeTextGetsAnApostropheAndReadsBackAsTyped) {
    // The apostrophe goes before a text that begins with =, +, -, @ or a tab. A text that already
    // begins with an apostrophe gets one more, so that taking one off on reading gives back what
    // was typed. An equals sign further in, as in "Петров = 5", changes nothing, and an empty text
    // stays empty.
    struct Case {
        const char* learner;
        const char* written; // the learner's field as written
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+79001234567", "'+79001234567"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"'quoted", "''quoted"},
        {"\tTab", "'\tTab"},
        {"Петров = 5", "Петров = 5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        JournalRecord r = sample();
        r.learner = c.learner;
        const std::string row = results::formatJournalRecord(r);
        // The learner is followed by questions, which is 4 in sample(), so ";4;" ties the match to
        // the learner's field. For the empty name the text looked for is ";;4;".
        EXPECT_NE(row.find(";" + std::string(c.written) + ";4;"), std::string::npos) << row;
        const auto read = results::readJournal(results::journalHeader() + row);
        ASSERT_EQ(read.records.size(), 1u) << c.learner;
        EXPECT_EQ(read.records[0].learner, c.learner);
        EXPECT_TRUE(read.problems.empty());
    }
}

TEST(JournalRecord, RecordsSurviveTheRoundTrip) {
    std::vector<JournalRecord> records;
    // Each text goes into three columns at once. The line break must stay inside its quoted field
    // and not end the record, the lone quote must be doubled, and the single space must not be
    // trimmed away.
    for (const char* text : {"Журнал; \"проверка\"", "two\r\nlines", "=1+1", "a;b;c", "\"", " "}) {
        JournalRecord r = sample();
        r.topic = text;
        r.learner = text;
        r.host = text;
        records.push_back(r);
    }
    // A run cut off after one question still has to add up: 0 right and 1 wrong make 1 question,
    // with one answer and one right answer listed. The answer 0 must survive as a number in the
    // list.
    JournalRecord cancelled = sample();
    cancelled.ended = Ended::Cancelled;
    cancelled.questions = 1;
    cancelled.right = 0;
    cancelled.wrong = 1;
    cancelled.answers = {0};
    cancelled.rightAnswers = {3};
    records.push_back(cancelled);
    // Zero for continued and focusLost must come back as zero and not as absent. The time away has
    // two digits for the hours here, where sample() has one.
    JournalRecord interrupted = cancelled;
    interrupted.ended = Ended::Interrupted;
    interrupted.continued = 0;
    interrupted.focusLost = 0;
    interrupted.away = "12:00:59";
    records.push_back(interrupted);
    JournalRecord finished = interrupted;
    finished.ended = Ended::Finished;
    records.push_back(finished);
    // Dates of other forms, and offsets either side of UTC.
    for (const char* date : {"2026-12-21T23:59:59-05:30", "2026-06-01T00:00:00+00:00",
                             "2026-12-21 14:03:05", "2026-12-21T14:03:05Z", "d", "'=1+1",
                             "2026-12-21T14:03:05+3:00", "2026-12-21T14:03:05+03:00 "}) {
        // A date that is not in the exact form with a two-digit offset cannot be split into the
        // two columns and joined again, yet it must return character for character. That includes
        // the short offset "+3:00", the trailing space and the text that starts with an
        // apostrophe.
        JournalRecord r = sample();
        r.date = date;
        records.push_back(r);
    }
    // A run from the old result log: no date, topic, time, end or keys.
    JournalRecord old;
    // The end stays unset and the list of right answers empty, although there are two questions.
    // The reader has to accept both as missing and not report them as a mismatch.
    old.learner = "Старый";
    old.questions = 2;
    old.right = 1;
    old.wrong = 1;
    old.answers = {1, 0};
    records.push_back(old);

    // All records go into one journal, so a field that spilled over its row would also spoil the
    // records after it.
    std::string bytes = std::string(results::kUtf8Bom) + results::journalHeader();
    for (const auto& r : records)
        bytes += results::formatJournalRecord(r);
    const auto read = results::readJournal(bytes);
    // The text after << is evaluated only when the expectation fails, and then there is a problem
    // to show. That is why front() is not called on an empty list, here and in the tests below.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    EXPECT_EQ(read.records, records);
}

// Every layout a journal has had, and hand edits of today's, read back into
// the same record.
TEST(JournalRead, OldAndNewLayoutsReadBackIntoTheSameRecord) {
    const std::string today = results::journalHeader();
    const std::string row = results::formatJournalRecord(sample());
    // With no column for the offset, the date field has to hold the whole date with its offset,
    // while the status word is still Russian.
    const std::string rowWithout = // today's row without its offset column
        "2026-12-21T14:03:05+03:00;\"Журнал; \"\"проверка\"\"\";journal.bse;Иванов Иван;4;2;2;"
        "0:01:07;время вышло;2 4 1 0;2 3 1 4;class-07;1;3;0:02:10;"
        "0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f\r\n";
    const std::string headerWithout =
        "Дата;Тема;База;Ученик;Вопросов;Верно;Неверно;Время;Итог;Ответы;Правильные ответы;"
        "Компьютер;Продолжений;Потерь фокуса;Вне окна;Код прогона\r\n";
    // Changes the first match only. If the text is not found, replace() throws out_of_range and
    // the test fails, so a case cannot quietly go on testing an unedited row after the format
    // changes.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        std::string bytes;
        JournalRecord expected;
    } cases[] = {
        {"today's", std::string(results::kUtf8Bom) + today + row, sample()},
        {"today's, with LF line ends", today + replaced(row, "\r\n", "\n"), sample()},
        {"the English titles", kEnglishHeader + kEnglishRow, sample()},
        {"the English titles with the BOM",
         std::string(results::kUtf8Bom) + kEnglishHeader + kEnglishRow, sample()},
        {"before the later columns", kOldestHeader + kOldestRow, oldestSample()},
        {"Russian titles without the offset column", headerWithout + rowWithout, sample()},
        {"an offset typed without UTC", today + replaced(row, "UTC+03:00", "+03:00"), sample()},
        {"the status in English under Russian titles", today + replaced(row, "время вышло", "time"),
         sample()},
        {"the status in Russian under English titles",
         kEnglishHeader + replaced(kEnglishRow, ";time;", ";время вышло;"), sample()},
        {"a date alone beside an empty offset",
         today + replaced(row, "2026-12-21 14:03:05;UTC+03:00", "2026-12-21T14:03:05+03:00;"),
         sample()},
        {"columns reordered, one unknown",
         std::string(results::kUtf8Bom) +
             "Код прогона;Компьютер;Оценка;Смещение "
             "UTC;Дата;Тема;База;Ученик;Вопросов;Верно;Неверно;"
             "Время;Итог;Ответы;Правильные ответы;Продолжений;Потерь фокуса;Вне окна\r\n"
             "0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f;class-07;5;UTC+03:00;2026-12-21 14:03:05;"
             "\"Журнал; \"\"проверка\"\"\";journal.bse;Иванов Иван;4;2;2;0:01:07;время вышло;"
             "2 4 1 0;2 3 1 4;1;3;0:02:10\r\n",
         sample()},
    };
    // Titles, status words and date form are mixed on purpose: the reader has to accept a status
    // in either language under titles in either, and columns in any order. The unknown column
    // "Оценка" is skipped without a problem.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(results::looksLikeJournal(c.bytes));
        const auto read = results::readJournal(c.bytes);
        EXPECT_TRUE(read.problems.empty()) << read.problems.front();
        // Comparing with a list of one record also shows that the header or a line end did not
        // turn into a record of its own.
        EXPECT_EQ(read.records, std::vector<JournalRecord>{c.expected});
    }
}

TEST(JournalRead, ADateAndAnOffsetThatDoNotMakeADateAreReported) {
    const std::string row = results::formatJournalRecord(sample());
    const auto with = [&](const std::string& date, const std::string& offset) {
        std::string edited = row;
        // The date and its offset are the first two fields of the row and need no quotes, so
        // cutting off the length of that literal, 29 bytes, replaces exactly these two and leaves
        // the rest of the row valid.
        edited.replace(0, std::string("2026-12-21 14:03:05;UTC+03:00").size(), date + ";" + offset);
        return results::journalHeader() + edited;
    };
    // Each pair breaks one rule. The offset needs a sign, two digits for the hours and nothing
    // after the minutes. The date beside it needs a space instead of the T, the year first, and
    // the seconds. An offset without a date is refused too, while a whole date beside an empty
    // offset is accepted in the test above.
    for (const auto& [date, offset] : std::vector<std::pair<std::string, std::string>>{
             {"2026-12-21 14:03:05", "UTC+3"},
             {"2026-12-21 14:03:05", "UTC 03:00"},
             {"2026-12-21 14:03:05", "03:00:00"},
             {"2026-12-21 14:03:05", "UTC+03:00x"},
             {"2026-12-21T14:03:05", "UTC+03:00"},
             {"21.12.2026 14:03:05", "UTC+03:00"},
             {"2026-12-21 14:03", "UTC+03:00"},
             {"", "UTC+03:00"},
         }) {
        SCOPED_TRACE(std::string(date).append(" ").append(offset));
        const auto read = results::readJournal(with(date, offset));
        EXPECT_TRUE(read.records.empty());
        EXPECT_EQ(read.problems,
                  std::vector<std::string>{"line 2: date and UTC offset do not make a date: "
                                           "YYYY-MM-DD HH:MM:SS and UTC+HH:MM"});
    }
}

TEST(JournalRead, ColumnsAreFoundByNameAndBadRowsAreReportedWithTheirLine) {
    const std::string bytes =
        "host;ended;extra;right_answers;answers;time;wrong;right;questions;learner;base;topic;"
        "date\n"
        "pc;finished;x;1 2;1 1;0:00:09;1;1;2;Аня;a.bse;Тема;2026-01-02T03:04:05+00:00\n"
        "pc;finished;x;1 2;1 1;0:00:09;1;1;2;Аня;a.bse;Тема\n"
        "pc;finished;x;1 2;1 1;0:00:09;1;one;2;Аня;a.bse;Тема;d\n"
        "pc;finished;x;1 2;1 1;0:00:09;2;1;2;Аня;a.bse;Тема;d\n"
        "pc;finished;x;1 2;1  1;0:00:09;1;1;2;Аня;a.bse;Тема;d\n"
        "pc;finished;x;1 2;1;0:00:09;1;1;2;Аня;a.bse;Тема;d\n"
        "pc;stopped;x;1 2;1 1;0:00:09;1;1;2;Аня;a.bse;Тема;d\n"
        "\n"
        "pc;time;\"multi\nline\";1 2;0 0;0:00:09;2;0;2;Боря;a.bse;Тема;d\n"
        "pc;time;x;1 2;0 0;0:00:09;2;0;2;\"Open;\n";
    const auto read = results::readJournal(bytes);
    // The second record comes after six bad rows, so a bad row costs only itself and the reader
    // goes on. Its date is just "d", which is taken as it stands.
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].learner, "Аня");
    EXPECT_EQ(read.records[0].date, "2026-01-02T03:04:05+00:00");
    EXPECT_EQ(read.records[0].ended, Ended::Finished);
    EXPECT_EQ(read.records[0].answers, (std::vector<int>{1, 1}));
    EXPECT_EQ(read.records[1].learner, "Боря");
    const std::vector<std::string> expected = {
        "line 3: 12 fields where the header has 13",
        "line 4: questions, right and wrong must be whole numbers",
        "line 5: right and wrong do not add up to questions",
        "line 6: answers must be numbers separated by single spaces",
        "line 7: answers do not list one number per question",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, two lines
        "line 8: ended is not finished, time, cancelled or interrupted (завершён, время вышло, "
        "остановлен, прерван)",
        "line 12: a quoted field is not closed",
    };
    EXPECT_EQ(read.problems, expected);
}

TEST(JournalRead, TheLaterColumnsAreReadWhereTheJournalHasThem) {
    const std::string oldHeader =
        "date;topic;base;learner;questions;right;wrong;time;ended;answers;right_answers;host\r\n";
    // This row ends at the host and has no run id. It still counts as whole, because its header
    // names no such column.
    const std::string oldRow = "d;T;t.bse;Аня;1;1;0;0:00:09;finished;1;1;pc\r\n";
    const auto before = results::readJournal(oldHeader + oldRow);
    ASSERT_EQ(before.records.size(), 1u);
    EXPECT_TRUE(before.problems.empty()) << before.problems.front();
    EXPECT_EQ(before.records[0].continued, std::nullopt);
    EXPECT_EQ(before.records[0].focusLost, std::nullopt);
    EXPECT_EQ(before.records[0].away, "");

    // An empty field reads as absent and a 0 as zero. The time away takes one to six digits for
    // the hours and exactly two for minutes and seconds, both below 60: "999999:59:59" is read,
    // while "1000000:00:00", "0:60:00" and "1:2:3" are refused.
    struct Case {
        const char* later; // continued;focus_lost;away
        std::optional<int> continued, focusLost;
        const char* away;
        const char* problem; // nullptr for none
    } cases[] = {
        {"2;5;1:02:03", 2, 5, "1:02:03", nullptr},
        {";;", std::nullopt, std::nullopt, "", nullptr},
        {"0;0;0:00:00", 0, 0, "0:00:00", nullptr},
        {"0;1;100:59:59", 0, 1, "100:59:59", nullptr},
        {"x;0;0:00:00", {}, {}, "", "continued and focus_lost must be whole numbers"},
        {"0;-1;0:00:00", {}, {}, "", "continued and focus_lost must be whole numbers"},
        {"0;1;1:2:3", {}, {}, "", "away is not H:MM:SS"},
        {"0;1;0:60:00", {}, {}, "", "away is not H:MM:SS"},
        {"0;1;:00:00", {}, {}, "", "away is not H:MM:SS"},
        {"0;1;999999:59:59", 0, 1, "999999:59:59", nullptr},
        {"0;1;1000000:00:00", {}, {}, "", "away is not H:MM:SS"},
        {"0;1;=1+1", {}, {}, "", "away is not H:MM:SS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        // The rest of the row is valid, with 1 right and 0 wrong for 1 question and the run id at
        // the end, so any problem comes from the three fields under test.
        const auto read = results::readJournal(kEnglishHeader +
                                               "d;T;t.bse;Аня;1;1;0;0:00:09;interrupted;1;1;pc;" +
                                               c.later + ";" + sample().runId + "\r\n");
        // A refused row gives no record at all, so the expected values of such a case are not
        // compared.
        if (c.problem) {
            EXPECT_TRUE(read.records.empty());
            EXPECT_EQ(read.problems, std::vector<std::string>{"line 2: " + std::string(c.problem)});
            continue;
        }
        ASSERT_EQ(read.records.size(), 1u);
        EXPECT_TRUE(read.problems.empty()) << read.problems.front();
        EXPECT_EQ(read.records[0].ended, Ended::Interrupted);
        EXPECT_EQ(read.records[0].continued, c.continued);
        EXPECT_EQ(read.records[0].focusLost, c.focusLost);
        EXPECT_EQ(read.records[0].away, c.away);
    }
}

TEST(JournalRead, AHeaderWithoutAColumnIsReportedInItsLanguage) {
    // The message names the first required column that is missing, by its title in the header's
    // language. The third header mixes both languages and names the topic twice, and is still
    // answered in Russian.
    for (const auto& [header, missing] : std::vector<std::pair<std::string, std::string>>{
             {"date;topic", "base"},
             {"Дата;Смещение UTC;Тема", "База"},
             {"Дата;topic;Тема", "База"},
         }) {
        // The row below is not judged once the header is refused. With a header of three titles,
        // "x;y" would also be a row of the wrong width, yet only the header's problem is expected.
        const auto read = results::readJournal(header + "\r\nx;y\r\n");
        EXPECT_TRUE(read.records.empty());
        EXPECT_EQ(read.problems, std::vector<std::string>{"line 1: no column \"" + missing + "\""});
    }
}

// A record cut short anywhere (a runner killed in its write, a copy of a
// file being written) is never taken for a whole one: the run id closes
// every record, and a last row without its line end is not whole either.
// A record appended after the torn one does not make it whole.
TEST(JournalRead, ATornRecordIsNeverTakenForAWholeOne) {
    // Another host and run id tell this record from sample(), so a torn copy of it cannot be
    // mistaken for the record before it.
    JournalRecord second = sample();
    second.host = "pc29624";
    second.runId = "5c1a0e2b-8d3f-4a6e-9b7c-0d1e2f3a4b5c";
    // Today's titles and the English ones before them.
    for (const std::string& header : {results::journalHeader(), kEnglishHeader}) {
        SCOPED_TRACE(header);
        const std::vector<std::string> titles = columnsOf(header);
        // The row is formatted with the titles of the header above it. Under the English titles it
        // has no offset field and its status word is English.
        const std::string whole = std::string(results::kUtf8Bom) + header +
                                  results::formatJournalRecord(sample(), titles);
        const std::string last = results::formatJournalRecord(second, titles);
        testfs::TempDir dir;
        // Tries every length from nothing to all but the last byte. The longest cut leaves the CR
        // without its LF, and that row must still count as torn.
        for (std::size_t cut = 0; cut < last.size(); ++cut) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes: " + last.substr(0, cut));
            const std::string torn = whole + last.substr(0, cut);
            const auto read = results::readJournal(torn);
            EXPECT_EQ(read.records, std::vector<JournalRecord>{sample()});
            // With a cut of 0 bytes the file simply ends after a whole record, so there is nothing
            // to report. Any other cut leaves one torn row and gives one problem.
            EXPECT_EQ(read.problems.size(), cut == 0 ? 0u : 1u);

            const auto path = dir / ("torn" + std::to_string(cut) + ".csv");
            testfs::writeBytes(path, torn);
            ASSERT_TRUE(results::appendJournalRecord(path, sample()));
            const std::string appended = testfs::readBytes(path);
            // The torn bytes are gone from the journal and the new row stands in their place. Had
            // the append only added its row at the end, the two would have run together on one
            // line.
            EXPECT_EQ(appended, whole + results::formatJournalRecord(sample(), titles));
            const auto after = results::readJournal(appended);
            EXPECT_EQ(after.records, (std::vector<JournalRecord>{sample(), sample()}));
        }
        // The uncut row is the counterpart to the loop: one byte more than the longest cut, and
        // the record is whole.
        const auto read = results::readJournal(whole + last);
        EXPECT_EQ(read.records, (std::vector<JournalRecord>{sample(), second}));
        EXPECT_TRUE(read.problems.empty());
    }
}

TEST(JournalAppend, TheFirstRecordBringsTheMarkAndTheHeader) {
    testfs::TempDir dir;
    const auto path = dir / "Results.csv";
    JournalRecord second = sample();
    second.learner = "Второй";
    // The first call finds no file and has to create it with the byte-order mark and the header.
    // The second finds a header and adds only its row.
    ASSERT_TRUE(results::appendJournalRecord(path, sample()));
    ASSERT_TRUE(results::appendJournalRecord(path, second));
    EXPECT_EQ(testfs::readBytes(path), std::string(results::kUtf8Bom) + results::journalHeader() +
                                           results::formatJournalRecord(sample()) +
                                           results::formatJournalRecord(second));
}

// A journal begun earlier goes on with its own header: its columns, its
// date's form and the language of its status words, so that each file stays
// uniform.
TEST(JournalAppend, AJournalBegunEarlierGoesOnInItsOwnLayoutAndLanguage) {
    const std::string bom(results::kUtf8Bom);
    // Two choices depend on the header found in the file. The date is split when there is a column
    // for the offset, even under English titles, and otherwise stays whole. The status word is
    // "time" under the English titles and "время вышло" under the Russian ones. Fields without a
    // column, such as the run id in the older layouts, are left out.
    struct Case {
        const char* what;
        std::string begun;
        std::string appended; // sample()'s row as it goes in
        JournalRecord reads;  // and as it reads back
    } cases[] = {
        {"English titles", bom + kEnglishHeader + kEnglishRow, kEnglishRow, sample()},
        {"before the later columns", bom + kOldestHeader + kOldestRow, kOldestRow, oldestSample()},
        {"no byte-order mark", kOldestHeader, kOldestRow, oldestSample()},
        {"Russian titles without the offset's column",
         bom + "Дата;Ученик;Итог;Тема;База;Вопросов;Верно;Неверно;Время;Ответы;Правильные ответы;"
               "Компьютер\r\n",
         "2026-12-21T14:03:05+03:00;Иванов Иван;время вышло;\"Журнал; \"\"проверка\"\"\";"
         "journal.bse;4;2;2;0:01:07;2 4 1 0;2 3 1 4;class-07\r\n",
         oldestSample()},
        {"the offset's column under English titles",
         bom + "date;Смещение UTC;learner;ended;topic;base;questions;right;wrong;time;answers;"
               "right_answers;host\r\n",
         "2026-12-21 14:03:05;UTC+03:00;Иванов Иван;time;\"Журнал; \"\"проверка\"\"\";"
         "journal.bse;4;2;2;0:01:07;2 4 1 0;2 3 1 4;class-07\r\n",
         oldestSample()},
        {"today's", bom + results::journalHeader(), results::formatJournalRecord(sample()),
         sample()},
    };
    testfs::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "Results.csv";
        testfs::writeBytes(path, c.begun);
        ASSERT_TRUE(results::appendJournalRecord(path, sample()));
        const std::string after = testfs::readBytes(path);
        // The bytes already there must not change, and a mark missing at the start is not added
        // later. This has to stop the test on failure, as substr() below throws if the file became
        // shorter than it began.
        ASSERT_TRUE(after.starts_with(c.begun));
        EXPECT_EQ(after.substr(c.begun.size()), c.appended);
        const auto read = results::readJournal(after);
        EXPECT_TRUE(read.problems.empty()) << read.problems.front();
        ASSERT_FALSE(read.records.empty());
        // Some cases begin with a row and some with a header only, so the record just appended is
        // the last one and not always the first.
        EXPECT_EQ(read.records.back(), c.reads);
    }
}

TEST(JournalRecord, AHeaderOfOtherColumnsGetsTheirFieldsInItsOrder) {
    // A title that is not known gets an empty field. Without it the fields after it would move one
    // column to the left and no longer stand under their titles.
    EXPECT_EQ(results::formatJournalRecord(sample(), {"host", "unknown", "away", "date"}),
              "class-07;;0:02:10;2026-12-21T14:03:05+03:00\r\n");
    // The date is split because the offset has a column somewhere in the header; the offset need
    // not come after the date.
    EXPECT_EQ(results::formatJournalRecord(sample(), {"Компьютер", "Смещение UTC", "Дата", "Итог"}),
              "class-07;UTC+03:00;2026-12-21 14:03:05;время вышло\r\n");
    EXPECT_EQ(results::formatJournalRecord(sample(), columnsOf(results::journalHeader())),
              results::formatJournalRecord(sample()));
}

// A last row without its line end is no whole record: it goes to a file of
// its own beside the journal, for a person to see, and the record appended
// starts on a line of its own.
TEST(JournalAppend, ALastRowWithoutItsLineEndIsSetAside) {
    testfs::TempDir dir;
    const auto path = dir / "Results.csv";
    // The header is complete, but the row after it has an open quote and no line end. Only the
    // part after the last whole line may leave the journal.
    const std::string edited = results::journalHeader() + "cut;\"short";
    testfs::writeBytes(path, edited);
    ASSERT_TRUE(results::appendJournalRecord(path, sample()));
    EXPECT_EQ(testfs::readBytes(path),
              results::journalHeader() + results::formatJournalRecord(sample()));
    // The piece set aside is given a line end that it did not have in the journal, so the next
    // piece starts on its own line.
    EXPECT_EQ(testfs::readBytes(dir / "Results.csv.torn"), "cut;\"short\r\n");
    // A header cut short is set aside too, and the journal begins anew.
    testfs::writeBytes(path, "date;topic;ba");
    // Without a line end even the header is not whole, so nothing of the file is kept and the
    // journal starts again as a new one, with the mark that the journal above did not have.
    ASSERT_TRUE(results::appendJournalRecord(path, sample()));
    EXPECT_EQ(testfs::readBytes(path), std::string(results::kUtf8Bom) + results::journalHeader() +
                                           results::formatJournalRecord(sample()));
    // The second piece is added after the first, so an earlier torn row is not lost when another
    // is set aside.
    EXPECT_EQ(testfs::readBytes(dir / "Results.csv.torn"), "cut;\"short\r\ndate;topic;ba\r\n");
}

TEST(JournalAppend, WhatCannotBeWrittenGivesTheReasonWithoutBlocking) {
    testfs::TempDir dir;
    // A plain open of a FIFO for writing waits until someone opens it for reading. Nobody does
    // here, so an append that waited would hang the test instead of failing it.
    const auto fifo = dir / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.csv");
    // A FIFO, a folder, a file in a folder that does not exist and a device. All are refused as
    // CannotLock, before a record is written, and the missing folder is not created on the way.
    for (const auto& path : {fifo, dir / "folder.csv", dir / "missing" / "Results.csv",
                             std::filesystem::path("/dev/null")}) {
        const auto appended = results::appendJournalRecord(path, sample());
        ASSERT_FALSE(appended) << path;
        EXPECT_EQ(appended.error().failure, bse::Failure::CannotLock) << path;
        EXPECT_EQ(appended.error().path, path);
        EXPECT_FALSE(appended.error().detail.empty());
    }
}

TEST(JournalAppend, ARecordThatDoesNotFitIsCutBackWhole) {
    testfs::TempDir dir;
    const auto path = dir / "Results.csv";
    ASSERT_TRUE(results::appendJournalRecord(path, sample()));
    const std::string before = testfs::readBytes(path);
    // In a child, since the limit on file size holds for the whole process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit on each path: 0 for the expected error, 1 for any other
    // result, 2 if the limit could not be set. It therefore runs no destructors of the objects it
    // shares with the parent's test and does not go on with the remaining tests.
    if (pid == 0) {
        // By default this signal ends the process when a write passes the size limit. With the
        // signal ignored the write fails with EFBIG instead, which is the error the child checks
        // for.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. The row is far longer than 20 bytes, so its start fits
        // and the rest does not, which is the state the append has to undo.
        limit.rlim_cur = before.size() + 20; // room for a part of the record only
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        const auto appended = results::appendJournalRecord(path, sample());
        ::_exit(!appended && appended.error().failure == bse::Failure::CannotWrite &&
                        appended.error().errorNumber == EFBIG
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The file is exactly as it was before the child's attempt, so the bytes that did fit have
    // been taken away again.
    EXPECT_EQ(testfs::readBytes(path), before);
}

TEST(JournalAppend, ProcessesEndingAtOnceLeaveWholeRecordsAndOneHeader) {
    testfs::TempDir dir;
    const auto path = dir / "Results.csv";
    // The journal does not exist yet when the children start, so they also compete to create it
    // and write its header. Together they should leave 12 times 25, that is 300 records.
    constexpr int kProcesses = 12, kEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            JournalRecord r = sample();
            // A long record, so that a write that is not atomic would show.
            r.learner = "Learner " + std::to_string(p) + std::string(3000, 'x');
            // The append stands on the left of && below, so it runs in each round even after one
            // has failed. With the operands swapped, the first failure would skip all the later
            // appends.
            bool ok = true;
            for (int i = 0; i < kEach; ++i)
                ok = results::appendJournalRecord(path, r).ok() && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Every child has to end before the file is read, or the count below could miss records still
    // to be written.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string bytes = testfs::readBytes(path);
    const auto read = results::readJournal(bytes);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(read.records.size(), static_cast<std::size_t>(kProcesses * kEach));
    std::vector<int> perLearner(kProcesses);
    for (const auto& r : read.records) {
        // The number starts after the 8 bytes of "Learner ", and stoi stops at the first x:
        // "11xxx" gives 11. It reads in base 10, so the "0x" of the first child's name is just 0
        // and not the start of a hexadecimal number.
        const int p = std::stoi(r.learner.substr(8));
        EXPECT_EQ(r.learner, "Learner " + std::to_string(p) + std::string(3000, 'x'));
        ++perLearner.at(static_cast<std::size_t>(p));
    }
    // The total alone could be right with one child's record lost and another's doubled, so each
    // child's records are counted too.
    for (const int n : perLearner)
        EXPECT_EQ(n, kEach);
    EXPECT_EQ(bytes.find(results::journalHeader()), results::kUtf8Bom.size());
    // The one header begins right after the mark, at byte 3. A search from byte 10 starts inside
    // its first title and so finds only a second header.
    EXPECT_EQ(bytes.find("Дата;", 10), std::string::npos);
}

TEST(ResultLog, LinesReadBackIntoLearnerAnswersAndCounts) {
    // The name ends at the last equals sign before the answers. That is why "a=b  c" and "x=  5"
    // keep the signs and spaces inside them, and why a line that begins with the sign has an empty
    // name.
    struct Case {
        const char* line; // UTF-8; written as Windows-1251
        const char* learner;
        std::vector<int> answers;
        int right;
    } cases[] = {
        {"Тестируемый=   2  4  1  0  True= 2  False= 2", "Тестируемый", {2, 4, 1, 0}, 2},
        {"=   3  True= 1  False= 0", "", {3}, 1},
        {"a=b  c=   1  2  True= 0  False= 2", "a=b  c", {1, 2}, 0},
        {"x=  5=   1  True= 1  False= 0", "x=  5", {1}, 1},
    };
    for (const Case& c : cases) {
        const auto read = results::readResultLog(testfs::cp1251Lines({c.line}));
        ASSERT_EQ(read.records.size(), 1u) << c.line;
        EXPECT_EQ(read.records[0].learner, c.learner);
        EXPECT_EQ(read.records[0].answers, c.answers);
        EXPECT_EQ(read.records[0].right, c.right);
        // The log has no count of questions, so it comes from the number of answers: four answers
        // and 2 right give 4 questions and 2 wrong. How a run ended is not in the log either, and
        // stays unset.
        EXPECT_EQ(read.records[0].questions, static_cast<int>(c.answers.size()));
        EXPECT_EQ(read.records[0].wrong, read.records[0].questions - c.right);
        EXPECT_FALSE(read.records[0].ended);
    }
}

TEST(ResultLog, LinesThatAreNotResultsAreReported) {
    // Only the first line is a result. In the third, True 1 and False 5 make 6 where two answers
    // are listed; in the fourth, no equals sign follows the name; in the fifth, a count is a
    // letter.
    const auto read = results::readResultLog(testfs::cp1251Lines(
        {"Аня=   1  True= 1  False= 0", "garbage", "Боря=   1  2  True= 1  False= 5",
         "Вера   1  True= 1  False= 0", "Гена=   1  True= x  False= 0"}));
    ASSERT_EQ(read.records.size(), 1u);
    const std::vector<std::string> expected = {
        "line 2: not a result line",
        "line 3: True and False do not add up to the answers listed",
        "line 4: no \"= \" after the name",
        "line 5: the counts are not whole numbers",
    };
    EXPECT_EQ(read.problems, expected);
}

TEST(ResultsFile, EitherKindIsReadAndASpecialFileDoesNotBlock) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "Result.res", testfs::cp1251Lines({"Аня=   1  True= 1  False= 0"}));
    ASSERT_TRUE(results::appendJournalRecord(dir / "Results.csv", sample()));
    // at(0) throws if no record was read, so the test fails cleanly where an index into an empty
    // list would be undefined.
    EXPECT_EQ(results::readResultsFile(dir / "Result.res").records.at(0).learner, "Аня");
    EXPECT_EQ(results::readResultsFile(dir / "Results.csv").records.at(0), sample());
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Nobody writes to this FIFO, so a reader that waited for data would never return. It is
    // reported as one problem, just like a file that does not exist.
    EXPECT_EQ(results::readResultsFile(dir / "fifo").problems.size(), 1u);
    EXPECT_EQ(results::readResultsFile(dir / "missing").problems.size(), 1u);
}

// The streaming read of bytes handed over in reads of `block` bytes, the
// source giving no more than `chunk` at a time (a pipe gives less than asked).
results::JournalRead streamed(std::string_view bytes, std::size_t block, std::size_t chunk) {
    results::JournalRead out;
    std::size_t at = 0;
    results::forEachResultsRecord(
        [&](char* data, std::size_t size) -> bse::Result<std::size_t> {
            // Gives the smallest of what is asked for, what the source allows at a time and what
            // is left: with a block of 64 and a chunk of 5 that is 5 bytes. When nothing is left
            // it gives 0, which tells the reader that the input has ended.
            const std::size_t n = std::min({size, chunk, bytes.size() - at});
            std::copy_n(bytes.data() + at, n, data);
            at += n;
            return n;
        },
        [&](JournalRecord&& r) { out.records.push_back(std::move(r)); },
        [&](std::string&& p) { out.problems.push_back(std::move(p)); }, block);
    return out;
}

TEST(JournalStream, ReadsAsTheWholeFileReadWhereverTheBlocksEnd) {
    const std::string header = std::string(results::kUtf8Bom) + results::journalHeader();
    const std::string row = results::formatJournalRecord(sample());
    JournalRecord quoted = sample();
    // Written out, this name has doubled quotes, a line break and a separator within one field. A
    // block may therefore end between two quotes that belong together, or between the CR and the
    // LF.
    quoted.learner = "\"Кто\"\r\nдругой;\"\"";
    const std::string quotedRow = results::formatJournalRecord(quoted);
    const std::string log = testfs::cp1251Lines(
        {"Аня=   1  True= 1  False= 0", "garbage", "", "Боря=   2  True= 0  False= 1"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"only the mark", std::string(results::kUtf8Bom)},
        {"header only", header},
        {"rows", header + row + quotedRow + row},
        {"LF line ends and a blank line", "date;topic;base;learner;questions;right;wrong;time;"
                                          "ended;answers;right_answers;host\n\n"
                                          "2026-01-02T03:04:05Z;T;b;L;1;1;0;0:00:01;;1;1;h\n"},
        {"a torn last row", header + row + row.substr(0, row.size() / 2)},
        {"a last row without its CR LF", header + row + row.substr(0, row.size() - 2)},
        {"a last row with its CR only", header + row + row.substr(0, row.size() - 1)},
        {"a quote left open", header + row + "\"open;" + row},
        {"a row of the wrong width", header + "a;b\r\n" + row},
        {"a header without a column", "date;topic\r\n\"x\r\n"},
        {"a long row", header + std::string(100000, 'x') + "\r\n" + row},
        {"a result log", log},
        {"a result log without its last line end", log.substr(0, log.size() - 1)},
    };
    for (const auto& [what, bytes] : cases) {
        // The expected result comes from the readers that see all the bytes at once, so this test
        // shows that both ways agree. What the right records are is settled by the tests above.
        const results::JournalRead whole = results::looksLikeJournal(bytes)
                                               ? results::readJournal(bytes)
                                               : results::readResultLog(bytes);
        // A block of 1 ends after each byte, also inside the mark, a CR LF pair or a Cyrillic
        // letter. The largest, 65536, is still shorter than the row of 100000 letters. The last
        // chunk size is larger than the whole input and so never holds a read back.
        for (const std::size_t block : {1, 2, 3, 7, 64, 1 << 16})
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, bytes.size() + 1}) {
                const results::JournalRead read = streamed(bytes, block, chunk);
                EXPECT_EQ(read.records, whole.records)
                    << what << ", block " << block << ", chunk " << chunk;
                EXPECT_EQ(read.problems, whole.problems)
                    << what << ", block " << block << ", chunk " << chunk;
            }
    }
}

TEST(JournalStream, ASourceThatFailsEndsTheReadWithItsReason) {
    const std::string bytes = std::string(results::kUtf8Bom) + results::journalHeader() +
                              results::formatJournalRecord(sample()) +
                              results::formatJournalRecord(sample());
    std::size_t at = 0;
    results::JournalRead out;
    results::forEachResultsRecord(
        [&](char* data, std::size_t size) -> bse::Result<std::size_t> {
            // The first record and a part of the second, then a fault.
            const std::size_t end = bytes.size() - 10;
            if (at >= end)
                return bse::Error{bse::Failure::CannotRead, 0, "Results.csv", "Input/output error",
                                  5};
            const std::size_t n = std::min(size, end - at);
            std::copy_n(bytes.data() + at, n, data);
            at += n;
            return n;
        },
        [&](JournalRecord&& r) { out.records.push_back(std::move(r)); },
        [&](std::string&& p) { out.problems.push_back(std::move(p)); }, 64);
    // The record read before the fault is still handed over. The piece of the second gives no
    // message about a torn row, since the source's own reason already explains why the input
    // stopped.
    EXPECT_EQ(out.records, std::vector<JournalRecord>{sample()});
    EXPECT_EQ(out.problems, std::vector<std::string>{"Input/output error"});
}

TEST(JournalParts, ReadInPartsTheJournalGivesWhatOnePassGives) {
    testfs::TempDir dir;
    std::string rows;
    for (int i = 0; i < 300; ++i) {
        JournalRecord r = sample();
        r.learner = "Ученик " + std::to_string(i);
        if (i % 37 == 5) // a quoted field of many lines: a part may be guessed to begin inside it
            r.learner = "\"" + std::string(200, '\n') + "\"; \n" + std::to_string(i);
        rows += results::formatJournalRecord(r);
        // A blank line and then a row of two fields, which is reported with its line number. A
        // part that begins in the middle of the file must arrive at the same number as a read from
        // the start.
        if (i % 53 == 7)
            rows += "\r\nbroken;row\r\n";
    }
    const std::string start = std::string(results::kUtf8Bom) + results::journalHeader() + rows;
    const std::string row = results::formatJournalRecord(sample());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"whole rows", start},
        {"a torn last row", start + row.substr(0, 30)},
        {"a quote left open", start + "\"open;" + rows},
        {"a header without a column", "date;topic\r\n" + rows},
    };
    for (const auto& [what, bytes] : cases) {
        const fs::path path = dir / "Results.csv";
        testfs::writeBytes(path, bytes);
        // The one-pass read of the same file sets what is expected, for the records and for the
        // problems with their line numbers.
        const results::JournalRead whole = results::readResultsFile(path);
        for (const std::size_t parts : {2, 3, 5, 16, 64}) {
            // Each part has its own list, because parts may hand over their records in any order
            // among themselves. Joined by part number afterwards, the lists give the order of the
            // file.
            std::vector<std::vector<JournalRecord>> taken(parts);
            results::JournalRead read;
            // Records of different parts may arrive at the same time from different threads, so
            // the callback that takes them holds this lock.
            std::mutex lock;
            // The second callback empties the list of a part, so whatever that part handed over
            // before the call no longer counts. That covers a part whose guessed start lay inside
            // a quoted field: its first records must not stay beside the right ones.
            const bool inParts = results::forEachJournalRecordInParts(
                path, parts,
                [&](std::size_t p, JournalRecord&& r) {
                    const std::lock_guard<std::mutex> guard(lock);
                    taken[p].push_back(std::move(r));
                },
                [&](std::size_t p) { taken[p].clear(); },
                [&](std::string&& p) { read.problems.push_back(std::move(p)); });
            if (what == "a header without a column") {
                EXPECT_FALSE(inParts); // the one-pass read tells why
                continue;
            }
            // A torn last row or a quote left open does not prevent the reading in parts. It has
            // to succeed and report the same problems as the one-pass read.
            ASSERT_TRUE(inParts) << what;
            for (auto& part : taken)
                read.records.insert(read.records.end(), part.begin(), part.end());
            EXPECT_EQ(read.records, whole.records) << what << ", " << parts << " parts";
            EXPECT_EQ(read.problems, whole.problems) << what << ", " << parts << " parts";
        }
    }
}

} // namespace
