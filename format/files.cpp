// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files: whole, their first lines, the header test and topic folders.
#include "base.h"

#include "failure.h"
#include "internal.h"
#include "lines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace bse {
using namespace detail;
namespace fs = std::filesystem;

namespace detail {

FileReader::~FileReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

Error tooLarge(const fs::path& path) {
    Error e = systemError(Failure::CannotRead, path, EFBIG);
    e.detail = kTooLarge;
    return e;
}

} // namespace

// Only a regular file is opened, and never with a wait: O_NONBLOCK keeps a
// FIFO or a device from hanging the open, and anything but a regular file is
// refused before a byte is read.
Result<void> FileReader::openToHold(const fs::path& path, Links links) {
    if (Result<void> opened = open(path, links); !opened)
        return opened;
    return fitsToHold();
}

// Refused by its size before any memory is taken: a huge or sparse file
// gets a reason, not an allocation failure.
Result<void> FileReader::fitsToHold() const {
    if (sizeHint_ > kMaxFileBytes)
        return tooLarge(*path_);
    return {};
}

Result<void> FileReader::open(const fs::path& path, Links links) {
    path_ = &path;
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    do
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        return links == Links::Refuse ? linkOrSystemError(Failure::CannotRead, path, errno)
                                      : systemError(Failure::CannotRead, path, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        const bool special = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        ::close(fd_);
        fd_ = -1;
        Error error = systemError(Failure::CannotRead, path, e);
        if (special)
            error.detail = kNotRegular;
        return error;
    }
    // O_NONBLOCK, there so that opening a FIFO does not wait for a writer,
    // stays set: it changes nothing for a regular file, and clearing it
    // would cost two more system calls per file in a folder of thousands.
    sizeHint_ = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return {};
}

Result<std::size_t> FileReader::read(char* data, std::size_t size) {
    while (true) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return systemError(Failure::CannotRead, *path_, errno);
    }
}

Result<std::size_t> FileReader::readStart(char* data, std::size_t size) {
    return readAt(data, size, 0);
}

Result<std::size_t> FileReader::readAt(char* data, std::size_t size, std::uint64_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, data + done, size - done, static_cast<off_t>(at + done));
        if (n == 0)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            return systemError(Failure::CannotRead, *path_, errno);
    }
    return done;
}

} // namespace detail

Result<std::string> readFile(const fs::path& path) {
    return readFile(path, Links::Follow);
}

Result<std::string> readFile(const fs::path& path, Links links) {
    FileReader file;
    if (Result<void> opened = file.openToHold(path, links); !opened)
        return opened.error();
    std::string out;
    if (file.sizeHint() > 0) {
        out.reserve(file.sizeHint());
        preferHugePages(out.data(), out.capacity());
    }
    char chunk[1 << 16];
    while (true) {
        const Result<std::size_t> n = file.read(chunk, sizeof chunk);
        if (!n)
            return n.error();
        if (*n == 0)
            break;
        out.append(chunk, *n);
        // A file that grows while it is read stops at the limit too.
        if (out.size() > kMaxFileBytes)
            return tooLarge(path);
    }
    return out;
}

namespace {

// The most the leading lines take of a file: a line 2 of a sparse or endless
// file is cut here, not held whole.
constexpr std::size_t kLeadingLimit = std::size_t{1} << 20;

// The bytes of a file from its start to at least its count-th line end (all
// of it when it has fewer lines), but no more than kLeadingLimit bytes, or
// fewer once the first line is known to be longer than firstLineLimit. Reads
// block by block straight into the result and looks no further than the line
// ends it needs.
Result<std::string> leadingBytes(const fs::path& path, std::size_t count,
                                 std::size_t firstLineLimit = std::string::npos) {
    constexpr std::size_t kBlock = 4096;
    FileReader file;
    if (Result<void> opened = file.open(path); !opened)
        return opened.error();
    std::string bytes;
    std::size_t ends = 0;
    while (ends < count) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kBlock);
        const Result<std::size_t> n = file.read(bytes.data() + at, kBlock);
        if (!n)
            return n.error();
        bytes.resize(at + *n);
        if (*n == 0)
            break;
        for (const char* p = bytes.data() + at; ends < count;) {
            const auto* lf = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(bytes.data() + bytes.size() - p)));
            if (!lf)
                break;
            ++ends;
            p = lf + 1;
        }
        // Past the limit line 1 is too long to be a base's header.
        if (ends == 0 && bytes.size() > firstLineLimit)
            break;
        if (bytes.size() >= kLeadingLimit) {
            bytes.resize(kLeadingLimit);
            break;
        }
    }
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
    // Only the first two lines count, and of them no more than a file's
    // header read takes: the bytes past the second line end are left out.
    bytes = bytes.substr(0, kLeadingLimit);
    std::size_t cut = 0;
    for (int n = 0; n < 2 && cut < bytes.size(); ++n) {
        const std::size_t lf = bytes.find('\n', cut);
        cut = lf == std::string_view::npos ? bytes.size() : lf + 1;
    }
    const Lines lines(bytes.substr(0, std::min<std::size_t>(cut, UINT32_MAX - 1)));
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

// Name order: ASCII letters folded to lower case, then, between names equal
// that way, the bytes themselves.
bool lessByName(const std::string& a, const std::string& b) {
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

Result<std::vector<std::string>> baseFileNames(const fs::path& folder) {
    const auto failed = [&](int e) { return systemError(Failure::CannotList, folder, e); };
    std::vector<std::string> names;
    DIR* const dir = ::opendir(folder.c_str());
    if (!dir)
        return failed(errno);
    while (true) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                return failed(error);
            break;
        }
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || !hasBaseExtension(name))
            continue;
        // A link counts as what it points to; the kind is asked only where
        // the listing does not tell it.
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

namespace {

// The header reads of the named files, into heads. A folder of many topics
// is read by several threads: the time goes to opening the files, which the
// system does for each thread at once. A failure at one name leaves the
// names after it unread, where no thread has taken them yet.
void readHeaders(const fs::path& folder, const std::vector<std::string>& names,
                 std::vector<std::optional<Result<Header>>>& heads) {
    constexpr std::size_t kBatch = 64;
    constexpr unsigned kMaxThreads = 8;
    heads.assign(names.size(), std::nullopt);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailed{names.size()};
    const auto work = [&] {
        for (std::size_t from; (from = next.fetch_add(kBatch)) < names.size();) {
            const std::size_t to = std::min(names.size(), from + kBatch);
            for (std::size_t i = from; i < to && i < firstFailed.load(); ++i) {
                heads[i] = readHeaderFile(folder / names[i]);
                if (!*heads[i]) {
                    std::size_t seen = firstFailed.load();
                    while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
                    }
                }
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto helpers = names.size() < 4 * kBatch ? 0u : std::min(cores, kMaxThreads) - 1;
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < helpers; ++k) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads read the rest
        }
    }
    work();
    for (std::thread& t : threads)
        t.join();
}

} // namespace

TopicListing listTopics(const fs::path& folder) {
    TopicListing listing;
    const Result<std::vector<std::string>> names = baseFileNames(folder);
    if (!names) {
        listing.failure = names.error();
        return listing;
    }
    std::vector<std::optional<Result<Header>>> heads;
    readHeaders(folder, *names, heads);
    for (std::size_t i = 0; i < names->size(); ++i) {
        Result<Header>& h = *heads[i];
        if (!h) {
            listing.failure = h.error();
            break;
        }
        if (h->topic)
            listing.topics.push_back({(*names)[i], std::move(h->title)});
    }
    return listing;
}

} // namespace bse
