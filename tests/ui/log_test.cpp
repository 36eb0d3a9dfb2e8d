// SPDX-License-Identifier: GPL-3.0-or-later
// The logging categories and the log line of a format library failure.
#include "log.h"
#include "log_capture.h"
#include "result.h"

#include <gtest/gtest.h>

// Checks the logging category and the one-line text that logText makes from a bse::Error. The line
// starts with the failure's name, then come path and line number, then the reason, and the table
// leaves parts out to pin the separators. The last test writes through lcUi itself while a
// LogCapture is alive and reads the entries back.
TEST(Log, CategoryWritesWarningsAndKeepsDebugQuietUntilTheRulesSay) {
    testui::expectCategoryOfOurs(lcUi(), "quiz.ui");
}

TEST(Log, AFailureIsOneLineWithItsNamePathLineAndReason) {
    using bse::Failure;
    const struct {
        const char* what;
        bse::Error error;
        QString line;
    } cases[] = {
        {"all parts",
         {Failure::FormatError, 11, "/data/geo.bse", "значение \"flag=\"", 0},
         QStringLiteral("format error /data/geo.bse:11: значение \"flag=\"")},
        {"no line",
         {Failure::CannotWrite, 0, "/data/geo.bse", "Permission denied", 13},
         QStringLiteral("cannot write /data/geo.bse: Permission denied")},
        {"no path",
         {Failure::WrongHeader, 1, {}, "строка 1", 0},
         QStringLiteral("wrong header at line 1: строка 1")},
        {"name alone", {Failure::EmptyFile, 0, {}, {}, 0}, QStringLiteral("empty file")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::logText(c.error), c.line) << c.what;
    // A file name that is not UTF-8 still gives the whole line.
    const QString odd =
        ui::logText({Failure::CannotRead, 0, "/data/\xc0\xe1.bse", "No such file", 2});
    // Only the two ends are compared, so the test leaves open what stands for the bytes C0 E1.
    EXPECT_TRUE(odd.startsWith(QStringLiteral("cannot read /data/"))) << odd.toStdString();
    EXPECT_TRUE(odd.endsWith(QStringLiteral(".bse: No such file"))) << odd.toStdString();
}

TEST(Log, AWarningReachesTheCaptureWithItsCategory) {
    testui::LogCapture log;
    qCWarning(lcUi) << "probe" << 42;
    qCDebug(lcUi) << "not written";
    // One entry, not two: debug output of the category is off by default.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.warnings("quiz.ui", {QStringLiteral("probe"), QStringLiteral("42")}), 1);
}
