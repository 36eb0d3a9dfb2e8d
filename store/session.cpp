// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include "libpq.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace store {
namespace {

std::string trimmedMessage(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? std::string("unknown failure") : s;
}

} // namespace

Rows::Rows(pg_result* result) : result_(result, libpq().PQclear) {}
int Rows::size() const {
    return libpq().PQntuples(result_.get());
}
int Rows::columns() const {
    return libpq().PQnfields(result_.get());
}
bool Rows::null(int row, int column) const {
    return libpq().PQgetisnull(result_.get(), row, column);
}
std::string_view Rows::text(int row, int column) const {
    return {libpq().PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(libpq().PQgetlength(result_.get(), row, column))};
}
long long Rows::integer(int row, int column) const {
    const std::string_view t = text(row, column);
    long long v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}
double Rows::real(int row, int column) const {
    return std::strtod(std::string(text(row, column)).c_str(), nullptr);
}
long long Rows::affected() const {
    const char* n = libpq().PQcmdTuples(result_.get());
    return n && *n ? std::atoll(n) : 0;
}

Session::Session(const std::string& conninfo, int connectTimeout) {
    const std::string timeout = std::to_string(connectTimeout);
    // expand_dbname: the first value is the whole setting, connection string
    // or URI; the keywords after it override what it says.
    std::vector<const char*> keys = {"dbname", "client_encoding", "application_name"};
    std::vector<const char*> values = {conninfo.c_str(), "UTF8", "quiz-suite"};
    if (connectTimeout > 0) {
        keys.push_back("connect_timeout");
        values.push_back(timeout.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // Throws, as a failed connection does, where libpq cannot be loaded.
    const LibPq& pq = libpq();
    conn_ = pq.PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_)
        throw Error("out of memory connecting to the results server");
    if (pq.PQstatus(conn_) != CONNECTION_OK) {
        const std::string reason = trimmedMessage(pq.PQerrorMessage(conn_));
        pq.PQfinish(conn_);
        conn_ = nullptr;
        throw Error(reason);
    }
}

Session::~Session() {
    if (conn_)
        libpq().PQfinish(conn_);
}

Session::Session(Session&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        if (conn_)
            libpq().PQfinish(conn_);
        conn_ = std::exchange(other.conn_, nullptr);
    }
    return *this;
}

Rows Session::run(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    const LibPq& pq = libpq();
    PGresult* r = pq.PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
    if (!r)
        throw Error(trimmedMessage(pq.PQerrorMessage(conn_)));
    const ExecStatusType status = pq.PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string reason = trimmedMessage(pq.PQresultErrorMessage(r));
        pq.PQclear(r);
        throw Error(reason);
    }
    return Rows(r);
}

void Session::command(const std::string& sql) {
    const LibPq& pq = libpq();
    PGresult* r = pq.PQexec(conn_, sql.c_str());
    const bool ok =
        r && (pq.PQresultStatus(r) == PGRES_COMMAND_OK || pq.PQresultStatus(r) == PGRES_TUPLES_OK);
    const std::string reason =
        ok ? std::string()
           : trimmedMessage(r ? pq.PQresultErrorMessage(r) : pq.PQerrorMessage(conn_));
    pq.PQclear(r);
    if (!ok)
        throw Error(reason);
}

} // namespace store
