// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "libpq.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Keys whose values are secrets, which a settings file readable by learners
// must never hold.
bool isSecretKey(const char* key) {
    return std::strcmp(key, "password") == 0 || std::strcmp(key, "sslpassword") == 0;
}

// Whether a file is readable by anyone but its owner.
bool readableByOthers(const struct stat& st) {
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string homeFile(const char* name) {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/" + name : std::string();
}

// The password file libpq reads: passfile, PGPASSFILE or ~/.pgpass. One that
// others may read hands them the password: refused, as libpq would ignore
// it only with a note on standard error nobody sees.
std::optional<std::string> checkPasswordFile(const std::string& passfile) {
    std::string path = passfile;
    if (path.empty())
        if (const char* env = std::getenv("PGPASSFILE"))
            path = env;
    if (path.empty())
        path = homeFile(".pgpass");
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (readableByOthers(st))
        return "the password file " + path +
               " can be read by other users: make it readable by its owner only (chmod 600)";
    return std::nullopt;
}

// Whether the service file at path has a section [service] that holds a
// secret. Only the keys are looked at; no value is kept or told.
bool serviceHoldsSecret(const std::string& path, const std::string& service) {
    std::string text;
    bool missing = false;
    if (readSmallFile(path, text, missing))
        return false;
    bool inService = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with('[') && line.ends_with(']')) {
            inService = line.substr(1, line.size() - 2) == service;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inService && eq != std::string_view::npos &&
            isSecretKey(std::string(trimmed(line.substr(0, eq))).c_str()))
            return true;
    }
    return false;
}

// The service files libpq reads for service=NAME (PGSERVICEFILE or
// ~/.pg_service.conf, then the system's): one readable by others that holds a
// secret for the service is refused, naming the file and never the secret.
std::optional<std::string> checkServiceFiles(const std::string& service) {
    std::vector<std::string> files;
    if (const char* env = std::getenv("PGSERVICEFILE"))
        files.emplace_back(env);
    else
        files.push_back(homeFile(".pg_service.conf"));
    const char* sysconf = std::getenv("PGSYSCONFDIR");
    files.push_back(std::string(sysconf ? sysconf : "/etc/postgresql-common") + "/pg_service.conf");
    for (const std::string& path : files) {
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !readableByOthers(st))
            continue;
        if (serviceHoldsSecret(path, service)) {
            std::string reason = "the service file ";
            reason.append(path).append(" holds a password for service ").append(service);
            reason += " and can be read by other users: keep the password in ~/.pgpass "
                      "(chmod 600) or make the file readable by its owner only";
            return reason;
        }
    }
    return std::nullopt;
}

} // namespace

namespace {

// The keys conninfo sets, with their values, as libpq reads the setting;
// nothing when it does not parse. libpq's words for the fault quote the
// setting, password and all, so they are dropped.
std::optional<std::map<std::string, std::string>> settingValues(const LibPq& pq,
                                                                const std::string& conninfo) {
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        pq.PQconninfoParse(conninfo.c_str(), &error), pq.PQconninfoFree);
    if (error)
        pq.PQfreemem(error);
    if (!options)
        return std::nullopt;
    std::map<std::string, std::string> values;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (o->val)
            values[o->keyword] = o->val;
    return values;
}

} // namespace

std::optional<std::string> checkConninfo(std::string_view conninfo) {
    const std::string text(conninfo);
    if (text.find('\0') != std::string::npos)
        return std::string("the connection setting holds a NUL character");
    const bse::Result<const LibPq*> loaded = loadLibpq();
    if (!loaded)
        return loaded.error().detail;
    std::optional<std::map<std::string, std::string>> values = settingValues(**loaded, text);
    if (!values)
        return std::string("the connection setting does not parse as a libpq connection string "
                           "or URI (a key without \"=\", an unknown key, or a broken URI)");
    for (const auto& [key, value] : *values)
        if (isSecretKey(key.c_str()))
            return "the connection setting holds a password (" + key +
                   "=), which is refused: keep passwords in ~/.pgpass, PGPASSFILE, PGPASSWORD "
                   "or a service file readable by its owner only";
    if (const auto service = values->find("service"); service != values->end())
        if (auto reason = checkServiceFiles(service->second))
            return reason;
    if (auto reason = checkPasswordFile((*values)["passfile"]))
        return reason;
    return std::nullopt;
}

std::optional<std::string> trustWarning(std::string_view conninfo) {
    const bse::Result<const LibPq*> loaded = loadLibpq();
    if (!loaded)
        return std::nullopt;
    std::optional<std::map<std::string, std::string>> values =
        settingValues(**loaded, std::string(conninfo));
    if (!values)
        return std::nullopt;
    const std::string& host = (*values)["host"];
    const std::string& hostaddr = (*values)["hostaddr"];
    std::string sslmode = (*values)["sslmode"];
    if (sslmode.empty())
        if (const char* env = std::getenv("PGSSLMODE"))
            sslmode = env;
    // A socket on this computer (no host, or a path) needs no certificate.
    const bool local =
        hostaddr.empty() && (host.empty() || host.front() == '/' || host.front() == '@');
    if (local || sslmode == "verify-full")
        return std::nullopt;
    return "the results server is reached over the network with sslmode=" +
           (sslmode.empty() ? std::string("prefer") : sslmode) +
           ", which does not check that the server is the school's: any machine posing as it "
           "receives the runs; use sslmode=verify-full with the school's CA certificate "
           "(sslrootcert)";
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
