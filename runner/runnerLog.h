// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's logging category "quiz.runner", with the shared log helpers
// of ui/log.h. Warnings and above are written by default.
#include "log.h"

#include <QLoggingCategory>

// What Q_LOGGING_CATEGORY defines, made inline so that the category needs
// no source file of its own: one category object for the whole program.
inline const QLoggingCategory& lcRunner() {
    static const QLoggingCategory category("quiz.runner", QtWarningMsg);
    return category;
}
