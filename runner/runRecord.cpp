// SPDX-License-Identifier: GPL-3.0-or-later
#include "runRecord.h"

#include "desktop.h"
#include "filelock.h"
#include "lines.h"
#include "path.h"
#include "results_journal.h"
#include "runnerLog.h"
#include "windowText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runner {

namespace {

constexpr int kMaxLogLines = 100;

} // namespace

void recordRun(const RunnerState& state, const TestRun& run, ui::Desktop& desktop,
               QWidget* parent) {
    writeJournal(state, run, desktop, parent);
    if (desktop.ending() || run.ending() == Ending::Cancelled)
        return; // a cancelled run writes no log line
    const QString path = resultLogPath(state.ProgramDir);
    const std::optional<QString> reason =
        appendResult(path, resultLine(run.subject().learner, run.answers(), run.rightCount()));
    if (!reason)
        return;
    qCWarning(lcRunner).noquote() << "cannot write the result log" << path + QStringLiteral(":")
                                  << *reason;
    desktop.message(parent, QStringLiteral("Неизвестная ошибка!!!"), ui::Icon::Critical);
}

QString resultLine(const QString& learnerName, const std::vector<int>& answers, int rightCount) {
    QString line = learnerName + QStringLiteral("= ");
    for (const int a : answers)
        line += QStringLiteral("  ") + QString::number(a);
    const int questionCount = static_cast<int>(answers.size());
    line += QStringLiteral("  True= ") + QString::number(rightCount);
    line += QStringLiteral("  False= ") + QString::number(questionCount - rightCount);
    return line;
}

QString resultLogPath(const QString& programDir) {
    return joinPath(programDir, QStringLiteral("Result.res"));
}

namespace {

QString systemError(const QString& path, int e) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e));
}

// The lines of the log behind fd, counted as the format's lines are: a last
// line without its line end counts too.
std::optional<std::size_t> countLines(int fd) {
    std::size_t lines = 0;
    char last = '\n';
    char chunk[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
        last = chunk[n - 1];
        at += n;
    }
    return lines + (last != '\n' ? 1 : 0);
}

} // namespace

std::optional<QString> appendResult(const QString& path, const QString& line) {
    // A record never holds a line break: a name with one would forge a line.
    const std::string record = ui::toCp1251(ui::singleLine(line)) + "\r\n";
    const std::filesystem::path file = ui::toFsPath(path);
    // Counting, emptying and appending are one step under a lock on the log
    // itself, so that learners finishing at once in a shared folder (also
    // over a network share) lose no line. A waiter that finds the log
    // replaced by a full one's successor locks the new file instead.
    for (;;) {
        const bse::FileLock lock(file); // creates a missing log
        if (!lock.locked())
            return systemError(path, lock.error().errorNumber);
        const int fd = lock.fd();
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0)
            return systemError(path, errno);
        if (::stat(file.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev)
            continue;
        const std::optional<std::size_t> count = countLines(fd);
        if (!count)
            return systemError(path, errno);
        if (*count >= kMaxLogLines) {
            // A full log starts again with this line alone. Replaced in one
            // step, so that a failure leaves the old log rather than none.
            if (const bse::Result<void> written = bse::writeFileAtomically(file, record); !written)
                return path + QStringLiteral(": ") + QString::fromStdString(written.error().detail);
            return std::nullopt;
        }
        std::string_view rest = record;
        off_t at = held.st_size;
        while (!rest.empty()) {
            const ssize_t n = ::pwrite(fd, rest.data(), rest.size(), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int e = n < 0 ? errno : ENOSPC;
                (void)::ftruncate(fd, held.st_size); // no half line left behind
                return systemError(path, e);
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
            at += n;
        }
        return std::nullopt;
    }
}

} // namespace runner
