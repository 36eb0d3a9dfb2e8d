// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One set of hostile inputs that every reader and every window showing
// outside text is run over: texts for the fields of a base or a name, and
// files that are not what their name says.
#include <filesystem>
#include <string>
#include <vector>

namespace hostile {

// A text as the bytes a base holds (Windows-1251) and as it must be shown.
struct Text {
    const char* what;
    std::string bytes; // never holds a line feed: one line of a base
    std::string shownUtf8;
};
const std::vector<Text>& texts();

// A file put where a base is expected.
struct File {
    enum Kind { Bytes, Fifo, DeviceLink, Sparse, Directory };
    const char* what;
    std::string name; // bytes, ending in .bse
    Kind kind;
    std::string bytes; // Bytes: the content; Sparse: its first bytes
};
const std::vector<File>& files();

// Makes file in folder; false when this system cannot (no mkfifo, say).
bool make(const std::filesystem::path& folder, const File& file);

// A well-formed base whose title, question, answers and hint are all text.
std::string baseWith(const std::string& text);

// The size of the sparse file: far past what a reader takes.
inline constexpr unsigned long long kSparseBytes = 100ULL << 30;

} // namespace hostile
