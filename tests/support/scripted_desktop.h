// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop for window tests: records every dialog, answers from queues, and
// tells the time a test sets. Nothing blocks and nothing waits on a clock.
#include "desktop.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

namespace testui {

struct Shown {
    QString text;
    ui::Icon icon;
    ui::Buttons buttons;
    QString title;
    ui::Answer defaultAnswer = ui::Answer::Yes; // what Enter gives on a Yes/No box
};

class ScriptedDesktop : public ui::Desktop {
public:
    // Answers for Yes/No boxes, in order; a box with none queued is answered No
    // and counted as unexpected.
    std::deque<ui::Answer> answers;
    // Answers for input boxes and save dialogs; nullopt is Cancel.
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<QString>> saveNames;
    std::deque<std::optional<QString>> openNames; // for open-file dialogs

    std::vector<Shown> messages;
    QStringList inputPrompts;
    QStringList saveDialogPaths; // the path each save dialog was preset to
    QStringList saveDialogFilters;
    QStringList openDialogFilters;
    QList<QUrl> openedUrls; // what was handed to the desktop to open
    int unexpected = 0;
    int endCount = 0;

    QDateTime clock = QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0));
    qint64 steady = 0;
    // Time passes: both clocks move on.
    void advance(int seconds) {
        clock = clock.addSecs(seconds);
        steady += qint64(seconds) * 1000;
    }
    // The wall clock is set (a time sync, a hand): only it moves.
    void setWallClock(int seconds) { clock = clock.addSecs(seconds); }

    ui::Answer message(QWidget*, const QString& text, ui::Icon icon, ui::Buttons buttons,
                       const QString& title, ui::Answer defaultAnswer) override;
    std::optional<QString> input(QWidget*, const QString& prompt, const QString& initial,
                                 const QString& title) override;
    std::optional<QString> saveFileName(QWidget*, const QString& initialPath,
                                        const QString& filter) override;
    std::optional<QString> openFileName(QWidget*, const QString& initialPath,
                                        const QString& filter) override;
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return true;
    }
    QDateTime now() override { return clock; }
    qint64 steadyMs() override { return steady; }
    // A modal dialog is counted and handed to onModal, if set, instead of
    // being run; its result is onModal's, or Rejected.
    std::function<int(QDialog&)> onModal;
    int modalDialogs = 0;
    int runModal(QDialog& dialog) override;

    // The texts of the messages shown so far.
    QStringList texts() const;

protected:
    void endProgram(int) override { ++endCount; }
};

} // namespace testui
