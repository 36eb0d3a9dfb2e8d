// SPDX-License-Identifier: GPL-3.0-or-later
#include "libpq.h"

#include "internal.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace store {
namespace {

// Opens libpq at run time and fills a table of its function pointers, so that callers reach the
// library through the table and not through the linker. The first call of loadLibpq runs load,
// which binds the names one by one; the outcome, table or failure text, stays in one static object
// that later calls share. An empty failure text is what marks the table as usable.
struct Loaded {
    LibPq api{};
    std::string failure;
};

// The cast is unchecked: name has to be the function whose type F is, or calls through the pointer
// are undefined. On a missing symbol, to is left as it was.
template <typename F> bool bind(void* library, const char* name, F& to, std::string& failure) {
    void* symbol = ::dlsym(library, name);
    if (!symbol) {
        failure = std::string("libpq lacks ") + name;
        return false;
    }
    to = reinterpret_cast<F>(symbol);
    return true;
}

Loaded load() {
    Loaded l;
    // The library of the package's run-time dependency (libpq5); kept for
    // the life of the process.
    void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        l.failure = std::string("cannot load libpq: ") + (why ? why : "unknown reason");
        return l;
    }
    LibPq& a = l.api;
    std::string& f = l.failure;
    // The chain stops at the first missing symbol, so the failure names that one and the later
    // pointers stay null.
    const bool all =
        bind(library, "PQconnectdbParams", a.PQconnectdbParams, f) &&
        bind(library, "PQconnectStartParams", a.PQconnectStartParams, f) &&
        bind(library, "PQconnectPoll", a.PQconnectPoll, f) &&
        bind(library, "PQstatus", a.PQstatus, f) &&
        bind(library, "PQerrorMessage", a.PQerrorMessage, f) &&
        bind(library, "PQfinish", a.PQfinish, f) &&
        bind(library, "PQexecParams", a.PQexecParams, f) && bind(library, "PQexec", a.PQexec, f) &&
        bind(library, "PQresultStatus", a.PQresultStatus, f) &&
        bind(library, "PQresultErrorMessage", a.PQresultErrorMessage, f) &&
        bind(library, "PQclear", a.PQclear, f) && bind(library, "PQntuples", a.PQntuples, f) &&
        bind(library, "PQnfields", a.PQnfields, f) &&
        bind(library, "PQgetisnull", a.PQgetisnull, f) &&
        bind(library, "PQgetvalue", a.PQgetvalue, f) &&
        bind(library, "PQgetlength", a.PQgetlength, f) &&
        bind(library, "PQcmdTuples", a.PQcmdTuples, f) &&
        bind(library, "PQescapeIdentifier", a.PQescapeIdentifier, f) &&
        bind(library, "PQfreemem", a.PQfreemem, f) &&
        bind(library, "PQconninfoParse", a.PQconninfoParse, f) &&
        bind(library, "PQconninfoFree", a.PQconninfoFree, f) &&
        bind(library, "PQsendQuery", a.PQsendQuery, f) &&
        bind(library, "PQsendQueryParams", a.PQsendQueryParams, f) &&
        bind(library, "PQsetnonblocking", a.PQsetnonblocking, f) &&
        bind(library, "PQflush", a.PQflush, f) && bind(library, "PQsocket", a.PQsocket, f) &&
        bind(library, "PQconsumeInput", a.PQconsumeInput, f) &&
        bind(library, "PQisBusy", a.PQisBusy, f) && bind(library, "PQgetResult", a.PQgetResult, f);
    if (all)
        l.failure.clear();
    return l;
}

} // namespace

bse::Result<const LibPq*> loadLibpq() {
    // Initialised once even when several threads arrive together. A failed load is kept too: later
    // calls return the same failure without trying again.
    static const Loaded loaded = load();
    if (!loaded.failure.empty())
        return detail::serverFailure(loaded.failure);
    return &loaded.api;
}

// Throws detail::Thrown when the library did not load, so callers belong inside detail::guarded.
const LibPq& libpq() {
    return *detail::orThrow(loadLibpq());
}

} // namespace store
