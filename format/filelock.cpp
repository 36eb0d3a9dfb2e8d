// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelock.h"

#include "failure.h"
#include "internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bse {

FileLock::FileLock(const std::filesystem::path& path) : path_(path) {
    // O_NONBLOCK: a FIFO put in the file's place must not hang the opener; a
    // regular file ignores the flag.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = detail::systemError(Failure::CannotLock, path, errno);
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int rc;
    do
        rc = ::fcntl(fd, F_SETLKW, &whole);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error_ = detail::systemError(Failure::CannotLock, path, errno);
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
