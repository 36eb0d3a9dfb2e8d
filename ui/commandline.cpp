// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "version.h"

#include <cstdio>

namespace ui {
namespace {

const char* const kOptions =
    "\n"
    "  --help     print this text\n"
    "  --version  print the program's name and version\n"
    "\n"
    "A base named like one of these is opened as ./--help or ./--version.\n";

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine c;
    // Joining with one space lets a path typed without quotes arrive whole: `My Tests/a.bse` comes
    // in as two arguments and leaves as one path. With no arguments the path is empty.
    c.path = arguments.join(QLatin1Char(' '));
    // A flag with company is part of a path: `--help x` keeps Ask::Run and the path "--help x".
    if (arguments.size() == 1 && c.path == QLatin1String("--version"))
        c.ask = CommandLine::Ask::Version;
    else if (arguments.size() == 1 && c.path == QLatin1String("--help"))
        c.ask = CommandLine::Ask::Help;
    return c;
}

CommandLine parseCommandLine(int argc, char** argv) {
    QStringList arguments;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parseCommandLine(arguments);
}

std::optional<int> answerVersionOrHelp(int argc, char** argv, const char* program,
                                       const char* usage) {
    const CommandLine::Ask ask = parseCommandLine(argc, argv).ask;
    if (ask == CommandLine::Ask::Run)
        return std::nullopt;
    if (ask == CommandLine::Ask::Version) {
        std::printf("%s %s\n", program, quiz::kVersion);
    } else {
        std::fputs(usage, stdout);
        std::fputs(kOptions, stdout);
    }
    // Standard output is buffered, so a failed write, to a full disk for instance, may surface
    // only at the flush; ferror catches one that struck earlier. Either gives exit code 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace ui
