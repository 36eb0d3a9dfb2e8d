// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An exclusive lock around a read-modify-write of a file that several
// programs, on one computer or on several over a network share, change.
#include <chrono>
#include <filesystem>
#include <string_view>

#include "result.h"

namespace bse {

// How long a lock is waited for at most: longer than any other program holds
// one to append a record, short enough that nobody waits on a frozen screen.
inline constexpr std::chrono::milliseconds kLockWait{5000};

// Holds an exclusive POSIX record lock (fcntl F_SETLK) on `path`, opened
// read-write and created when missing, for the object's life. A lock that
// another program holds is tried again after short pauses, `wait` long at
// most; then the file counts as one that cannot be written (CannotLock,
// EAGAIN, told as "Файл занят другой программой"). fcntl locks are
// the ones NFS and SMB clients pass to the server, and the kernel drops them
// when the holder dies, so a killed program never leaves the file locked.
// The lock belongs to the file's inode: change the file in place through fd()
// (or under this lock, in a file that is never replaced by a rename).
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path,
                      std::chrono::milliseconds wait = kLockWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when the file is open and locked; otherwise error() says why
    // (CannotLock, with the path, the system's reason and its errno).
    bool locked() const { return fd_ >= 0; }
    const Error& error() const { return error_; }
    // The open descriptor (O_RDWR | O_CLOEXEC), -1 when not locked.
    int fd() const { return fd_; }

    // Appends bytes at the end of the locked file in one write (more only
    // where the system takes part of it) and flushes them to the disk. On a
    // failure the file is cut back to its old end, so that no part of a
    // record is left behind, and CannotWrite tells why, with the path.
    // The appends of the results journal and of the result log.
    Result<void> append(std::string_view bytes) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    Error error_;
};

} // namespace bse
