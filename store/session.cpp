// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <libpq-fe.h>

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

Rows::Rows(pg_result* result) : result_(result, PQclear) {}
int Rows::size() const {
    return PQntuples(result_.get());
}
int Rows::columns() const {
    return PQnfields(result_.get());
}
bool Rows::null(int row, int column) const {
    return PQgetisnull(result_.get(), row, column);
}
std::string_view Rows::text(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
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
    const char* n = PQcmdTuples(result_.get());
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
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_)
        throw Error("out of memory connecting to the results server");
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string reason = trimmedMessage(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw Error(reason);
    }
}

Session::~Session() {
    if (conn_)
        PQfinish(conn_);
}

Session::Session(Session&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        if (conn_)
            PQfinish(conn_);
        conn_ = std::exchange(other.conn_, nullptr);
    }
    return *this;
}

Rows Session::run(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    if (!r)
        throw Error(trimmedMessage(PQerrorMessage(conn_)));
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string reason = trimmedMessage(PQresultErrorMessage(r));
        PQclear(r);
        throw Error(reason);
    }
    return Rows(r);
}

void Session::command(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    const bool ok =
        r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
    const std::string reason =
        ok ? std::string() : trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    PQclear(r);
    if (!ok)
        throw Error(reason);
}

} // namespace store
