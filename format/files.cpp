// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files: whole, their first lines, the header test and topic folders.
#include "base.h"

#include "internal.h"
#include "lines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

std::optional<std::string> FileReader::open(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY);
    if (fd_ < 0)
        return errnoText(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd_);
        fd_ = -1;
        return errnoText(e);
    }
    sizeHint_ = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return std::nullopt;
}

std::optional<std::size_t> FileReader::read(char* data, std::size_t size, std::string& reason) {
    while (true) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            reason = errnoText(errno);
            return std::nullopt;
        }
    }
}

} // namespace detail

std::optional<std::string> readFile(const fs::path& path, std::string& out) {
    FileReader file;
    if (auto reason = file.open(path))
        return reason;
    out.clear();
    if (file.sizeHint() > 0) {
        out.reserve(file.sizeHint());
        preferHugePages(out.data(), out.capacity());
    }
    char chunk[1 << 16];
    std::string reason;
    while (true) {
        const auto n = file.read(chunk, sizeof chunk, reason);
        if (!n)
            return reason;
        if (*n == 0)
            break;
        out.append(chunk, *n);
    }
    return std::nullopt;
}

namespace {

// The bytes of a file from its start to at least its count-th line end (all
// of it when it has fewer lines); nothing and the reason when it cannot be read.
// Reads block by block straight into the result and looks no further than
// the line ends it needs.
std::optional<std::string> leadingBytes(const fs::path& path, std::size_t count, std::string& reason) {
    constexpr std::size_t kBlock = 4096;
    FileReader file;
    if (auto why = file.open(path)) {
        reason = *why;
        return std::nullopt;
    }
    std::string bytes;
    std::size_t ends = 0;
    while (ends < count) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kBlock);
        const auto n = file.read(bytes.data() + at, kBlock, reason);
        if (!n)
            return std::nullopt;
        bytes.resize(at + *n);
        if (*n == 0)
            break;
        for (const char* p = bytes.data() + at; ends < count;) {
            const auto* lf =
                static_cast<const char*>(std::memchr(p, '\n', bytes.data() + bytes.size() - p));
            if (!lf)
                break;
            ++ends;
            p = lf + 1;
        }
    }
    return bytes;
}

} // namespace

std::optional<std::vector<std::string>> readLeadingLines(const fs::path& path, std::size_t count,
                                                         std::string& reason) {
    const auto bytes = leadingBytes(path, count, reason);
    if (!bytes)
        return std::nullopt;
    const Lines lines(*bytes);
    std::vector<std::string> result;
    for (std::size_t n = 1; n <= lines.size() && n <= count; ++n)
        result.emplace_back(lines[n]);
    return result;
}

HeaderRead readHeader(std::string_view bytes) {
    // Only the first two lines count: the bytes past the second line end are left out.
    std::size_t cut = 0;
    for (int n = 0; n < 2 && cut < bytes.size(); ++n) {
        const std::size_t lf = bytes.find('\n', cut);
        cut = lf == std::string_view::npos ? bytes.size() : lf + 1;
    }
    const Lines lines(bytes.substr(0, std::min<std::size_t>(cut, UINT32_MAX - 1)));
    HeaderRead h;
    if (lines.size() == 0 || !equalsIgnoringCase(lines[1], "[VARNEKONBASEFILE.2.0]"))
        return h;
    if (lines.size() < 2) {
        h.kind = HeaderRead::Failed;
        h.reason = "Ввод за пределами конца файла";
        return h;
    }
    h.kind = HeaderRead::Topic;
    h.title = mid(lines[2], 3);
    return h;
}

HeaderRead readHeaderFile(const fs::path& path) {
    // The header read goes over the file's own bytes: lines rebuilt from the
    // split lines would lose a CR that stands before the line end.
    std::string reason;
    const auto bytes = leadingBytes(path, 2, reason);
    if (!bytes) {
        HeaderRead h;
        h.kind = HeaderRead::Failed;
        h.reason = reason;
        return h;
    }
    return readHeader(*bytes);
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

std::vector<std::string> baseFileNames(const fs::path& folder, std::string& reason) {
    std::vector<std::string> names;
    DIR* const dir = ::opendir(folder.c_str());
    if (!dir) {
        reason = errnoText(errno);
        return names;
    }
    while (true) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0)
                reason = errnoText(errno);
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
    ::closedir(dir);
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

namespace {

// The header reads of the named files, into heads. A folder of many topics
// is read by several threads: the time goes to opening the files, which the
// system does for each thread at once. A failure at one name leaves the
// names after it unread, where no thread has taken them yet.
void readHeaders(const fs::path& folder, const std::vector<std::string>& names,
                 std::vector<HeaderRead>& heads) {
    constexpr std::size_t kBatch = 64;
    constexpr unsigned kMaxThreads = 8;
    heads.assign(names.size(), HeaderRead{});
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailed{names.size()};
    const auto work = [&] {
        for (std::size_t from; (from = next.fetch_add(kBatch)) < names.size();) {
            const std::size_t to = std::min(names.size(), from + kBatch);
            for (std::size_t i = from; i < to && i < firstFailed.load(); ++i) {
                heads[i] = readHeaderFile(folder / names[i]);
                if (heads[i].kind == HeaderRead::Failed) {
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
    std::string reason;
    const std::vector<std::string> names = baseFileNames(folder, reason);
    if (!reason.empty()) {
        listing.failure = reason;
        return listing;
    }
    std::vector<HeaderRead> heads;
    readHeaders(folder, names, heads);
    for (std::size_t i = 0; i < names.size(); ++i) {
        HeaderRead& h = heads[i];
        if (h.kind == HeaderRead::NotBase)
            continue;
        if (h.kind == HeaderRead::Failed) {
            listing.failure = names[i] + ": " + h.reason;
            break;
        }
        listing.topics.push_back({names[i], std::move(h.title)});
    }
    return listing;
}

} // namespace bse
