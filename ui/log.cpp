// SPDX-License-Identifier: GPL-3.0-or-later
#include "log.h"

Q_LOGGING_CATEGORY(lcRunner, "quiz.runner", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditor, "quiz.editor", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "quiz.ui", QtWarningMsg)
