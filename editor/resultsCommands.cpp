// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's Results menu and its guide: the teacher's report and
// the journal handed to the desktop's browser and spreadsheet program.
#include "editorLog.h"
#include "editorWindow.h"
#include "folder.h"
#include "path.h"
#include "reportDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace editor {

namespace {

constexpr qsizetype kProblemsShown = 10;

// The guide beside the program folder's other files (a portable copy), else
// where an installed suite keeps its shared files: the program folder of an
// installed suite is the class's or the user's, which gets no copy. The
// first place when it is in neither.
QString guidePath(const QString& programDir) {
    const QString name = QStringLiteral("guide-ru.html");
    QString beside = QFileInfo(QDir(programDir).filePath(name)).absoluteFilePath();
    const QString shared = ui::findProgramFolder(ui::systemFolderPlaces()).sharedData;
    if (!QFileInfo(beside).isFile() && !shared.isEmpty() &&
        QFileInfo(QDir(shared).filePath(name)).isFile())
        return QDir(shared).filePath(name);
    return beside;
}

} // namespace

// A fresh name for each report, by the time it was asked for, in a folder
// of the user's own that nobody else clears.
QString EditorWindow::newReportPath() {
    QString folder = reportFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcEditor).noquote() << "no cache folder for reports:" << folder;
        folder = QDir::tempPath();
    }
    const QString stamp = desktop_.now().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    return QDir(folder).filePath(QStringLiteral("results-report-%1.html").arg(stamp));
}

void EditorWindow::showReportProblems(const QStringList& problems) {
    if (problems.isEmpty())
        return;
    // A journal broken throughout has a problem a line: the first few tell.
    QStringList lines{QStringLiteral("Отчёт записан, но в журнале нашлись ошибки:")};
    lines << problems.mid(0, kProblemsShown);
    if (problems.size() > kProblemsShown)
        lines << QStringLiteral("... и ещё %1").arg(problems.size() - kProblemsShown);
    qCWarning(lcEditor).noquote() << problems.size() << "problems in the report's journals:"
                                  << lines.mid(1).join(QStringLiteral("; "));
    desktop_.message(this, lines.join(QLatin1Char('\r')), ui::Icon::Warning);
}

void EditorWindow::reportCommand() {
    if (desktop_.ending())
        return;
    const QString page = newReportPath();
    ReportDialog dialog(desktop_, programDir, page, this);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (desktop_.runModal(dialog) != QDialog::Accepted || !dialog.outcome())
        return;
    const ReportOutcome& outcome = *dialog.outcome();
    if (outcome.failure) {
        const bse::Error& e = *outcome.failure;
        const QString where = e.path.empty() ? page : ui::fromFsPath(e.path);
        qCWarning(lcEditor).noquote() << "cannot write the report:" << ui::logText(e);
        showError(QStringLiteral("Не удаётся записать отчёт в файл %1\n%2")
                      .arg(where, QString::fromStdString(e.detail)));
        return;
    }
    qCDebug(lcEditor).noquote() << "report written to" << page;
    if (!desktop_.openUrl(QUrl::fromLocalFile(page))) {
        qCWarning(lcEditor).noquote() << "no browser took the report" << page;
        showError(QStringLiteral("Отчёт записан в файл %1, но открыть его не удалось").arg(page));
    }
    showReportProblems(outcome.problems);
}

void EditorWindow::journalTableCommand() {
    if (desktop_.ending())
        return;
    QString journal = ui::journalPath(programDir);
    if (!QFileInfo(journal).isFile()) {
        qCWarning(lcEditor).noquote() << "no journal at" << journal;
        if (desktop_.message(this,
                             QStringLiteral("Журнал результатов не найден:\r%1\r"
                                            "Выбрать файл журнала?")
                                 .arg(journal),
                             ui::Icon::Information, ui::Buttons::YesNo) != ui::Answer::Yes)
            return;
        const std::optional<QString> chosen =
            desktop_.openFileName(this, programDir, journalFileFilter());
        if (!chosen || chosen->isEmpty())
            return;
        journal = *chosen;
    }
    if (!desktop_.openUrl(QUrl::fromLocalFile(journal))) {
        qCWarning(lcEditor).noquote() << "no program took the journal" << journal;
        showError(QStringLiteral("Не удаётся открыть журнал %1: на этом компьютере нет "
                                 "программы для таблиц")
                      .arg(journal));
    }
}

void EditorWindow::guideCommand() {
    if (desktop_.ending())
        return;
    const QString guide = guidePath(programDir);
    if (!QFileInfo(guide).isFile()) {
        qCWarning(lcEditor).noquote() << "no guide at" << guide;
        showError(QStringLiteral("Руководство не найдено. Оно должно быть в файле %1").arg(guide));
        return;
    }
    if (!desktop_.openUrl(QUrl::fromLocalFile(guide))) {
        qCWarning(lcEditor).noquote() << "no browser took the guide" << guide;
        showError(QStringLiteral("Не удаётся открыть руководство %1").arg(guide));
    }
}

} // namespace editor
