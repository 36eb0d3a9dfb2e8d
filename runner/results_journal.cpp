// SPDX-License-Identifier: GPL-3.0-or-later
#include "results_journal.h"

#include "clock.h"
#include "runs.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdlib>

namespace runner {

QString journalDate(const QDateTime& moment) {
    // Qt's ISO form writes "Z" for UTC; spreadsheets and scripts read the
    // offset more surely when it is always there.
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

results::JournalRecord journalRecord(const TestRun& run, const QDateTime& moment,
                                     const QString& host) {
    results::JournalRecord r;
    r.date = journalDate(moment).toStdString();
    r.topic = run.subject().topic.toStdString();
    r.base = QFileInfo(run.subject().basePath).fileName().toStdString();
    r.learner = run.subject().learner.toStdString();
    r.questions = run.questionCount();
    r.right = run.rightCount();
    r.wrong = run.wrongCount();
    r.time = run.resultTime().toStdString();
    r.ended = run.ending().value_or(Ending::Cancelled);
    for (int q = 1; q <= run.questionCount(); ++q) {
        r.answers.push_back(run.answer(q));
        r.rightAnswers.push_back(run.question(q).rightAnswer);
    }
    r.host = host.toStdString();
    r.continued = run.continued();
    r.focusLost = run.focusLost();
    r.away = formatDuration(std::chrono::floor<Seconds>(run.awayTime()).count()).toStdString();
    // Made once, as the run ends: the journal, the outbox and the results
    // server all know the run by it, so no copy of it is ever stored twice.
    r.runId = store::newRunId();
    return r;
}

std::optional<QString> appendJournal(const QString& path, const results::JournalRecord& record) {
    const bse::Result<void> appended =
        results::appendJournalRecord(QFile::encodeName(path).toStdString(), record);
    if (appended)
        return std::nullopt;
    return QString::fromStdString(appended.error().detail);
}

} // namespace runner
