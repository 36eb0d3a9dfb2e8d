// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

constexpr std::size_t kMaxSettingsBytes = std::size_t{64} * 1024;

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Reads a small settings file. A FIFO or a device put in its place must not
// block the program, so it is opened without waiting and must be a regular file.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::string& out,
                                         bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        missing = errno == ENOENT;
        return std::string(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::string("not a regular file");
    }
    out.clear();
    char chunk[4096];
    while (out.size() <= kMaxSettingsBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return std::string(std::strerror(e));
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (out.size() > kMaxSettingsBytes)
        return std::string("larger than 64 KiB");
    return std::nullopt;
}

} // namespace

std::optional<std::string> checkConninfo(std::string_view conninfo) {
    const std::string text(conninfo);
    if (text.find('\0') != std::string::npos)
        return std::string("the connection setting holds a NUL character");
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        PQconninfoParse(text.c_str(), &error), PQconninfoFree);
    if (!options) {
        std::string reason = "the connection setting does not parse";
        if (error) {
            std::string detail = std::string(trimmed(error));
            PQfreemem(error);
            if (!detail.empty())
                reason += ": " + detail;
        }
        return reason;
    }
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val)
            return std::string(
                "the connection setting holds a password, which is refused: "
                "keep passwords in ~/.pgpass, PGPASSFILE, PGPASSWORD or a service file");
    return std::nullopt;
}

std::string firstSetting(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.front() != '#')
            return std::string(line);
    }
    return {};
}

ServerSetting serverSetting(const std::filesystem::path& folder, const char* variable) {
    ServerSetting s;
    if (variable && !trimmed(variable).empty()) {
        s.source = kServerVariable;
        s.conninfo = std::string(trimmed(variable));
    } else {
        const std::filesystem::path file = folder / kSettingsFileName;
        s.source = file.string();
        std::string text;
        bool missing = false;
        if (auto reason = readSmallFile(file, text, missing)) {
            if (!missing)
                s.error = s.source + ": " + *reason;
            return s;
        }
        s.conninfo = firstSetting(text);
        if (s.conninfo.empty())
            return s;
    }
    if (auto reason = checkConninfo(s.conninfo))
        s.error = s.source + ": " + *reason;
    return s;
}

ServerSetting serverSetting(const std::filesystem::path& folder) {
    return serverSetting(folder, std::getenv(kServerVariable));
}

} // namespace store
