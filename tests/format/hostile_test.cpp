// SPDX-License-Identifier: GPL-3.0-or-later
// The format library's readers and writers over hostile files and texts.
#include "base.h"
#include "hostile.h"
#include "testfs.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using bse::Failure;

// Runs f on its own thread and fails the test (ending the program, since a
// blocked reader cannot be stopped) when it does not return in time.
template <class F> auto returnsPromptly(const char* what, F&& f) {
    auto done = std::async(std::launch::async, std::forward<F>(f));
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << what << " blocks";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return done.get();
}

enum class Head { Fails, Topic, NotBase };

Head headOf(const bse::Result<bse::Header>& h) {
    return !h ? Head::Fails : h->topic ? Head::Topic : Head::NotBase;
}

struct Expected {
    std::optional<Failure> fullRead; // nothing: reads as a base
    Head header;
    bool listed;
};

const std::map<std::string, Expected>& expectations() {
    static const std::map<std::string, Expected> all = {
        {"a FIFO", {Failure::FormatError, Head::Fails, false}},
        {"a link to an endless device", {Failure::FormatError, Head::Fails, false}},
        {"a huge sparse file", {Failure::FormatError, Head::Topic, true}},
        {"a folder named like a base", {Failure::FormatError, Head::Fails, false}},
        {"a Windows-1251 file name", {std::nullopt, Head::Topic, true}},
        {"an ill-formed UTF-8 file name", {std::nullopt, Head::Topic, true}},
        {"a name with a tab and a line break", {std::nullopt, Head::Topic, true}},
        {"a header line of 3 MiB zeros", {Failure::NoQuestions, Head::NotBase, false}},
        {"rich text in every field", {std::nullopt, Head::Topic, true}},
    };
    return all;
}

TEST(HostileFiles, EveryReaderAnswersAtOnceAndAsTheFileDeserves) {
    for (const hostile::File& file : hostile::files()) {
        SCOPED_TRACE(file.what);
        const Expected& want = expectations().at(file.what);
        testfs::TempDir dir;
        ASSERT_TRUE(hostile::make(dir.path(), file));
        const fs::path path = dir / file.name;

        const bse::Result<bse::Base> full =
            returnsPromptly("the full read", [&] { return bse::readBaseFile(path); });
        if (want.fullRead) {
            ASSERT_FALSE(full);
            EXPECT_EQ(full.error().failure, *want.fullRead) << full.error().detail;
        } else {
            ASSERT_TRUE(full) << full.error().detail;
            EXPECT_EQ(full->questionCount, 1u);
        }
        const bse::Result<bse::Header> header =
            returnsPromptly("the header read", [&] { return bse::readHeaderFile(path); });
        EXPECT_EQ(headOf(header), want.header);

        const bse::Result<std::string> bytes =
            returnsPromptly("reading the file", [&] { return bse::readFile(path); });
        EXPECT_EQ(!bytes, want.header == Head::Fails || file.kind == hostile::File::Sparse);

        const bse::TopicListing listing =
            returnsPromptly("the topic listing", [&] { return bse::listTopics(dir.path()); });
        EXPECT_FALSE(listing.failure) << listing.failure->detail;
        ASSERT_EQ(listing.topics.size(), want.listed ? 1u : 0u);
        if (want.listed) {
            // The name as listed opens the very file: bytes kept as they are.
            EXPECT_EQ(listing.topics[0].fileName, file.name);
            EXPECT_EQ(headOf(bse::readHeaderFile(dir / listing.topics[0].fileName)), Head::Topic);
        }
    }
}

TEST(HostileFiles, AFileTooLargeToHoldIsRefusedWithAReason) {
    testfs::TempDir dir;
    const hostile::File& sparse = hostile::files()[2];
    ASSERT_EQ(sparse.kind, hostile::File::Sparse);
    ASSERT_TRUE(hostile::make(dir.path(), sparse));
    const bse::Result<std::string> bytes = bse::readFile(dir / sparse.name);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().failure, Failure::CannotRead);
    EXPECT_EQ(bytes.error().detail, "файл слишком велик");
    EXPECT_EQ(bytes.error().errorNumber, EFBIG);
    EXPECT_EQ(bytes.error().path, dir / sparse.name);
    const bse::Result<bse::Base> full = bse::readBaseFile(dir / sparse.name);
    ASSERT_FALSE(full);
    EXPECT_NE(full.error().detail.find("слишком велик"), std::string::npos);
}

TEST(HostileTexts, EveryFieldReadsAndSavesAsItStands) {
    for (const hostile::Text& t : hostile::texts()) {
        SCOPED_TRACE(t.what);
        const bse::Result<bse::Base> r = bse::readBase(hostile::baseWith(t.bytes));
        ASSERT_TRUE(r) << r.error().detail;
        EXPECT_EQ(r->title, t.bytes);
        ASSERT_EQ(r->questions.size(), 1u);
        EXPECT_EQ(r->questions[0].text, t.bytes);
        EXPECT_EQ(r->questions[0].hint, t.bytes);
        EXPECT_EQ(r->questions[0].answers[3], t.bytes);

        testfs::TempDir dir;
        const bse::BaseData data = bse::toData(*r);
        ASSERT_TRUE(bse::saveBase(dir / "t.bse", data));
        const bse::Result<bse::Base> again = bse::readBaseFile(dir / "t.bse");
        ASSERT_TRUE(again);
        EXPECT_EQ(bse::toData(*again), data);
    }
}

TEST(HostileFiles, AWrongHeaderIsKnownWithoutHoldingTheRest) {
    // Line 1 is no header; what follows decides only between the two messages.
    struct Case {
        const char* what;
        std::string bytes;
        Failure failure;
    };
    const std::string tail(4 << 20, 'x');
    const Case cases[] = {
        {"no marker anywhere", "not a base\r\n" + tail, Failure::NoQuestions},
        {"a marker far behind", "not a base\r\n" + tail + "[QUESTION]=q\r\n", Failure::WrongHeader},
        {"a marker across a read boundary",
         "n\r\n" + std::string((1 << 16) - 8, 'x') + "[QUESTION]", Failure::WrongHeader},
        {"a marker in line 1", "[QUESTION]=no header\r\n" + tail, Failure::WrongHeader},
        {"the header in other case", "[varnekonbasefile.2.0]\r\n[QUESTION]=q\r\n",
         Failure::WrongHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        testfs::writeBytes(dir / "b.bse", c.bytes);
        const bse::Result<bse::Base> file = bse::readBaseFile(dir / "b.bse");
        const bse::Result<bse::Base> bytes = bse::readBase(c.bytes);
        ASSERT_FALSE(file);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(file.error().failure, c.failure);
        EXPECT_EQ(bytes.error().failure, c.failure);
        EXPECT_EQ(file.error().line, bytes.error().line);
    }
}

// Holds an open-file-description lock on path, as a save in progress does.
class LiveTemporary {
public:
    explicit LiveTemporary(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
    ~LiveTemporary() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

TEST(AtomicSaveFiles, NoOrphanOfTheSameBaseSurvivesTheNextSave) {
    testfs::TempDir dir;
    ASSERT_TRUE(bse::writeFreshBase(dir / "b.bse"));
    struct Entry {
        const char* name;
        bool survives;
    };
    const Entry entries[] = {
        {".b.bse.Ab12Cd.tmp", false}, // left by a save that was killed
        {".b.bse.Xy98Zw", false},     // the older form of the name
        {".b.bse.notes", true},       // not a temporary
        {".c.bse.Ab12Cd.tmp", true},  // another base's
        {"b.bse.Ab12Cd.tmp", true},   // not hidden: not ours
    };
    for (const Entry& e : entries)
        testfs::writeBytes(dir / e.name, std::string(1000, 'x'));
    LiveTemporary live(dir / ".b.bse.Live01.tmp");
    ASSERT_TRUE(live.locked());

    ASSERT_TRUE(bse::saveBase(dir / "b.bse", bse::toData(*bse::readBaseFile(dir / "b.bse"))));
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(dir / e.name), e.survives) << e.name;
    EXPECT_TRUE(fs::exists(dir / ".b.bse.Live01.tmp")) << "a save in progress lost its file";
}

TEST(AtomicSaveFiles, ASaveLeavesNothingButTheBase) {
    testfs::TempDir dir;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(
            bse::saveBase(dir / "b.bse", bse::toData(*bse::readBase(testfs::sampleBase(3 + i)))));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(bse::readBaseFile(dir / "b.bse")->questionCount, 22u);
}

TEST(AtomicSaveFiles, KeepsTheModeAndTheGroupOfTheBase) {
    struct Case {
        const char* what;
        mode_t mode;
        gid_t group;
    };
    const Case cases[] = {
        {"a teacher's shared base", 0664, 65534},
        {"group-readable only", 0640, 65534},
        {"a private base", 0600, ::getegid()},
        {"a group folder's set-group-id file", 02660, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        const fs::path base = dir / "b.bse";
        ASSERT_TRUE(bse::writeFreshBase(base));
        if (::chown(base.c_str(), static_cast<uid_t>(-1), c.group) != 0)
            GTEST_SKIP() << "this user may not give the file another group";
        ASSERT_EQ(::chmod(base.c_str(), c.mode), 0);
        ASSERT_TRUE(bse::saveBase(base, bse::toData(*bse::readBase(testfs::sampleBase(2)))));
        struct stat st {};
        ASSERT_EQ(::stat(base.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(bse::readBaseFile(base)->questionCount, 2u);
    }
}

TEST(AtomicSaveFiles, WhatIsNoRegularFileIsNeverReplaced) {
    for (const hostile::File& file : hostile::files()) {
        if (file.kind != hostile::File::Fifo && file.kind != hostile::File::Directory)
            continue;
        SCOPED_TRACE(file.what);
        testfs::TempDir dir;
        ASSERT_TRUE(hostile::make(dir.path(), file));
        const fs::path path = dir / file.name;
        const auto before = fs::status(path).type();
        const bse::Result<void> saved =
            bse::saveBase(path, bse::toData(*bse::readBase(testfs::sampleBase(1))));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().failure, Failure::CannotWrite);
        EXPECT_EQ(fs::status(path).type(), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

} // namespace
