// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool import, export and shuffle through the built program.
#include "base.h"
#include "cp1251.h"
#include "failure.h"
#include "testfs.h"
#include "tool_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class Tool : public testing::Test {
protected:
    toolrun::SplitRun bsetool(const std::vector<std::string>& args,
                              const std::string& stdinText = "") {
        testfs::writeBytes(dir / "stdin", stdinText);
        return toolrun::runSplit(BSETOOL_PATH, args, (dir / "stderr").string(),
                                 (dir / "stdin").string());
    }
    std::string path(const char* name) { return (dir / name).string(); }
    void write(const char* name, std::string_view bytes) { testfs::writeBytes(dir / name, bytes); }
    std::string read(const char* name) { return testfs::readBytes(dir / name); }

    testfs::TempDir dir;
};

const std::string kGift = "$CATEGORY: $course$/top/География\n\n"
                          "::1:: Столица Франции? {~Лион =Париж ~Марсель ####Город на Сене}\n\n"
                          "Сколько будет 2+2? {=4 ~5 ~%50%3}\n\n"
                          "Земля круглая {T}\n";

TEST_F(Tool, ImportWritesWhatTheEditorsSaveWrites) {
    write("in.gift", kGift);
    const auto r = bsetool({"import", "gift", path("in.gift"), "-o", path("out.bse"), "--test-time",
                            "00:10:00", "--question-time", "00:00:45"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, path("in.gift") + ":5: \"Сколько будет 2+2?\": skipped: partial credit\n" +
                         "bsetool import: 3 questions read, 2 written, 1 skipped; the base is " +
                         path("out.bse") + "\n");
    const std::string bytes = read("out.bse");
    const auto b = bse::readBase(bytes);
    ASSERT_TRUE(b);
    const bse::BaseData d = bse::toData((*b));
    EXPECT_EQ(bse::formatBase(d), bytes);
    EXPECT_EQ(d.title, bse::cp1251FromUtf8("География"));
    EXPECT_EQ(d.testLimit, (bse::TimeParts{"00", "10", "00"}));
    EXPECT_EQ(d.questionLimit, (bse::TimeParts{"00", "00", "45"}));
    EXPECT_EQ(d.flags, (bse::Flags{true, true, true, true, true, true}));
    ASSERT_EQ(d.questions.size(), 2u);
    EXPECT_EQ(d.questions[0].hint, bse::cp1251FromUtf8("Город на Сене"));
    EXPECT_EQ(d.questions[1].answers[1], bse::cp1251FromUtf8("Неверно"));
}

TEST_F(Tool, ImportFromStandardInputAndSeveralFiles) {
    write("b.txt", "Второй?\nA) x\nB) y\nANSWER: B\n");
    const auto r =
        bsetool({"import", "aiken", "-", path("b.txt"), "-o", path("out.bse"), "--title", "Смесь"},
                "\xEF\xBB\xBFПервый?\nA. x\nB. y\nANSWER: A\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto b = bse::readBaseFile(path("out.bse"));
    ASSERT_TRUE(b);
    ASSERT_EQ(b->questionCount, 2u);
    EXPECT_EQ(b->title, bse::cp1251FromUtf8("Смесь"));
    EXPECT_EQ(b->questions[0].text, bse::cp1251FromUtf8("Первый?"));
    EXPECT_EQ(b->questions[1].rightAnswer, 2);
}

TEST_F(Tool, AnExistingBaseIsReplacedOnlyWithForce) {
    write("in.gift", kGift);
    write("out.bse", "old");
    const auto refused = bsetool({"import", "gift", path("in.gift"), "-o", path("out.bse")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, path("out.bse") + ": exists; --force replaces it\n" +
                               "bsetool import: 0 questions read, 0 written, 0 skipped; no base "
                               "was written: " +
                               path("out.bse") + " exists and --force was not given\n");
    EXPECT_EQ(read("out.bse"), "old");
    const auto forced =
        bsetool({"import", "gift", path("in.gift"), "-o", path("out.bse"), "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_TRUE(bse::readBaseFile(path("out.bse")));
}

// The summary line of an import that wrote nothing, up to its reason.
std::string nothing(int read, int skipped) {
    return "bsetool import: " + std::to_string(read) + (read == 1 ? " question" : " questions") +
           " read, 0 written, " + std::to_string(skipped) + " skipped; no base was written: ";
}

TEST_F(Tool, FailedImportsWriteNothing) {
    write("snow.gift", "Снег ☃? {=да ~нет}\n");
    write("essay.gift", "Essay {}\n");
    write("bad.txt", "Q \xFF?\nA) a\nB) b\nANSWER: A\n");
    write("empty.xml", "");
    ::mkfifo(path("fifo").c_str(), 0600);
    fs::create_directory(dir / "folder");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", "gift", path("snow.gift")},
         path("snow.gift") +
             ":1: \"Снег ☃?\": skipped: character U+2603 \"☃\" cannot be "
             "written in Windows-1251 (--lossy writes \"?\")\n" +
             path("snow.gift") + ": no question that a base can hold\n" + nothing(1, 1) +
             "no question that a base can hold was found\n"},
        {{"import", "gift", path("essay.gift")},
         path("essay.gift") + ":1: \"Essay\": skipped: essay (empty answers)\n" +
             path("essay.gift") + ": no question that a base can hold\n" + nothing(1, 1) +
             "no question that a base can hold was found\n"},
        {{"import", "aiken", path("bad.txt")},
         path("bad.txt") + ":1: not UTF-8 text (a byte that UTF-8 does not allow here)\n" +
             nothing(0, 0) + path("bad.txt") + " could not be read\n"},
        {{"import", "moodle-xml", path("empty.xml")},
         path("empty.xml") + ":1: not well-formed XML: No document element found\n" +
             nothing(0, 0) + path("empty.xml") + " could not be read\n"},
        {{"import", "gift", path("missing.gift")},
         path("missing.gift") + ": cannot be read: " + bse::failureText(ENOENT) + "\n" +
             nothing(0, 0) + "an input could not be read\n"},
        {{"import", "gift", path("fifo")},
         path("fifo") + ": cannot be read: not a regular file\n" + nothing(0, 0) +
             "an input could not be read\n"},
        {{"import", "gift", path("folder")},
         path("folder") + ": cannot be read: not a regular file\n" + nothing(0, 0) +
             "an input could not be read\n"},
    };
    for (Case& c : cases) {
        c.args.insert(c.args.end(), {"-o", path("out.bse")});
        const auto r = bsetool(c.args);
        EXPECT_EQ(r.status, 1) << c.args[2];
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "out.bse")) << c.args[2];
    }
}

TEST_F(Tool, LossyImportListsEachReplacement) {
    write("snow.gift", "Снег ☃? {=да ~нет ✓}\n");
    const auto r = bsetool({"import", "gift", path("snow.gift"), "-o", path("out.bse"), "--lossy"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, path("snow.gift") +
                         ":1: \"Снег ☃?\": replaced: character U+2603 \"☃\" with "
                         "\"?\"\n" +
                         path("snow.gift") +
                         ":1: \"Снег ☃?\": replaced: character U+2713 \"✓\" with \"?\"\n" +
                         "bsetool import: 1 question read, 1 written, 0 skipped; the base is " +
                         path("out.bse") + "\n");
    const auto b = bse::readBaseFile(path("out.bse"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->questions[0].text, bse::cp1251FromUtf8("Снег ??"));
    EXPECT_EQ(b->questions[0].answers[1], bse::cp1251FromUtf8("нет ?"));
}

TEST_F(Tool, WrongCommandLinesExitWithTwo) {
    write("in.gift", kGift);
    write("b.bse", testfs::sampleBase(3));
    const std::string in = path("in.gift"), out = path("out.bse"), b = path("b.bse");
    const std::vector<std::vector<std::string>> cases = {
        {"import"},
        {"import", "gift", in},
        {"import", "yaml", in, "-o", out},
        {"import", "gift", "-o", out},
        {"import", "gift", in, "-o"},
        {"import", "gift", in, "-o", out, "--test-time", "1:00:00"},
        {"import", "gift", in, "-o", out, "--question-time", "00:60:00"},
        {"import", "gift", in, "-o", out, "--test-time", "24:00:00"},
        {"import", "gift", in, "-o", out, "--frobnicate"},
        {"export"},
        {"export", "pdf", b},
        {"export", "gift", b, b},
        {"export", "gift", b, "--key"},
        {"export", "aiken", b, "--versions", "2"},
        {"export", "html", b, "--versions", "0"},
        {"export", "html", b, "--versions", "x"},
        {"export", "html", b, "--seed", "-1"},
        {"shuffle", b},
        {"shuffle", b, "-o", out, "--questions", "0"},
        {"shuffle", b, "-o", out, "--seed", "abc"},
        {"shuffle", "-o", out},
    };
    for (const auto& args : cases) {
        const auto r = bsetool(args);
        EXPECT_EQ(r.status, 2) << args.size() << " " << args.back();
        EXPECT_NE(r.err.find("Usage: bsetool"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "out.bse"));
    }
}

TEST_F(Tool, ExportToStandardOutputOrAFile) {
    write("b.bse", testfs::sampleBase(2));
    const auto toOut = bsetool({"export", "aiken", path("b.bse")});
    EXPECT_EQ(toOut.status, 0);
    EXPECT_EQ(toOut.out, "Q1\nA) a1\nB) b1\nC) c1\nD) d1\nANSWER: B\n\n"
                         "Q2\nA) a2\nB) b2\nC) c2\nD) d2\nANSWER: C\n\n");
    EXPECT_EQ(toOut.err, path("b.bse") + ": warning: Aiken has no place for the title \"Проба\" "
                                         "and the hints; they stay behind\n");
    const auto toFile = bsetool({"export", "gift", path("b.bse"), "-o", path("b.gift")});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_NE(read("b.gift").find("\n\n$CATEGORY: $course$/top/"), std::string::npos);
}

TEST_F(Tool, ExportOfBasesThatCannotBeWritten) {
    std::string bad = testfs::sampleBase(2);
    bad.replace(bad.find("flag=3"), 6, "flag=x");
    write("bad.bse", bad);
    bse::BaseData none;
    none.title = "t";
    none.questions.resize(1);
    none.questions[0].question = "Q";
    none.questions[0].answers = {"a", "none", "none", "none"};
    write("none.bse", bse::formatBase(none));
    const auto r = bsetool({"export", "moodle-xml", path("bad.bse"), "-o", path("out.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(path("bad.bse") + ":18: ", 0), 0u) << r.err;
    const auto n = bsetool({"export", "gift", path("none.bse"), "-o", path("out.xml")});
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.err, path("none.bse") +
                         ":5: \"Q\": skipped: 1 variant offered, multiple choice needs 2\n" +
                         path("none.bse") + ": no question could be written; nothing written\n");
    EXPECT_FALSE(fs::exists(dir / "out.xml"));
}

TEST_F(Tool, ExportImportRoundTripThroughTheProgram) {
    const std::string geo = std::string(SAMPLES_DIR) + "/geography.bse";
    for (const char* format : {"gift", "aiken", "moodle-xml"}) {
        fs::remove(dir / "back.bse");
        ASSERT_EQ(bsetool({"export", format, geo, "-o", path("x")}).status, 0) << format;
        ASSERT_EQ(bsetool({"import", format, path("x"), "-o", path("back.bse")}).status, 0)
            << format;
        const auto a = bse::readBaseFile(geo), b = bse::readBaseFile(path("back.bse"));
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->questionCount, b->questionCount) << format;
        for (std::size_t i = 0; i < a->questionCount; ++i) {
            EXPECT_EQ(a->questions[i].text, b->questions[i].text) << format;
            EXPECT_EQ(a->questions[i].answers, b->questions[i].answers) << format;
            EXPECT_EQ(a->questions[i].rightAnswer, b->questions[i].rightAnswer) << format;
        }
    }
}

// A question's content whatever its place: text, hint, offered variants, right one.
std::set<std::string> contents(const bse::Base& b) {
    std::set<std::string> out;
    for (const bse::QuestionView& q : b.questions) {
        std::set<std::string_view> offered;
        for (const auto& a : q.answers)
            if (a != "none")
                offered.insert(a);
        std::string c = std::string(q.text) + "|" + std::string(q.hint) + "|" +
                        std::string(q.answers[static_cast<std::size_t>(q.rightAnswer - 1)]);
        for (const auto& a : offered)
            c += "|" + std::string(a);
        out.insert(c);
    }
    return out;
}

TEST_F(Tool, ShuffleIsRepeatableAndKeepsEveryQuestion) {
    const std::string spelling = std::string(SAMPLES_DIR) + "/spelling.bse";
    ASSERT_EQ(bsetool({"shuffle", spelling, "-o", path("a.bse"), "--seed", "5"}).status, 0);
    ASSERT_EQ(bsetool({"shuffle", spelling, "-o", path("b.bse"), "--seed", "5"}).status, 0);
    ASSERT_EQ(bsetool({"shuffle", spelling, "-o", path("c.bse"), "--seed", "6"}).status, 0);
    EXPECT_EQ(read("a.bse"), read("b.bse"));
    EXPECT_NE(read("a.bse"), read("c.bse"));
    const auto original = bse::readBaseFile(spelling), a = bse::readBaseFile(path("a.bse"));
    ASSERT_TRUE(original && a);
    EXPECT_EQ(contents((*a)), contents((*original)));
    EXPECT_EQ(a->title, original->title);
    EXPECT_EQ(a->testLimitText, original->testLimitText);
    EXPECT_EQ(a->flags, original->flags);
    EXPECT_EQ(bse::formatBase(bse::toData((*a))), read("a.bse"));

    const auto refused = bsetool({"shuffle", spelling, "-o", path("a.bse")});
    EXPECT_EQ(refused.status, 1);
    ASSERT_EQ(bsetool({"shuffle", spelling, "-o", path("p.bse"), "--questions", "3"}).status, 0);
    const auto pool = bse::readBaseFile(path("p.bse"));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->questionCount, 3u);
    const auto all = contents((*original));
    for (const auto& c : contents((*pool)))
        EXPECT_TRUE(all.count(c)) << c;
}

TEST_F(Tool, ShuffleKeepAnswersMovesWholeQuestions) {
    write("b.bse", testfs::sampleBase(12));
    ASSERT_EQ(bsetool({"shuffle", path("b.bse"), "-o", path("k.bse"), "--keep-answers", "--seed",
                       "1", "--questions", "40"})
                  .status,
              0);
    const auto b = bse::readBaseFile(path("k.bse"));
    ASSERT_TRUE(b);
    ASSERT_EQ(b->questionCount, 12u);
    for (const bse::QuestionView& q : b->questions) {
        const std::string n(q.text.substr(1));
        EXPECT_EQ(q.answers[0], "a" + n);
        EXPECT_EQ(q.rightAnswer, 1 + std::stoi(n) % 4);
    }
}

TEST_F(Tool, PrintableVersionsAreRepeatable) {
    const std::string geo = std::string(SAMPLES_DIR) + "/geography.bse";
    const auto a = bsetool({"export", "html", geo, "--versions", "3", "--seed", "9", "--key"});
    const auto b = bsetool({"export", "html", geo, "--versions", "3", "--seed", "9", "--key"});
    const auto c = bsetool({"export", "html", geo, "--versions", "3", "--seed", "10", "--key"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    EXPECT_NE(a.out.find("Вариант 3"), std::string::npos);
}

} // namespace
