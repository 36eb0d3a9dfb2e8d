// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private PostgreSQL server for a test, run by pgserver.py as a child
// process: the server is shut down and its folder removed when this object
// goes, and also when the test process dies, since the child's input then ends.
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace testpg {

class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Set when the server runs; otherwise skipReason() or error() says why not.
    bool running() const { return !conninfo_.empty(); }
    // Why no server can be started on this machine at all (the test is skipped).
    const std::string& skipReason() const { return skip_; }
    // Why the server failed to start although it could have.
    const std::string& error() const { return error_; }
    // host=FOLDER port=N user=quiz dbname=quiz
    const std::string& conninfo() const { return conninfo_; }
    // The same server with another database.
    std::string conninfo(const std::string& database) const;

    // Stops the server keeping its data, and starts it again; false on failure.
    bool stop();
    bool start();

private:
    bool ask(const char* command);

    pid_t pid_ = -1;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
    std::string conninfo_, skip_, error_;
};

// The server shared by one test program, started on first use.
PrivateServer& sharedServer();

} // namespace testpg
