// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names cross between the windows (QString) and the file system (bytes)
// only here.
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace ui {

// Contract: valid UTF-8 reads as its characters and every byte of an invalid
// sequence as the lone surrogate U+DC00 + byte, so that
// toFsBytes(fromFsBytes(b)) == b for every byte string b, and a name copied
// from a Windows share in Windows-1251 opens as the very file it names.
QString fromFsBytes(std::string_view bytes);
std::string toFsBytes(const QString& name);

inline QString fromFsPath(const std::filesystem::path& path) {
    return fromFsBytes(path.native());
}
inline std::filesystem::path toFsPath(const QString& name) {
    return toFsBytes(name);
}

} // namespace ui
