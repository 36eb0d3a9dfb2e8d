// SPDX-License-Identifier: GPL-3.0-or-later
// Header read and the topic listing of a folder.
#include "base.h"
#include "cp1251.h"
#include "testfs.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(HeaderRead, DecidesFromTheFirstTwoLines) {
    struct Case {
        const char* name;
        std::string bytes;
        bse::HeaderRead::Kind kind;
        std::string title;
    };
    const Case cases[] = {
        {"saved", "[VarnekonBaseFile.2.0]\r\n//Geo\r\n", bse::HeaderRead::Topic, "Geo"},
        {"fresh", "[VarnekonBaseFile.2.0]\r\n\\\\NewBase\r\nALLTIME=", bse::HeaderRead::Topic, "NewBase"},
        {"lowerCase", "[varnekonbasefile.2.0]\r\n//g\r\n", bse::HeaderRead::Topic, "g"},
        {"shortLine2", "[VARNEKONBASEFILE.2.0]\r\n//\r\n", bse::HeaderRead::Topic, ""},
        {"emptyLine2", "[VARNEKONBASEFILE.2.0]\r\n\r\n", bse::HeaderRead::Topic, ""},
        {"leadingSpace", " [VarnekonBaseFile.2.0]\r\n//Geo\r\n", bse::HeaderRead::NotBase, ""},
        {"trailingText", "[VarnekonBaseFile.2.0] x\r\n//Geo\r\n", bse::HeaderRead::NotBase, ""},
        {"empty", "", bse::HeaderRead::NotBase, ""},
        {"notABase", "hello\r\nworld\r\n", bse::HeaderRead::NotBase, ""},
        {"headerOnly", "[VarnekonBaseFile.2.0]\r\n", bse::HeaderRead::Failed, ""},
        {"headerNoEnd", "[VarnekonBaseFile.2.0]", bse::HeaderRead::Failed, ""},
        {"crBeforeLineEnd", "[VarnekonBaseFile.2.0]\r\r\n//Geo\r\n", bse::HeaderRead::NotBase, ""},
        {"crInLine2", "[VarnekonBaseFile.2.0]\r\n//Geo\r\r\n", bse::HeaderRead::Topic, "Geo\r"},
    };
    testfs::TempDir dir;
    for (const Case& c : cases) {
        const auto h = bse::readHeader(c.bytes);
        EXPECT_EQ(h.kind, c.kind) << c.name;
        EXPECT_EQ(h.title, c.title) << c.name;
        EXPECT_EQ(h.kind == bse::HeaderRead::Failed, !h.reason.empty()) << c.name;
        // The same bytes in a file give the same answer.
        testfs::writeBytes(dir / c.name, c.bytes);
        const auto f = bse::readHeaderFile(dir / c.name);
        EXPECT_EQ(f.kind, c.kind) << c.name << " (file)";
        EXPECT_EQ(f.title, c.title) << c.name << " (file)";
    }
}

TEST(TopicListing, ListsBasesInNameOrderAndSkipsTheRest) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "b.bse", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//Второй"}));
    testfs::writeBytes(dir / "A.BSE", testfs::cp1251Lines({"[varnekonbasefile.2.0]", "//Первый"}));
    testfs::writeBytes(dir / "c.bse", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//Второй"}));
    testfs::writeBytes(dir / "empty.bse", "");
    testfs::writeBytes(dir / "other.bse", "text\r\n");
    testfs::writeBytes(dir / "notes.txt", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "//x"}));
    fs::create_directory(dir / "folder.bse");
    const auto listing = bse::listTopics(dir.path());
    ASSERT_FALSE(listing.failure) << *listing.failure;
    ASSERT_EQ(listing.topics.size(), 3u);
    EXPECT_EQ(listing.topics[0].fileName, "A.BSE");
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
    EXPECT_NE(listing.failure->find("b.bse"), std::string::npos);
    ASSERT_EQ(listing.topics.size(), 1u);
    EXPECT_EQ(listing.topics[0].title, "A");
}

TEST(TopicListing, MissingFolderIsAFailure) {
    testfs::TempDir dir;
    EXPECT_TRUE(bse::listTopics(dir / "none").failure.has_value());
}

TEST(LeadingLines, ReadsAtMostTheLinesAsked) {
    testfs::TempDir dir;
    std::string big = "one\r\ntwo\r\n" + std::string(100000, 'x') + "\r\n";
    testfs::writeBytes(dir / "f", big);
    std::string reason;
    const auto lines = bse::readLeadingLines(dir / "f", 2, reason);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"one", "two"}));
    testfs::writeBytes(dir / "short", "only\r\n");
    EXPECT_EQ(bse::readLeadingLines(dir / "short", 2, reason)->size(), 1u);
    EXPECT_FALSE(bse::readLeadingLines(dir / "missing", 2, reason));
    EXPECT_FALSE(reason.empty());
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
            if (i == c.failAt)
                bytes = "[VarnekonBaseFile.2.0]";
            else if (i % 7 == 0)
                bytes = "not a base\r\n";
            testfs::writeBytes(dir / name, bytes);
        }
        fs::create_symlink(dir / "t0001.bse", dir / "t0001a.bse");
        fs::create_directory(dir / "t0002a.bse");

        bse::TopicListing expected;
        std::string reason;
        for (const std::string& n : bse::baseFileNames(dir.path(), reason)) {
            const auto h = bse::readHeaderFile(dir / n);
            if (h.kind == bse::HeaderRead::Failed) {
                expected.failure = n + ": " + h.reason;
                break;
            }
            if (h.kind == bse::HeaderRead::Topic)
                expected.topics.push_back({n, h.title});
        }
        const auto got = bse::listTopics(dir.path());
        EXPECT_EQ(got.failure, expected.failure);
        ASSERT_EQ(got.topics.size(), expected.topics.size());
        for (std::size_t i = 0; i < got.topics.size(); ++i) {
            EXPECT_EQ(got.topics[i].fileName, expected.topics[i].fileName);
            EXPECT_EQ(got.topics[i].title, expected.topics[i].title);
        }
        EXPECT_EQ(got.failure.has_value(), c.failAt >= 0);
        const std::size_t topics = static_cast<std::size_t>(c.failAt >= 0 ? c.failAt : c.files);
        // Every seventh file is no base; the link lists as the file it points to.
        EXPECT_GE(got.topics.size(), topics - (topics + 6) / 7);
    }
}

TEST(TopicListing, NameOrderFoldsLettersThenTakesTheBytes) {
    testfs::TempDir dir;
    for (const char* n : {"b.bse", "B.bse", "a.bse", "ab.bse", "A.bse", "_.bse", "Z.bse"})
        testfs::writeBytes(dir / n, "x\r\n");
    std::string reason;
    EXPECT_EQ(
        bse::baseFileNames(dir.path(), reason),
        (std::vector<std::string>{"_.bse", "A.bse", "a.bse", "ab.bse", "B.bse", "b.bse", "Z.bse"}));
    EXPECT_TRUE(reason.empty());
}
