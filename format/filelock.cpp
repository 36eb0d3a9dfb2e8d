// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelock.h"

#include "failure.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bse {

namespace {

// Takes the write lock on the whole of fd, trying again after pauses that
// grow from 1 to 50 ms while another holder keeps it, until wait has passed.
// 0, or the errno of the last try.
int lockWithin(int fd, std::chrono::milliseconds wait) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::fcntl(fd, F_SETLK, &whole) == 0)
            return 0;
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e != EAGAIN && e != EACCES)
            return e;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return EAGAIN;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// Opens path read-write, creating it when missing; created tells which.
// O_NONBLOCK: a FIFO put in the file's place must not hang the opener; a
// regular file ignores the flag. O_NOFOLLOW: the files locked here (the
// journal, the result log, the outbox) lie in folders many accounts may
// write to, and a link planted in one's place must not have a run write
// through it to whatever it points to (O_EXCL refuses a link, dangling or
// not, as well). -1 with errno when it cannot.
int openOrCreate(const std::filesystem::path& path, bool& created) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    // A file removed between the two opens, by a full log's reset or by
    // hand, is simply created on the next round.
    for (int round = 0; round < 100; ++round) {
        int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno == EINTR)
            continue;
        if (errno != EEXIST)
            return -1;
        do
            fd = ::open(path.c_str(), kFlags);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait)
    : path_(path) {
    bool created = false;
    const int fd = openOrCreate(path, created);
    if (fd < 0) {
        error_ = detail::linkOrSystemError(Failure::CannotLock, path, errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ =
            detail::systemError(Failure::CannotLock, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        if (!S_ISDIR(st.st_mode))
            error_.detail = failureText(kNotRegularFile);
        ::close(fd);
        return;
    }
    // A file of the user's own in a folder its group shares (made now, or
    // by an older version for its owner alone) is made the group's, so that
    // every learner's runner can append to it.
    if (created || st.st_uid == ::geteuid())
        detail::shareWithFolderGroup(fd, path.parent_path());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (const int e = lockWithin(fd, wait); e != 0) {
        // EAGAIN after the wait: "Файл занят другой программой".
        error_ = detail::systemError(Failure::CannotLock, path, e);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

Result<void> FileLock::append(std::string_view bytes) const {
    const auto failed = [&](int error) {
        Error e;
        e.failure = Failure::CannotWrite;
        e.path = path_;
        e.detail = error ? std::strerror(error) : "nothing was written";
        e.errorNumber = error;
        return e;
    };
    if (fd_ < 0)
        return error_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return failed(errno);
    const off_t end = st.st_size;
    // Should the cut fail too, the write's reason is still the one to tell.
    const auto cutBack = [&](int error) {
        Error e = failed(error);
        [[maybe_unused]] const int cut = ::ftruncate(fd_, end);
        return e;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd_, bytes.data() + done, bytes.size() - done, end + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return cutBack(n < 0 ? errno : 0);
        done += static_cast<std::size_t>(n);
    }
    // EINVAL: a file system that has nothing to flush.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return cutBack(errno);
    return {};
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace bse
