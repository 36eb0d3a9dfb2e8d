// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

#include <QStringList>
#include <limits>

namespace runner {

QString formatDuration(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// One or two ASCII digits (up to maxDigits) below limit.
std::optional<qint64> readPart(const QString& part, qint64 limit, qsizetype maxDigits = 2) {
    if (part.isEmpty() || part.size() > maxDigits)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value >= limit)
        return std::nullopt;
    return value;
}

} // namespace

namespace {

std::optional<qint64> readHms(const QString& text, qint64 hourLimit, qsizetype hourDigits) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto h = readPart(parts[0], hourLimit, hourDigits);
    const auto m = readPart(parts[1], 60);
    const auto s = readPart(parts[2], 60);
    if (!h || !m || !s)
        return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

} // namespace

std::optional<qint64> readDuration(const QString& text) {
    return readHms(text, 24, 2);
}

std::optional<qint64> readElapsed(const QString& text) {
    // Elapsed times are measured on dates, so after a day asleep they show
    // 24 hours or more and must still be read.
    return readHms(text, std::numeric_limits<qint64>::max() / 3600, 12);
}

qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now) {
    // Each moment in whole seconds first, as a clock of whole seconds reads.
    return now.toSecsSinceEpoch() - start.toSecsSinceEpoch();
}

qint64 steadySeconds(qint64 startMs, qint64 nowMs) {
    const qint64 d = nowMs - startMs;
    return d >= 0 ? d / 1000 : -((-d + 999) / 1000);
}

QString timeOfDay(const QDateTime& moment) {
    return moment.time().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<qint64> remainingSeconds(const QString& limitText, const QString& elapsedText) {
    const auto limit = readDuration(limitText);
    const auto elapsed = readElapsed(elapsedText);
    if (!limit || !elapsed)
        return std::nullopt;
    return *limit - *elapsed;
}

} // namespace runner
