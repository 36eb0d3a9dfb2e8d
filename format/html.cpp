// SPDX-License-Identifier: GPL-3.0-or-later
#include "html.h"

namespace bse {

// Copies the text byte by byte, so an ampersand that already begins an entity is escaped too:
// "&lt;" becomes "&amp;lt;".
std::string escapeHtml(std::string_view s) {
    std::string out;
    // An eighth extra leaves room for a few entities before the string must grow.
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace bse
