// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers the tests share: a temporary folder per test and base text builders.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace testfs {

// A fresh folder removed with the object (write bits restored first).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Lines given in UTF-8, converted to Windows-1251, each ended by CR LF.
std::string cp1251Lines(std::initializer_list<std::string_view> lines);

void writeBytes(const std::filesystem::path& path, std::string_view bytes);
std::string readBytes(const std::filesystem::path& path);

// The lines of a well-formed base with n questions whose texts name their number.
std::string sampleBase(int n);

} // namespace testfs
