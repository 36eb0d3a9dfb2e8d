// SPDX-License-Identifier: GPL-3.0-or-later
// Files created in a classroom's shared folder, and saves by root.
#include "base.h"
#include "filelock.h"
#include "testfs.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A group that is not root's own, when the test may give one (as root).
constexpr gid_t kClassGroup = 60100;
constexpr uid_t kTeacher = 60001;

gid_t folderGroup() {
    return ::geteuid() == 0 ? kClassGroup : ::getegid();
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Sets the umask for the object's life.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

} // namespace

// With umask 022 the first learner's runner used to create the journal and
// the log 0644, and every other learner's run then failed: a folder its group
// shares gets files its group may write, in its group, however they are made.
TEST(SharedFolder, NewFilesAreTheGroupsWhateverTheUmask) {
    struct Folder {
        const char* what;
        mode_t mode;
        bool shared;
    };
    const Folder folders[] = {
        {"setgid and group-writable (2770)", 02770, true},
        {"setgid, sticky (3770)", 03770, true},
        {"group-writable (0770)", 0770, true},
        {"setgid only (2755)", 02755, true},
        {"the owner's alone (0755)", 0755, false},
    };
    struct Maker {
        const char* what;
        std::function<bool(const fs::path&)> make;
    };
    const Maker makers[] = {
        {"a locked file (journal, log, outbox)",
         [](const fs::path& p) { return bse::FileLock(p).locked(); }},
        {"an atomic write (a run's state)",
         [](const fs::path& p) {
             return static_cast<bool>(bse::writeFileAtomically(p, "x\n", bse::Links::Refuse));
         }},
        {"a fresh base",
         [](const fs::path& p) { return static_cast<bool>(bse::writeFreshBase(p)); }},
    };
    const Umask mask(022);
    for (const Folder& f : folders) {
        testfs::TempDir top;
        const fs::path dir = top / "klass";
        fs::create_directory(dir);
        ASSERT_EQ(::chown(dir.c_str(), static_cast<uid_t>(-1), folderGroup()), 0);
        ASSERT_EQ(::chmod(dir.c_str(), f.mode), 0);
        for (const Maker& m : makers) {
            const fs::path file = dir / m.what;
            ASSERT_TRUE(m.make(file)) << f.what << ", " << m.what;
            const struct stat st = statOf(file);
            const std::string where = std::string(f.what) + ", " + m.what;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << where;
            if (f.shared) {
                EXPECT_EQ(st.st_mode & 0777, 0664u) << where;
                EXPECT_EQ(st.st_gid, folderGroup()) << where;
            } else {
                EXPECT_EQ(st.st_mode & 0777, 0644u) << where;
            }
        }
    }
}

// A journal an older version made for its owner alone is mended by the
// owner's next run; a file of another's is left as it is.
TEST(SharedFolder, TheOwnersNextLockMendsAFileMadeForTheOwnerAlone) {
    testfs::TempDir top;
    const fs::path dir = top / "klass";
    fs::create_directory(dir);
    ASSERT_EQ(::chown(dir.c_str(), static_cast<uid_t>(-1), folderGroup()), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 02770), 0);
    const fs::path journal = dir / "Results.csv";
    testfs::writeBytes(journal, "date;topic\r\n");
    ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
    ASSERT_TRUE(bse::FileLock(journal).locked());
    EXPECT_EQ(statOf(journal).st_mode & 0777, 0664u);
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another account needs root to be made";
    const fs::path others = dir / "Result.res";
    testfs::writeBytes(others, "a= 1 True= 1 False= 0\r\n");
    ASSERT_EQ(::chown(others.c_str(), kTeacher, kClassGroup), 0);
    ASSERT_EQ(::chmod(others.c_str(), 0640), 0);
    ASSERT_TRUE(bse::FileLock(others).locked());
    EXPECT_EQ(statOf(others).st_mode & 0777, 0640u);
}

// `sudo Quizwright` saving a teacher's base, or root's script rewriting a
// learner's file, leaves the file its owner's and its group's, mode and all.
TEST(SharedFolder, ARootSaveKeepsTheOwnerGroupAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may save a file of another account's";
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> save;
    };
    const Case cases[] = {
        {"an atomic write",
         [](const fs::path& p) { return static_cast<bool>(bse::writeFileAtomically(p, "new\n")); }},
        {"a base saved",
         [](const fs::path& p) {
             const auto base = bse::readBase(bse::freshBaseBytes());
             return base && static_cast<bool>(bse::saveBase(p, bse::toData(*base)));
         }},
        {"a fresh base",
         [](const fs::path& p) { return static_cast<bool>(bse::writeFreshBase(p)); }},
    };
    for (const Case& c : cases) {
        testfs::TempDir dir;
        const fs::path file = dir / "geography.bse";
        testfs::writeBytes(file, "old\n");
        ASSERT_EQ(::chown(file.c_str(), kTeacher, kClassGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        ASSERT_TRUE(c.save(file)) << c.what;
        const struct stat st = statOf(file);
        EXPECT_NE(testfs::readBytes(file), "old\n") << c.what;
        EXPECT_EQ(st.st_uid, kTeacher) << c.what;
        EXPECT_EQ(st.st_gid, kClassGroup) << c.what;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    }
}

// The run's state and anything else written with Links::Refuse is never
// written or read through a link in its place.
TEST(SharedFolder, ALinkInTheFilesPlaceIsRefusedAndItsTargetLeftAlone) {
    testfs::TempDir dir;
    const fs::path target = dir / "teachers-file.txt";
    testfs::writeBytes(target, "the teacher's\n");
    const fs::path link = dir / "Run-pc-1234abcd.state";
    fs::create_symlink(target, link);
    const bse::Result<void> written = bse::writeFileAtomically(link, "a run\n", bse::Links::Refuse);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().path, link);
    EXPECT_NE(written.error().detail.find("символьная ссылка"), std::string::npos)
        << written.error().detail;
    const bse::Result<std::string> read = bse::readFile(link, bse::Links::Refuse);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().detail.find("символьная ссылка"), std::string::npos)
        << read.error().detail;
    EXPECT_EQ(testfs::readBytes(target), "the teacher's\n");
    EXPECT_TRUE(fs::is_symlink(link));
    // A dangling one creates nothing where it points.
    const fs::path dangling = dir / "Run-pc-0000abcd.state";
    fs::create_symlink(dir / "elsewhere", dangling);
    EXPECT_FALSE(bse::writeFileAtomically(dangling, "a run\n", bse::Links::Refuse));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    // Followed as before where links are wanted (a base opened through one).
    EXPECT_TRUE(bse::writeFileAtomically(link, "saved\n"));
    EXPECT_EQ(testfs::readBytes(target), "saved\n");
}
