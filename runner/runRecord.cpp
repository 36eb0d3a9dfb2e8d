// SPDX-License-Identifier: GPL-3.0-or-later
#include "runRecord.h"

#include "courier.h"
#include "desktop.h"
#include "failure.h"
#include "filelock.h"
#include "folder.h"
#include "lines.h"
#include "path.h"
#include "placement.h"
#include "results_journal.h"
#include "runnerLog.h"
#include "windowText.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace runner {

namespace {

constexpr int kMaxLogLines = 100;
const QString kLogName = QStringLiteral("Result.res");
// How long a wait for a locked file goes without a word.
constexpr int kNoteAfterMs = 500;

// Where one record of the run went: the program folder, else the user's own.
struct Kept {
    bool written = false;
    bool inUserFolder = false;
    QString refusedPath; // the program folder's file that refused it, if one did
    QString why;         // and why it refused
    QString lastWhy;     // why the user's folder refused it too, if it did
};

// Writes a record through append (the file's path in, why it failed out)
// to the file name in the program folder, and in the user's folder when the
// program folder refuses it.
Kept keep(const QString& programDir, const QString& userDir, const QString& name,
          const std::function<std::optional<QString>(const QString& path)>& append) {
    Kept k;
    const std::optional<QString> why = append(joinPath(programDir, name));
    if (!why) {
        k.written = true;
        return k;
    }
    k.refusedPath = joinPath(programDir, name);
    k.why = *why;
    k.lastWhy = *why;
    if (userDir.isEmpty() || userDir == programDir || !QDir().mkpath(userDir))
        return k;
    if (const std::optional<QString> again = append(joinPath(userDir, name)); again) {
        k.lastWhy = joinPath(userDir, name) + QStringLiteral(": ") + *again;
        return k;
    }
    k.written = true;
    k.inUserFolder = true;
    return k;
}

// Runs work on a thread of its own while the event loop goes on (painting,
// timers; no input is taken), so that a file another program holds locked
// never freezes the screen. A wait longer than a moment shows a note.
void waitPainted(const std::function<void()>& work) {
    QEventLoop loop;
    QTimer noteTimer;
    noteTimer.setSingleShot(true);
    std::unique_ptr<QLabel> note;
    QObject::connect(&noteTimer, &QTimer::timeout, &loop, [&note] {
        note = std::make_unique<QLabel>(
            QStringLiteral("Подождите: файл результатов занят другой программой..."));
        note->setObjectName(QStringLiteral("resultWaitNote"));
        note->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        note->setMargin(16);
        note->adjustSize();
        ui::centreWindow(*note);
        note->show();
    });
    noteTimer.start(kNoteAfterMs);
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

// The one message about where the run's records went, if one is needed.
void tell(const RunnerState& state, const QString& userDir, const Kept& journal, const Kept& log,
          bool logged, ui::Desktop& desktop, QWidget* parent) {
    if (logged && !log.written) {
        desktop.message(parent, QStringLiteral("Неизвестная ошибка!!!"), ui::Icon::Critical);
        return;
    }
    const Kept& refused = !journal.refusedPath.isEmpty() ? journal : log;
    if (refused.refusedPath.isEmpty())
        return;
    const bool both = !journal.refusedPath.isEmpty() && logged && !log.refusedPath.isEmpty();
    QString text = both ? QStringLiteral("Не удалось записать результат в папку программы")
                   : !journal.refusedPath.isEmpty()
                       ? QStringLiteral("Не удалось записать журнал результатов")
                       : QStringLiteral("Не удалось записать файл результатов");
    text +=
        QStringLiteral("\n%1\n%2").arg(both ? state.ProgramDir : refused.refusedPath, refused.why);
    if (journal.inUserFolder || log.inUserFolder)
        text += QStringLiteral("\nРезультат сохранён в папке\n%1").arg(userDir);
    desktop.message(parent, text, ui::Icon::Warning);
}

} // namespace

void recordRun(const RunnerState& state, const TestRun& run, ui::Desktop& desktop,
               QWidget* parent) {
    const results::JournalRecord record =
        journalRecord(run, desktop.now(), QSysInfo::machineHostName());
    // A cancelled run writes no log line, nor does one left behind by a runner
    // that stopped: the log keeps runs that reached their results.
    const bool logged = !desktop.ending() && run.ending() != Ending::Cancelled &&
                        run.ending() != Ending::Interrupted;
    const QString line =
        logged ? resultLine(run.subject().learner, run.answers(), run.rightCount()) : QString();
    const QString userDir = ui::userFolder(ui::systemFolderPlaces());
    Kept journal, log;
    waitPainted([&] {
        journal = keep(state.ProgramDir, userDir, ui::journalFileName(),
                       [&](const QString& path) { return appendJournal(path, record); });
        if (logged)
            log = keep(state.ProgramDir, userDir, kLogName,
                       [&](const QString& path) { return appendResult(path, line); });
    });
    // The server gets the run whatever became of the files.
    if (state.ResultsServer)
        state.ResultsServer->send(record);
    const auto warn = [&](const char* what, const Kept& k) {
        if (k.refusedPath.isEmpty())
            return;
        qCWarning(lcRunner).noquote() << what << k.refusedPath + QStringLiteral(":") << k.why
                                      << (k.inUserFolder ? QStringLiteral("; kept in ") + userDir
                                          : k.written    ? QString()
                                                         : QStringLiteral("; lost: ") + k.lastWhy);
    };
    warn("results journal not written:", journal);
    warn("cannot write the result log", log);
    tell(state, userDir, journal, log, logged, desktop, parent);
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
    return joinPath(programDir, kLogName);
}

namespace {

QString systemError(int e) {
    return QString::fromStdString(bse::failureText(e));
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

namespace {

// Writes bytes at place at of fd, all of them: 0, or the errno.
int writeAllAt(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return 0;
}

int flush(int fd) {
    // EINVAL: a file system that has nothing to flush.
    return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

// Starts the locked log behind fd (size bytes long) again with record alone,
// in place. The record goes to the end first and is flushed, so that a stop
// there leaves the old log and the record (over 100 lines: the next run
// starts it again); then the log is cut to nothing and the record written at
// its start. A stop between those two leaves an empty log, never a part of a
// line. 0, or the errno.
int restartAt(int fd, off_t size, const std::string& record) {
    if (const int e = writeAllAt(fd, record, size); e != 0) {
        (void)::ftruncate(fd, size);
        return e;
    }
    if (const int e = flush(fd); e != 0)
        return e;
    if (::ftruncate(fd, 0) != 0)
        return errno;
    if (const int e = writeAllAt(fd, record, 0); e != 0)
        return e;
    return flush(fd);
}

QString whyNot(const std::filesystem::path& file, const QString& why) {
    return QFile::decodeName(file.c_str()) + QStringLiteral(": ") + why;
}

std::string logRecord(const QString& line) {
    // A record never holds a line break: a name with one would forge a line.
    return ui::toCp1251(ui::singleLine(line)) + "\r\n";
}

} // namespace

std::optional<QString> appendResult(const QString& path, const QString& line) {
    const std::string record = logRecord(line);
    const std::filesystem::path file = ui::toFsPath(path);
    // Counting, emptying and appending are one step under a lock on the log
    // itself, so that learners finishing at once in a shared folder (also
    // over a network share) lose no line. A waiter that finds the log
    // replaced by a full one's successor locks the new file instead.
    for (;;) {
        const bse::FileLock lock(file); // creates a missing log
        if (!lock.locked())
            return QString::fromStdString(lock.error().detail);
        const int fd = lock.fd();
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0)
            return systemError(errno);
        if (::lstat(file.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev)
            continue;
        const std::optional<std::size_t> count = countLines(fd);
        if (!count)
            return systemError(errno);
        if (*count >= kMaxLogLines) {
            // A full log starts again with this line alone. Replaced in one
            // step, so that a failure leaves the old log rather than none.
            const bse::Result<void> replaced =
                bse::writeFileAtomically(file, record, bse::Links::Refuse);
            if (replaced)
                return std::nullopt;
            // In a sticky folder (chmod +t) only the owner of the log may
            // replace it: the log of another learner starts again in place.
            const int refused = replaced.error().errorNumber;
            if (refused != EPERM && refused != EACCES)
                return QString::fromStdString(replaced.error().detail);
            if (const int e = restartAt(fd, held.st_size, record); e != 0)
                return systemError(e);
            return std::nullopt;
        }
        // A last line without its line end (a log edited by hand) is ended
        // first, so that the record starts on a line of its own.
        char last = '\n';
        if (held.st_size > 0 && ::pread(fd, &last, 1, held.st_size - 1) != 1)
            return systemError(errno);
        const std::string ended = last == '\n' ? record : "\r\n" + record;
        if (const int e = writeAllAt(fd, ended, held.st_size); e != 0) {
            (void)::ftruncate(fd, held.st_size); // no half line left behind
            return systemError(e);
        }
        return std::nullopt;
    }
}

std::optional<QString> restartResultLog(const QString& path, const QString& line) {
    const std::filesystem::path file = ui::toFsPath(path);
    const bse::FileLock lock(file);
    if (!lock.locked())
        return whyNot(file, QString::fromStdString(lock.error().detail));
    struct stat held {};
    if (::fstat(lock.fd(), &held) != 0)
        return whyNot(file, systemError(errno));
    if (const int e = restartAt(lock.fd(), held.st_size, logRecord(line)); e != 0)
        return whyNot(file, systemError(e));
    return std::nullopt;
}

} // namespace runner
