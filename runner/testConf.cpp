// SPDX-License-Identifier: GPL-3.0-or-later
#include "testConf.h"

#include "runnerLog.h"
#include "runnerState.h"

#include <QFile>
#include <QStringList>
#include <optional>

namespace runner {

namespace {

// Turns the text of the settings file into a TestConf. readTestConf finds and reads the file and
// hands its text to parseTestConf, which takes it line by line and passes the value of a known key
// to yesOrNo. An empty optional from there means an unrecognised word, so that it is not mistaken
// for a no.
std::optional<bool> yesOrNo(const QString& value) {
    const QString v = value.toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("on") ||
        v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("off") ||
        v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

QString testConfPath(const QString& programDir) {
    return joinPath(programDir, QStringLiteral("Test.conf"));
}

TestConf parseTestConf(const QString& text, const QString& where) {
    TestConf conf;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also drops the carriage return that a CRLF line end leaves after the split.
        const QString line = lines[i].trimmed();
        // A "#" counts only at the start of a line: "review = yes # note" gives the value "yes #
        // note", which yesOrNo does not accept.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto at = [&] { return QStringLiteral("%1:%2:").arg(where).arg(i + 1); };
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            qCWarning(lcRunner).noquote() << at() << "not a \"key = value\" line, ignored:" << line;
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key != QLatin1String("review")) {
            qCWarning(lcRunner).noquote() << at() << "unknown key, ignored:" << key;
            continue;
        }
        // A later valid line overrides an earlier one; a bad value keeps what was set before it.
        if (const std::optional<bool> v = yesOrNo(value))
            conf.review = *v;
        else
            qCWarning(lcRunner).noquote() << at() << "review takes yes or no, ignored:" << value;
    }
    return conf;
}

TestConf readTestConf(const QString& programDir) {
    const QString path = testConfPath(programDir);
    QFile file(path);
    // A missing file is normal and goes unlogged, unlike one that exists but cannot be opened.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRunner).noquote()
            << "cannot read" << path + QLatin1Char(':') << file.errorString();
        return {};
    }
    // A settings file is a few lines; a huge one is not read whole.
    return parseTestConf(QString::fromUtf8(file.read(qint64{64} * 1024)), path);
}

} // namespace runner
