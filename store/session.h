// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the results server, and parameterised statements on it.
// Every call that can fail returns a bse::Result: a failure of the server or
// of libpq is Failure::ServerFailed, its detail saying why in the server's or
// libpq's words.
#include "result.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store {

// The rows a statement returned, as text; a null field is nullopt.
class Rows {
public:
    explicit Rows(pg_result* result);
    int size() const;
    int columns() const;
    bool null(int row, int column) const;
    std::string_view text(int row, int column) const;
    long long integer(int row, int column) const;
    double real(int row, int column) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    long long affected() const;

private:
    std::shared_ptr<pg_result> result_;
};

class Session {
public:
    using Clock = std::chrono::steady_clock;

    // Connects with conninfo (a connection string or URI). connectTimeout in
    // whole seconds bounds the wait for a server that does not answer; 0 keeps
    // the setting's own. TCP keepalives and a TCP user timeout are on unless
    // the setting says otherwise, so a connection that goes dead is noticed.
    static bse::Result<Session> connect(const std::string& conninfo, int connectTimeout);
    // The same bounded by a moment instead, to the millisecond, however many
    // addresses the setting names: libpq's connect_timeout counts whole
    // seconds for each address in turn.
    static bse::Result<Session> connectBy(const std::string& conninfo, Clock::time_point deadline);
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;

    // Bounds every later statement: one still without its answer at deadline
    // fails and the connection is closed. A server that takes the
    // query and never answers (or a network that swallows it) costs no more.
    void limitTo(Clock::time_point deadline) { deadline_ = deadline; }
    // Bounds each later statement to limit from its start (and the deadline).
    void limitEachTo(std::chrono::milliseconds limit) { eachLimit_ = limit; }

    // Runs one statement with text parameters ($1, $2, ...; nullopt is NULL);
    // never splices a value into the statement.
    bse::Result<Rows> run(const std::string& sql,
                          const std::vector<std::optional<std::string>>& params = {});
    // Runs statements without parameters, e.g. BEGIN.
    bse::Result<void> command(const std::string& sql);

    // A second connection to the same server with the same limits, for work
    // done beside this one's.
    bse::Result<Session> another() const;

    pg_conn* handle() const { return conn_; }

private:
    Session() = default;
    // Connects, or throws the failure (internal.h), as do the two below.
    void open(const std::string& conninfo, int connectTimeout,
              std::optional<Clock::time_point> deadline = std::nullopt);
    // Drives a connect started without waiting to its end, by deadline.
    void finishConnect(Clock::time_point deadline);
    // Sends a statement (with params, or as a simple query that may hold
    // several) and waits, within the limits, for its result.
    pg_result* exchange(const std::string& sql,
                        const std::vector<std::optional<std::string>>* params);
    Rows take(pg_result* result);
    [[noreturn]] void failClosing(const std::string& reason);

    pg_conn* conn_ = nullptr;
    std::string conninfo_;
    int connectTimeout_ = 0;
    std::optional<Clock::time_point> deadline_;
    std::optional<std::chrono::milliseconds> eachLimit_;
};

} // namespace store
