// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_capture.h"
#include "runnerLog.h"

#include <gtest/gtest.h>

// Checks the runner's logging category: its name and default levels through a shared helper, then
// that one warning is captured under it.
TEST(RunnerLog, CategoryWritesWarningsAndKeepsDebugQuietUntilTheRulesSay) {
    testui::expectCategoryOfOurs(lcRunner(), "quiz.runner");
}

TEST(RunnerLog, AWarningReachesTheCaptureWithItsCategory) {
    testui::LogCapture log;
    qCWarning(lcRunner) << "probe";
    EXPECT_EQ(log.warnings("quiz.runner", {QStringLiteral("probe")}), 1);
}
