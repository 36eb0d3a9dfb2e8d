// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts cross between the windows (QString) and the bases and logs
// (Windows-1251 bytes) only here.
#include "cp1251.h"

#include <QString>
#include <string>
#include <string_view>

namespace ui {

// One byte is one UTF-16 unit, so the text is written straight into its QString.
inline QString fromCp1251(std::string_view bytes) {
    QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    bse::utf16FromCp1251(bytes, reinterpret_cast<char16_t*>(s.data()));
    return s;
}

inline std::string toCp1251(const QString& text) { return bse::cp1251FromUtf8(text.toStdString()); }

} // namespace ui
