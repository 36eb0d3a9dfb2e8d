// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which PostgreSQL server, if any, takes the results of a journal folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// The settings file beside the journal, and the variable that overrides it.
inline constexpr std::string_view kSettingsFileName = "Results.conf";
inline constexpr const char* kServerVariable = "QUIZ_RESULTS_SERVER";

// What the setting says. No conninfo and no error: no server is set, and
// nothing but the local journal is written.
struct ServerSetting {
    std::string conninfo; // a libpq connection string or URI
    std::string source;   // where it came from: the variable's name or the file's path
    std::string error;    // why the setting is refused; empty when it is usable
    bool configured() const { return !conninfo.empty() && error.empty(); }
    bool refused() const { return !error.empty(); }
};

// Nothing when conninfo may be used to connect; otherwise why not, never
// quoting it: it does not parse as a connection string or URI, it holds a
// secret (password, sslpassword: passwords come only from libpq's own
// sources), or the password file or the service file it names can be read by
// other users and holds one.
std::optional<std::string> checkConninfo(std::string_view conninfo);

// A warning when conninfo reaches a server over the network without checking
// its certificate (sslmode other than verify-full): runs may go to a machine
// posing as the school's server. Nothing for a local socket.
std::optional<std::string> trustWarning(std::string_view conninfo);

// The first line of text that is neither blank nor a '#' comment, trimmed;
// empty when there is none.
std::string firstSetting(std::string_view text);

// The setting for the journal folder: the variable when it is set and not
// blank (variable is its value, null when unset), else the first setting of
// Results.conf in the folder; refused with a reason when it cannot be read or
// checked. A missing file is no error: no server.
ServerSetting serverSetting(const std::filesystem::path& folder, const char* variable);

// The same with the process's own environment.
ServerSetting serverSetting(const std::filesystem::path& folder);

} // namespace store
