#include "clock.h"

#include <QStringList>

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

// One or two ASCII digits below limit.
std::optional<int> readPart(const QString& part, int limit) {
    if (part.isEmpty() || part.size() > 2)
        return std::nullopt;
    int value = 0;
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

std::optional<qint64> readDuration(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto h = readPart(parts[0], 24);
    const auto m = readPart(parts[1], 60);
    const auto s = readPart(parts[2], 60);
    if (!h || !m || !s)
        return std::nullopt;
    return qint64(*h) * 3600 + *m * 60 + *s;
}

qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now) {
    // Each moment in whole seconds first, as a clock of whole seconds reads.
    return now.toSecsSinceEpoch() - start.toSecsSinceEpoch();
}

QString timeOfDay(const QDateTime& moment) { return moment.time().toString(QStringLiteral("HH:mm:ss")); }

std::optional<qint64> remainingSeconds(const QString& limitText, const QString& elapsedText) {
    const auto limit = readDuration(limitText);
    const auto elapsed = readDuration(elapsedText);
    if (!limit || !elapsed)
        return std::nullopt;
    return *limit - *elapsed;
}

} // namespace runner
