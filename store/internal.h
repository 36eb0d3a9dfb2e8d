// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the store's own sources fail; not part of its interface. Inside store/
// a failure is thrown, so that a statement's exchange and a transaction's
// steps stay straight-line code; every public function catches it at its
// boundary (guarded) and returns it as a bse::Error. Nothing thrown leaves
// store/.
#include "result.h"

#include <exception>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

namespace store::detail {

class Thrown : public std::exception {
public:
    explicit Thrown(bse::Error error) : error_(std::move(error)) {}
    const char* what() const noexcept override { return error_.detail.c_str(); }
    const bse::Error& error() const { return error_; }

private:
    bse::Error error_;
};

// A failure of the results server, reason in its or libpq's words.
inline bse::Error serverFailure(std::string reason) {
    return bse::Error{bse::Failure::ServerFailed, 0, {}, std::move(reason), 0};
}

[[noreturn]] inline void fail(bse::Error error) {
    throw Thrown(std::move(error));
}
[[noreturn]] inline void fail(std::string reason) {
    fail(serverFailure(std::move(reason)));
}

// The value of r, or its failure thrown.
template <class T> T orThrow(bse::Result<T> r) {
    if (!r)
        fail(r.error());
    return *std::move(r);
}
inline void orThrow(const bse::Result<void>& r) {
    if (!r)
        fail(r.error());
}

// What body returns, or the failure thrown inside it. Anything else thrown
// (memory running out) is a failure of the server's work too, so that a
// caller, the runner's courier thread above all, never meets an exception.
template <class F> auto guarded(F&& body) -> bse::Result<std::invoke_result_t<F&>> {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            body();
            return {};
        } else {
            return body();
        }
    } catch (const Thrown& e) {
        return e.error();
    } catch (const std::exception& e) {
        return serverFailure(e.what());
    }
}

} // namespace store::detail
