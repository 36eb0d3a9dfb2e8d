// SPDX-License-Identifier: GPL-3.0-or-later
#include "internal.h"

#include "failure.h"

#include "lines.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bse::detail {

// Helpers for cutting and comparing text, advising the kernel about large buffers, turning errno
// values into errors, and sharing a file with its folder's group. The error builders stack:
// errnoText gives the words, systemError adds the path, and linkOrSystemError may replace the
// detail.
std::string_view mid(std::string_view s, std::size_t pos, std::size_t count) {
    // Position 0 wraps to the largest value and fails the test, so it yields empty text like a
    // position past the end.
    return pos - 1 < s.size() ? s.substr(pos - 1, count) : std::string_view{};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithKey(a, b);
}

void preferHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    // Rounded inwards to whole 2 MiB pages: 4 MiB starting at 3 MiB gives 4 to 6 MiB.
    const std::uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (at + size) & ~(kHuge - 1);
    if (to > from)
        // advice only; the address is the buffer's own, rounded to a huge page
        ::madvise(reinterpret_cast<void*>(from), to - from, // NOLINT(performance-no-int-to-ptr)
                  MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

std::string errnoText(int e) {
    return failureText(e);
}

Error systemError(Failure f, const std::filesystem::path& path, int e) {
    return Error{f, 0, path, errnoText(e), e};
}

Error linkOrSystemError(Failure f, const std::filesystem::path& path, int e) {
    Error error = systemError(f, path, e);
    struct stat link {};
    // ELOOP also comes from a loop of links, so lstat checks the path itself.
    if (e == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        error.detail = kSymbolicLink;
    return error;
}

void shareWithFolderGroup(int fd, const std::filesystem::path& folder) {
    struct stat dir {
    }, file{};
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    // Either bit on the folder is enough.
    if (::stat(where.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) ||
        (dir.st_mode & (S_IWGRP | S_ISGID)) == 0 || ::fstat(fd, &file) != 0 ||
        !S_ISREG(file.st_mode))
        return;
    // The group first: a change of group clears set-id bits, which a file
    // of results never carries.
    if (file.st_gid != dir.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
    const mode_t shared = (file.st_mode & 0777) | S_IRGRP | S_IWGRP;
    // Compared with the set-id and sticky bits included, so a file carrying one is changed even
    // when its permissions already fit.
    if (shared != (file.st_mode & 07777))
        (void)::fchmod(fd, shared);
}

} // namespace bse::detail
