// SPDX-License-Identifier: GPL-3.0-or-later
#include "pg_server.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a PostgreSQL server through a Python helper and talks to it over two pipes, one line at a
// time. The constructor starts the helper and sorts its first line into a connection setting, a
// reason to skip or an error. Later commands each send a line and wait for one answer, so they
// must not overlap. The destructor ends the helper's input and waits for it to exit.
extern char** environ;

namespace testpg {
namespace {

// The line break is dropped. At the end of the input it returns what it has, so a helper that died
// gives an empty line.
std::string readLine(std::FILE* f) {
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        line += static_cast<char>(c);
    return line;
}

} // namespace

PrivateServer::PrivateServer() {
    // A helper that died must fail the next question, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Close-on-exec keeps the helper from inheriting our ends of the pipes. If it held the writing
    // end of its own input, that input would never end. The copies made by dup2 below lose the
    // flag and stay open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        error_ = "no pipes for the server's helper";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {"python3", PGSERVER_SCRIPT, "serve", nullptr};
    const int spawned =
        posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        // A failed spawn leaves the pid undefined; -1 keeps the destructor from waiting for it.
        pid_ = -1;
        skip_ = "python3 cannot be started to run the private PostgreSQL server";
        return;
    }
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
    // Blocks until the helper has reported, so the outcome is settled when the constructor
    // returns.
    const std::string first = readLine(from_);
    if (first.starts_with("conninfo "))
        conninfo_ = first.substr(9);
    else if (first.starts_with("skip "))
        skip_ = first.substr(5);
    else
        error_ = first.empty() ? std::string("the server's helper ended without a word") : first;
}

PrivateServer::~PrivateServer() {
    // This must come before waitpid, which would otherwise wait for a helper still waiting for
    // input.
    if (to_)
        std::fclose(to_); // the helper shuts the server down at the end of its input
    if (from_)
        std::fclose(from_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string PrivateServer::conninfo(const std::string& database) const {
    // Everything from the last dbname= on is replaced, so the database has to be the final item:
    // "user=quiz dbname=quiz" with "other" gives "user=quiz dbname=other".
    const std::size_t at = conninfo_.rfind("dbname=");
    return conninfo_.substr(0, at) + "dbname=" + database;
}

bool PrivateServer::ask(const char* command) {
    if (!to_ || !from_)
        return false;
    std::fprintf(to_, "%s\n", command);
    // Without the flush the command could stay in our buffer while both sides wait for each other.
    std::fflush(to_);
    const std::string answer = readLine(from_);
    if (answer != "ok")
        error_ = answer;
    return answer == "ok";
}

bool PrivateServer::stop() {
    return ask("stop");
}
bool PrivateServer::start() {
    return ask("start");
}

PrivateServer& sharedServer() {
    // Lives until the program's static objects are destroyed, after every test.
    static PrivateServer server;
    return server;
}

} // namespace testpg
