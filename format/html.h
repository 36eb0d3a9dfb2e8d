// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text made safe inside an HTML page, for the pages the libraries write.
#include <string>
#include <string_view>

namespace bse {

// & < > " ' as entities.
std::string escapeHtml(std::string_view s);

} // namespace bse
