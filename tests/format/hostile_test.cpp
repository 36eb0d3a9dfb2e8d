// SPDX-License-Identifier: GPL-3.0-or-later
// The format library's readers and writers over hostile files and texts.
#include "base.h"
#include "hostile.h"
#include "testfs.h"

#include "internal.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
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
    // The future of std::async waits in its destructor for the task to end. Returning after a
    // timeout would therefore hang on the blocked reader, which is why the program is ended
    // instead.
    auto done = std::async(std::launch::async, std::forward<F>(f));
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << what << " blocks";
        // _Exit need not flush open streams, so the failure message is pushed out first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return done.get();
}

// Fails and NotBase are kept apart: a FIFO cannot be read at all, while a file of zeros is read
// and found to be no base. The listing skips both.
enum class Head { Fails, Topic, NotBase };

Head headOf(const bse::Result<bse::Header>& h) {
    return !h ? Head::Fails : h->topic ? Head::Topic : Head::NotBase;
}

// The full read and the header read may disagree: the huge sparse file has a good header, so it is
// a topic and is listed, yet it is too large for a full read.
struct Expected {
    std::optional<Failure> fullRead; // nothing: reads as a base
    Head header;
    bool listed;
};

// Keyed by the what of each hostile file. The test looks rows up with at(), which throws for an
// unknown key, so a file added to hostile::files() needs a row here.
const std::map<std::string, Expected>& expectations() {
    static const std::map<std::string, Expected> all = {
        {"a FIFO", {Failure::FormatError, Head::Fails, false}},
        {"a link to an endless device", {Failure::FormatError, Head::Fails, false}},
        {"a huge sparse file", {Failure::FormatError, Head::Topic, true}},
        {"a folder named like a base", {Failure::FormatError, Head::Fails, false}},
        {"a Windows-1251 file name", {std::nullopt, Head::Topic, true}},
        {"an ill-formed UTF-8 file name", {std::nullopt, Head::Topic, true}},
        {"a name with a tab and a line break", {std::nullopt, Head::Topic, true}},
        {"a header line of 3 MiB zeros", {Failure::WrongHeader, Head::NotBase, false}},
        {"rich text in every field", {std::nullopt, Head::Topic, true}},
        {"a huge sparse file of zeros", {Failure::WrongHeader, Head::NotBase, false}},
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

        // The lambda may capture path by reference, because returnsPromptly comes back only when
        // the task is done.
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
        // Reading the whole file fails where even the header cannot be read, and also for the
        // sparse files, whose size is too large to hold although their first lines can be read.
        EXPECT_EQ(!bytes, want.header == Head::Fails || file.kind == hostile::File::Sparse);

        const bse::TopicListing listing =
            returnsPromptly("the topic listing", [&] { return bse::listTopics(dir.path()); });
        // A hostile file on its own in the folder must not stop the listing: it is either a topic
        // or passed over.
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
    // Relies on the order of hostile::files(); the check of the kind below fails if another entry
    // moves into this place.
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
    // The full read words its failure in its own way, so only the reason is looked for in the
    // detail.
    EXPECT_NE(full.error().detail.find("слишком велик"), std::string::npos);
}

TEST(HostileTexts, EveryFieldReadsAndSavesAsItStands) {
    for (const hostile::Text& t : hostile::texts()) {
        SCOPED_TRACE(t.what);
        // baseWith puts the same bytes into the title and into the question's text, hint and
        // answers, so one read tries a text in each of these places.
        const bse::Result<bse::Base> r = bse::readBase(hostile::baseWith(t.bytes));
        ASSERT_TRUE(r) << r.error().detail;
        EXPECT_EQ(r->title, t.bytes);
        ASSERT_EQ(r->questions.size(), 1u);
        EXPECT_EQ(r->questions[0].text, t.bytes);
        EXPECT_EQ(r->questions[0].hint, t.bytes);
        EXPECT_EQ(r->questions[0].answers[3], t.bytes);

        testfs::TempDir dir;
        // The round trip compares the BaseData before the save with the one made from the file
        // read back, so a byte changed in a compared field on the way out or in is noticed.
        const bse::BaseData data = bse::toData(*r);
        ASSERT_TRUE(bse::saveBase(dir / "t.bse", data));
        const bse::Result<bse::Base> again = bse::readBaseFile(dir / "t.bse");
        ASSERT_TRUE(again);
        EXPECT_EQ(bse::toData(*again), data);
    }
}

TEST(HostileFiles, AWrongHeaderIsKnownFromTheFirstBlock) {
    // Line 1 is no header. A file past the first 64 KiB is a wrong header at
    // once; one within them is read whole and may still have no questions.
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Failure> failure; // nothing: reads as a base
    };
    const std::size_t block = bse::detail::kFirstBlock;
    const std::string tail(4 << 20, 'x');
    const std::string base = testfs::sampleBase(2);
    const Case cases[] = {
        {"no marker anywhere", "not a base\r\n" + tail, Failure::WrongHeader},
        {"a marker far behind", "not a base\r\n" + tail + "[QUESTION]=q\r\n", Failure::WrongHeader},
        {"a marker across a read boundary",
         "n\r\n" + std::string((1 << 16) - 8, 'x') + "[QUESTION]", Failure::WrongHeader},
        {"a marker in line 1", "[QUESTION]=no header\r\n" + tail, Failure::WrongHeader},
        {"the header in other case", "[varnekonbasefile.2.0]\r\n[QUESTION]=q\r\n",
         Failure::WrongHeader},
        {"no marker, all within the block", "not a base\r\n" + std::string(block - 12, 'x'),
         Failure::NoQuestions},
        {"no marker, one byte past the block", "not a base\r\n" + std::string(block - 11, 'x'),
         Failure::WrongHeader},
        {"one line of zeros past the block", std::string(block + 1, '\0'), Failure::WrongHeader},
        {"the header ending the first block of a long line 1",
         std::string(block - bse::kHeader.size(), 'x') + base, std::nullopt},
        {"the header just past the first block of a long line 1",
         std::string(block - bse::kHeader.size() + 1, 'x') + base, Failure::WrongHeader},
        {"a base with a long tail after its flags", base + tail, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        testfs::writeBytes(dir / "b.bse", c.bytes);
        // With keepQuestions off the questions are still counted, so questionCount must come out
        // as 2 in this mode too.
        bse::ReadOptions counting;
        counting.keepQuestions = false;
        // The same bytes go through file and memory, keeping and only counting, and through the
        // piecewise reader. All five must give the same answer, so that the verdict does not
        // depend on how the bytes arrive.
        const bse::Result<bse::Base> reads[] = {
            bse::readBaseFile(dir / "b.bse"),
            bse::readBaseFile(dir / "b.bse", counting),
            bse::readBase(c.bytes),
            bse::readBase(c.bytes, counting),
            bse::detail::readInPieces(c.bytes, 4096, 1000),
        };
        for (const bse::Result<bse::Base>& r : reads) {
            if (!c.failure) {
                ASSERT_TRUE(r) << r.error().detail;
                EXPECT_EQ(r->questionCount, 2u);
                continue;
            }
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().failure, *c.failure) << r.error().detail;
            if (*c.failure == Failure::WrongHeader) {
                EXPECT_EQ(r.error().line, 1u);
            }
        }
    }
}

// The bytes this thread has read from files so far.
std::uint64_t bytesReadByThisThread() {
    // The file holds pairs of a key and a number. rchar counts the bytes that read calls returned,
    // cached data and the holes of sparse files included. It covers the calling thread alone, so
    // code measured with it must read on the test's own thread and not through returnsPromptly.
    std::ifstream io("/proc/thread-self/io");
    for (std::string key; io >> key;) {
        std::uint64_t value = 0;
        io >> value;
        if (key == "rchar:")
            return value;
    }
    // Reached when the file cannot be opened or has no such key. Two zeros would make every
    // difference look small, which is why the tests first assert that the file opens.
    return 0;
}

// A sparse file of size bytes that starts with head.
bool makeSparse(const fs::path& path, std::string_view head, unsigned long long size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // The head is written first and the file then extended, so the rest is a hole that reads as
    // zeros and takes almost no disk space. An empty head passes as well, since 0 bytes written
    // equals its size.
    const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                    ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

TEST(HostileFiles, AHugeFileIsRefusedWithoutReadingItsRest) {
    ASSERT_TRUE(std::ifstream("/proc/thread-self/io")) << "no per-thread read counts here";
    struct Case {
        const char* what;
        std::string head;
        unsigned long long size;
        Failure failure;
        const char* detail; // a part of the failure's detail
    };
    const Case cases[] = {
        {"3 GB of zeros", "", 3'000'000'000ULL, Failure::WrongHeader, "строка 1"},
        {"900 MB with a wrong first line", "PK\x03\x04 not a base\r\n[QUESTION]=q\r\n",
         900'000'000ULL, Failure::WrongHeader, "строка 1"},
        {"100 GB behind a header", "[VarnekonBaseFile.2.0]\r\n//big\r\n", hostile::kSparseBytes,
         Failure::FormatError, "слишком велик"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        const fs::path path = dir / "big.bse";
        ASSERT_TRUE(makeSparse(path, c.head, c.size));
        bse::ReadOptions counting;
        counting.keepQuestions = false;
        for (const bse::ReadOptions& options : {bse::ReadOptions{}, counting}) {
            // Only the difference counts, as the thread has read other files before. It includes
            // the few bytes of reading the counter itself, which the limit of 1 MiB easily covers.
            const std::uint64_t before = bytesReadByThisThread();
            const bse::Result<bse::Base> r = bse::readBaseFile(path, options);
            const std::uint64_t read = bytesReadByThisThread() - before;
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().failure, c.failure);
            EXPECT_NE(r.error().detail.find(c.detail), std::string::npos) << r.error().detail;
            EXPECT_EQ(r.error().path, path);
            EXPECT_LT(read, 1u << 20) << "bytes read: " << read;
        }
    }
}

TEST(HostileFiles, TheHeaderReadOfAnEndlessLineTwoTakesItsFirstMiB) {
    ASSERT_TRUE(std::ifstream("/proc/thread-self/io")) << "no per-thread read counts here";
    testfs::TempDir dir;
    ASSERT_TRUE(
        makeSparse(dir / "endless.bse", "[VarnekonBaseFile.2.0]\r\n//", hostile::kSparseBytes));
    // 1,048,576 bytes, the most that the header read takes from a file whose second line does not
    // end.
    const std::size_t limit = 1 << 20;
    const std::uint64_t before = bytesReadByThisThread();
    const bse::Result<bse::Header> header = bse::readHeaderFile(dir / "endless.bse");
    const bse::Result<std::vector<std::string>> lines =
        bse::readLeadingLines(dir / "endless.bse", 2);
    const bse::TopicListing listing = bse::listTopics(dir.path());
    // Three reads of up to 1 MiB each stay below four, with one left for reading ahead and for the
    // counter.
    EXPECT_LT(bytesReadByThisThread() - before, 4 * limit);

    ASSERT_TRUE(header) << header.error().detail;
    EXPECT_TRUE(header->topic);
    // The header has 22 characters, its line end 2 and the slashes 2, so 1,048,576 - 26 =
    // 1,048,550 zeros remain for the title. readLeadingLines keeps the slashes, which makes its
    // second line two longer.
    EXPECT_EQ(header->title, std::string(limit - bse::kHeader.size() - 4, '\0'));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[1].size(), limit - bse::kHeader.size() - 2);
    EXPECT_FALSE(listing.failure);
    ASSERT_EQ(listing.topics.size(), 1u);
    EXPECT_EQ(listing.topics[0].title, header->title);
    // The same bytes from memory give the same title.
    const std::string head = "[VarnekonBaseFile.2.0]\r\n//" + std::string(2 * limit, '\0');
    // The text in memory has 2 MiB of zeros behind the slashes, so the titles can only be equal if
    // the memory reader cuts at the same place.
    EXPECT_EQ(bse::readHeader(head)->title, header->title);
}

// Holds an open-file-description lock on path, as a save in progress does.
class LiveTemporary {
public:
    // Creates the file if needed, so the test gets a temporary that exists and is locked in one
    // step. The lock covers the file from its start to whatever end it has.
    explicit LiveTemporary(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // Without a descriptor the lock is not tried, so locked() is true only when both the open
        // and the lock worked.
        locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
    // Closing the descriptor ends the lock, so the object has to live until the save under test is
    // over.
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
    // The two that must go have the base's hidden name followed by six characters, with or without
    // .tmp. "notes" has only five, and the last two entries differ in the base name or lack the
    // leading dot.
    const Entry entries[] = {
        {".b.bse.Ab12Cd.tmp", false}, // left by a save that was killed
        {".b.bse.Xy98Zw", false},     // the older form of the name
        {".b.bse.notes", true},       // not a temporary
        {".c.bse.Ab12Cd.tmp", true},  // another base's
        {"b.bse.Ab12Cd.tmp", true},   // not hidden: not ours
    };
    for (const Entry& e : entries)
        testfs::writeBytes(dir / e.name, std::string(1000, 'x'));
    // Live01 fits the pattern of a leftover just as Ab12Cd does. Only the lock tells the save that
    // this one is still in use.
    LiveTemporary live(dir / ".b.bse.Live01.tmp");
    ASSERT_TRUE(live.locked());

    // The base is read before the save starts, so it is saved over itself and only the files
    // around it can change.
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
    // One entry in the folder means that no temporary was left by any of the 20 saves.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // The last round has i = 19 and saves 3 + 19 = 22 questions.
    EXPECT_EQ(bse::readBaseFile(dir / "b.bse")->questionCount, 22u);
}

// A save that puts a new file in the base's place starts with this process's group and a mode of
// its own, so both have to be carried over from the old file.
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
        // The group is set before the mode, because chown may clear the set-group-id bit that the
        // last row needs. An owner of -1 leaves the owner as it is. The skip leaves the whole
        // test, not only this row.
        if (::chown(base.c_str(), static_cast<uid_t>(-1), c.group) != 0)
            GTEST_SKIP() << "this user may not give the file another group";
        ASSERT_EQ(::chmod(base.c_str(), c.mode), 0);
        ASSERT_TRUE(bse::saveBase(base, bse::toData(*bse::readBase(testfs::sampleBase(2)))));
        struct stat st {};
        ASSERT_EQ(::stat(base.c_str(), &st), 0);
        // The mask drops the file type but keeps the set-group-id bit, so 02660 is compared in
        // full.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(bse::readBaseFile(base)->questionCount, 2u);
    }
}

TEST(AtomicSaveFiles, WhatIsNoRegularFileIsNeverReplaced) {
    for (const hostile::File& file : hostile::files()) {
        // Only these two kinds are tried: a save over a regular file is meant to replace it.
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
        // The refused save must not leave a temporary beside the FIFO or folder either.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

} // namespace
