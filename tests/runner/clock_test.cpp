// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

#include <gtest/gtest.h>

// Tables of inputs and expected results pin down the conversions between second counts and h:mm:ss
// texts, the elapsed seconds between two moments, and the subtraction of an elapsed text from a
// limit text. Two readers are told apart: readDuration stops below 24 hours, while readElapsed
// also takes longer times. An unreadable text gives an empty optional, not zero. The tests share
// no state and can run in any order.
TEST(Clock, FormatsDurationsAsHmmss) {
    const struct {
        qint64 seconds;
        const char* shown;
    } cases[] = {
        {0, "0:00:00"},    {277, "0:04:37"},    {300, "0:05:00"},    {3599, "0:59:59"},
        {3600, "1:00:00"}, {86399, "23:59:59"}, {90061, "25:01:01"}, // a run over a day
        {-1, "0:00:00"},   {-3600, "0:00:00"},                       // past the end of a countdown
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::formatDuration(c.seconds), c.shown) << c.seconds;
}

TEST(Clock, ReadsShownDurationsAndLimitTexts) {
    const struct {
        const char* text;
        std::optional<qint64> seconds;
    } cases[] = {
        {"0:04:37", 277},
        {"00:05:00", 300},
        {"00:00:00", 0},
        {"23:59:59", 86399},
        {"0:4:37", 277},
        {" 00:00:10 ", 10},
        // Not a time: hours, minutes or seconds out of range, or no time at all.
        {"99:00:00", {}},
        {"24:00:00", {}},
        {"00:60:00", {}},
        {"00:00:60", {}},
        {"Time", {}},
        {"", {}},
        {"00:05", {}},
        {"00:00:00:00", {}},
        {"-0:00:05", {}},
        {"0:00:5x", {}},
        {"001:00:00", {}},
        {"1::00", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::readDuration(QString::fromLatin1(c.text)), c.seconds)
            << '"' << c.text << '"';
}

TEST(Clock, FormattedDurationsReadBack) {
    // Ends at 86399, the last second readDuration accepts. 45296 is 12:34:56, so a mix-up of
    // hours, minutes and seconds would show.
    for (qint64 s : {0, 1, 59, 60, 277, 3600, 45296, 86399})
        EXPECT_EQ(runner::readDuration(runner::formatDuration(s)), s) << s;
    // readElapsed has no 24-hour ceiling: 360001 is written as 100:00:01 and must come back whole,
    // where readDuration refuses even 24:00:00.
    for (qint64 s : {0, 86399, 86400, 90000, 360001})
        EXPECT_EQ(runner::readElapsed(runner::formatDuration(s)), s) << s;
}

TEST(Clock, ElapsedTimeCountsOnAcrossMidnight) {
    // Five seconds before midnight, so 0:00:05 on the next day is 10 seconds on. Subtracting the
    // times of day alone would give a negative number.
    const QDateTime evening(QDate(2026, 12, 21), QTime(23, 59, 55));
    const struct {
        QDateTime now;
        qint64 elapsed;
    } cases[] = {
        {evening, 0},
        {evening.addSecs(4), 4},
        {QDateTime(QDate(2026, 12, 22), QTime(0, 0, 5)), 10},
        {QDateTime(QDate(2026, 12, 22), QTime(1, 0, 0)), 3605},
        // Fractions of a second do not count until the second is full.
        {evening.addMSecs(999), 0},
        {evening.addMSecs(1000), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::elapsedSeconds(evening, c.now), c.elapsed)
            << c.now.toString().toStdString();
}

TEST(Clock, TimeOfDayIs24HourWithTwoDigits) {
    EXPECT_EQ(runner::timeOfDay(QDateTime(QDate(2026, 12, 21), QTime(9, 5, 7))), "09:05:07");
    // The 900 milliseconds are dropped, not rounded, or the text would roll over to midnight.
    EXPECT_EQ(runner::timeOfDay(QDateTime(QDate(2026, 12, 21), QTime(23, 59, 59, 900))),
              "23:59:59");
}

TEST(Clock, RemainingTimeNeedsBothTextsReadable) {
    const struct {
        const char* limit;
        const char* elapsed;
        // Negative and empty differ: 10 - 12 gives -2, a limit already passed, while empty means
        // that one of the texts was no time.
        std::optional<qint64> remaining;
    } cases[] = {
        {"00:00:10", "0:00:00", 10},
        {"00:00:10", "0:00:03", 7},
        {"00:00:10", "0:00:10", 0},
        {"00:00:10", "0:00:12", -2}, // a late tick
        {"99:00:00", "0:00:03", {}},
        {"00:00:10", "Time", {}},
        {"00:00:10", "", {}},
        // Shown elapsed times of a day or more are still times; limits are not.
        {"00:00:10", "24:00:00", 10 - 86400},
        {"01:00:00", "100:00:01", 3600 - 360001},
        {"24:00:00", "0:00:00", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::remainingSeconds(c.limit, c.elapsed), c.remaining)
            << c.limit << " - " << c.elapsed;
}
