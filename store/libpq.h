// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libpq, loaded on first use. A program that never talks to a results server
// does not load it at start, nor the two dozen libraries it pulls in (TLS,
// Kerberos, LDAP): on a slow computer that is a visible part of a window's
// start.
#include "result.h"

#include <libpq-fe.h>

namespace store {

// The libpq functions this suite calls, under their own names.
struct LibPq {
    decltype(&::PQconnectdbParams) PQconnectdbParams;
    decltype(&::PQconnectStartParams) PQconnectStartParams;
    decltype(&::PQconnectPoll) PQconnectPoll;
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQexec) PQexec;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQclear) PQclear;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQcmdTuples) PQcmdTuples;
    decltype(&::PQescapeIdentifier) PQescapeIdentifier;
    decltype(&::PQfreemem) PQfreemem;
    decltype(&::PQconninfoParse) PQconninfoParse;
    decltype(&::PQconninfoFree) PQconninfoFree;
    decltype(&::PQsendQuery) PQsendQuery;
    decltype(&::PQsendQueryParams) PQsendQueryParams;
    decltype(&::PQsetnonblocking) PQsetnonblocking;
    decltype(&::PQflush) PQflush;
    decltype(&::PQsocket) PQsocket;
    decltype(&::PQconsumeInput) PQconsumeInput;
    decltype(&::PQisBusy) PQisBusy;
    decltype(&::PQgetResult) PQgetResult;
};

// The library, loaded once per process, or why it cannot be loaded.
bse::Result<const LibPq*> loadLibpq();
// The same for the store's insides, which throw the failure (internal.h).
const LibPq& libpq();

} // namespace store
