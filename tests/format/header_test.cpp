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
