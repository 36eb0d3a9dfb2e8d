// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the results server, and parameterised statements on it.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store {

// A failure to reach the server or of a statement on it; what() says why in
// the server's or libpq's words.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // Connects with conninfo (a connection string or URI). connectTimeout in
    // whole seconds bounds the wait for a server that does not answer; 0 keeps
    // the setting's own. Throws Error.
    Session(const std::string& conninfo, int connectTimeout);
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;

    // Runs one statement with text parameters ($1, $2, ...; nullopt is NULL);
    // never splices a value into the statement. Throws Error.
    Rows run(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // Runs statements without parameters, e.g. BEGIN. Throws Error.
    void command(const std::string& sql);

    pg_conn* handle() const { return conn_; }

private:
    pg_conn* conn_ = nullptr;
};

} // namespace store
