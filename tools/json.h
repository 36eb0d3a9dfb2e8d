// SPDX-License-Identifier: GPL-3.0-or-later
// JSON output of bsetool's commands.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// Appends utf8Text to out as one JSON string, quotes and escapes included.
void appendJsonString(std::string& out, std::string_view utf8Text);

} // namespace tools
