// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_desktop.h"

#include <QDialog>

namespace testui {

// Stands in for the user in window tests: each call first records what the window asked for, then
// takes the next answer from the queue of its kind. A call that finds its queue empty raises
// unexpected and gives a refusing answer, so a test can check afterwards that no dialog came
// unplanned.
int ScriptedDesktop::runModal(QDialog& dialog) {
    ++modalDialogs;
    return onModal ? onModal(dialog) : QDialog::Rejected;
}

ui::Answer ScriptedDesktop::message(QWidget*, const QString& text, ui::Icon icon,
                                    ui::Buttons buttons, const QString& title,
                                    ui::Answer defaultAnswer) {
    messages.push_back({text, icon, buttons, title, defaultAnswer});
    // An Ok box has one possible answer, so it takes nothing from the queue; tests queue answers
    // for the other boxes only.
    if (buttons == ui::Buttons::Ok)
        return ui::Answer::Ok;
    if (answers.empty()) {
        ++unexpected;
        return ui::Answer::No;
    }
    const ui::Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDesktop::input(QWidget*, const QString& prompt, const QString&,
                                              const QString&) {
    inputPrompts << prompt;
    // Both a queued nullopt and an empty queue look like Cancel to the window, but only the empty
    // queue is counted.
    if (inputs.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    auto a = inputs.front();
    inputs.pop_front();
    return a;
}

std::optional<QString> ScriptedDesktop::saveFileName(QWidget*, const QString& initialPath,
                                                     const QString& filter) {
    saveDialogPaths << initialPath;
    saveDialogFilters << filter;
    if (saveNames.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    auto a = saveNames.front();
    saveNames.pop_front();
    return a;
}

std::optional<QString> ScriptedDesktop::openFileName(QWidget*, const QString&,
                                                     const QString& filter) {
    openDialogFilters << filter;
    if (openNames.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    auto a = openNames.front();
    openNames.pop_front();
    return a;
}

QStringList ScriptedDesktop::texts() const {
    QStringList out;
    for (const Shown& m : messages)
        out << m.text;
    return out;
}

} // namespace testui
