// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built bsetool as a program and takes its output and status.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tooltest {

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

// Runs bsetool with args; standard error is dropped unless asked for.
inline ToolRun bsetool(const std::vector<std::string>& args, bool withStderr = false) {
    std::string cmd = shellQuote(BSETOOL_PATH);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    cmd += withStderr ? " 2>&1" : " 2>/dev/null";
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

} // namespace tooltest
