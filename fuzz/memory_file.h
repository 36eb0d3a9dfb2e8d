// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fuzzed bytes as an unnamed file in memory, for the readers that take a path.
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzing {

class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("fuzz", 0)) {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        complete_ = fd_ >= 0 && done == bytes.size();
    }
    ~MemoryFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Whether the file holds every byte; a target skips its file checks otherwise.
    bool complete() const { return complete_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
    bool complete_ = false;
};

} // namespace fuzzing
