// SPDX-License-Identifier: GPL-3.0-or-later
// Line splitting, the scanning key lookup, and the fast read held against a
// literal line-by-line read over many generated bases.
#include "base.h"
#include "lines.h"
#include "reference_read.h"

#include <gtest/gtest.h>
#include <random>

// A line end closes a line and opens no further one, so "a" and "a\n" both give one line and
// "\r\n" gives one empty line, while no bytes give none. A CR counts as part of the line end just
// before an LF; elsewhere it stays in the text, as in "a\rb".
TEST(Lines, SplitsAtLfAndCrLf) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\r\n\r\nc\n", {"a", "b", "", "c"}},
        {"a\rb\r\n", {"a\rb"}},
    };
    for (const Case& c : cases) {
        const bse::Lines lines(c.bytes);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.bytes;
        // Lines are numbered from 1 and the expected vector from 0, hence n - 1. The size check
        // above keeps both indexes in range.
        for (std::size_t n = 1; n <= lines.size(); ++n)
            EXPECT_EQ(lines[n], c.lines[n - 1]) << c.bytes;
    }
}

TEST(GetSet, FindsTheFirstKeyLineFromStartIgnoringCase) {
    const std::string bytes = "HELP=one\r\nhelp=two\r\nxHELP=three\r\nHELP\r\nHelp=four\r\n";
    const bse::Lines arr(bytes);
    EXPECT_EQ(bse::GetSet(arr, "HELP=", 1), "one");
    EXPECT_EQ(bse::GetSet(arr, "HELP=", 2), "two");
    EXPECT_EQ(bse::GetSet(arr, "HELP=", 3), "four"); // key must start the line
    // A start past the last line, here 6 of 5, gives the same empty answer as a key that is not
    // there.
    EXPECT_EQ(bse::GetSet(arr, "HELP=", 6), "");
    EXPECT_EQ(bse::GetSet(arr, "NOPE=", 1), "");
    EXPECT_EQ(bse::GetSet(arr, "SHOW_num=", 1), "");
    const std::string flags = "SHOW_NUM=True\r\n";
    EXPECT_EQ(bse::GetSet(bse::Lines(flags), "SHOW_num=", 1), "True");
}

namespace {

// A base of loose lines: every kind of key line, in any order and case, with
// odd values, so that missing and out-of-place keys happen often.
std::string randomBase(std::mt19937& rng) {
    // The near misses matter most: " [QUESTION]=" and "x[QUESTION]y" hold the marker but do not
    // start with the key, while "[question]=" matches the key without being a marker.
    static const char* const pieces[] = {"[QUESTION]=",
                                         "[question]=",
                                         " [QUESTION]=",
                                         "x[QUESTION]y",
                                         "ANSWER1=",
                                         "answer2=",
                                         "ANSWER3=",
                                         "ANSWER4=",
                                         "HELP=",
                                         "Help=",
                                         "flag=",
                                         "FLAG=",
                                         "SHOW_TIME=",
                                         "SHOW_QUESTIONTIME=",
                                         "SHOW_QUESTIONTEST=",
                                         "SHOW_FALSEANSWERS=",
                                         "SHOW_TRUEANSWERS=",
                                         "SHOW_NUM=",
                                         "show_num=",
                                         "noise"};
    // 255 and 256 stand on both sides of the largest answer number, and " 2 " still reads as a
    // number. "[QUESTION]" as a value puts a marker inside some other key's line.
    static const char* const values[] = {"",      "1",  "03", "255",  "256", "true",
                                         "FALSE", "-1", "x",  "none", " 2 ", "[QUESTION]"};
    std::string out;
    // Seven bases in eight get a first line, and five in six of those have it in the right case,
    // so the wrong header stays a frequent outcome.
    if (rng() % 8)
        out += rng() % 6 ? "[VarnekonBaseFile.2.0]\r\n" : "[varnekonbasefile.2.0]\r\n";
    // One base in ten goes without these lines, and whatever comes next then stands where the
    // title and the limits are read.
    if (rng() % 10)
        out += "//Title\r\nALLTIME=00:01:30 'c\r\nTIMEONQUESTION=00:00:10 'c\r\n";
    // About one line in five ends in LF alone, so both line ends meet within one base.
    auto line = [&](std::string_view key, std::string_view value) {
        out.append(key).append(value).append(rng() % 5 ? "\r\n" : "\n");
    };
    // Up to 39 rounds, each adding one loose line or one record. Zero rounds are wanted too, as
    // they leave a base without questions.
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        if (rng() % 3) {
            line(pieces[rng() % std::size(pieces)], values[rng() % std::size(values)]);
            continue;
        }
        // a record, now and then missing a line or with an odd value
        line("[QUESTION]=", "q");
        for (const char* key : {"ANSWER1=", "ANSWER2=", "ANSWER3=", "ANSWER4=", "HELP="})
            if (rng() % 8)
                line(key, values[rng() % std::size(values)]);
        // One bad "flag=" value fails the whole base, so three in four are a plain "2"; otherwise
        // hardly any base would read to its end.
        if (rng() % 8)
            line("flag=", rng() % 4 ? "2" : values[rng() % std::size(values)]);
    }
    // The display lines go last because they are looked up from the last question's marker on.
    if (rng() % 4)
        for (const char* key : {"SHOW_TIME=", "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=",
                                "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=", "SHOW_NUM="})
            line(key, rng() % 6 ? "True" : values[rng() % std::size(values)]);
    return out;
}

} // namespace

TEST(FullRead, AgreesWithTheLiteralLineByLineRead) {
    // The fixed seed gives the same number sequence on every run, so a failing round can be run
    // again.
    std::mt19937 rng(20261221);
    int succeeded = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string bytes = randomBase(rng);
        const auto expected = reference::read(bytes);
        const auto got = reference::fromFastRead(bse::readBase(bytes));
        // The kind of failure is compared first, since only a base that both reads accept has
        // values to compare.
        ASSERT_EQ(got.failure, expected.failure) << bytes;
        if (expected.failure)
            continue;
        ++succeeded;
        ASSERT_EQ(got.data, expected.data) << bytes;
        ASSERT_EQ(got.testLimitText, expected.testLimitText);
        ASSERT_EQ(got.questionLimitText, expected.questionLimitText);
        ASSERT_EQ(got.questionCount, expected.questionCount);
    }
    EXPECT_GT(succeeded, 100); // the generator does reach whole bases
}

namespace {

// The right answer runs through 1 to 4 with i, so record 5 has 2. The number in each text makes a
// swapped or shifted record show.
bse::BaseData::Record record(int i, int hintSize) {
    const std::string s = std::to_string(i);
    return {"Q" + s,
            {"a" + s, "b" + s, "none", "d" + s},
            std::string(static_cast<std::size_t>(hintSize), 'h'),
            1 + i % 4};
}

// n records, record i with a hint of hintSize(i) bytes.
template <class HintSize> bse::BaseData shapedBase(int n, HintSize hintSize) {
    bse::BaseData d;
    d.title = "shape";
    // The values alternate so that two neighbouring flags taken for each other would be noticed.
    d.flags = {true, false, true, false, true, false};
    for (int i = 0; i < n; ++i)
        d.questions.push_back(record(i, hintSize(i)));
    return d;
}

} // namespace

// Large bases, where the read sizes its question array from the start of the
// file: the count and the values hold whether that start is typical, sparser
// or denser in questions than the rest.
TEST(FullRead, LargeBasesOfAnyShapeReadLikeTheLiteralRead) {
    struct Case {
        const char* name;
        bse::BaseData data;
    };
    // sparseStart puts a 40000-byte hint in the first record, so the start suggests far too few
    // questions. denseStart leaves all hints empty but the last, of 200000 bytes, so the start
    // suggests too many.
    const Case cases[] = {
        {"even", shapedBase(3000, [](int) { return 3; })},
        {"sparseStart", shapedBase(3000, [](int i) { return i == 0 ? 40000 : 3; })},
        {"denseStart", shapedBase(3000, [](int i) { return i == 2999 ? 200000 : 0; })},
        {"wideEverywhere", shapedBase(300, [](int) { return 500; })},
    };
    for (const Case& c : cases) {
        const std::string bytes = bse::formatBase(c.data);
        // Guards the test itself: a shape that shrank to 64 KiB or less would no longer stand for
        // a large base.
        ASSERT_GT(bytes.size(), 64u * 1024) << c.name;
        const auto r = bse::readBase(bytes);
        ASSERT_TRUE(r) << c.name;
        // This compares with the data that was written, and the check below with the literal read,
        // so an error shared by the writer and one reader can still show.
        EXPECT_EQ(bse::toData(*r), c.data) << c.name;
        const auto expected = reference::read(bytes);
        EXPECT_EQ(reference::fromFastRead(r).data, expected.data) << c.name;
    }
}
