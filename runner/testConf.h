// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The teacher's settings of the runner: "Test.conf" in the program folder,
// "key = value" lines, "#" comments. A missing file leaves every setting at
// its default; an unknown key or a bad value is logged and ignored.
#include <QString>

namespace runner {

struct TestConf {
    bool review = false; // the results window offers the review of the answers
    bool operator==(const TestConf&) const = default;
};

// Where the settings lie in a program folder.
QString testConfPath(const QString& programDir);

// The settings in text (UTF-8); where names the file in the log.
TestConf parseTestConf(const QString& text, const QString& where);

// The settings of the program folder.
TestConf readTestConf(const QString& programDir);

} // namespace runner
