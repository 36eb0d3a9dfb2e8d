// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests against the private server: each test gets a database of its own.
#include "pg_server.h"
#include "session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

namespace testpg {

// A store call the test needs to succeed; a failure ends the test with its
// code and detail (GoogleTest reports what the body throws).
inline void must(const bse::Result<void>& r) {
    if (!r)
        throw std::runtime_error(std::string(bse::name(r.error().failure)) + ": " +
                                 r.error().detail);
}
// The same, giving the call's value.
template <class T> T must(bse::Result<T> r) {
    if (!r)
        must(bse::Result<void>(r.error()));
    return *std::move(r);
}

} // namespace testpg

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testpg::PrivateServer& server = testpg::sharedServer();
        if (!server.skipReason().empty())
            GTEST_SKIP() << "no PostgreSQL server can be started here: " << server.skipReason();
        ASSERT_TRUE(server.running()) << server.error();
        static std::atomic<int> counter{0};
        database_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        store::Session admin = testpg::must(store::Session::connect(server.conninfo(), 10));
        testpg::must(admin.command("CREATE DATABASE " + database_));
        conninfo_ = server.conninfo(database_);
    }

    // The test's own database on the private server.
    const std::string& conninfo() const { return conninfo_; }
    store::Session session() const { return testpg::must(store::Session::connect(conninfo_, 10)); }
    testpg::PrivateServer& server() const { return testpg::sharedServer(); }

private:
    std::string database_, conninfo_;
};
