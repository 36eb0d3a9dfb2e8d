// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool results and report through the built program.
#include "base.h"
#include "cp1251.h"
#include "journal.h"
#include "testfs.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Runs the built bsetool on journals made in temporary directories and compares its exit status,
// table, CSV, JSON and HTML with what the records should give. Records come from record and reach
// the disk through results::appendJournalRecord, so writing and reading are tested together. Tests
// on Results share the fixture's files; those on Report build their own. Standard error is joined
// to the output only on request, which the tests of error messages need. Status 0 means all was
// read, 1 that something could not be, 2 a wrong command line.
toolrun::ToolRun bsetool(const std::vector<std::string>& args, bool withStderr = false) {
    return toolrun::run(BSETOOL_PATH, args, withStderr);
}

// Works out the counts from the answers, so a record cannot contradict itself: {1, 1} against keys
// {1, 2} gives right 1, wrong 1 and time 0:01:01. An answer of 0 matches no key here and counts as
// wrong. keys must be at least as long as answers, since the loop reads both by one index.
results::JournalRecord record(const std::string& date, const std::string& topic,
                              const std::string& learner, std::vector<int> answers,
                              std::vector<int> keys,
                              results::Ended ended = results::Ended::Finished) {
    results::JournalRecord r;
    r.date = date;
    r.topic = topic;
    r.base = "b.bse";
    r.learner = learner;
    r.questions = static_cast<int>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        r.right += answers[i] == keys[i];
    r.wrong = r.questions - r.right;
    // The count of right answers is the last digit of the seconds, so it must stay below 10.
    r.time = "0:01:0" + std::to_string(r.right);
    r.ended = ended;
    // Moved only now: the count above and the number of questions still needed both vectors.
    r.answers = std::move(answers);
    r.rightAnswers = std::move(keys);
    r.host = "pc";
    return r;
}

// The rows of comma-separated text after its header, fields unquoted.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    // Starts with one empty row so that rows.back() is valid from the first character on.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote inside a quoted field stands for one quote. This has to be tried before
        // the single quote below, which would toggle twice and lose the character.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            // The quote itself is dropped. While it is open, commas and line ends are data, so
            // "Физика, 8" stays one field.
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            // exchange hands over the finished field and leaves an empty one for the next.
            rows.back().push_back(std::exchange(field, {}));
        } else if (!quoted && c == '\n') {
            rows.back().push_back(std::exchange(field, {}));
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    // Every line end opens a new row, so text ending in one leaves an empty row behind. The header
    // goes next; the text must have at least that line, or there would be nothing to erase.
    rows.pop_back(); // after the last line end
    rows.erase(rows.begin());
    return rows;
}

// Three runs in one journal, one in a second and one in an old log. The records are appended out
// of time order and with different UTC offsets, so a sorted listing must be the tool's own work.
class Results : public ::testing::Test {
protected:
    // Has to stay the first member: the three paths below are built from it, and members are
    // initialised in the order they are declared.
    testfs::TempDir dir;
    std::string journal = (dir / "Results.csv").string();
    std::string other = (dir / "other.csv").string();
    std::string log = (dir / "Result.res").string();

    Results() {
        const std::vector<int> k = {1, 2};
        for (const auto& r : {
                 record("2026-12-21T10:05:00+03:00", "Алгебра", "Петров", {1, 2}, k),
                 record("2026-12-20T09:00:00+03:00", "Алгебра", "=1+1", {1, 1}, k,
                        results::Ended::Time),
                 record("2026-12-21T08:00:00+00:00", "Физика, 8", "Ёлкина", {2, 0}, k,
                        results::Ended::Cancelled),
             })
            EXPECT_TRUE(results::appendJournalRecord(journal, r));
        // Another classroom's journal, written at 06:30 UTC: between the two above.
        EXPECT_TRUE(results::appendJournalRecord(
            other, record("2026-12-21T06:30:00+00:00", "алгебра", "Ким\x1b[2J", {1, 2}, k)));
        // The old log is in cp1251, and its line has no date or topic, so the table leaves those
        // cells blank.
        testfs::writeBytes(log, testfs::cp1251Lines({"Старый Ученик=   1  4  True= 1  False= 1"}));
    }
};

} // namespace

// The order follows the instant, not the clock time as written: 10:05+03:00 is 07:05 UTC and so
// comes before 08:00+00:00, and 06:30 UTC comes before both. The undated run is first. The escape
// character in a name is spelled out as \x1b, so a terminal does not act on it. The whole text is
// compared, column widths included.
TEST_F(Results, TheTableListsEveryFileNewestLast) {
    const auto r = bsetool({"results", journal, other, log});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "date                 topic      learner        right  time     ended\n"
                     "                                Старый Ученик    1/2           -\n"
                     "2026-12-20 09:00:00  Алгебра    =1+1             1/2  0:01:01  time\n"
                     "2026-12-21 06:30:00  алгебра    Ким\\x1b[2J       2/2  0:01:02  finished\n"
                     "2026-12-21 10:05:00  Алгебра    Петров           2/2  0:01:02  finished\n"
                     "2026-12-21 08:00:00  Физика, 8  Ёлкина           0/2  0:01:00  cancelled\n");
}

// A spreadsheet opening the output must not run a learner's formula: the
// texts keep the journal's guard.
TEST_F(Results, CsvIsCommaSeparatedTextGuardedAsTheJournalIs) {
    // The name =1+1 comes out with an apostrophe before it, and the topic with a comma in it is
    // quoted. Dates keep their offset here, unlike in the table. The four empty fields at the end
    // of each row are continued, focus_lost, away and run_id, which these records do not set.
    const auto r = bsetool({"results", journal, "--csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        "date,topic,base,learner,questions,right,wrong,time,ended,answers,right_answers,host,"
        "continued,focus_lost,away,run_id\n"
        "2026-12-20T09:00:00+03:00,Алгебра,b.bse,'=1+1,2,1,1,0:01:01,time,1 1,1 2,pc,,,,\n"
        "2026-12-21T10:05:00+03:00,Алгебра,b.bse,Петров,2,2,0,0:01:02,finished,1 2,1 2,pc,,,,\n"
        "2026-12-21T08:00:00+00:00,\"Физика, 8\",b.bse,Ёлкина,2,0,2,0:01:00,cancelled,2 0,1 "
        "2,pc,,,,\n");
}

// Topic and learner match any part of the text, whatever its case: "АЛГЕБ" finds both Алгебра and
// алгебра. Several options must all hold at once. Both end days are included, as the case with
// 2026-12-21 for since and until shows.
TEST_F(Results, FiltersPickByTopicLearnerAndDay) {
    struct Case {
        std::vector<std::string> options;
        std::string learners; // in the order listed, one per line
    } cases[] = {
        {{"--topic", "АЛГЕБ"}, "'=1+1\nКим\x1b[2J\nПетров\n"},
        {{"--learner", "ёлк"}, "Ёлкина\n"},
        {{"--topic", "алгебра", "--learner", "пет"}, "Петров\n"},
        {{"--since", "2026-12-21"}, "Ким\x1b[2J\nПетров\nЁлкина\n"},
        {{"--until", "2026-12-20"}, "'=1+1\n"},
        {{"--since", "2026-12-21", "--until", "2026-12-21", "--topic", "физ"}, "Ёлкина\n"},
        {{"--topic", "химия"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"results", journal, other, "--csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = bsetool(args);
        EXPECT_EQ(r.status, 0);
        std::string learners;
        // Column 3, counted from 0, is the learner, after date, topic and base. at() throws on a
        // shorter row instead of reading past it.
        for (const auto& row : csvRows(r.out))
            learners += row.at(3) + "\n";
        // The first two options name the case in a failure message, so every case here needs at
        // least two.
        EXPECT_EQ(learners, c.learners) << c.options.front() << " " << c.options.at(1);
    }
}

TEST_F(Results, TheReportTakesTheSameFilters) {
    // Sections are sorted by the bytes of UTF-8, where capital letters come before small ones:
    // Алгебра, Физика, then алгебра, as separate topics. The runs follow their sections, so the
    // learners stand in another order than in the listing.
    struct Case {
        std::vector<std::string> options;
        std::string learners; // of the runs table, in the page's order
        std::string topics;   // the page's sections, in the order of their bytes
    } cases[] = {
        {{}, "=1+1 Петров Ёлкина Ким\x1b[2J ", "Алгебра Физика, 8 алгебра "},
        {{"--topic", "АЛГЕБ"}, "=1+1 Петров Ким\x1b[2J ", "Алгебра алгебра "},
        {{"--learner", "ёлк"}, "Ёлкина ", "Физика, 8 "},
        {{"--topic", "алгебра", "--learner", "пет"}, "Петров ", "Алгебра "},
        {{"--since", "2026-12-21"}, "Петров Ёлкина Ким\x1b[2J ", "Алгебра Физика, 8 алгебра "},
        {{"--until", "2026-12-20"}, "=1+1 ", "Алгебра "},
        {{"--since", "2026-12-21", "--until", "2026-12-21", "--topic", "физ"},
         "Ёлкина ",
         "Физика, 8 "},
        {{"--topic", "химия"}, "", ""},
    };
    // Joins every piece found between open and close, each followed by a blank, which is why the
    // expected strings end in one.
    const auto between = [](const std::string& text, const std::string& open,
                            const std::string& close) {
        std::string found;
        for (std::size_t at = text.find(open); at != std::string::npos;
             at = text.find(open, at + 1)) {
            const std::size_t from = at + open.size();
            found += text.substr(from, text.find(close, from) - from) + " ";
        }
        return found;
    };
    for (const Case& c : cases) {
        const std::string page = (dir / "filtered.html").string();
        std::vector<std::string> args = {"report", journal, other, "-o", page};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(bsetool(args).status, 0);
        const std::string html = testfs::readBytes(page);
        // The runs table's rows: a date cell, then the learner's.
        std::string learners;
        const std::string row = "<tr><td class=\"num\">";
        for (std::size_t at = html.find(row); at != std::string::npos;
             at = html.find(row, at + 1)) {
            const std::size_t date = html.find("</td>", at);
            // The nine characters are the end of the date cell and the start of a plain cell; the
            // learner's name begins right after them. Rows whose second cell is not a plain one
            // are passed over.
            if (html.compare(date, 9, "</td><td>") == 0)
                learners += html.substr(date + 9, html.find("</td>", date + 9) - date - 9) + " ";
        }
        // The first case has no options, and front() on an empty vector is undefined.
        const std::string what = c.options.empty() ? "no filter" : c.options.front();
        EXPECT_EQ(between(html, "<h2>", "</h2>"), c.topics) << what;
        EXPECT_EQ(learners, c.learners) << what;
    }
}

TEST_F(Results, TheReportListsTheNewestRunsOfEachLearnerAndSaysHowManyItLeftOut) {
    const std::vector<int> k = {1, 2};
    // Six runs, on the 10th to the 15th, join the one of the 21st from the fixture. The second
    // answer is right on even days and wrong on odd ones.
    for (int day = 10; day < 16; ++day)
        ASSERT_TRUE(results::appendJournalRecord(
            journal, record("2026-12-" + std::to_string(day) + "T10:00:00+03:00", "Алгебра",
                            "Петров", {1, day % 2 ? 1 : 2}, k)));
    const std::string page = (dir / "newest.html").string();
    ASSERT_EQ(bsetool({"report", journal, "-o", page}).status, 0);
    const std::string html = testfs::readBytes(page);
    // Петров: seven runs, the newest three listed; "=1+1": its one.
    EXPECT_NE(html.find("Показаны последние прохождения каждого тестируемого (не более 3): 4 из "
                        "8; не показано прохождений: 4."),
              std::string::npos)
        << html;
    // The page writes dates day first. The newest three of Петров are the 21st, 15th and 14th; the
    // 20th is the single run of =1+1.
    for (const char* date : {"14.12.2026", "15.12.2026", "21.12.2026", "20.12.2026"})
        EXPECT_NE(html.find(date), std::string::npos) << date;
    // The 13th is the fourth newest, just past the limit of three, and the 10th is the oldest.
    for (const char* date : {"10.12.2026", "13.12.2026"})
        EXPECT_EQ(html.find(date), std::string::npos) << date;
    // The figures count every run all the same.
    const auto json = bsetool({"report", journal, "--json", "--topic", "Алгебра"});
    // Eight is the six added runs and the two on Алгебра from the fixture; the one stopped by time
    // counts too.
    EXPECT_NE(json.out.find("\"runs\": 8,"), std::string::npos) << json.out;
}

TEST_F(Results, AWrongCommandLineIsAUsageError) {
    // Covers a missing file, a date in another form, dates that look right but are not in the
    // calendar, an option without its value, an unknown option, and a report with no output named
    // or with --csv, which only results takes.
    const std::vector<std::vector<std::string>> wrong = {
        {"results"},
        {"results", journal, "--since", "21.12.2026"},
        {"results", journal, "--until", "2026-02-30"},
        {"results", journal, "--since"},
        {"results", journal, "--bogus"},
        {"report", journal},
        {"report", journal, "-o"},
        {"report", journal, "--csv", "-o", "r.html"},
        {"report", journal, "--since", "2026-13-01", "-o", "r.html"},
        {"report", journal, "--until", "-o", "r.html"},
    };
    for (const auto& args : wrong)
        EXPECT_EQ(bsetool(args).status, 2) << args.back();
}

TEST_F(Results, RowsThatCannotBeTakenAreToldAndTheRestShown) {
    std::string bytes = testfs::readBytes(journal);
    bytes += "broken;row\r\n";
    testfs::writeBytes(journal, bytes);
    const auto r = bsetool({"results", journal, "--csv"}, true);
    EXPECT_EQ(r.status, 1);
    // The expected number of fields is taken from kJournalTitles, so a new column in the journal
    // does not break this test.
    EXPECT_NE(r.out.find(journal + ": line 5: 2 fields where the header has " +
                         std::to_string(std::size(results::kJournalTitles)) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Петров"), std::string::npos);
    // A file that cannot be opened gives the same status as a bad row, and the message names it.
    const auto missing = bsetool({"results", (dir / "none.csv").string()}, true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("none.csv: "), std::string::npos);
}

// The JSON of the small topic whose figures are worked out by hand in the
// statistics tests: keys 1 1 1 and five runs.
TEST(Report, JsonCarriesTheFiguresInTheirShape) {
    testfs::TempDir dir;
    const auto path = (dir / "Results.csv").string();
    const std::vector<int> keys = {1, 1, 1};
    // Right answers per run are 3, 2, 2, 1 and 0, eight of fifteen.
    const std::vector<std::vector<int>> runs = {
        {1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {2, 2, 1}, {2, 2, 2}};
    int minute = 10;
    for (const auto& a : runs)
        ASSERT_TRUE(results::appendJournalRecord(
            path, record("2026-12-21T10:" + std::to_string(minute++) + ":00+03:00", "B \"1\"", "x",
                         a, keys)));
    const auto r = bsetool({"report", path, "--json"});
    ASSERT_EQ(r.status, 0);
    // The shape with every number taken out, then the numbers one by one.
    std::string shape;
    // Digits inside strings are taken out as well: the 1 in the topic's name and the 20 in "kr20"
    // leave a # in the shape and land in this list.
    std::vector<double> numbers;
    for (std::size_t i = 0; i < r.out.size();) {
        const char c = r.out[i];
        if ((c >= '0' && c <= '9') || (c == '-' && i + 1 < r.out.size())) {
            char* end = nullptr;
            // strtod reads the whole number, sign, fraction and exponent, and end tells where the
            // loop goes on.
            numbers.push_back(std::strtod(r.out.c_str() + i, &end));
            i = static_cast<std::size_t>(end - r.out.c_str());
            shape += '#';
        } else {
            shape += c;
            ++i;
        }
    }
    EXPECT_EQ(shape, "{\"topics\": [\n"
                     "  {\"topic\": \"B \\\"#\\\"\", \"runs\": #, \"mean\": #, \"median\": #, "
                     "\"kr#\": #, \"cancelled\": #, \"interrupted\": #, \"focus_lost\": [], "
                     "\"questions\": [\n"
                     "    {\"number\": #, \"difficulty\": #, \"discrimination\": #, \"variants\": "
                     "[#, #, #, #], \"flagged\": false},\n"
                     "    {\"number\": #, \"difficulty\": #, \"discrimination\": #, \"variants\": "
                     "[#, #, #, #], \"flagged\": false},\n"
                     "    {\"number\": #, \"difficulty\": #, \"discrimination\": #, \"variants\": "
                     "[#, #, #, #], \"flagged\": false}\n"
                     "  ]}\n"
                     "]}\n");
    // In the order of the output: 1 is from the topic's name, then 5 runs, mean 8/15, median 2/3,
    // the 20 of "kr20" and its value 6/13, and no cancelled or interrupted runs. Each question
    // then has its number, the share of right answers, the correlation of its result with the
    // score on the other questions, and how many chose each variant. Question 1 was right in 3 of
    // 5 runs, hence 0.6, and its variants were chosen 3, 2, 0 and 0 times.
    const std::vector<double> expected = {
        1,       5,   8.0 / 15,
        2.0 / 3, 20,  6.0 / 13,
        0,       0, // topic
        1,       0.6, std::sqrt(5.0 / 12),
        3,       2,   0,
        0, // question 1
        2,       0.4, 3 / std::sqrt(84.0),
        2,       3,   0,
        0, // question 2
        3,       0.6, 0,
        3,       2,   0,
        0, // question 3
    };
    // Stops here on a different length, since the loop reads both vectors by one index.
    ASSERT_EQ(numbers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(numbers[i], expected[i], 1e-9) << "number " << i;
}

TEST(Report, ThePageShowsTheBasesTextsAndEscapesEverything) {
    testfs::TempDir dir;
    const auto path = (dir / "Results.csv").string();
    const std::vector<int> keys = {2};
    auto r =
        record("2026-12-21T10:00:00+03:00", "<i>Тема</i>", "<script>alert(1)</script>", {2}, keys);
    // The report looks the base up by this name, so the files saved below must carry it too.
    r.base = "t.bse";
    ASSERT_TRUE(results::appendJournalRecord(path, r));
    const auto page = (dir / "report.html").string();

    // No base anywhere: questions by number.
    ASSERT_EQ(bsetool({"report", path, "-o", page}).status, 0);
    std::string html = testfs::readBytes(page);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("<h2>&lt;i&gt;Тема&lt;/i&gt;</h2>"), std::string::npos);
    // The learner and topic above hold these tags, so a raw one would mean a text written without
    // escaping. It also keeps the page free of scripts of its own.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    EXPECT_NE(html.find("Вопрос 1"), std::string::npos);
    // Holds when the first "http" on the page is the SVG namespace, which is a name and not an
    // address to load.
    EXPECT_EQ(html.find("http"), html.find("http://www.w3.org/2000/svg")); // nothing fetched

    // The base in Tests/ beside the journal gives the texts.
    bse::BaseData base;
    base.title = "T";
    // One question with key 2, in line with the journal's record of one question and key 2.
    base.questions = {
        {bse::cp1251FromUtf8("Что <b>больше</b> & почему?"), {"1", "2", "none", "4"}, "", 2}};
    std::filesystem::create_directory(dir / "Tests");
    ASSERT_TRUE(bse::saveBase(dir / "Tests" / "t.bse", base));
    ASSERT_EQ(bsetool({"report", path, "-o", page}).status, 0);
    html = testfs::readBytes(page);
    EXPECT_NE(html.find("Что &lt;b&gt;больше&lt;/b&gt; &amp; почему?"), std::string::npos);
    // With the text at hand, the heading by number is gone.
    EXPECT_EQ(html.find("Вопрос 1"), std::string::npos);

    // --bases comes first; a base of another question count is not taken.
    std::filesystem::create_directory(dir / "elsewhere");
    // Now the base has two questions while the recorded run has one, so it does not fit the
    // journal.
    base.questions.push_back(base.questions.front());
    ASSERT_TRUE(bse::saveBase(dir / "elsewhere" / "t.bse", base));
    ASSERT_EQ(bsetool({"report", path, "-o", page, "--bases", (dir / "elsewhere").string()}).status,
              0);
    EXPECT_NE(testfs::readBytes(page).find("почему?"), std::string::npos);
    // Back to one question, but with another text than the base in Tests, so the page shows which
    // of the two was taken.
    base.questions.pop_back();
    base.questions[0].question = "Other";
    ASSERT_TRUE(bse::saveBase(dir / "elsewhere" / "t.bse", base));
    ASSERT_EQ(bsetool({"report", path, "-o", page, "--bases", (dir / "elsewhere").string()}).status,
              0);
    EXPECT_NE(testfs::readBytes(page).find(">Other<"), std::string::npos);
}

// An interrupted run is counted on its own line and left out of the scores, yet its lost focus is
// listed beside that of the finished one.
TEST(Report, InterruptedRunsAndLostFocusAreShownApartFromTheScores) {
    testfs::TempDir dir;
    const auto path = (dir / "Results.csv").string();
    const std::vector<int> keys = {1, 2};
    auto finished = record("2026-12-21T10:00:00+03:00", "Тема", "Аня", {1, 2}, keys);
    finished.focusLost = 2;
    finished.away = "0:01:05";
    // The second question was not answered, which makes 1 of 2 right and a time of 0:01:01.
    auto interrupted = record("2026-12-21T10:10:00+03:00", "Тема", "Боря", {1, 0}, keys,
                              results::Ended::Interrupted);
    interrupted.continued = 1;
    interrupted.focusLost = 1;
    interrupted.away = "1:00:00";
    for (const auto& r : {finished, interrupted})
        ASSERT_TRUE(results::appendJournalRecord(path, r));

    const auto listed = bsetool({"results", path});
    EXPECT_EQ(listed.status, 0);
    // The blanks are part of the check: the learner column is as wide as its title, seven
    // characters, and the score is set to the right under "right".
    EXPECT_NE(listed.out.find("Боря       1/2  0:01:01  interrupted\n"), std::string::npos)
        << listed.out;

    const auto page = (dir / "report.html").string();
    ASSERT_EQ(bsetool({"report", path, "-o", page}).status, 0);
    const std::string html = testfs::readBytes(page);
    // Two runs are in the journal, but only the finished one counts here.
    EXPECT_NE(html.find("<th>Засчитано прохождений</th><td>1</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<th>Прервано (программа остановилась)</th><td>1</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>прерван</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>Аня</td><td class=\"num\">1</td><td class=\"num\">2</td>"
                        "<td class=\"num\">0:01:05</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td>Боря</td><td class=\"num\">1</td><td class=\"num\">1</td>"
                        "<td class=\"num\">1:00:00</td></tr>"),
              std::string::npos);

    const auto json = bsetool({"report", path, "--json"});
    // Time away is given in seconds: 0:01:05 becomes 65 and 1:00:00 becomes 3600. runs counts the
    // learner's runs with lost focus, times how often it was lost.
    EXPECT_NE(json.out.find("\"cancelled\": 0, \"interrupted\": 1, \"focus_lost\": ["
                            "{\"learner\": \"Аня\", \"runs\": 1, \"times\": 2, \"away_seconds\": "
                            "65}, {\"learner\": \"Боря\", \"runs\": 1, \"times\": 1, "
                            "\"away_seconds\": 3600}]"),
              std::string::npos)
        << json.out;
}
