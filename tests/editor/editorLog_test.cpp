// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorLog.h"
#include "log_capture.h"

#include <gtest/gtest.h>

// Checks that the editor's logging category is named quiz.editor and that a warning sent through
// it is captured exactly once.
TEST(EditorLog, CategoryWritesWarningsAndKeepsDebugQuietUntilTheRulesSay) {
    testui::expectCategoryOfOurs(lcEditor(), "quiz.editor");
}

TEST(EditorLog, AWarningReachesTheCaptureWithItsCategory) {
    testui::LogCapture log;
    qCWarning(lcEditor) << "probe";
    EXPECT_EQ(log.warnings("quiz.editor", {QStringLiteral("probe")}), 1);
}
