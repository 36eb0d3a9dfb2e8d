// SPDX-License-Identifier: GPL-3.0-or-later
#include "outbox.h"

#include "base.h"

#include "filelock.h"
#include "internal.h"
#include "runs.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// A failure of the outbox's file at path, in the words it has always had.
[[noreturn]] void failFile(bse::Failure failure, const std::filesystem::path& path,
                           const std::string& doing) {
    const int e = errno;
    detail::fail(bse::Error{failure, 0, path, doing + ": " + std::strerror(e), e});
}

std::string readAll(int fd, const std::filesystem::path& path) {
    std::string bytes;
    char chunk[1 << 16];
    off_t at = 0;
    while (true) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failFile(bse::Failure::CannotRead, path, "reading the outbox");
        if (n == 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

// Replaces the locked file's content in place: the file is never renamed, so
// a runner waiting for the lock appends to the file that stays.
void rewrite(int fd, const std::filesystem::path& path, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failFile(bse::Failure::CannotWrite, path, "rewriting the outbox");
        done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        failFile(bse::Failure::CannotWrite, path, "rewriting the outbox");
}

// A failure of the file at path, its detail led by the path.
[[noreturn]] void failAt(const std::filesystem::path& path, bse::Error error) {
    error.path = path;
    error.detail = path.string() + ": " + error.detail;
    detail::fail(std::move(error));
}

void ensureLocked(const bse::FileLock& lock, const std::filesystem::path& path) {
    if (!lock.locked())
        failAt(path, lock.error());
}

} // namespace

std::filesystem::path outboxPath(const std::filesystem::path& folder) {
    return folder / kOutboxFileName;
}

bse::Result<void> appendToOutbox(const std::filesystem::path& folder,
                                 const results::JournalRecord& record) {
    return results::appendJournalRecord(outboxPath(folder), record);
}

bool outboxWaiting(const std::filesystem::path& folder) {
    struct stat st {};
    return ::stat(outboxPath(folder).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

namespace {

// The local time as ISO 8601 with seconds and offset, as the journal writes dates.
std::string localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string out = text;
    if (out.size() >= 5)
        out.insert(out.size() - 2, ":"); // +0300 -> +03:00
    return out;
}

} // namespace

void noteOutboxError(const std::filesystem::path& folder, const std::string& reason) {
    std::string line = localTimeNow() + " " + reason;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    // Beside the outbox in a folder many accounts write to: never through a link.
    [[maybe_unused]] const bse::Result<void> kept =
        bse::writeFileAtomically(folder / kOutboxErrorFileName, line + "\n", bse::Links::Refuse);
}

OutboxStatus outboxStatus(const std::filesystem::path& folder) {
    OutboxStatus status;
    if (outboxWaiting(folder)) {
        const results::JournalRead read = results::readResultsFile(outboxPath(folder));
        status.waiting = read.records.size();
        if (!read.records.empty())
            status.oldest = read.records.front().date;
        status.problems = read.problems;
    }
    if (const bse::Result<std::string> error = bse::readFile(folder / kOutboxErrorFileName)) {
        std::string line = *error;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        status.lastError = line;
    }
    return status;
}

namespace {

PushOutcome push(Session& db, const std::filesystem::path& folder) {
    PushOutcome outcome;
    if (!outboxWaiting(folder))
        return outcome;
    const std::filesystem::path path = outboxPath(folder);
    // Read under the lock, send without it: runners that end meanwhile
    // append without waiting on the network.
    std::string snapshot;
    bool setAside = false;
    {
        bse::FileLock lock(path);
        ensureLocked(lock, path);
        // A record torn by a runner killed as it wrote is never sent cut.
        const bse::Result<bool> aside = results::setTornRowAside(lock.fd(), path);
        if (!aside)
            failAt(path, aside.error());
        setAside = *aside;
        if (setAside)
            outcome.problems.push_back("a record cut short was set aside in " + path.string() +
                                       ".torn");
        snapshot = readAll(lock.fd(), path);
    }
    results::JournalRead read = results::readJournal(snapshot);
    outcome.problems.insert(outcome.problems.end(), read.problems.begin(), read.problems.end());
    std::vector<results::JournalRecord> storable;
    for (results::JournalRecord& r : read.records) {
        if (auto reason = unstorable(r))
            outcome.problems.push_back(*reason);
        else
            storable.push_back(std::move(r));
    }
    outcome.waiting = storable.size();
    outcome.added = detail::orThrow(sendJournal(db, storable, false));
    // A record set aside is told, and taken care of: only other problems
    // leave the outbox as it is.
    if (outcome.problems.size() > (setAside ? 1u : 0u))
        return outcome;

    std::set<std::string> sent;
    for (std::string& id : journalRunIds(storable))
        sent.insert(std::move(id));
    bse::FileLock lock(path);
    ensureLocked(lock, path);
    const results::JournalRead now = results::readJournal(readAll(lock.fd(), path));
    const std::vector<std::string> ids = journalRunIds(now.records);
    if (!now.problems.empty())
        return outcome; // damaged meanwhile: left for a person to see
    // What was appended meanwhile stays, in today's columns, each record
    // under the id it was sent by, so that it stays the same run.
    std::string kept;
    for (std::size_t i = 0; i < now.records.size(); ++i) {
        if (sent.contains(ids[i]))
            continue;
        results::JournalRecord r = now.records[i];
        r.runId = ids[i];
        kept += results::formatJournalRecord(r);
    }
    // Emptied, never removed: see rewrite.
    rewrite(lock.fd(), path,
            kept.empty() ? std::string()
                         : std::string(results::kUtf8Bom) + results::journalHeader() + kept);
    return outcome;
}

} // namespace

bse::Result<PushOutcome> pushOutbox(Session& db, const std::filesystem::path& folder) {
    return detail::guarded([&] { return push(db, folder); });
}

} // namespace store
