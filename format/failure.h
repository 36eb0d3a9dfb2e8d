// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a file operation failed, in the programs' own Russian words: the system's
// descriptions follow the locale (English on most school machines), ours do not.
#include <string>
#include <system_error>

namespace bse {

// Stands for "exists but is neither a regular file nor a folder" (a FIFO, a
// device, a socket), which has no errno of its own.
inline constexpr int kNotRegularFile = -1;

// Our Russian description (UTF-8) of errno value e or kNotRegularFile; a cause
// we have no words for is named by its number.
std::string failureText(int e);
// The same for an error code of the system or generic category; any other
// category keeps its own message.
std::string failureText(const std::error_code& ec);

} // namespace bse
