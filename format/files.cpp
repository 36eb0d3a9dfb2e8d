// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files: whole, their first lines, the header test and topic folders.
#include "base.h"

#include "internal.h"
#include "lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bse {
using namespace detail;
namespace fs = std::filesystem;

Result<std::string> readFile(const fs::path& path) {
    const auto failed = [&](int e) { return systemError(Failure::CannotRead, path, e); };
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return failed(e);
    }
    std::string out;
    if (st.st_size > 0) {
        out.reserve(static_cast<std::size_t>(st.st_size));
        preferHugePages(out.data(), out.capacity());
    }
    char chunk[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return failed(e);
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// The bytes of a file from its start to at least its count-th line end (all
// of it when it has fewer lines).
Result<std::string> leadingBytes(const fs::path& path, std::size_t count) {
    const auto failed = [&](int e) { return systemError(Failure::CannotRead, path, e); };
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return failed(e);
    }
    std::string bytes;
    std::size_t ends = 0;
    char chunk[4096];
    while (ends < count) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return failed(e);
        }
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        ends += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
        bytes.append(chunk, got);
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
    const Result<std::string> bytes = leadingBytes(path, 2);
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
