// SPDX-License-Identifier: GPL-3.0-or-later
// The lock around a read-modify-write of a shared file.
#include "filelock.h"
#include "testfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Adds one to the decimal number held in the locked file, in place. The
// lock is waited for as long as a loaded machine may need: this is about no
// update being lost, the bounded wait has tests of its own (eight processes
// polling for one lock may each be passed over for seconds under load).
void increment(const std::filesystem::path& path) {
    // The lock object lives to the end of the function, so the read, the truncation and the write
    // below all run under one hold of the lock.
    bse::FileLock lock(path, std::chrono::minutes(2));
    ASSERT_TRUE(lock.locked()) << lock.error().detail;
    char buf[32] = {};
    const ssize_t n = ::pread(lock.fd(), buf, sizeof buf - 1, 0);
    // A new or empty file gives n = 0 and counts as 0, so the first call writes 1. Without that
    // case std::stol would throw on the empty string.
    const long value = n > 0 ? std::stol(std::string(buf, static_cast<std::size_t>(n))) : 0;
    const std::string next = std::to_string(value + 1);
    // After the truncation the file is empty until pwrite returns, and a process reading it then
    // would start again from 0. The lock keeps the others out of that gap.
    ASSERT_EQ(::ftruncate(lock.fd(), 0), 0);
    ASSERT_EQ(::pwrite(lock.fd(), next.data(), next.size(), 0), static_cast<ssize_t>(next.size()));
}

} // namespace

TEST(FileLock, ProcessesChangingOneFileAtOnceLoseNoUpdate) {
    testfs::TempDir dir;
    const auto counter = dir / "counter";
    // 8 processes adding 200 each must end at 1600. Two that read the same value would both write
    // the same successor and leave the total short.
    constexpr int kProcesses = 8, kEach = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // A failed ASSERT in increment returns from that function only, so the child reports
        // failures through its exit status. It leaves by _exit so that it neither runs the
        // destructors of objects copied by the fork nor goes on with the parent's tests.
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i)
                increment(counter);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a
        // child killed by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(testfs::readBytes(counter), std::to_string(kProcesses * kEach));
}

TEST(FileLock, RefusesWhatIsNotARegularFileWithoutBlocking) {
    testfs::TempDir dir;
    const auto fifo = dir / "fifo";
    // Opening a FIFO for one direction normally waits until the other end is opened. Nobody opens
    // the other end here, so a lock that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    // The last path fails because its folder is missing. A missing file in an existing folder is
    // no failure: the lock creates it, as the append test shows.
    for (const auto& path : {fifo, dir / "folder", dir / "missing" / "file"}) {
        const bse::FileLock lock(path);
        EXPECT_FALSE(lock.locked()) << path;
        EXPECT_EQ(lock.error().failure, bse::Failure::CannotLock) << path;
        EXPECT_EQ(lock.error().path, path);
        EXPECT_NE(lock.error().errorNumber, 0) << path;
        EXPECT_FALSE(lock.error().detail.empty()) << path;
    }
}

// A link planted in a shared folder in the place of the journal or the log
// is refused with a reason that says so, and what it points to is untouched.
TEST(FileLock, RefusesASymbolicLinkAndLeavesItsTargetAlone) {
    testfs::TempDir dir;
    const auto target = dir / "teachers-file.txt";
    testfs::writeBytes(target, "150 lines of the teacher's\n");
    const auto link = dir / "Result.res";
    std::filesystem::create_symlink(target, link);
    const bse::FileLock lock(link);
    ASSERT_FALSE(lock.locked());
    EXPECT_EQ(lock.error().failure, bse::Failure::CannotLock);
    EXPECT_EQ(lock.error().path, link);
    EXPECT_NE(lock.error().detail.find("символьная ссылка"), std::string::npos)
        << lock.error().detail;
    // An append through a refused lock must fail by itself, without the caller having asked
    // locked() first.
    EXPECT_FALSE(lock.append("a run\r\n"));
    EXPECT_EQ(testfs::readBytes(target), "150 lines of the teacher's\n");
    // A dangling link creates nothing where it points either.
    const auto dangling = dir / "Results.csv";
    // An open with O_CREAT that followed the link would create elsewhere.csv, so the check looks
    // for the target, not for the link.
    std::filesystem::create_symlink(dir / "elsewhere.csv", dangling);
    EXPECT_FALSE(bse::FileLock(dangling).locked());
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.csv"));
}

TEST(FileLock, AppendWritesAtTheEndOrLeavesTheFileAsItWas) {
    // With "one\r\n" in place the file holds 5 bytes. A limit of 9 leaves room for 4 of the 17
    // bytes added, so a part is written and must be taken back; a limit of 5 leaves room for none.
    struct Case {
        const char* what;
        std::string before, added;
        rlim_t room; // bytes the file may grow to; 0 for no limit
        std::string after;
    } cases[] = {
        {"to a missing file", "", "one\r\n", 0, "one\r\n"},
        {"after what is there", "one\r\n", "two\r\n", 0, "one\r\ntwo\r\n"},
        {"past a size limit, part way", "one\r\n", "a longer record\r\n", 9, "one\r\n"},
        {"past a size limit, not at all", "one\r\n", "two\r\n", 5, "one\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        const auto file = dir / "log";
        // An empty before means that the file is not made at all, so the lock has to create it.
        if (!c.before.empty())
            testfs::writeBytes(file, c.before);
        const bse::FileLock lock(file);
        ASSERT_TRUE(lock.locked()) << lock.error().detail;
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Passing the size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with EFBIG instead.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.room) {
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one back without special rights.
            rlimit small = saved;
            small.rlim_cur = c.room;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        // The result is kept and checked later, because the limit holds for every file this
        // process writes and has to be lifted before anything else is done.
        const bse::Result<void> appended = lock.append(c.added);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(testfs::readBytes(file), c.after);
        EXPECT_EQ(static_cast<bool>(appended), c.room == 0);
        if (!appended) {
            EXPECT_EQ(appended.error().failure, bse::Failure::CannotWrite);
            EXPECT_EQ(appended.error().path, file);
            // In the 9-byte case the system first accepts 4 bytes as a short write, and EFBIG
            // comes only from a further attempt. The append must go on after a short write to
            // learn the reason.
            EXPECT_EQ(appended.error().errorNumber, EFBIG);
        }
    }
}

TEST(FileLock, AppendWithoutTheLockTellsWhyTheLockFailed) {
    testfs::TempDir dir;
    const bse::FileLock lock(dir / "missing" / "file");
    ASSERT_FALSE(lock.locked());
    const bse::Result<void> appended = lock.append("record\r\n");
    ASSERT_FALSE(appended);
    // The failure is the lock's own, CannotLock, not CannotWrite: no write was tried.
    EXPECT_EQ(appended.error().failure, bse::Failure::CannotLock);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

namespace {

// An open-file-description lock on the whole of path, as another program
// holds one: it conflicts with every record lock, this process's own too.
struct HeldLock {
    // Stays -1 when either the open or the lock fails, so a test needs only fd >= 0 to know that
    // the lock is held.
    int fd = -1;
    explicit HeldLock(const std::filesystem::path& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // The zeros matter: start 0 with length 0 covers the file to its end however far it grows,
        // and F_OFD_SETLK requires l_pid to be 0.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Closing the only descriptor of the open file drops the lock. Setting fd to -1 lets the
    // destructor call this again without closing a number that may since belong to another file.
    void release() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

} // namespace

TEST(FileLock, ALockHeldForTheWholeWaitCountsAsAFileThatCannotBeWritten) {
    testfs::TempDir dir;
    const auto file = dir / "Result.res";
    testfs::writeBytes(file, "one\r\n");
    HeldLock other(file);
    ASSERT_GE(other.fd, 0) << std::strerror(errno);
    // The other lock outlives this wait, so the full 200 ms pass before the answer is EAGAIN.
    const bse::FileLock lock(file, std::chrono::milliseconds(200));
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(lock.error().failure, bse::Failure::CannotLock);
    EXPECT_EQ(lock.error().errorNumber, EAGAIN);
    EXPECT_EQ(lock.error().detail, "Файл занят другой программой");
    EXPECT_EQ(lock.error().path, file);
    EXPECT_FALSE(lock.append("two\r\n"));
    EXPECT_EQ(testfs::readBytes(file), "one\r\n");
}

TEST(FileLock, ALockReleasedDuringTheWaitIsTaken) {
    testfs::TempDir dir;
    const auto file = dir / "Results.csv";
    HeldLock other(file);
    ASSERT_GE(other.fd, 0) << std::strerror(errno);
    std::thread releaser([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.release();
    });
    const bse::FileLock lock(file);
    // Joined before the first ASSERT, since a failed one returns from the test and destroying a
    // joinable thread ends the program.
    releaser.join();
    ASSERT_TRUE(lock.locked()) << lock.error().detail;
    EXPECT_TRUE(lock.append("record\r\n"));
    EXPECT_EQ(testfs::readBytes(file), "record\r\n");
}

TEST(FileLock, AnotherProcessHoldingTheLockIsWaitedForABoundedTime) {
    testfs::TempDir dir;
    const auto file = dir / "Results.csv";
    int locked[2], done[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds the lock until the parent writes to done.
        const bse::FileLock held(file);
        // The child reports a failed lock too, so that the parent's read below gets an answer and
        // the test fails on 'n' instead of waiting.
        const char ok = held.locked() ? 'y' : 'n';
        [[maybe_unused]] const ssize_t w = ::write(locked[1], &ok, 1);
        char c;
        [[maybe_unused]] const ssize_t r = ::read(done[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    // Until this byte arrives the child may not have the lock yet, and the parent could take it
    // first.
    ASSERT_EQ(::read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    {
        const bse::FileLock lock(file, std::chrono::milliseconds(100));
        EXPECT_FALSE(lock.locked());
        EXPECT_EQ(lock.error().errorNumber, EAGAIN);
    }
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    // The child's lock goes with its process, so the parent waits for its end before trying again;
    // 100 ms are then enough.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bse::FileLock lock(file, std::chrono::milliseconds(100));
    EXPECT_TRUE(lock.locked()) << lock.error().detail;
    for (const int fd : {locked[0], locked[1], done[0], done[1]})
        ::close(fd);
}
