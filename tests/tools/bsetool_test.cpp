// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool through the built program, and the shipped samples.
#include "base.h"
#include "cp1251.h"
#include "testfs.h"
#include "tool_run.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using toolrun::shellQuote;
using toolrun::ToolRun;

// Runs bsetool with args; standard error is dropped unless asked for.
ToolRun bsetool(const std::vector<std::string>& args, bool withStderr = false) {
    // With withStderr set, what goes to standard error is searched for in out as well; the failing
    // topics runs below ask for it.
    return toolrun::run(BSETOOL_PATH, args, withStderr);
}

} // namespace

TEST(BsetoolCheck, ReportsEachFileAndExitsByTheWorst) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "good.bse", testfs::sampleBase(3));
    std::string bad = testfs::sampleBase(2);
    // Question 2 of the sample has right answer 1 + 2 % 4 = 3, so this text is found exactly once
    // and spoils the second question only.
    bad.replace(bad.find("flag=3"), 6, "flag=x");
    testfs::writeBytes(dir / "bad.bse", bad);
    testfs::writeBytes(dir / "empty.bse", "");

    const ToolRun ok = bsetool({"check", (dir / "good.bse").string()});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, (dir / "good.bse").string() + ": ok (3 questions)\n");

    const ToolRun mixed = bsetool({"check", (dir / "good.bse").string(), (dir / "bad.bse").string(),
                                   (dir / "empty.bse").string(), (dir / "none.bse").string()});
    // One good file does not hide the three failing ones: the status is that of the worst.
    EXPECT_EQ(mixed.status, 1);
    const std::string format = "Данный файл не соответствует кодировке Varnekon Base File 2.0";
    EXPECT_NE(mixed.out.find((dir / "bad.bse").string() + ":18: "), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find("\"x\""), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find((dir / "empty.bse").string() + ": "), std::string::npos);
    EXPECT_NE(mixed.out.find("Пустой файл!"), std::string::npos);
    EXPECT_NE(mixed.out.find((dir / "none.bse").string() + ": "), std::string::npos);
    // One line for each of the four files, so a failure neither stops the run nor adds lines.
    EXPECT_EQ(std::count(mixed.out.begin(), mixed.out.end(), '\n'), 4);
    EXPECT_NE(mixed.out.rfind(format), std::string::npos);
}

TEST(BsetoolCheck, WarnsOfABaseWrittenInUtf8AndStillCallsItOk) {
    testfs::TempDir dir;
    // The sample's Windows-1251 bytes as UTF-8: the base an editor of another
    // code page leaves behind.
    testfs::writeBytes(dir / "utf8.bse", bse::utf8FromCp1251(testfs::sampleBase(2)));
    // The second file is the same base in the right encoding; it must get no warning.
    testfs::writeBytes(dir / "cp1251.bse", testfs::sampleBase(2));
    const std::string utf8 = (dir / "utf8.bse").string();
    const std::string cp1251 = (dir / "cp1251.bse").string();
    const ToolRun r = bsetool({"check", utf8, cp1251});
    EXPECT_EQ(r.status, 0);
    const std::string warning = utf8 + ": warning: ";
    ASSERT_TRUE(r.out.starts_with(warning)) << r.out;
    EXPECT_NE(r.out.find("UTF-8"), std::string::npos);
    // The leading line break makes sure that the warning is a line of its own and the ok line
    // follows it directly.
    EXPECT_NE(r.out.find("\n" + utf8 + ": ok (2 questions)\n" + cp1251 + ": ok (2 questions)\n"),
              std::string::npos)
        << r.out;
    // One warning and two ok lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

TEST(BsetoolDump, PrintsTheBaseAsJson) {
    testfs::TempDir dir;
    // The values are chosen for their edges: quotes and a backslash that JSON must escape, text
    // after the times, empty fields, an answer that reads "none", and switches spelled as words in
    // several cases and as 0 or 1.
    testfs::writeBytes(
        dir / "b.bse",
        testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//Гео \"1\"", "ALLTIME=01:02:03 'x",
                             "TIMEONQUESTION=00:00:30 'x", "[QUESTION]=Где?", "ANSWER1=тут",
                             "ANSWER2=none", "ANSWER3=a\\b", "ANSWER4=", "HELP=", "flag=0",
                             "SHOW_TIME=True", "SHOW_QUESTIONTIME=False", "SHOW_QUESTIONTEST=1",
                             "SHOW_FALSEANSWERS=0", "SHOW_TRUEANSWERS=true", "SHOW_NUM=FALSE"}));
    const ToolRun r = bsetool({"dump", (dir / "b.bse").string()});
    EXPECT_EQ(r.status, 0);
    // The whole output is compared, so the order of the keys and the spacing are part of what is
    // held fixed. Only the eight characters of each time are kept, without the text behind them.
    EXPECT_EQ(r.out,
              "{\"title\": \"Гео \\\"1\\\"\", \"testLimit\": \"01:02:03\", \"questionLimit\": "
              "\"00:00:30\", \"testLimitParts\": [\"01\", \"02\", \"03\"], \"questionLimitParts\": "
              "[\"00\", \"00\", \"30\"], \"flags\": {\"ShowTime\": true, \"ShowQuestionTime\": "
              "false, \"ShowQuestionTest\": true, \"ShowFalseAnswers\": false, "
              "\"ShowTrueAnswers\": true, \"ShowNum\": false}, \"questions\": [\n  {\"question\": "
              "\"Где?\", \"answers\": [\"тут\", \"none\", \"a\\\\b\", \"\"], \"hint\": \"\", "
              "\"rightAnswer\": 0}\n]}\n");
}

TEST(BsetoolDump, FailedReadGivesTheErrorObject) {
    testfs::TempDir dir;
    // The header differs from the right one only in case. The file is also too short for a full
    // read, so the test shows that the header is judged before the number of lines.
    testfs::writeBytes(dir / "w.bse", "[varnekonbasefile.2.0]\r\n//x\r\n[QUESTION]=\r\n");
    const ToolRun r = bsetool({"dump", (dir / "w.bse").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "{\"error\": \"wrong header\", \"message\": \"Неверная кодировка базы!\"}\n");
}

TEST(BsetoolTopics, ListsAsTheRunnerDoes) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "b.bse", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//Второй"}));
    // Here the header in capitals is accepted, unlike in dump above. The files are written b
    // first, so the expected rows also show that the list is sorted by name.
    testfs::writeBytes(dir / "a.bse", testfs::cp1251Lines({"[VARNEKONBASEFILE.2.0]", "//Первый"}));
    // A file without the header is left out of the list and does not make the run fail.
    testfs::writeBytes(dir / "x.bse", "no\r\n");
    const ToolRun r = bsetool({"topics", dir.path().string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a.bse\tПервый\nb.bse\tВторой\n");

    // With the right header but no title line the file does count as a base, and the run must fail
    // and name it.
    testfs::writeBytes(dir / "c.bse", "[VarnekonBaseFile.2.0]\r\n");
    const ToolRun stopped = bsetool({"topics", dir.path().string()}, true);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.out.find("c.bse"), std::string::npos);

    const ToolRun missing = bsetool({"topics", (dir / "nowhere").string()}, true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("nowhere"), std::string::npos);
}

TEST(BsetoolUsage, HelpAndUnknownCommands) {
    const ToolRun help = bsetool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("check FILE..."), std::string::npos);
    // Wrong usage gives 2, apart from the 1 of a file that could not be read. The cases are an
    // unknown command, no command and a command without its file.
    EXPECT_EQ(bsetool({"frobnicate"}).status, 2);
    EXPECT_EQ(bsetool({}).status, 2);
    EXPECT_EQ(bsetool({"dump"}).status, 2);
}

TEST(Samples, AreWhatTheGeneratorWritesAndAllRead) {
    testfs::TempDir dir;
    const std::string cmd = std::string(MAKE_SAMPLES_PATH) + " " + shellQuote(dir.path().string());
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(SAMPLES_DIR)) {
        ++count;
        const fs::path name = entry.path().filename();
        // Bytes are compared, not parsed content, so a change in line ends or encoding fails too.
        // readBytes throws if the generator wrote no file of that name.
        EXPECT_EQ(testfs::readBytes(entry.path()), testfs::readBytes(dir.path() / name)) << name;
        const auto r = bse::readBaseFile(entry.path());
        EXPECT_TRUE(r) << name;
    }
    // An empty samples folder would pass the loop without checking anything.
    EXPECT_GE(count, 3u);
    // Every sample must also be listed as a topic, so the folder may hold nothing but bases.
    EXPECT_EQ(bse::listTopics(SAMPLES_DIR).topics.size(), count);
}

// A row is a name, a tab, a title and a line break. If either field could bring its own tab or
// line break, one file could pass for several rows, so each case compares the whole output with
// the one row it should give.
TEST(BsetoolTopics, FieldsWithTabsAndLineBreaksForgeNoRows) {
    struct Case {
        const char* what;
        std::string file;  // bytes of the name
        std::string title; // Windows-1251 bytes of line 2 after "//"
        std::string row;   // the plain row
    };
    // The backslash is doubled so that an escape cannot be confused with the same characters in a
    // title. In the last case the name keeps its bytes in the row while the title is converted to
    // UTF-8.
    const Case cases[] = {
        {"a tab in the title", "a.bse", "x\ty", "a.bse\tx\\ty\n"},
        {"a CR in the title", "b.bse", "x\ry", "b.bse\tx\\ry\n"},
        {"a backslash", "c.bse", "C:\\Tests", "c.bse\tC:\\\\Tests\n"},
        {"control bytes", "d.bse", std::string("x\x01\x1b", 3), "d.bse\tx\\x01\\x1b\n"},
        {"a tab and a line break in the name", "e\tf\ng.bse", "t", "e\\tf\\ng.bse\tt\n"},
        {"a Windows-1251 name", "\xC3\xE5\xEE.bse", "\xC3\xE5\xEE",
         "\xC3\xE5\xEE.bse\t\xD0\x93\xD0\xB5\xD0\xBE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        // Header and title are enough for a topic row; no questions are needed.
        testfs::writeBytes(dir / c.file, "[VarnekonBaseFile.2.0]\r\n//" + c.title + "\r\n");
        const ToolRun plain = bsetool({"topics", dir.path().string()});
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.out, c.row);

        // The JSON form gives the name's bytes and the title exactly back.
        const ToolRun json = bsetool({"topics", "--json", dir.path().string()});
        EXPECT_EQ(json.status, 0);
        // Written only after both runs, so it cannot show up in the listings.
        testfs::writeBytes(dir / "out.json", json.out);
        // An independent JSON parser reads the output back. A name that is not valid UTF-8 arrives
        // as lone surrogates, which os.fsencode turns into the original bytes. A failed assert
        // makes Python exit with a nonzero status, which pclose reports below.
        const std::string script =
            "import json,os,sys; d=json.load(open(sys.argv[1])); t=d['topics'];"
            "assert d['failure'] is None and len(t)==1;"
            "sys.stdout.buffer.write(os.fsencode(t[0]['file'])+b'|'+t[0]['title'].encode())";
        const std::string cmd =
            "python3 -c " + shellQuote(script) + " " + shellQuote((dir / "out.json").string());
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string decoded;
        std::array<char, 4096> buf{};
        std::size_t n;
        // Reads to the end before pclose, so the script is not cut off while writing.
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
            decoded.append(buf.data(), n);
        EXPECT_EQ(::pclose(p), 0) << json.out;
        EXPECT_EQ(decoded, c.file + "|" + bse::utf8FromCp1251(c.title)) << json.out;
    }
}

TEST(BsetoolTopics, HelpSaysHowFieldsAreEscaped) {
    const ToolRun help = bsetool({"--help"});
    EXPECT_NE(help.out.find("topics [--json] DIR"), std::string::npos);
    // The backslash is doubled for C++ only; the help must show the escape as the two characters a
    // reader sees in a row.
    EXPECT_NE(help.out.find("\\t"), std::string::npos);
    EXPECT_NE(help.out.find("\\udcXX"), std::string::npos);
}
