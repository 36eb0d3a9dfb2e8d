// SPDX-License-Identifier: GPL-3.0-or-later
// --version and --help of the three built programs: answered on standard
// output with no window system at all.
#include "tool_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Outcome = toolrun::ToolRun;

// Runs program with one argument, with no display and no Qt platform named,
// so that a program that asked for a window would fail.
Outcome runBare(const std::string& program, const std::string& argument) {
    return toolrun::run("env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                program, argument});
}

struct Program {
    const char* path;
    const char* name;
    const char* usage; // how the usage text begins
};

const Program kPrograms[] = {
    {BSETOOL_PATH, "bsetool", "Usage: bsetool"},
    {RUNNER_PATH, "test", "Usage: test [BASE]"},
    {EDITOR_PATH, "Quizwright", "Usage: Quizwright [FILE]"},
};

TEST(CommandLine, VersionIsTheNameAndTheProjectVersion) {
    for (const Program& p : kPrograms) {
        const Outcome r = runBare(p.path, "--version");
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_EQ(r.out, std::string(p.name) + " " + QUIZ_VERSION + "\n") << p.name;
    }
}

TEST(CommandLine, HelpListsTheOptions) {
    for (const Program& p : kPrograms) {
        const Outcome r = runBare(p.path, "--help");
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_EQ(r.out.rfind(p.usage, 0), 0u) << p.name << ": " << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << p.name;
        EXPECT_NE(r.out.find("--help"), std::string::npos) << p.name;
    }
}

} // namespace
