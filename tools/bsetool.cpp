// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool: checks, dumps and lists test bases, and reads the results journal.
#include "commands.h"
#include "version.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace tools {
namespace {

// Every group of commands, in the order the usage text lists them.
std::vector<Command> allCommands() {
    std::vector<Command> all;
    for (const auto group : {formatCommands, interchangeCommands, resultsCommands, dbCommands})
        for (const Command& c : group())
            all.push_back(c);
    return all;
}

std::string usage() {
    std::string text = "Usage: bsetool COMMAND ARGS\n\n";
    for (const Command& c : allCommands())
        text += c.usage;
    text += "  --help          print this text\n";
    text += "  --version       print the program's name and version\n";
    return text;
}

} // namespace

int usageError() {
    std::cerr << usage();
    return 2;
}

} // namespace tools

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2)
        return tools::usageError();
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << tools::usage();
        return 0;
    }
    if (command == "--version") {
        std::cout << "bsetool " << quiz::kVersion << "\n";
        return 0;
    }
    for (const tools::Command& c : tools::allCommands())
        if (c.name == command)
            return c.run(argc - 2, argv + 2);
    std::cerr << "bsetool: unknown command \"" << command << "\"\n\n";
    return tools::usageError();
}
