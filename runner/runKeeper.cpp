// SPDX-License-Identifier: GPL-3.0-or-later
#include "runKeeper.h"

#include "base.h"
#include "path.h"
#include "runnerLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace runner {

namespace {

// A host name as part of a file name: letters, digits, '.', '-' and '_'.
QString fileNamePart(const QString& host) {
    // Each character outside the set becomes one '_', so "lab 1" gives "lab_1". Different hosts
    // can therefore share this part of the name; findLeftover() compares the full host name stored
    // in the file.
    QString out;
    for (const QChar c : host)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') ||
                       c == QLatin1Char('-') || c == QLatin1Char('_')
                   ? c
                   : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("computer") : out;
}

} // namespace

// The same arguments and folder rights give the same path, which is how a later start finds the
// run again. The hash of who keeps differing values apart in the name without putting the text
// itself there. If the program folder becomes writable or stops being so, the path changes, and a
// run kept under the old one is not looked for.
QString savedRunPath(const QString& programDir, const QString& userDataDir, const QString& host,
                     const QString& who) {
    const QString name =
        QStringLiteral("Run-") + fileNamePart(host) + QLatin1Char('-') +
        QString::fromLatin1(
            QCryptographicHash::hash(who.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const QFileInfo folder(programDir);
    if (folder.isDir() && folder.isWritable())
        return QDir(programDir).filePath(name + QStringLiteral(".state"));
    const QString own = QDir(userDataDir).filePath(QStringLiteral("quiz-suite"));
    QDir().mkpath(own);
    // Several program folders can share this one folder of the user's, so the name also carries a
    // hash of the program folder's absolute path. Beside the program itself that is not needed.
    const QByteArray key =
        QCryptographicHash::hash(QDir(programDir).absolutePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(own).filePath(name + QLatin1Char('-') + QString::fromLatin1(key) +
                              QStringLiteral(".state"));
}

// Everything that changes during the run comes from a single progress(now) call, so the answers,
// the current question and the times belong to the same moment.
SavedRun savedRunOf(const TestRun& run, SteadyTime now, const QString& host) {
    const RunProgress p = run.progress(now);
    SavedRun s;
    s.learner = run.subject().learner.toStdString();
    s.basePath = run.subject().basePath.toStdString();
    s.title = run.subject().topic.toStdString();
    s.host = host.toStdString();
    for (int q = 1; q <= run.questionCount(); ++q)
        s.order.push_back(q); // questions are asked in the base's order
    s.answers = p.answers;
    s.question = p.question;
    s.chosen = p.chosen;
    // A negative duration is stored as 0. The type is spelled out because std::max needs both
    // arguments to have one type, and that of count() may differ.
    s.testMs = std::max<std::int64_t>(0, p.testTime.count());
    s.questionMs = std::max<std::int64_t>(0, p.questionTime.count());
    s.continued = p.continued;
    s.focusLost = p.focusLost;
    s.awayMs = std::max<std::int64_t>(0, p.away.count());
    return s;
}

// The way back from savedRunOf(), for the progress alone: learner, base path, title, host and
// order are not carried over, and a caller takes them from the saved run.
RunProgress progressOf(const SavedRun& saved) {
    RunProgress p;
    p.answers = saved.answers;
    p.question = saved.question;
    p.chosen = saved.chosen;
    p.testTime = std::chrono::milliseconds(saved.testMs);
    p.questionTime = std::chrono::milliseconds(saved.questionMs);
    p.continued = saved.continued;
    p.focusLost = saved.focusLost;
    p.away = std::chrono::milliseconds(saved.awayMs);
    return p;
}

// 0 marks a question without an answer, so answers of 2, 0, 4, 0 count as 2.
int answeredCount(const SavedRun& saved) {
    return static_cast<int>(
        std::count_if(saved.answers.begin(), saved.answers.end(), [](int a) { return a != 0; }));
}

std::optional<QString> setAside(const QString& path, const QString& why, const QDateTime& moment) {
    QString aside =
        path + QStringLiteral(".aside-") + moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Two in one second keep apart too.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".aside-") +
                moment.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') +
                QString::number(n);
    // QFile::rename() does not overwrite: should the name be taken after the check above, it fails
    // and both files stay.
    if (!QFile::rename(path, aside)) {
        qCWarning(lcRunner).noquote()
            << "a saved run" << path << why << "and cannot be set aside; it stays where it is";
        return std::nullopt;
    }
    qCWarning(lcRunner).noquote() << "a saved run" << path << why << "; set aside as" << aside;
    return aside;
}

// Checks in turn that the file exists, can be read, parses and was written on this host. A missing
// file is the normal case and passes silently; a file failing a later check is moved away by
// setAside(), which frees the path for a new run. A good file is left where it is.
std::optional<SavedRun> findLeftover(const QString& path, const QString& host,
                                     const QDateTime& moment) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // The state lies in a folder many accounts may write to: a link planted
    // in its place is never read through (it is set aside, itself).
    const bse::Result<std::string> bytes = bse::readFile(ui::toFsPath(path), bse::Links::Refuse);
    if (!bytes) {
        setAside(
            path,
            QStringLiteral("cannot be read (%1)").arg(QString::fromStdString(bytes.error().detail)),
            moment);
        return std::nullopt;
    }
    bse::Result<SavedRun> saved = readSavedRun(*bytes);
    if (!saved) {
        setAside(path,
                 QStringLiteral("does not read (line %1: %2)")
                     .arg(saved.error().line)
                     .arg(QString::fromStdString(saved.error().detail)),
                 moment);
        return std::nullopt;
    }
    // host must be given in the same form as to the RunKeeper that wrote the file, or the user's
    // own run is set aside as foreign.
    if (QString::fromStdString(saved->host) != host) {
        setAside(
            path,
            QStringLiteral("is of another computer (%1)").arg(QString::fromStdString(saved->host)),
            moment);
        return std::nullopt;
    }
    qCDebug(lcRunner).noquote() << "a run cut off was found:" << path;
    return std::move(*saved);
}

// Holds the run by reference, so the run must outlive the keeper. The save at the end puts the run
// on disk at once, so that one cut off before its first answer can be found too.
RunKeeper::RunKeeper(QString path, const TestRun& run, Clock clock, QString host)
    : path_(std::move(path)), run_(run), clock_(std::move(clock)), host_(std::move(host)) {
    connect(&run_, &TestRun::answered, this, &RunKeeper::save);
    connect(&run_, &TestRun::clocksChanged, this, &RunKeeper::onClocksChanged);
    save();
}

bool RunKeeper::save() {
    // A signal that arrives after discard() would otherwise bring the removed file back.
    if (discarded_)
        return false;
    const SteadyTime now = clock_();
    // Set before the write, so a failed attempt counts as well: the clock signal waits kSaveEvery
    // before trying again, while the next answer tries at once.
    lastSaved_ = now;
    // Never written through a link in its place (see findLeftover).
    const bse::Result<void> written = bse::writeFileAtomically(
        ui::toFsPath(path_), formatSavedRun(savedRunOf(run_, now, host_)), bse::Links::Refuse);
    if (written)
        return true;
    // exchange() returns the old flag and raises it, so the first failure is logged and later ones
    // stay quiet instead of filling the log.
    if (!std::exchange(warned_, true))
        qCWarning(lcRunner).noquote() << "the run cannot be kept in" << path_ + QLatin1Char(':')
                                      << QString::fromStdString(written.error().detail);
    return false;
}

// The clock signal saves only when kSaveEvery has passed since the last attempt, whichever signal
// caused that one. This bounds how much counted time a cut-off run loses without writing at each
// change.
void RunKeeper::onClocksChanged() {
    if (run_.running() && clock_() - lastSaved_ >= kSaveEvery)
        save();
}

void RunKeeper::discard() {
    // Raised before the file is removed, so that no later save() writes it again. A file already
    // gone is no failure and gives no warning.
    discarded_ = true;
    if (QFileInfo::exists(path_) && !QFile::remove(path_))
        qCWarning(lcRunner).noquote() << "the kept run cannot be removed:" << path_;
}

} // namespace runner
