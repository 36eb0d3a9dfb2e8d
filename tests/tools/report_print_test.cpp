// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's report as a browser prints it: headless Chromium makes the
// PDF, poppler reads its page size and its text page by page.
#include "base.h"
#include "cp1251.h"
#include "journal.h"
#include "testfs.h"
#include "tool_run.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class ReportPrint : public testing::Test {
protected:
    std::string path(const std::string& name) { return (dir / name).string(); }

    // A base of long questions with long words, the kind that pushed the
    // questions table past the page's edge.
    void writeBase(int questions) {
        fs::create_directories(dir / "Tests");
        bse::BaseData d;
        d.title = bse::cp1251FromUtf8("Печать");
        d.testLimit = {"00", "20", "00"};
        for (int i = 1; i <= questions; ++i) {
            bse::BaseData::Record r;
            r.question =
                bse::cp1251FromUtf8("Вопрос " + std::to_string(i) +
                                    ": какое из утверждений о превращениях веществ верно? "
                                    "Длинноесловобезпробеловкотороенепереноситсявобычномтексте");
            for (int k = 0; k < 4; ++k)
                r.answers[static_cast<std::size_t>(k)] = bse::cp1251FromUtf8(
                    "вариант ответа с пояснением номер " + std::to_string(k + 1));
            r.rightAnswer = 1 + i % 4;
            d.questions.push_back(r);
        }
        testfs::writeBytes(dir / "Tests" / "print.bse", bse::formatBase(d));
    }

    void writeJournal(int questions, int runs) {
        for (int j = 0; j < runs; ++j) {
            results::JournalRecord r;
            r.date = "2026-12-" + std::to_string(10 + j % 18) +
                     "T10:" + std::to_string(10 + j % 50) + ":00+03:00";
            r.topic = "Печать";
            r.base = "print.bse";
            r.learner = "Тестируемый с очень длинной фамилией номер " + std::to_string(j);
            r.questions = questions;
            for (int i = 1; i <= questions; ++i) {
                const int key = 1 + i % 4;
                // Question 1 is miskeyed: the stronger choose another
                // variant than its key; the weak (every fourth) miss the rest.
                const bool weak = j % 4 == 0;
                int answer = (i + j) % 3 == 0 || (weak && i > 1) ? 1 + (key % 4) : key;
                if (i == 1)
                    answer = weak ? key : 1 + key % 4;
                r.answers.push_back(answer);
                r.rightAnswers.push_back(key);
                r.right += answer == key;
            }
            r.wrong = questions - r.right;
            r.time = "0:05:00";
            r.ended = results::Ended::Finished;
            r.host = "pc";
            ASSERT_TRUE(results::appendJournalRecord(dir / "Results.csv", r));
        }
    }

    std::string printed(const std::string& html) {
        std::string pdf = html + ".pdf";
        const auto r =
            toolrun::run("chromium",
                         {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--user-data-dir=" + path("profile"), "--no-pdf-header-footer",
                          "--print-to-pdf=" + path(pdf), "file://" + path(html)},
                         true);
        EXPECT_EQ(r.status, 0) << r.out;
        return pdf;
    }

    std::string pdfinfo(const std::string& pdf) {
        const auto r = toolrun::run("pdfinfo", {path(pdf)});
        EXPECT_EQ(r.status, 0);
        return r.out;
    }

    std::string pageText(const std::string& pdf, int page) {
        const auto r = toolrun::run(
            "pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), path(pdf), "-"});
        EXPECT_EQ(r.status, 0);
        // Lines as the page broke them, joined: a head may take two lines.
        std::string text;
        bool space = false;
        for (const char c : r.out) {
            const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\r';
            if (blank && !space && !text.empty())
                text += ' ';
            else if (!blank)
                text += c;
            space = blank;
        }
        return text;
    }

    testfs::TempDir dir;
};

TEST_F(ReportPrint, PrintsOnA4WithEveryColumnAndItsHeadOnEveryPage) {
    constexpr int kQuestions = 40;
    writeBase(kQuestions);
    writeJournal(kQuestions, 12);
    const auto r =
        toolrun::run(BSETOOL_PATH, {"report", path("Results.csv"), "-o", path("r.html")});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string page = testfs::readBytes(dir / "r.html");
    EXPECT_NE(page.find("@page { size: A4"), std::string::npos);
    EXPECT_EQ(page.find("Трудность"), std::string::npos);

    const std::string pdf = printed("r.html");
    const std::string info = pdfinfo(pdf);
    // 595 x 842 pt, as near as the printer rounds.
    const std::size_t size = info.find("Page size:");
    ASSERT_NE(size, std::string::npos) << info;
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + size, "Page size: %lf x %lf pts", &width, &height), 2)
        << info;
    EXPECT_NEAR(width, 595, 1) << info;
    EXPECT_NEAR(height, 842, 1) << info;
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    const int pages = std::stoi(info.substr(at + 6));
    ASSERT_GE(pages, 3) << "the questions table should run over pages";

    // From the page the questions table begins on, every page shows its
    // head whole: the last column is not cut off, the head is repeated.
    const char* const heads[] = {
        "№", "Вопрос", "Решаемость", "Дискриминация", "Выбор вариантов", "Проверить"};
    int first = 0;
    for (int p = 1; p <= pages && !first; ++p)
        if (pageText(pdf, p).find("Решаемость") != std::string::npos)
            first = p;
    ASSERT_GT(first, 0);
    ASSERT_LT(first, pages);
    for (int p = first; p <= pages; ++p) {
        const std::string text = pageText(pdf, p);
        for (const char* head : heads)
            EXPECT_NE(text.find(head), std::string::npos) << "page " << p << ": " << head;
        EXPECT_EQ(text.find("Трудность"), std::string::npos) << "page " << p;
    }
    // The flags of the last column are on the page too, not past its edge.
    std::string all;
    for (int p = 1; p <= pages; ++p)
        all += pageText(pdf, p);
    EXPECT_NE(all.find("Лучшие 27"), std::string::npos);
    EXPECT_NE(all.find("Отрицательная"), std::string::npos); // not cut in two
    EXPECT_NE(all.find("верный"), std::string::npos); // the key's bar named, not only coloured
}

} // namespace
