// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benches of the two programs share: a desktop that shows nothing,
// the generated base written once to a file, and a main on the offscreen platform.
#include "desktop.h"

#include <QString>

namespace guibench {

// Answers every box with OK and never ends the program.
class QuietDesktop : public ui::Desktop {
public:
    ui::Answer message(QWidget*, const QString&, ui::Icon, ui::Buttons, const QString&,
                       ui::Answer) override {
        return ui::Answer::Ok;
    }
    std::optional<QString> input(QWidget*, const QString&, const QString&,
                                 const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> openFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    bool openUrl(const QUrl&) override { return false; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    qint64 steadyMs() override { return QDateTime::currentMSecsSinceEpoch(); }

protected:
    void endProgram(int) override {}
};

// The path of the well-formed generated base of n questions, written once
// per run into a temporary folder.
const QString& basePath(int n);

} // namespace guibench
