// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool db: the school's results server (PostgreSQL): its schema, and runs
// sent to it from outboxes and journals.
#include "commands.h"
#include "schema.h"
#include "session.h"
#include "settings.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace tools {
namespace {

// An administrator's command waits longer than a runner for a slow server.
constexpr int kConnectTimeout = 10;

// The connection argument, refused (with the reason on standard error) when
// it holds a password: a command line is seen by every user of the computer.
bool usableConninfo(const std::string& conninfo) {
    if (auto reason = store::checkConninfo(conninfo)) {
        std::cerr << "bsetool: " << *reason << '\n';
        return false;
    }
    return true;
}

int dbInit(int argc, char** argv) {
    if (argc < 1)
        return usageError();
    const std::string conninfo = argv[0];
    std::vector<std::string> learners, teachers;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--learners" || a == "--teachers") && i + 1 < argc)
            (a == "--learners" ? learners : teachers).emplace_back(argv[++i]);
        else
            return usageError();
    }
    if (!usableConninfo(conninfo))
        return 1;
    try {
        store::Session db(conninfo, kConnectTimeout);
        const store::InitOutcome o = store::initSchema(db);
        if (o.from == o.to)
            std::cout << "schema at version " << o.to << ", nothing to do\n";
        else
            std::cout << "schema brought from version " << o.from << " to " << o.to << '\n';
        for (const std::string& role : learners) {
            store::grantLearners(db, role);
            std::cout << "role " << role << " may insert runs\n";
        }
        for (const std::string& role : teachers) {
            store::grantTeachers(db, role);
            std::cout << "role " << role << " may read runs\n";
        }
    } catch (const store::Error& e) {
        std::cerr << "bsetool: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

struct Subcommand {
    std::string_view name;
    int (*run)(int argc, char** argv);
};

int db(int argc, char** argv) {
    static constexpr Subcommand subcommands[] = {{"init", dbInit}};
    if (argc < 1)
        return usageError();
    for (const Subcommand& s : subcommands)
        if (s.name == argv[0])
            return s.run(argc - 1, argv + 1);
    std::cerr << "bsetool: unknown command \"db " << argv[0] << "\"\n\n";
    return usageError();
}

} // namespace

std::span<const Command> dbCommands() {
    static constexpr Command commands[] = {
        {"db",
         "  db init CONNINFO [--learners ROLE]... [--teachers ROLE]...\n"
         "                  make or upgrade the results server's schema (harmless to repeat);\n"
         "                  learners' roles may only insert runs, teachers' may read them\n",
         db},
    };
    return commands;
}

} // namespace tools
