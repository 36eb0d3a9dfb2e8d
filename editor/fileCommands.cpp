// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's file commands: New, Open, Delete, Options, Exit, and
// the save prompt whenever the window closes.
#include "busy.h"
#include "editorWindow.h"
#include "path.h"

#include "baseModel.h"
#include "editorLog.h"
#include "questionList.h"
#include "testOptionsDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace editor {

namespace {

const QString kUntitledName = QStringLiteral("Безымянный.bse");

// Deletes a base file unless it is marked read-only: the owner's write bit
// is looked at directly, as a privileged user could remove it regardless.
bool deleteBaseFile(const QString& path) {
    const std::filesystem::path file = ui::toFsPath(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) ||
        ::access(file.c_str(), W_OK) != 0)
        return false;
    return ::unlink(file.c_str()) == 0;
}

} // namespace

void EditorWindow::newBase() {
    for (int j = 1; j <= 4; ++j)
        answers(m_, j).assign(1, {});
    m_.Questions.assign(1, {});
    m_.Hints.assign(1, {});
    m_.RightAnswer.assign(1, "1");
    editList([this] { questionNumbers_->reset(1); });
    m_.BaseTitle = "NewBase";
    m_.DisplayFlags = {};
    for (std::string* part : {&m_.TestHours, &m_.TestMinutes, &m_.TestSeconds, &m_.QuestionHours,
                              &m_.QuestionMinutes, &m_.QuestionSeconds})
        *part = "00";
    m_.IsUntitled = true;
    m_.QuestionCount = 1;
    m_.CurrentQuestion = 1;
    m_.BasePath = kUntitledName;
    forgetDeletions();
    setCaptionFromPath();
    showQuestion();
}

// A base made elsewhere (an import) in place of the shown one, untitled as a
// new base is, so that Save asks for its name.
void EditorWindow::openUntitled(const bse::Base& base) {
    fillFromBase(m_, base);
    editList([this] { questionNumbers_->reset(m_.QuestionCount); });
    m_.IsUntitled = true;
    m_.BasePath = kUntitledName;
    forgetDeletions();
    setCaptionFromPath();
    showQuestion();
}

bool EditorWindow::askToSave() {
    const ui::Answer answer =
        desktop_.message(this,
                         QStringLiteral("Файл ") + m_.BasePath + QStringLiteral(" не сохранён!") +
                             QLatin1Char('\r') + QStringLiteral("Вы желаете сохранить изменения?"),
                         ui::Icon::Warning, ui::Buttons::YesNo);
    if (answer != ui::Answer::Yes)
        return true;
    // A save not written (the save has said why) or a Save As left without a
    // file keeps the base: the author asked to keep the work, and No on the
    // prompt is the way to let it go.
    const SaveOutcome outcome = save();
    if (outcome == SaveOutcome::Cancelled)
        qCDebug(lcEditor).noquote() << "Save As was left without a file; keeping" << m_.BasePath;
    return outcome == SaveOutcome::Saved;
}

void EditorWindow::newCommand() {
    if (desktop_.ending())
        return;
    if (askToSave())
        newBase();
}

void EditorWindow::openCommand() {
    if (desktop_.ending())
        return;
    if (close())
        emit chooserWanted(false);
}

void EditorWindow::deleteCommand() {
    if (desktop_.ending())
        return;
    const ui::Answer answer = desktop_.message(
        this,
        QStringLiteral("Вы действительно хотите удалить файл:") + QLatin1Char('\r') + m_.BasePath,
        ui::Icon::Information, ui::Buttons::YesNo, {}, ui::Answer::No); // Enter keeps the file
    if (answer != ui::Answer::Yes)
        return;
    // An untitled base has no file: whatever lies under its bare name in the
    // current folder belongs to someone else.
    if (m_.IsUntitled || !deleteBaseFile(m_.BasePath)) {
        qCWarning(lcEditor).noquote()
            << (m_.IsUntitled ? "an untitled base has no file to delete:"
                              : "cannot delete a missing, read-only or protected file:")
            << m_.BasePath;
        showError(QStringLiteral("Не удаётся удалить файл!"));
        return;
    }
    m_.SkipSavePrompt = true;
    close();
    emit chooserWanted(false);
}

void EditorWindow::optionsCommand() {
    if (desktop_.ending())
        return;
    // Modal without a nested event loop: the editor window cannot be used
    // until OK, Cancel or the close box.
    auto* dialog = new TestOptionsDialog(m_, desktop_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void EditorWindow::exitCommand() {
    if (desktop_.ending())
        return;
    if (close())
        desktop_.quit();
}

bool EditorWindow::closeBase() {
    if (unloaded_)
        return true;
    if (m_.SkipSavePrompt) {
        unloaded_ = true;
        return true;
    }
    if (!askToSave())
        return false;
    unloaded_ = true;
    ui::BusyPointer busy;
    for (int j = 1; j <= 4; ++j)
        answers(m_, j).clear();
    m_.Questions.clear();
    m_.RightAnswer.clear();
    m_.Hints.clear();
    editList([this] { questionNumbers_->reset(0); });
    return true;
}

} // namespace editor
