// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts cross between the windows (QString) and the bases and logs
// (Windows-1251 bytes) only here.
#include "cp1251.h"

#include <QString>
#include <string>
#include <string_view>

namespace ui {

inline QString fromCp1251(std::string_view bytes) {
    return QString::fromStdString(bse::utf8FromCp1251(bytes));
}

inline std::string toCp1251(const QString& text) { return bse::cp1251FromUtf8(text.toStdString()); }

} // namespace ui
