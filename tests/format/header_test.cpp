// SPDX-License-Identifier: GPL-3.0-or-later
// Header read and the topic listing of a folder.
#include "base.h"
#include "cp1251.h"
#include "testfs.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// What a header read makes of a file: a topic, not a base, or the failure.
enum Kind { Topic, NotBase, PastEnd };

// Only PastEnd keeps its own kind; another failure is folded into NotBase. The test below
// therefore also checks the line and the detail of whatever fails.
Kind kindOf(const bse::Result<bse::Header>& h) {
    if (!h)
        return h.error().failure == bse::Failure::PastEnd ? PastEnd : NotBase;
    return h->topic ? Topic : NotBase;
}

} // namespace

TEST(HeaderRead, DecidesFromTheFirstTwoLines) {
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        std::string title;
    };
    const Case cases[] = {
        {"saved", "[VarnekonBaseFile.2.0]\r\n//Geo\r\n", Topic, "Geo"},
        {"fresh", "[VarnekonBaseFile.2.0]\r\n\\\\NewBase\r\nALLTIME=", Topic, "NewBase"},
        {"lowerCase", "[varnekonbasefile.2.0]\r\n//g\r\n", Topic, "g"},
        {"shortLine2", "[VARNEKONBASEFILE.2.0]\r\n//\r\n", Topic, ""},
        {"emptyLine2", "[VARNEKONBASEFILE.2.0]\r\n\r\n", Topic, ""},
        {"leadingSpace", " [VarnekonBaseFile.2.0]\r\n//Geo\r\n", NotBase, ""},
        {"trailingText", "[VarnekonBaseFile.2.0] x\r\n//Geo\r\n", NotBase, ""},
        {"empty", "", NotBase, ""},
        {"notABase", "hello\r\nworld\r\n", NotBase, ""},
        {"headerOnly", "[VarnekonBaseFile.2.0]\r\n", PastEnd, ""},
        {"headerNoEnd", "[VarnekonBaseFile.2.0]", PastEnd, ""},
        {"crBeforeLineEnd", "[VarnekonBaseFile.2.0]\r\r\n//Geo\r\n", NotBase, ""},
        {"crInLine2", "[VarnekonBaseFile.2.0]\r\n//Geo\r\r\n", Topic, "Geo\r"},
    };
    testfs::TempDir dir;
    for (const Case& c : cases) {
        const auto h = bse::readHeader(c.bytes);
        EXPECT_EQ(kindOf(h), c.kind) << c.name;
        EXPECT_EQ(h ? h->title : std::string(), c.title) << c.name;
        if (!h) {
            EXPECT_EQ(h.error().line, 2u) << c.name;
            EXPECT_EQ(h.error().detail, "Ввод за пределами конца файла") << c.name;
            // Bytes in memory have no file to name, so the path is empty here; readHeaderFile has
            // to fill it in, as checked below.
            EXPECT_TRUE(h.error().path.empty()) << c.name;
        }
        // The same bytes in a file give the same answer, and a failure names the file.
        testfs::writeBytes(dir / c.name, c.bytes);
        const auto f = bse::readHeaderFile(dir / c.name);
        EXPECT_EQ(kindOf(f), c.kind) << c.name << " (file)";
        EXPECT_EQ(f ? f->title : std::string(), c.title) << c.name << " (file)";
        if (!f) {
            EXPECT_EQ(f.error().path, dir / c.name) << c.name << " (file)";
        }
    }
}

TEST(TopicListing, ListsBasesInNameOrderAndSkipsTheRest) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "b.bse", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//Второй"}));
    // Written second but listed first, and with its extension in capitals: neither the order of
    // creation nor the case of the extension may matter.
    testfs::writeBytes(dir / "A.BSE", testfs::cp1251Lines({"[varnekonbasefile.2.0]", "//Первый"}));
    testfs::writeBytes(dir / "c.bse", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//Второй"}));
    // From here on nothing may be listed: an empty file, plain text, a good header under another
    // extension, and a folder. None of them may stop the listing either.
    testfs::writeBytes(dir / "empty.bse", "");
    testfs::writeBytes(dir / "other.bse", "text\r\n");
    testfs::writeBytes(dir / "notes.txt", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//x"}));
    fs::create_directory(dir / "folder.bse");
    const auto listing = bse::listTopics(dir.path());
    ASSERT_FALSE(listing.failure) << listing.failure->detail;
    ASSERT_EQ(listing.topics.size(), 3u);
    EXPECT_EQ(listing.topics[0].fileName, "A.BSE");
    // Titles are kept as the file's Windows-1251 bytes and are converted only for this comparison.
    EXPECT_EQ(bse::utf8FromCp1251(listing.topics[0].title), "Первый");
    EXPECT_EQ(listing.topics[1].fileName, "b.bse");
    EXPECT_EQ(listing.topics[2].fileName, "c.bse"); // same title, its own file
    EXPECT_EQ(listing.topics[1].title, listing.topics[2].title);
}

TEST(TopicListing, AHeaderWithNothingAfterItStopsTheListing) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "a.bse", "[VarnekonBaseFile.2.0]\r\n//A\r\n");
    testfs::writeBytes(dir / "b.bse", "[VarnekonBaseFile.2.0]\r\n");
    testfs::writeBytes(dir / "c.bse", "[VarnekonBaseFile.2.0]\r\n//C\r\n");
    const auto listing = bse::listTopics(dir.path());
    ASSERT_TRUE(listing.failure.has_value());
    EXPECT_EQ(listing.failure->failure, bse::Failure::PastEnd);
    EXPECT_EQ(listing.failure->path, dir / "b.bse");
    EXPECT_EQ(listing.failure->line, 2u);
    // What was listed before the failure is kept and returned along with it.
    ASSERT_EQ(listing.topics.size(), 1u);
    EXPECT_EQ(listing.topics[0].title, "A");
}

TEST(TopicListing, MissingFolderIsAFailure) {
    testfs::TempDir dir;
    const auto listing = bse::listTopics(dir / "none");
    ASSERT_TRUE(listing.failure.has_value());
    EXPECT_EQ(listing.failure->failure, bse::Failure::CannotList);
    EXPECT_EQ(listing.failure->path, dir / "none");
    EXPECT_EQ(listing.failure->errorNumber, ENOENT);
    EXPECT_FALSE(listing.failure->detail.empty());
}

TEST(LeadingLines, ReadsAtMostTheLinesAsked) {
    testfs::TempDir dir;
    // The third line is far longer than the two asked for and must not show up in the result.
    std::string big = "one\r\ntwo\r\n" + std::string(100000, 'x') + "\r\n";
    testfs::writeBytes(dir / "f", big);
    const auto lines = bse::readLeadingLines(dir / "f", 2);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"one", "two"}));
    testfs::writeBytes(dir / "short", "only\r\n");
    const auto shortLines = bse::readLeadingLines(dir / "short", 2);
    ASSERT_TRUE(shortLines);
    // Fewer lines than asked for is a success with what there is; only a file that cannot be read
    // is a failure.
    EXPECT_EQ(shortLines->size(), 1u);
    const auto missing = bse::readLeadingLines(dir / "missing", 2);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().failure, bse::Failure::CannotRead);
    EXPECT_EQ(missing.error().path, dir / "missing");
    EXPECT_FALSE(missing.error().detail.empty());
}

// A large folder is read on several threads; the listing must stay the one
// a read of each name in order gives, and stop at the first failure in name order.
TEST(TopicListing, LargeFolderListsAsReadOneByOne) {
    struct Case {
        const char* name;
        int files;
        int failAt; // -1: none
    };
    const Case cases[] = {{"small", 40, -1},
                          {"large", 900, -1},
                          {"largeFailing", 900, 613},
                          {"failingEarly", 900, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfs::TempDir dir;
        for (int i = 0; i < c.files; ++i) {
            char name[32];
            // Mixed case, so that the name order is not the bytes' order.
            std::snprintf(name, sizeof name, i % 3 ? "t%04d.bse" : "T%04d.BSE", i);
            std::string bytes = "[VarnekonBaseFile.2.0]\r\n//" + std::to_string(i) + "\r\n";
            // Tested before the i % 7 rule, so the failing file would stay a failing one even at a
            // multiple of 7.
            if (i == c.failAt)
                bytes = "[VarnekonBaseFile.2.0]";
            else if (i % 7 == 0)
                bytes = "not a base\r\n";
            testfs::writeBytes(dir / name, bytes);
        }
        // The link sorts right after its target, as '.' comes before 'a', and gives one more topic
        // with the title "1".
        fs::create_symlink(dir / "t0001.bse", dir / "t0001a.bse");
        // Had baseFileNames returned this folder, reading its header would fail and end the
        // expected listing too early.
        fs::create_directory(dir / "t0002a.bse");

        // The reference is built by the plain loop: names in order, one header read each, stopping
        // at the first failure with the topics so far kept.
        bse::TopicListing expected;
        const auto names = bse::baseFileNames(dir.path());
        ASSERT_TRUE(names);
        for (const std::string& n : *names) {
            const auto h = bse::readHeaderFile(dir / n);
            if (!h) {
                expected.failure = h.error();
                break;
            }
            if (h->topic)
                expected.topics.push_back({n, h->title});
        }
        const auto got = bse::listTopics(dir.path());
        ASSERT_EQ(got.failure.has_value(), expected.failure.has_value());
        if (got.failure) {
            EXPECT_EQ(got.failure->failure, expected.failure->failure);
            EXPECT_EQ(got.failure->path, expected.failure->path);
            EXPECT_EQ(got.failure->line, expected.failure->line);
        }
        ASSERT_EQ(got.topics.size(), expected.topics.size());
        for (std::size_t i = 0; i < got.topics.size(); ++i) {
            EXPECT_EQ(got.topics[i].fileName, expected.topics[i].fileName);
            EXPECT_EQ(got.topics[i].title, expected.topics[i].title);
        }
        // The two listings could agree and both be wrong, so the outcome is also held against the
        // failure that was planted.
        EXPECT_EQ(got.failure.has_value(), c.failAt >= 0);
        // Files before the failing one count, or all of them. For 900 files, (900 + 6) / 7 = 129
        // are no bases, so at least 771 topics are due; with a failure at 613 it is 613 - 88 =
        // 525. The link may add one, hence a lower bound.
        const std::size_t topics = static_cast<std::size_t>(c.failAt >= 0 ? c.failAt : c.files);
        // Every seventh file is no base; the link lists as the file it points to.
        EXPECT_GE(got.topics.size(), topics - (topics + 6) / 7);
    }
}

TEST(TopicListing, NameOrderFoldsLettersThenTakesTheBytes) {
    testfs::TempDir dir;
    // The expected order shows folding to small letters: '_' lies between 'Z' and 'a' in ASCII, so
    // it comes first only when letters are compared as small ones. Names equal after folding go by
    // their bytes, A.bse before a.bse. The contents are no bases, as the names alone decide here.
    for (const char* n : {"b.bse", "B.bse", "a.bse", "ab.bse", "A.bse", "_.bse", "Z.bse"})
        testfs::writeBytes(dir / n, "x\r\n");
    const auto names = bse::baseFileNames(dir.path());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"_.bse", "A.bse", "a.bse", "ab.bse", "B.bse",
                                                "b.bse", "Z.bse"}));
}
