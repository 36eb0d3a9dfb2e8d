// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files: whole, their first lines, the header test and topic folders.
#include "base.h"

#include "internal.h"
#include "lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bse {
using namespace detail;
namespace fs = std::filesystem;

namespace {

// Opens path for reading only when it is a regular file, without ever
// blocking: O_NONBLOCK keeps a FIFO or a device from hanging the open, and
// anything but a regular file is refused before a byte is read. Gives the
// descriptor (blocking again) and the file's size.
Result<int> openRegular(const fs::path& path, std::size_t& size) {
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return systemError(Failure::CannotRead, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        Error error = systemError(Failure::CannotRead, path, e);
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            error.detail = kNotRegular;
        return error;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

Error tooLarge(const fs::path& path) {
    Error e = systemError(Failure::CannotRead, path, EFBIG);
    e.detail = kTooLarge;
    return e;
}

// Reads into out until limit bytes are there or the file ends; false with
// errno set on a read error.
bool readUpTo(int fd, std::string& out, std::size_t limit) {
    char chunk[1 << 16];
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

Result<std::string> detail::readFileUnless(const fs::path& path,
                                           const std::function<bool(std::string_view)>& refuseLine1,
                                           bool& refused, std::string_view scanFor, bool& found) {
    refused = false;
    found = false;
    std::size_t size = 0;
    const Result<int> opened = openRegular(path, size);
    if (!opened)
        return opened.error();
    const int fd = *opened;
    const auto failed = [&](int e) {
        ::close(fd);
        return systemError(Failure::CannotRead, path, e);
    };
    // Checked before any memory is taken: a huge or sparse file is refused
    // with a reason, not an allocation failure.
    if (size > kMaxFileBytes) {
        ::close(fd);
        return tooLarge(path);
    }
    std::string out;
    if (size > 0) {
        out.reserve(size);
        preferHugePages(out.data(), out.capacity());
    }
    if (refuseLine1) {
        // Line 1 first, so that a file that is no base is known without
        // holding the rest.
        std::size_t want = std::min<std::size_t>(std::max<std::size_t>(size, 1), 1 << 16);
        bool ok;
        while ((ok = readUpTo(fd, out, std::min(want, kMaxFileBytes + 1))) &&
               out.find('\n') == std::string::npos && out.size() == want && want <= kMaxFileBytes)
            want *= 2;
        if (!ok)
            return failed(errno);
        const std::size_t lf = out.find('\n');
        if (!out.empty() && refuseLine1(std::string_view(out).substr(0, lf))) {
            // The rest is only searched for scanFor, never held.
            refused = true;
            found = out.find(scanFor) != std::string::npos;
            const std::size_t keep = scanFor.empty() ? 0 : scanFor.size() - 1;
            std::string window = out.substr(out.size() - std::min(out.size(), keep));
            out = std::string();
            while (!found) {
                const std::size_t before = window.size();
                if (!readUpTo(fd, window, before + (1 << 16)))
                    return failed(errno);
                if (window.size() == before)
                    break;
                found = window.find(scanFor) != std::string::npos;
                window.erase(0, window.size() - std::min(window.size(), keep));
            }
            ::close(fd);
            return std::string();
        }
    }
    // A file that grows while it is read stops at the limit too.
    if (!readUpTo(fd, out, kMaxFileBytes + 1))
        return failed(errno);
    ::close(fd);
    if (out.size() > kMaxFileBytes)
        return tooLarge(path);
    return out;
}

Result<std::string> readFile(const fs::path& path) {
    bool refused = false, found = false;
    return readFileUnless(path, {}, refused, {}, found);
}

namespace {

// The bytes of a file from its start to at least its count-th line end (all
// of it when it has fewer lines), or fewer once the first line is known to be
// longer than firstLineLimit.
Result<std::string> leadingBytes(const fs::path& path, std::size_t count,
                                 std::size_t firstLineLimit = std::string::npos) {
    std::size_t size = 0;
    const Result<int> opened = openRegular(path, size);
    if (!opened)
        return opened.error();
    const int fd = *opened;
    std::string bytes;
    std::size_t ends = 0;
    char chunk[4096];
    // Past the limit the lines are too long to be a base's: what was read
    // stands for the rest.
    while (ends < count && bytes.size() < kMaxFileBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return systemError(Failure::CannotRead, path, e);
        }
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        ends += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
        bytes.append(chunk, got);
        if (ends == 0 && bytes.size() > firstLineLimit)
            break;
    }
    ::close(fd);
    return bytes;
}

} // namespace

Result<std::vector<std::string>> readLeadingLines(const fs::path& path, std::size_t count) {
    const Result<std::string> bytes = leadingBytes(path, count);
    if (!bytes)
        return bytes.error();
    const Lines lines(*bytes);
    std::vector<std::string> result;
    for (std::size_t n = 1; n <= lines.size() && n <= count; ++n)
        result.emplace_back(lines[n]);
    return result;
}

Result<Header> readHeader(std::string_view bytes) {
    const Lines lines(bytes.substr(0, std::min<std::size_t>(bytes.size(), UINT32_MAX - 1)));
    Header h;
    if (lines.size() == 0 || !equalsIgnoringCase(lines[1], "[VARNEKONBASEFILE.2.0]"))
        return h;
    if (lines.size() < 2)
        return Error{Failure::PastEnd, 2, {}, std::string(message(Failure::PastEnd)), 0};
    h.topic = true;
    h.title = mid(lines[2], 3);
    return h;
}

Result<Header> readHeaderFile(const fs::path& path) {
    // The header read goes over the file's own bytes: lines rebuilt from the
    // split lines would lose a CR that stands before the line end.
    // A line 1 longer than the header and its CR cannot equal the header, so
    // a file of one endless line is known as no base after a few bytes.
    const Result<std::string> bytes = leadingBytes(path, 2, kHeader.size() + 1);
    if (!bytes)
        return bytes.error();
    Result<Header> h = readHeader(*bytes);
    if (!h) {
        Error e = h.error();
        e.path = path;
        return e;
    }
    return h;
}

namespace {

bool hasBaseExtension(std::string_view name) {
    return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".bse");
}

bool lessByName(const std::string& a, const std::string& b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto ia = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y)); });
    const auto ib = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(),
        [&](char x, char y) { return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y)); });
    return ia != ib ? ia : a < b;
}

} // namespace

Result<std::vector<std::string>> baseFileNames(const fs::path& folder) {
    const auto failed = [&](const std::error_code& ec) {
        return Error{Failure::CannotList, 0, folder, ec.message(), ec.value()};
    };
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec)
        return failed(ec);
    for (; it != end; it.increment(ec)) {
        if (ec)
            return failed(ec);
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        std::string n = it->path().filename().string();
        if (hasBaseExtension(n))
            names.push_back(std::move(n));
    }
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

TopicListing listTopics(const fs::path& folder) {
    TopicListing listing;
    const Result<std::vector<std::string>> names = baseFileNames(folder);
    if (!names) {
        listing.failure = names.error();
        return listing;
    }
    for (const std::string& n : *names) {
        Result<Header> h = readHeaderFile(folder / n);
        if (!h) {
            listing.failure = h.error();
            break;
        }
        if (h->topic)
            listing.topics.push_back({n, std::move(h->title)});
    }
    return listing;
}

} // namespace bse
