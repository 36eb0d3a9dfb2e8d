// SPDX-License-Identifier: GPL-3.0-or-later
// record_run FOLDER LEARNER: what a runner does with the files of one run in
// FOLDER, through the runner's own code, as whatever account starts it: the
// run's state kept (Run-LEARNER.state, left behind as by a closed window),
// then the ended run recorded in the journal, the result log and the outbox.
// Prints each failure as "FILE: why" and exits 1 when there was one.
#include "base.h"
#include "outbox.h"
#include "path.h"
#include "results_journal.h"
#include "runKeeper.h"
#include "runRecord.h"
#include "testRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_run FOLDER LEARNER\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString folder = QFile::decodeName(argv[1]);
    const QString learner = QString::fromUtf8(argv[2]);
    const std::string baseBytes = bse::freshBaseBytes();
    bse::Result<bse::Base> base = bse::readBase(std::string_view(baseBytes));
    if (!base) {
        std::fprintf(stderr, "the fresh base does not read\n");
        return 1;
    }
    const runner::SteadyTime start{};
    runner::TestRun run(std::move(*base),
                        runner::RunSubject{QDir(folder).filePath(QStringLiteral("Проба.bse")),
                                           QStringLiteral("Проба"), learner},
                        start);
    int failures = 0;
    const auto fail = [&](const QString& file, const QString& why) {
        std::fprintf(stderr, "%s: %s\n", file.toUtf8().constData(), why.toUtf8().constData());
        ++failures;
    };
    const QString state =
        QDir(folder).filePath(QStringLiteral("Run-") + learner + QStringLiteral(".state"));
    {
        runner::RunKeeper keeper(
            state, run, [start] { return start; }, QStringLiteral("pc"));
        if (!keeper.save())
            fail(state, QStringLiteral("the run's state was not kept"));
    }
    const results::JournalRecord record =
        runner::journalRecord(run, QDateTime::currentDateTime(), QStringLiteral("pc"));
    const QString journal = QDir(folder).filePath(QStringLiteral("Results.csv"));
    if (const auto why = runner::appendJournal(journal, record))
        fail(journal, *why);
    const QString log = runner::resultLogPath(folder);
    if (const auto why =
            runner::appendResult(log, runner::resultLine(learner, run.answers(), run.rightCount())))
        fail(log, *why);
    if (const auto sent = store::appendToOutbox(ui::toFsPath(folder), record); !sent)
        fail(QDir(folder).filePath(QStringLiteral("Results.outbox.csv")),
             QString::fromStdString(sent.error().detail));
    return failures == 0 ? 0 : 1;
}
