// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal as a spreadsheet with Russian settings reads it:
// LibreOffice Calc, headless, imports a journal the program wrote and saves
// it as flat OpenDocument, whose cells say what Calc took each field for.
#include "journal.h"
#include "testfs.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using results::Ended;
using results::JournalRecord;

// One cell as Calc holds it: its kind ("string", "date", "time", "float"),
// its value where it is not text, and the text it shows.
struct Cell {
    std::string type;
    std::string value;
    std::string text;
    bool formula = false;
};

using Sheet = std::vector<std::vector<Cell>>;

// The first table of a flat OpenDocument spreadsheet, repeated cells spread.
Sheet readSheet(const std::string& fods) {
    pugi::xml_document doc;
    Sheet sheet;
    if (!doc.load_string(fods.c_str()))
        return sheet;
    const pugi::xml_node table = doc.select_node("//office:spreadsheet/table:table").node();
    for (const pugi::xml_node row : table.children("table:table-row")) {
        std::vector<Cell> cells;
        for (const pugi::xml_node cell : row.children("table:table-cell")) {
            Cell c;
            c.type = cell.attribute("office:value-type").as_string();
            c.value = c.type == "date"   ? cell.attribute("office:date-value").as_string()
                      : c.type == "time" ? cell.attribute("office:time-value").as_string()
                                         : cell.attribute("office:value").as_string();
            c.text = cell.child("text:p").child_value();
            c.formula = !cell.attribute("table:formula").empty();
            const int repeated = cell.attribute("table:number-columns-repeated").as_int(1);
            // Calc spreads the empty cells up to the sheet's last column.
            for (int i = 0; i < repeated && i < 64; ++i)
                cells.push_back(c);
        }
        sheet.push_back(std::move(cells));
    }
    return sheet;
}

JournalRecord run(std::string date, std::string learner, Ended ended) {
    JournalRecord r;
    r.date = std::move(date);
    r.topic = "Дроби; 5 класс";
    r.base = "fractions.bse";
    r.learner = std::move(learner);
    r.questions = 3;
    r.right = 2;
    r.wrong = 1;
    r.time = "0:01:07";
    r.ended = ended;
    r.answers = {1, 2, 4};
    r.rightAnswers = {1, 2, 3};
    r.host = "class-07";
    r.continued = 0;
    r.focusLost = 2;
    r.away = "0:00:15";
    r.runId = "0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f";
    return r;
}

std::size_t column(std::string_view title) {
    for (std::size_t c = 0; c < std::size(results::kJournalTitles); ++c)
        if (results::kJournalTitles[c] == title)
            return c;
    ADD_FAILURE() << "no column " << title;
    return 0;
}

class JournalSheet : public testing::Test {
protected:
    void SetUp() override {
        if (toolrun::run("sh", {"-c", "command -v soffice"}).status != 0)
            GTEST_SKIP() << "soffice (Debian's libreoffice-calc-nogui) is not installed: the "
                            "journal is not checked in a spreadsheet";
    }

    // The journal at path as Calc imports it with these CSV filter options.
    Sheet imported(const std::filesystem::path& path, const std::string& options) {
        const std::filesystem::path out = dir / "out";
        // A profile of its own, so that no other office instance is joined,
        // and a time limit, so that a hung office fails the test.
        const auto r = toolrun::run("timeout",
                                    {"120", "soffice", "--headless", "--norestore",
                                     "-env:UserInstallation=file://" + (dir / "profile").string(),
                                     "--infilter=CSV:" + options, "--convert-to", "fods",
                                     "--outdir", out.string(), path.string()},
                                    true);
        EXPECT_EQ(r.status, 0) << r.out;
        const auto fods = out / (path.stem().string() + ".fods");
        if (!std::filesystem::exists(fods)) {
            ADD_FAILURE() << "no " << fods << ": " << r.out;
            return {};
        }
        return readSheet(testfs::readBytes(fods));
    }

    testfs::TempDir dir;
};

TEST_F(JournalSheet, CalcWithRussianSettingsReadsDatesAsDatesAndTextsAsTyped) {
    const auto journal = dir / "Results.csv";
    const std::vector<JournalRecord> records = {
        run("2026-12-21T14:03:05+03:00", "Иванов \"Ваня\"; 5А", Ended::Time),
        run("2026-06-01T23:59:59-05:30", "=HYPERLINK(\"http://x\")", Ended::Finished),
    };
    for (const JournalRecord& r : records)
        ASSERT_TRUE(results::appendJournalRecord(journal, r));

    struct Case {
        const char* what;
        const char* options; // separator ';', quote '"', UTF-8, from line 1, Russian, ...
    } cases[] = {
        {"quoted fields as any others, special numbers found", "59,34,76,1,,1049,false,true"},
        {"quoted fields as text, special numbers found", "59,34,76,1,,1049,true,true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheet sheet = imported(journal, c.options);
        ASSERT_EQ(sheet.size(), 3u);
        const std::size_t width = std::size(results::kJournalTitles);
        for (const auto& row : sheet)
            ASSERT_GE(row.size(), width);
        for (std::size_t k = 0; k < width; ++k) {
            EXPECT_EQ(sheet[0][k].type, "string");
            EXPECT_EQ(sheet[0][k].text, results::kJournalTitles[k]);
        }
        struct Expected {
            const char* date;   // the date cell's value
            const char* offset; // the offset cell's text
            const char* learner;
            const char* ended;
        } expected[] = {
            {"2026-12-21T14:03:05", "UTC+03:00", "Иванов \"Ваня\"; 5А", "время вышло"},
            {"2026-06-01T23:59:59", "UTC-05:30", "'=HYPERLINK(\"http://x\")", "завершён"},
        };
        for (std::size_t r = 0; r < std::size(expected); ++r) {
            const std::vector<Cell>& row = sheet[r + 1];
            SCOPED_TRACE("record " + std::to_string(r + 1));
            const Cell& date = row[column("Дата")];
            EXPECT_EQ(date.type, "date") << date.text;
            EXPECT_EQ(date.value, expected[r].date);
            const Cell& offset = row[column("Смещение UTC")];
            EXPECT_EQ(offset.type, "string");
            EXPECT_EQ(offset.text, expected[r].offset);
            const Cell& learner = row[column("Ученик")];
            EXPECT_EQ(learner.type, "string");
            EXPECT_EQ(learner.text, expected[r].learner);
            EXPECT_EQ(row[column("Тема")].text, "Дроби; 5 класс");
            EXPECT_EQ(row[column("Итог")].text, expected[r].ended);
            EXPECT_EQ(row[column("Ответы")].text, "1 2 4");
            EXPECT_EQ(row[column("Вопросов")].type, "float");
            EXPECT_EQ(row[column("Вопросов")].value, "3");
            EXPECT_EQ(row[column("Код прогона")].text, records[r].runId);
            for (const Cell& cell : row)
                EXPECT_FALSE(cell.formula) << cell.text;
        }
        // The time spent is a time a sum can add up, the run id's text whole.
        EXPECT_EQ(sheet[1][column("Время")].type, "time");
        EXPECT_EQ(sheet[1][column("Время")].value, "PT00H01M07S");
    }
}

} // namespace
