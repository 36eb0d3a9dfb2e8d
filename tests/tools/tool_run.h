// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running a built program from a test: its exit status and what it printed.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace toolrun {

struct ToolRun {
    int status;
    std::string out;
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs program with args through the shell; `tail` is appended to the command
// as it stands (redirections); unless it redirects standard error itself, that
// is dropped, or kept in the output with withStderr.
inline ToolRun run(const std::string& program, const std::vector<std::string>& args,
                   bool withStderr = false, const std::string& tail = "") {
    std::string cmd = shellQuote(program);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    if (tail.find("2>") == std::string::npos)
        cmd += withStderr ? " 2>&1" : " 2>/dev/null";
    cmd += tail;
    FILE* p = ::popen(cmd.c_str(), "r");
    ToolRun r{-1, {}};
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct SplitRun {
    int status;
    std::string out, err;
};

// Runs program with args, standard input from stdinPath (or /dev/null), and
// keeps standard output and standard error apart; errPath is where the
// latter goes on its way.
inline SplitRun runSplit(const std::string& program, const std::vector<std::string>& args,
                         const std::string& errPath, const std::string& stdinPath = "/dev/null") {
    const ToolRun r =
        run(program, args, false, " <" + shellQuote(stdinPath) + " 2>" + shellQuote(errPath) + " ");
    SplitRun s{r.status, r.out, {}};
    if (FILE* f = std::fopen(errPath.c_str(), "rb")) {
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
            s.err.append(buf.data(), n);
        std::fclose(f);
    }
    return s;
}

} // namespace toolrun

#ifdef BSETOOL_PATH
// The result commands' tests reach the built bsetool through these names.
namespace tooltest {

using toolrun::shellQuote;
using toolrun::ToolRun;

inline ToolRun bsetool(const std::vector<std::string>& args, bool withStderr = false) {
    return toolrun::run(BSETOOL_PATH, args, withStderr);
}

} // namespace tooltest
#endif
