// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include "internal.h"
#include "libpq.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <poll.h>
#include <utility>

namespace store {
namespace {

// Copies the text, so the result outlives the connection or result that owned it; callers rely on
// this when they free either one before failing with the reason. A null or blank text becomes
// "unknown failure".
std::string trimmedMessage(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? std::string("unknown failure") : s;
}

} // namespace

// PQclear is the deleter, so copies of Rows share one result and the last of them frees it.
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
// The view points into the result itself and is valid only while some copy of these Rows lives. A
// null field reads as empty text here, so null() is the way to tell the two apart.
std::string_view Rows::text(int row, int column) const {
    return {libpq().PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(libpq().PQgetlength(result_.get(), row, column))};
}
// Parsing stops at the first character that is not part of an integer: "12.5" gives 12. Null,
// non-numeric and overflowing text all give 0.
long long Rows::integer(int row, int column) const {
    const std::string_view t = text(row, column);
    long long v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}
double Rows::real(int row, int column) const {
    return std::strtod(std::string(text(row, column)).c_str(), nullptr);
}
// libpq gives the count as text, empty for statements that have none, which becomes 0.
long long Rows::affected() const {
    const char* n = libpq().PQcmdTuples(result_.get());
    return n && *n ? std::atoll(n) : 0;
}

bse::Result<Session> Session::connect(const std::string& conninfo, int connectTimeout) {
    return detail::guarded([&] {
        Session db;
        db.open(conninfo, connectTimeout);
        db.conninfo_ = conninfo;
        db.connectTimeout_ = connectTimeout;
        return db;
    });
}

// The deadline bounds the connect alone and is not kept: statements on the session stay unbounded
// until limitTo or limitEachTo is called.
bse::Result<Session> Session::connectBy(const std::string& conninfo, Clock::time_point deadline) {
    return detail::guarded([&] {
        Session db;
        db.open(conninfo, 0, deadline);
        db.conninfo_ = conninfo;
        return db;
    });
}

bse::Result<Session> Session::another() const {
    bse::Result<Session> db = connect(conninfo_, connectTimeout_);
    if (db) {
        // The deadline is the same moment, not a fresh span, so both connections run out together.
        db->deadline_ = deadline_;
        db->eachLimit_ = eachLimit_;
    }
    return db;
}

void Session::open(const std::string& conninfo, int connectTimeout,
                   std::optional<Clock::time_point> deadline) {
    // The keyword arrays hold bare pointers, so this string has to live until the connect call has
    // read it.
    const std::string timeout = std::to_string(connectTimeout);
    // Keywords are taken in order and a later one wins: what stands before
    // dbname are defaults the setting may change, what follows it is ours.
    // Keepalives notice a peer that has gone (a cable, a crash); the user
    // timeout, sent data that is never acknowledged.
    std::vector<const char*> keys = {"keepalives",       "keepalives_idle",  "keepalives_interval",
                                     "keepalives_count", "tcp_user_timeout", "dbname",
                                     "client_encoding",  "application_name"};
    // Paired with keys by position, so the two lists must change together. For example,
    // keepalives_idle=30 in conninfo replaces the 5 here, while a client_encoding there loses to
    // UTF8. The keepalive times are in seconds, the user timeout in milliseconds.
    std::vector<const char*> values = {"1",    "5",         "2", "3", "10000", conninfo.c_str(),
                                       "UTF8", "quiz-suite"};
    if (connectTimeout > 0) {
        keys.push_back("connect_timeout");
        values.push_back(timeout.c_str());
    }
    // libpq finds the end of the list by a null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // Throws, as a failed connection does, where libpq cannot be loaded.
    const LibPq& pq = libpq();
    // The final 1 lets libpq expand the dbname value as a whole connection string or URI instead
    // of taking it as a database name.
    conn_ = deadline ? pq.PQconnectStartParams(keys.data(), values.data(), 1)
                     : pq.PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_)
        detail::fail("out of memory connecting to the results server");
    // A start that failed at once skips the polling and is reported by the status check below.
    if (deadline && pq.PQstatus(conn_) != CONNECTION_BAD)
        finishConnect(*deadline);
    if (pq.PQstatus(conn_) != CONNECTION_OK) {
        const std::string reason = trimmedMessage(pq.PQerrorMessage(conn_));
        pq.PQfinish(conn_);
        conn_ = nullptr;
        detail::fail(reason);
    }
    // With the socket non-blocking, sending cannot stall inside libpq, and exchange does its
    // waiting in poll, where the limits apply.
    pq.PQsetnonblocking(conn_, 1);
}

void Session::finishConnect(Clock::time_point deadline) {
    const LibPq& pq = libpq();
    // A connect started reports that it waits to write first.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            failClosing("the results server did not answer the connect in time");
        // The socket is asked for on each turn, since libpq may open another one when it moves on
        // to the next address.
        pollfd fd{pq.PQsocket(conn_),
                  static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // The cap keeps the wait within an int. With 90,000 ms left this waits up to 60,000, then
        // the loop works out the rest anew.
        const int n = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (n < 0 && errno != EINTR)
            failClosing("waiting for the results server failed");
        // A timeout or a signal leaves the state as it was and goes round to check the deadline
        // again. A failed state ends the loop, and open reports the reason.
        if (n > 0)
            state = pq.PQconnectPoll(conn_);
    }
}

Session::~Session() {
    if (conn_)
        libpq().PQfinish(conn_);
}

Session::Session(Session&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), conninfo_(std::move(other.conninfo_)),
      connectTimeout_(other.connectTimeout_), deadline_(other.deadline_),
      eachLimit_(other.eachLimit_) {}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        if (conn_)
            libpq().PQfinish(conn_);
        conn_ = std::exchange(other.conn_, nullptr);
        conninfo_ = std::move(other.conninfo_);
        connectTimeout_ = other.connectTimeout_;
        deadline_ = other.deadline_;
        eachLimit_ = other.eachLimit_;
    }
    return *this;
}

// An abandoned statement's late answer could be taken for the next one's, so the connection is
// given up. The null handle makes later statements fail at once and keeps the destructor from
// closing twice.
void Session::failClosing(const std::string& reason) {
    libpq().PQfinish(conn_);
    conn_ = nullptr;
    detail::fail(reason);
}

pg_result* Session::exchange(const std::string& sql,
                             const std::vector<std::optional<std::string>>* params) {
    if (!conn_)
        detail::fail("the connection to the results server was closed");
    const LibPq& pq = libpq();
    // One end is fixed for sending and receiving together, whichever limit comes first: a deadline
    // 5 s away with a 2 s limit per statement gives 2 s.
    std::optional<Clock::time_point> until = deadline_;
    if (eachLimit_) {
        const Clock::time_point each = Clock::now() + *eachLimit_;
        until = until ? std::min(*until, each) : each;
    }
    // The pointers borrow from params, which must stay unchanged until the send. A null pointer
    // sends NULL; an empty string stays an empty string.
    std::vector<const char*> values;
    if (params)
        for (const auto& p : *params)
            values.push_back(p ? p->c_str() : nullptr);
    // The parameter form accepts a single statement only. Its last argument, 0, asks for results
    // as text, which the Rows readers parse.
    const int sent = params
                         ? pq.PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                                                nullptr, values.data(), nullptr, nullptr, 0)
                         : pq.PQsendQuery(conn_, sql.c_str());
    if (!sent)
        detail::fail(trimmedMessage(pq.PQerrorMessage(conn_)));
    // Waits until the socket is ready for events, within the limit.
    const auto await = [&](short events) {
        // Without a limit, -1 makes poll wait indefinitely.
        int wait = -1;
        if (until) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now());
            if (left.count() <= 0)
                failClosing("the results server did not answer in time");
            wait = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }
        pollfd fd{pq.PQsocket(conn_), events, 0};
        const int n = ::poll(&fd, 1, wait);
        if (n < 0 && errno != EINTR)
            failClosing("waiting for the results server failed");
    };
    int flushed;
    while ((flushed = pq.PQflush(conn_)) == 1)
        await(POLLIN | POLLOUT);
    if (flushed < 0)
        failClosing(trimmedMessage(pq.PQerrorMessage(conn_)));
    PGresult* last = nullptr;
    while (true) {
        // PQgetResult blocks while libpq is busy, so input is gathered first, under the limit.
        while (pq.PQisBusy(conn_)) {
            await(POLLIN);
            if (!pq.PQconsumeInput(conn_))
                failClosing(trimmedMessage(pq.PQerrorMessage(conn_)));
        }
        // Results are read until null, even after a failure, because libpq takes no new statement
        // before that.
        PGresult* r = pq.PQgetResult(conn_);
        if (!r)
            break;
        // Of several results (statements separated by ';') the first failure,
        // or else the last result, is the statement's.
        if (last && pq.PQresultStatus(last) != PGRES_COMMAND_OK &&
            pq.PQresultStatus(last) != PGRES_TUPLES_OK) {
            pq.PQclear(r);
            continue;
        }
        pq.PQclear(last);
        last = r;
    }
    if (!last)
        detail::fail(trimmedMessage(pq.PQerrorMessage(conn_)));
    return last;
}

// Takes ownership of r: a failed result is freed once its message is copied, a good one passes to
// Rows.
Rows Session::take(pg_result* r) {
    const LibPq& pq = libpq();
    const ExecStatusType status = pq.PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string reason = trimmedMessage(pq.PQresultErrorMessage(r));
        pq.PQclear(r);
        detail::fail(reason);
    }
    return Rows(r);
}

bse::Result<Rows> Session::run(const std::string& sql,
                               const std::vector<std::optional<std::string>>& params) {
    // Even an empty params is passed by address, which selects the single-statement form; command
    // passes null for the other.
    return detail::guarded([&] { return take(exchange(sql, &params)); });
}

bse::Result<void> Session::command(const std::string& sql) {
    return detail::guarded([&] { take(exchange(sql, nullptr)); });
}

} // namespace store
