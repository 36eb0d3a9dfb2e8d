// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfs.h"

#include "base.h"
#include "cp1251.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace testfs {
namespace fs = std::filesystem;

// Gives tests scratch folders and files and builds base texts for them. A folder gets a random
// name and is removed with its object, even when a test took permissions away inside it. File
// helpers throw on failure, which ends the test at that point, and the text builders produce
// Windows-1251 bytes ready to be written.
TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("quiztest-" + std::to_string(rd()));
        // False means the name is already taken, so another is tried; other errors throw.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // An entry gets its owner bits before the iterator moves on, so a closed subfolder can be
    // entered. The error codes keep the destructor from throwing.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string cp1251Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view l : lines)
        out += bse::cp1251FromUtf8(l) + "\r\n";
    return out;
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so one check covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readBytes(const fs::path& path) {
    bse::Result<std::string> bytes = bse::readFile(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.string() + ": " + bytes.error().detail);
    return std::move(*bytes);
}

std::string sampleBase(int n) {
    bse::BaseData d;
    d.title = bse::cp1251FromUtf8("Проба");
    d.flags = {true, true, true, true, true, true};
    for (int i = 1; i <= n; ++i) {
        bse::BaseData::Record r;
        const std::string s = std::to_string(i);
        r.question = "Q" + s;
        r.answers = {"a" + s, "b" + s, "c" + s, "d" + s};
        r.hint = "h" + s;
        // Runs through 2, 3, 4, 1, so neighbouring questions differ in their right answer.
        r.rightAnswer = 1 + i % 4;
        d.questions.push_back(r);
    }
    return bse::formatBase(d);
}

} // namespace testfs
