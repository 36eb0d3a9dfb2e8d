// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the libraries report: every function that can fail returns a Result,
// which holds either its value or the Error that stopped it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace bse {

// What went wrong, one code for the libraries.
enum class Failure {
    EmptyFile,    // full read: the file has no line at all
    NoQuestions,  // full read: no line holds a question marker
    WrongHeader,  // full read: line 1 is not the header
    FormatError,  // full read: a missing line or a value that does not read; an unreadable file
    PastEnd,      // header read: the header with no line after it
    CannotRead,   // a file could not be opened or read
    CannotList,   // a folder could not be listed
    CannotWrite,  // a file could not be written; its old content is kept
    CannotLock,   // a file could not be opened and locked
    ServerFailed, // the results server could not be reached or refused a statement
};

// The programs' own message for a failure, in UTF-8.
std::string_view message(Failure f);
// A short English name: "empty file", "no questions", "wrong header", "format error", ...
std::string_view name(Failure f);

struct Error {
    Failure failure = Failure::FormatError;
    std::size_t line = 0;       // the 1-based line the failure is at; 0 when it has none
    std::filesystem::path path; // the file or folder; empty for bytes in memory
    std::string detail;  // what is wrong, in UTF-8; for file access our Russian words for the
                         // system's reason (failure.h)
    int errorNumber = 0; // the errno behind a file failure; 0 otherwise
};

// The value, or the failure. Test it first: asking a failure for its value,
// or a success for its error, throws.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& operator*() & { return std::get<0>(v_); }
    const T& operator*() const& { return std::get<0>(v_); }
    T&& operator*() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// Success with no value, or the failure.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const Error& error() const { return error_.value(); }

private:
    std::optional<Error> error_;
};

} // namespace bse
