// SPDX-License-Identifier: GPL-3.0-or-later
#include "log.h"

#include "path.h"
#include "result.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcUi, "quiz.ui", QtWarningMsg)

namespace ui {

QString logText(const bse::Error& e) {
    QString text = QString::fromUtf8(bse::name(e.failure));
    if (!e.path.empty()) {
        text += QLatin1Char(' ') + fromFsPath(e.path);
        if (e.line)
            text += QLatin1Char(':') + QString::number(e.line);
    } else if (e.line) {
        text += QStringLiteral(" at line ") + QString::number(e.line);
    }
    if (!e.detail.empty())
        text += QStringLiteral(": ") + QString::fromStdString(e.detail);
    return text;
}

} // namespace ui
