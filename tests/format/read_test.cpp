// SPDX-License-Identifier: GPL-3.0-or-later
// The full read: failures in their order, values, and the lookup rules.
#include "base.h"
#include "cp1251.h"
#include "failure.h"
#include "internal.h"
#include "testfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

using bse::Failure;
using testfs::cp1251Lines;

namespace {

constexpr const char* kH = "[VarnekonBaseFile.2.0]";
// The remark after the time is part of the line but not of the limit: the read gives "00:05:00"
// alone.
constexpr const char* kT3 = "ALLTIME=00:05:00 'Не изменяйте параметры этой строки!!!";
constexpr const char* kT4 = "TIMEONQUESTION=00:00:30 'Не изменяйте параметры этой строки!!!";

// The saved example base of two questions.
std::string exampleBase() {
    // The base has 24 lines: four at the top, seven for each question (5 to 11 and 12 to 18), then
    // the six display lines. Tests below rely on these counts and values.
    return cp1251Lines({kH,
                        "//География",
                        kT3,
                        kT4,
                        "[QUESTION]=Столица Франции?",
                        "ANSWER1=Лион",
                        "ANSWER2=Париж",
                        "ANSWER3=Марсель",
                        "ANSWER4=none",
                        "HELP=Город на Сене",
                        "flag=2",
                        "[QUESTION]=Самая длинная река Европы?",
                        "ANSWER1=Дунай",
                        "ANSWER2=Днепр",
                        "ANSWER3=Волга",
                        "ANSWER4=Рейн",
                        "HELP=",
                        "flag=3",
                        "SHOW_TIME=True",
                        "SHOW_QUESTIONTIME=True",
                        "SHOW_QUESTIONTEST=True",
                        "SHOW_FALSEANSWERS=False",
                        "SHOW_TRUEANSWERS=True",
                        "SHOW_NUM=True"});
}

// A one-question base whose record and flag lines are given.
std::string oneQuestion(std::string_view flagLine, std::string_view showNum = "SHOW_NUM=True") {
    return cp1251Lines({kH, "//T", kT3, kT4, "[QUESTION]=q", "ANSWER1=a", "ANSWER2=b", "ANSWER3=c",
                        "ANSWER4=d", "HELP=h", flagLine, "SHOW_TIME=True", "SHOW_QUESTIONTIME=True",
                        "SHOW_QUESTIONTEST=True", "SHOW_FALSEANSWERS=True", "SHOW_TRUEANSWERS=True",
                        showNum});
}

// Values come out of the read in the file's own encoding, so they are converted before being
// compared with the literals of this source.
std::string u(std::string_view cp1251) {
    return bse::utf8FromCp1251(cp1251);
}

} // namespace

TEST(FullRead, ReadsTheExampleBase) {
    const auto r = bse::readBase(exampleBase());
    // The text after << is evaluated only when the assertion fails, so error() is not asked of a
    // read that succeeded.
    ASSERT_TRUE(r) << r.error().detail;
    const bse::Base& b = *r;
    EXPECT_EQ(u(b.title), "География");
    EXPECT_EQ(b.testLimitText, "00:05:00");
    EXPECT_EQ(b.questionLimitText, "00:00:30");
    EXPECT_EQ(b.testLimitParts, (bse::TimeParts{"00", "05", "00"}));
    EXPECT_EQ(b.questionLimitParts, (bse::TimeParts{"00", "00", "30"}));
    // The flags follow the order of the SHOW_ lines. The single False is the fourth,
    // SHOW_FALSEANSWERS, so a shift by one place would show.
    EXPECT_EQ(b.flags, (bse::Flags{true, true, true, false, true, true}));
    // Both the count and the array size must be 2. They are separate values, and a read that keeps
    // no questions has a count with an empty array.
    ASSERT_EQ(b.questionCount, 2u);
    ASSERT_EQ(b.questions.size(), 2u);
    EXPECT_EQ(u(b.questions[0].text), "Столица Франции?");
    EXPECT_EQ(u(b.questions[0].answers[1]), "Париж");
    // "none" comes back as ordinary text; the read does not turn it into an empty answer.
    EXPECT_EQ(b.questions[0].answers[3], "none");
    EXPECT_EQ(u(b.questions[0].hint), "Город на Сене");
    EXPECT_EQ(b.questions[0].rightAnswer, 2);
    EXPECT_EQ(b.questions[1].hint, "");
    EXPECT_EQ(b.questions[1].rightAnswer, 3);
    // The line end after the last line does not count as a 25th line.
    EXPECT_EQ(b.lineCount, 24u);
}

TEST(FullRead, LfAloneAndAMissingLastLineEndReadTheSame) {
    std::string crlf = exampleBase();
    std::string lf;
    for (char c : crlf)
        if (c != '\r')
            lf += c;
    // Takes off the last CR and LF, two bytes, so that the final SHOW_NUM line ends with the file.
    std::string noEnd = crlf.substr(0, crlf.size() - 2);
    const auto a = bse::readBase(crlf), b = bse::readBase(lf), c = bse::readBase(noEnd);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(bse::toData(*a), bse::toData(*b));
    EXPECT_EQ(bse::toData(*a), bse::toData(*c));
}

struct FailureCase {
    // The name becomes part of the test's name, so it must be unique within its suite and free of
    // blanks and punctuation.
    const char* name;
    std::string bytes;
    Failure failure;
    // Lines count from 1; 0 means that the failure concerns the file as a whole and not one line.
    std::size_t line;
    // GoogleTest finds this by argument lookup and prints the name instead of dumping the whole
    // structure with its bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FullReadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FullReadFailure, FailsWithItsKindAndLine) {
    const auto& c = GetParam();
    const auto r = bse::readBase(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().failure, c.failure) << r.error().detail;
    EXPECT_EQ(r.error().line, c.line) << r.error().detail;
    // The wording of the detail is left open here; it only has to be there.
    EXPECT_FALSE(r.error().detail.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullReadFailure,
    testing::Values(
        FailureCase{"NoBytes", "", Failure::EmptyFile, 0},
        FailureCase{"LinesWithoutMarker", cp1251Lines({kH, "//T", kT3, kT4}), Failure::NoQuestions,
                    0},
        // The marker test heeds case: a lower-case key line starts no question.
        FailureCase{"LowerCaseMarkerOnly", cp1251Lines({kH, "//T", kT3, kT4, "[question]=q"}),
                    Failure::NoQuestions, 0},
        // Emptiness and questions are checked before the header.
        FailureCase{"WrongHeaderAndNoQuestions", cp1251Lines({"junk", "x"}), Failure::NoQuestions,
                    0},
        FailureCase{"HeaderInLowerCase",
                    cp1251Lines({"[varnekonbasefile.2.0]", "//T", kT3, kT4, "[QUESTION]=q"}),
                    Failure::WrongHeader, 1},
        FailureCase{"HeaderOnLineTwoOnly", cp1251Lines({"x", kH, kT3, kT4, "[QUESTION]=q"}),
                    Failure::WrongHeader, 1},
        FailureCase{"OnlyThreeLines",
                    cp1251Lines({"[VarnekonBaseFile.2.0][QUESTION]=", "//T", kT3}),
                    Failure::FormatError, 4},
        FailureCase{"FlagEmpty", oneQuestion("flag="), Failure::FormatError, 11},
        FailureCase{"FlagLetters", oneQuestion("flag=два"), Failure::FormatError, 11},
        FailureCase{"Flag256", oneQuestion("flag=256"), Failure::FormatError, 11},
        FailureCase{"FlagNegative", oneQuestion("flag=-1"), Failure::FormatError, 11},
        FailureCase{"FlagMissing", oneQuestion("nothing"), Failure::FormatError, 5},
        FailureCase{"DisplayFlagEmpty", oneQuestion("flag=1", "SHOW_NUM="), Failure::FormatError,
                    17},
        FailureCase{"DisplayFlagWord", oneQuestion("flag=1", "SHOW_NUM=yes"), Failure::FormatError,
                    17},
        FailureCase{"DisplayFlagMissing", oneQuestion("flag=1", "THE END"), Failure::FormatError,
                    5},
        FailureCase{"EndsAfterLastRecord",
                    cp1251Lines({kH, "//T", kT3, kT4, "[QUESTION]=q", "ANSWER1=", "ANSWER2=",
                                 "ANSWER3=", "ANSWER4=", "HELP=", "flag=1"}),
                    Failure::FormatError, 5},
        // Flags standing before the last question are not found from its marker.
        FailureCase{
            "FlagsBeforeLastQuestion",
            cp1251Lines({kH, "//T", kT3, kT4, "[QUESTION]=q", "flag=1", "SHOW_TIME=1",
                         "SHOW_QUESTIONTIME=1", "SHOW_QUESTIONTEST=1", "SHOW_FALSEANSWERS=1",
                         "SHOW_TRUEANSWERS=1", "SHOW_NUM=1", "[QUESTION]=r", "flag=1"}),
            Failure::FormatError, 13}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* flagLine;
    int expected;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class AnswerNumber : public testing::TestWithParam<NumberCase> {};

// The value is checked as a number only, not against the four answers, so 0 and 7 are read as they
// stand.
TEST_P(AnswerNumber, ReadsAsAWholeNumber) {
    const auto r = bse::readBase(oneQuestion(GetParam().flagLine));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->questions[0].rightAnswer, GetParam().expected);
}

// The accepted range is 0 to 255, with leading zeros and blanks around the digits allowed. The
// failure cases above hold the other side: empty, letters, 256 and -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerNumber,
    testing::Values(NumberCase{"Plain", "flag=4", 4}, NumberCase{"LeadingZero", "flag=03", 3},
                    NumberCase{"Zero", "flag=0", 0}, NumberCase{"Seven", "flag=7", 7},
                    NumberCase{"Max", "flag=255", 255}, NumberCase{"Blanks", "flag= 2 ", 2},
                    NumberCase{"KeyInCapitals", "FLAG=1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
    const char* text;
    bool expected;
};

// The words True and False pass in any case, and a number is true unless it is 0, so -1 gives
// true. An empty value or another word such as "yes" fails the read instead of counting as false.
TEST(FullRead, DisplayFlagValues) {
    const FlagCase cases[] = {
        {"SHOW_NUM=True", true},   {"SHOW_NUM=TRUE", true}, {"SHOW_NUM=true", true},
        {"SHOW_NUM=1", true},      {"SHOW_NUM=-1", true},   {"SHOW_NUM=0", false},
        {"SHOW_NUM=fAlSe", false}, {"show_num=True", true}, {"SHOW_NUM=False", false}};
    for (const auto& c : cases) {
        const auto r = bse::readBase(oneQuestion("flag=1", c.text));
        ASSERT_TRUE(r) << c.text << ": " << r.error().detail;
        EXPECT_EQ(r->flags.ShowNum, c.expected) << c.text;
    }
}

TEST(FullRead, MarkerInsideAHintStartsAQuestionThere) {
    const auto r = bse::readBase(
        cp1251Lines({kH, "//T", kT3, kT4, "[QUESTION]=one", "ANSWER1=a", "ANSWER2=b", "ANSWER3=c",
                     "ANSWER4=d", "HELP=see [QUESTION] two", "flag=1", "SHOW_TIME=True",
                     "SHOW_QUESTIONTIME=True", "SHOW_QUESTIONTEST=True", "SHOW_FALSEANSWERS=True",
                     "SHOW_TRUEANSWERS=True", "SHOW_NUM=True"}));
    ASSERT_TRUE(r) << r.error().detail;
    ASSERT_EQ(r->questionCount, 2u);
    const auto& extra = r->questions[1];
    EXPECT_EQ(extra.text, "");       // no "[QUESTION]=" line from the hint on
    EXPECT_EQ(extra.answers[0], ""); // nor answers
    // The search includes the marker's own line, which is how the second question gets this hint.
    EXPECT_EQ(extra.hint, "see [QUESTION] two");
    EXPECT_EQ(extra.rightAnswer, 1);
}

TEST(FullRead, MissingKeyTakesTheNextRecordsValue) {
    const auto r = bse::readBase(cp1251Lines({kH,
                                              "//T",
                                              kT3,
                                              kT4,
                                              "[QUESTION]=one",
                                              "ANSWER1=a",
                                              "ANSWER2=b",
                                              "ANSWER4=d",
                                              "HELP=",
                                              "flag=1",
                                              "[QUESTION]=two",
                                              "ANSWER1=a2",
                                              "ANSWER2=b2",
                                              "ANSWER3=c2",
                                              "ANSWER4=d2",
                                              "HELP=",
                                              "flag=2",
                                              "SHOW_TIME=True",
                                              "SHOW_QUESTIONTIME=True",
                                              "SHOW_QUESTIONTEST=True",
                                              "SHOW_FALSEANSWERS=True",
                                              "SHOW_TRUEANSWERS=True",
                                              "SHOW_NUM=True",
                                              "ANSWER4=after"}));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->questions[0].answers[2], "c2");
    EXPECT_EQ(r->questions[1].answers[3], "d2");
}

TEST(FullRead, BlanksBeforeTheMarkerTakeTheTextFromTheNextKeyLine) {
    const auto r = bse::readBase(
        cp1251Lines({kH, "//T", kT3, kT4, "  [QUESTION]=lost", "flag=1", "[QUESTION]=found",
                     "flag=2", "SHOW_TIME=True", "SHOW_QUESTIONTIME=True", "SHOW_QUESTIONTEST=True",
                     "SHOW_FALSEANSWERS=True", "SHOW_TRUEANSWERS=True", "SHOW_NUM=True"}));
    ASSERT_TRUE(r) << r.error().detail;
    ASSERT_EQ(r->questionCount, 2u);
    EXPECT_EQ(r->questions[0].text, "found");
    EXPECT_EQ(r->questions[0].rightAnswer, 1);
}

TEST(FullRead, HeaderWithTextAroundItPasses) {
    std::string bytes = oneQuestion("flag=1");
    // 22 is the length of the header text, so only that text is replaced and the line end after it
    // stays.
    bytes.replace(0, 22, "xx[VarnekonBaseFile.2.0]yy");
    EXPECT_TRUE(bse::readBase(bytes));
}

TEST(FullRead, ShortLinesGiveShortTitleAndLimits) {
    // This base has no ANSWER or HELP lines at all and still reads. A missing text gives an empty
    // value, whereas a missing "flag=" or display line fails the read.
    const auto r = bse::readBase(
        cp1251Lines({kH, "/", "ALLTIME=0", "TIMEONQUESTION=12:3", "[QUESTION]=q", "flag=1",
                     "SHOW_TIME=1", "SHOW_QUESTIONTIME=1", "SHOW_QUESTIONTEST=1",
                     "SHOW_FALSEANSWERS=1", "SHOW_TRUEANSWERS=1", "SHOW_NUM=1"}));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->title, "");
    EXPECT_EQ(r->testLimitText, "0");
    // Parts that the text is too short to fill stay empty; a short limit is no failure.
    EXPECT_EQ(r->testLimitParts, (bse::TimeParts{"0", "", ""}));
    EXPECT_EQ(r->questionLimitText, "12:3");
    EXPECT_EQ(r->questionLimitParts, (bse::TimeParts{"12", "3", ""}));
}

// The count comes from the callback alone, so a marker reported twice or passed over changes the
// total.
TEST(FullRead, MarkerLineCallbackRunsOncePerQuestion) {
    int calls = 0;
    bse::ReadOptions options;
    options.onMarkerLine = [&] { ++calls; };
    ASSERT_TRUE(bse::readBase(testfs::sampleBase(25), options));
    EXPECT_EQ(calls, 25);
}

// The count must not be taken from the array, which stays empty when questions are not kept.
TEST(FullRead, CountingWithoutKeepingQuestions) {
    bse::ReadOptions options;
    options.keepQuestions = false;
    const auto r = bse::readBase(testfs::sampleBase(40), options);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->questionCount, 40u);
    EXPECT_TRUE(r->questions.empty());
}

TEST(FullRead, FileThatCannotBeReadIsAFormatError) {
    testfs::TempDir dir;
    struct Case {
        const char* name;
        fs::path path;
        int errorNumber;
    };
    // On Linux, reading a directory gives EISDIR, so the folder case covers a path that exists but
    // has no bytes to read.
    const Case cases[] = {
        {"missing", dir / "missing.bse", ENOENT},
        {"folder", dir.path(), EISDIR},
    };
    for (const Case& c : cases) {
        const auto r = bse::readBaseFile(c.path);
        ASSERT_FALSE(r) << c.name;
        // Both cases share the kind used for a malformed base; errorNumber and the detail tell
        // them apart from one.
        EXPECT_EQ(r.error().failure, Failure::FormatError) << c.name;
        EXPECT_EQ(r.error().path, c.path) << c.name;
        EXPECT_EQ(r.error().errorNumber, c.errorNumber) << c.name;
        EXPECT_EQ(r.error().detail,
                  std::string("не удаётся прочитать файл: ") + bse::failureText(c.errorNumber))
            << c.name;
    }
}

TEST(FullRead, FailureOfAFileNamesItsPathAndLine) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "bad.bse", oneQuestion("flag=два"));
    const auto r = bse::readBaseFile(dir / "bad.bse");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().failure, Failure::FormatError);
    EXPECT_EQ(r.error().line, 11u);
    EXPECT_EQ(r.error().path, dir / "bad.bse");
    // The same bytes from memory name no file.
    const auto fromBytes = bse::readBase(oneQuestion("flag=два"));
    ASSERT_FALSE(fromBytes);
    EXPECT_TRUE(fromBytes.error().path.empty());
    // The detail is the same with and without a file, so the path is carried only in its own field
    // and not in the text.
    EXPECT_EQ(fromBytes.error().detail, r.error().detail);
}

// The exact wording is fixed here, so a change to any of these texts must be made in this test as
// well.
TEST(FullRead, MessagesAreTheProgramsOwn) {
    EXPECT_EQ(bse::message(Failure::EmptyFile), "Пустой файл!");
    EXPECT_EQ(bse::message(Failure::NoQuestions), "База не содержит вопросов!");
    EXPECT_EQ(bse::message(Failure::WrongHeader), "Неверная кодировка базы!");
    EXPECT_EQ(bse::message(Failure::FormatError),
              "Данный файл не соответствует кодировке Varnekon Base File 2.0");
}

namespace {

// What a read answers, beyond the questions themselves.
struct Answers {
    // Tells the two outcomes apart. On success the failure field holds a mere filler, so it means
    // nothing without this one.
    bool ok;
    Failure failure;
    std::size_t line;
    std::string detail;
    std::size_t questionCount, lineCount;
    std::string title, testLimitText, questionLimitText;
    bse::TimeParts testParts, questionParts;
    bse::Flags flags;
    // Compares every member, so a field added to this structure is checked as soon as answers()
    // fills it.
    bool operator==(const Answers&) const = default;
};

// The questions are left out because a counting read keeps none. The path and error number are
// left out too, so a read from a file can equal a read from memory. Two failed reads are equal
// when kind, line and detail agree.
Answers answers(const bse::Result<bse::Base>& r) {
    if (!r)
        return {
            false, r.error().failure, r.error().line, r.error().detail, 0, 0, "", "", "", {}, {},
            {}};
    const bse::Base& b = *r;
    // The strings are copied, so the result does not depend on the base it was taken from.
    return {true,
            Failure::FormatError,
            0,
            "",
            b.questionCount,
            b.lineCount,
            std::string(b.title),
            std::string(b.testLimitText),
            std::string(b.questionLimitText),
            b.testLimitParts,
            b.questionLimitParts,
            b.flags};
}

} // namespace

namespace {

struct CountingCase {
    const char* name;
    std::string bytes;
};

// Bases whose counting read must answer as the full read: line ends, long
// lines, markers inside lines, questions waiting for their "flag=" line, bad
// and missing values, display lines on both sides of markers.
std::vector<CountingCase> countingCases() {
    // A question line here has 311 bytes before its line end, more than several of the block sizes
    // tried below, so one line spreads over many blocks.
    std::string longLines = cp1251Lines({kH, "//Длинная", kT3, kT4});
    for (int i = 0; i < 40; ++i)
        longLines +=
            "[QUESTION]=" + std::string(300, 'q') + "\r\nflag=" + std::to_string(i % 5) + "\r\n";
    longLines += cp1251Lines({"SHOW_TIME=1", "SHOW_QUESTIONTIME=0", "SHOW_QUESTIONTEST=1",
                              "SHOW_FALSEANSWERS=0", "SHOW_TRUEANSWERS=1", "show_num=True"});
    const std::string flagless = cp1251Lines({kH, "//T", kT3, kT4, "[QUESTION]=a", "[QUESTION]=b",
                                              "HELP=x", "[QUESTION]=c", "flag=7", "SHOW_TIME=1"});
    return {
        {"Example", exampleBase()},
        {"Sample", testfs::sampleBase(300)},
        {"NoLastLineEnd", exampleBase().substr(0, exampleBase().size() - 2)},
        {"LfOnly", "[VarnekonBaseFile.2.0]\n//T\n\n\n[QUESTION]=q\nflag=1\nSHOW_TIME=1\n"
                   "SHOW_QUESTIONTIME=1\nSHOW_QUESTIONTEST=1\nSHOW_FALSEANSWERS=1\n"
                   "SHOW_TRUEANSWERS=1\nSHOW_NUM=1"},
        {"LongLines", longLines},
        {"MarkerMidLine",
         cp1251Lines({kH, "//T", kT3, kT4, "x [QUESTION]=a", "flag=1", "a[QUESTION]", "flag=2",
                      "SHOW_TIME=1", "SHOW_QUESTIONTIME=1", "SHOW_QUESTIONTEST=1",
                      "SHOW_FALSEANSWERS=1", "SHOW_TRUEANSWERS=1", "SHOW_NUM=1"})},
        {"BadFlagLate", testfs::sampleBase(200) + cp1251Lines({"[QUESTION]=z", "flag=x"})},
        {"FlagMissing", oneQuestion("nothing")},
        {"FlagsWaiting", flagless + "flag=x\r\n" + oneQuestion("flag=1")},
        {"BadFlagWaitedFor", cp1251Lines({kH, "//T", kT3, kT4, "[QUESTION]=a", "HELP=x",
                                          "[QUESTION]=b", "ANSWER1=y", "flag=x", "flag=2"}) +
                                 oneQuestion("flag=1")},
        {"FlagMissingAtTheEnd", flagless + cp1251Lines({"[QUESTION]=d", "SHOW_NUM=1"})},
        {"DisplayFlagWord", oneQuestion("flag=1", "SHOW_NUM=yes")},
        {"DisplayLinesBeforeAndAfterMarkers",
         oneQuestion("flag=1", "SHOW_NUM=0") + cp1251Lines({"SHOW_NUM=yes", "SHOW_TIME=0"})},
        {"ShowLinesAfterEachQuestion", oneQuestion("flag=1") + oneQuestion("flag=2", "SHOW_NUM=0")},
        {"NoQuestions", cp1251Lines({kH, "//T", kT3, kT4, "flag=1", "SHOW_NUM=1", "x"})},
        {"Empty", ""},
        {"OnlyThreeLines", cp1251Lines({"[VarnekonBaseFile.2.0][QUESTION]=", "//T", kT3})},
        {"WrongHeader", cp1251Lines({"[varnekonbasefile.2.0]", "//T", kT3, kT4, "[QUESTION]=q"})},
    };
}

} // namespace

// The read that keeps no questions passes over most lines, and from a file it
// goes through the bytes block by block: neither may change what it answers.
TEST(CountingRead, AnswersAsTheFullRead) {
    // Sizes of 1 put a cut between any two bytes, so also between CR and LF and inside a key or
    // marker. The other pairs take pieces both smaller and larger than the block.
    const struct {
        std::size_t block, piece;
    } splits[] = {{1, 1}, {3, 7}, {64, 5}, {100, 1000}, {4096, 4096}, {1 << 20, 1 << 20}};
    bse::ReadOptions counting;
    counting.keepQuestions = false;
    testfs::TempDir dir;
    for (const CountingCase& c : countingCases()) {
        SCOPED_TRACE(c.name);
        // The full read from memory is the yardstick; every other way of reading the same bytes
        // must give the same answers, failures included.
        const Answers full = answers(bse::readBase(c.bytes));
        EXPECT_EQ(answers(bse::readBase(c.bytes, counting)), full);
        for (const auto& s : splits) {
            SCOPED_TRACE(testing::Message() << "block " << s.block << ", piece " << s.piece);
            EXPECT_EQ(answers(bse::detail::readInPieces(c.bytes, s.block, s.piece)), full);
        }
        testfs::writeBytes(dir / "b.bse", c.bytes);
        EXPECT_EQ(answers(bse::readBaseFile(dir / "b.bse", counting)), full);
        // The full read is also made from the file, which shows that a difference above comes from
        // counting and not from reading a file.
        EXPECT_EQ(answers(bse::readBaseFile(dir / "b.bse")), full);
    }
}

namespace {

// The line starts of bytes after the first four lines.
std::vector<std::uint64_t> laterLineStarts(std::string_view bytes) {
    std::vector<std::uint64_t> starts;
    std::size_t lines = 0;
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos && at + 1 < bytes.size();
         at = bytes.find('\n', at + 1))
        if (++lines >= 4)
            starts.push_back(at + 1);
    return starts;
}

} // namespace

// A large file is counted in parts on several threads: wherever the parts
// are cut, the joined read answers as the read in one pass, down to the line
// a failure names.
TEST(CountingRead, AnyCutIntoPartsAnswersAsOnePass) {
    for (const CountingCase& c : countingCases()) {
        SCOPED_TRACE(c.name);
        const Answers full = answers(bse::readBase(c.bytes));
        const std::vector<std::uint64_t> starts = laterLineStarts(c.bytes);
        // Each later line start is tried as the only cut, so every place where a question can be
        // parted from its flag or display lines comes up. A case of four lines or fewer has no
        // starts and skips this loop.
        for (const std::uint64_t at : starts) {
            SCOPED_TRACE(testing::Message() << "one cut at " << at);
            EXPECT_EQ(answers(bse::detail::readInPartsAt(c.bytes, {0, at}, 5)), full);
        }
        // With every = 1 each line after the fourth becomes a part of its own, so a question may
        // wait for its flag over several parts. The list stops at 64 entries, counting the leading
        // 0; later lines then stay together in the last part.
        for (const std::size_t every : {1, 2, 3, 7}) {
            SCOPED_TRACE(testing::Message() << "a cut at every " << every << " lines");
            std::vector<std::uint64_t> cuts{0};
            for (std::size_t k = 0; k < starts.size() && cuts.size() < 64; k += every)
                cuts.push_back(starts[k]);
            for (const std::size_t block : {1, 4096})
                EXPECT_EQ(answers(bse::detail::readInPartsAt(c.bytes, cuts, block)), full);
        }
    }
}

// A base large enough to be counted in parts, with a bad "flag=" line near
// its end: the failure names the same line as the read in one pass.
TEST(CountingRead, ALargeFileCountedInPartsNamesTheSameLine) {
    std::string bytes = cp1251Lines({kH, "//Большая", kT3, kT4});
    // A record is 41 bytes and four lines, so 72 MiB take about 1.84 million records and over
    // seven million lines.
    const std::string question = "[QUESTION]=q\r\nANSWER1=a\r\nHELP=h\r\nflag=1\r\n";
    // Reserving more than the loop and the last lines fill avoids copying the growing string again
    // and again.
    bytes.reserve(std::size_t{80} << 20);
    while (bytes.size() < (std::size_t{72} << 20))
        bytes += question;
    // 300 is above 255 and fails. The complete question after it supplies a good flag and all
    // display lines, so the bad value is the only reason for the failure.
    bytes += cp1251Lines({"[QUESTION]=last", "flag=300"}) + oneQuestion("flag=1");
    testfs::TempDir dir;
    testfs::writeBytes(dir / "big.bse", bytes);
    bse::ReadOptions counting;
    counting.keepQuestions = false;
    const Answers full = answers(bse::readBase(bytes));
    ASSERT_FALSE(full.ok);
    // Makes sure that the failure lies deep in the file, where a line number counted from the
    // start of a part would differ from the true one.
    EXPECT_GT(full.line, 3'000'000u);
    EXPECT_EQ(answers(bse::readBaseFile(dir / "big.bse", counting)), full);
}
