// SPDX-License-Identifier: GPL-3.0-or-later
#include "results_journal.h"

#include "runs.h"

#include "courier.h"
#include "desktop.h"
#include "log.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdlib>

namespace runner {

QString journalPath(const QString& programDir) {
    return joinPath(programDir, QStringLiteral("Results.csv"));
}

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

exchange::JournalRecord journalRecord(const RunnerState& state, exchange::Ended ended,
                                      const QDateTime& moment, const QString& spent,
                                      const QString& host) {
    exchange::JournalRecord r;
    r.date = journalDate(moment).toStdString();
    r.topic = state.TopicTitle.toStdString();
    r.base = QFileInfo(state.BasePath).fileName().toStdString();
    r.learner = state.LearnerName.toStdString();
    r.questions = state.QuestionCount;
    r.right = state.RightCount;
    r.wrong = state.QuestionCount - state.RightCount;
    r.time = spent.toStdString();
    r.ended = ended;
    for (int q = 1; q <= state.QuestionCount; ++q) {
        const auto uq = static_cast<std::size_t>(q);
        r.answers.push_back(uq < state.GivenAnswers.size() ? state.GivenAnswers[uq] : 0);
        r.rightAnswers.push_back(uq <= state.Base.questions.size() ? state.RightAnswer(q) : 0);
    }
    r.host = host.toStdString();
    // Made once, as the run ends: the journal, the outbox and the results
    // server all know the run by it, so no copy of it is ever stored twice.
    r.runId = store::newRunId();
    return r;
}

bool writeJournal(const RunnerState& state, ui::Desktop& desktop, QWidget* parent,
                  exchange::Ended ended, const QString& spent) {
    const QString path = journalPath(state.ProgramDir);
    const auto record =
        journalRecord(state, ended, desktop.now(), spent, QSysInfo::machineHostName());
    const bse::Result<void> appended =
        exchange::appendJournalRecord(QFile::encodeName(path).toStdString(), record);
    // The server gets the run whatever became of the journal.
    if (state.ResultsServer)
        state.ResultsServer->send(record);
    if (appended)
        return true;
    const QString why = QString::fromLocal8Bit(appended.error().detail);
    qCWarning(lcRunner) << "results journal not written:" << path << why;
    desktop.message(parent,
                    QStringLiteral("Не удалось записать журнал результатов\n%1\n%2").arg(path, why),
                    ui::Icon::Warning);
    return false;
}

} // namespace runner
