// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers the format library's own sources share; not part of its interface.
#include "base.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace bse::detail {

// The keys of a base's lines, as readers look them up. None is a prefix of another, so a line
// matches at most one of them.
enum Key : std::uint8_t {
    kQuestion,
    kAnswer1,
    kAnswer2,
    kAnswer3,
    kAnswer4,
    kHelp,
    kFlag,
    kShowTime,
    kShowQuestionTime,
    kShowQuestionTest,
    kShowFalseAnswers,
    kShowTrueAnswers,
    kShowNum,
    kKeyCount,
    kNoKey = kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "[QUESTION]=",
    "ANSWER1=",
    "ANSWER2=",
    "ANSWER3=",
    "ANSWER4=",
    "HELP=",
    "flag=",
    "SHOW_TIME=",
    "SHOW_QUESTIONTIME=",
    "SHOW_QUESTIONTEST=",
    "SHOW_FALSEANSWERS=",
    "SHOW_TRUEANSWERS=",
    "SHOW_num=",
};

// Characters from the 1-based position pos, at most count of them.
std::string_view mid(std::string_view s, std::size_t pos,
                     std::size_t count = std::string_view::npos);

// Equal length and equal letters, ASCII letters compared ignoring case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Asks for huge pages under a large buffer that is about to be filled: on a
// big base, faulting in fresh memory 4 KiB at a time costs more than the read.
void preferHugePages(void* data, std::size_t size);

// Why a file is not read, in the programs' language.
inline constexpr std::string_view kTooLarge = "файл слишком велик";
inline constexpr std::string_view kNotRegular = "не обычный файл (канал, устройство или сокет)";
inline constexpr std::string_view kSymbolicLink =
    "это символьная ссылка, а не файл: через ссылки файлы результатов не открываются";

// The failure f for a path that could not be opened without following a
// link (errno e): kSymbolicLink when a link stands there, the system's
// reason otherwise.
Error linkOrSystemError(Failure f, const std::filesystem::path& path, int e);

// A folder that its group shares: group-writable or setgid (a classroom's
// folder, chmod 2770). Every learner of the group appends to the results
// kept there, so a file created in one is given the folder's group with
// read and write for the group, whatever the creator's umask: called on the
// descriptor right after the file was created (or of a file the caller owns,
// to mend one an older version created for its owner alone). Elsewhere, and
// where the system refuses, the file stays as it is.
void shareWithFolderGroup(int fd, const std::filesystem::path& folder);

// Our Russian description of an errno value (see failure.h).
std::string errnoText(int e);

// A failure of file access: the path and the system's reason for errno e.
Error systemError(Failure f, const std::filesystem::path& path, int e);

// The first block of a file, which alone decides a wrong header when more follows.
inline constexpr std::size_t kFirstBlock = std::size_t{64} * 1024;

// The counting read of a file (keepQuestions off) as it goes through the file
// in blocks, here over bytes handed out piece bytes at a time into a buffer
// of block bytes to start with; for tests, which make the pieces small.
Result<Base> readInPieces(std::string_view bytes, std::size_t block, std::size_t piece,
                          const ReadOptions& options = {});

// The counting read of a large file as it goes in parts on several threads,
// here over bytes cut into parts at starts (line starts, the first 0, each
// after the first four lines), read a block of block bytes at a time; for
// tests and fuzzing, which cut small bases anywhere.
Result<Base> readInPartsAt(std::string_view bytes, const std::vector<std::uint64_t>& starts,
                           std::size_t block, const ReadOptions& options = {});

// A file opened for reading from its start, closed when this goes. Every
// whole-file read opens its file here.
class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // Opens a regular file without blocking (CannotRead with the path when it
    // cannot; a folder, FIFO, device or socket is refused).
    // The path must outlive the reader: its errors name it.
    // Links::Refuse: a symbolic link in path's place is refused (ELOOP,
    // "это символьная ссылка ...") and what it points to is not opened.
    Result<void> open(const std::filesystem::path& path, Links links = Links::Follow);
    // open, and CannotRead "файл слишком велик" when the file is larger than
    // kMaxFileBytes, for a reader that holds the whole file.
    Result<void> openToHold(const std::filesystem::path& path, Links links = Links::Follow);
    // The size test of openToHold, for a file already open.
    Result<void> fitsToHold() const;
    // The size the file has now, as a hint for the room to read it into.
    std::size_t sizeHint() const { return sizeHint_; }
    // Reads up to size bytes into data: the count read, 0 at the end of the file.
    Result<std::size_t> read(char* data, std::size_t size);
    // Reads up to size bytes from the file's start into data without moving
    // where read goes on: the count read, less than size only at the end.
    Result<std::size_t> readStart(char* data, std::size_t size);
    // Reads up to size bytes from place at into data without moving where
    // read goes on (several threads may read at once): less than size only
    // at the end.
    Result<std::size_t> readAt(char* data, std::size_t size, std::uint64_t at);

private:
    int fd_ = -1;
    std::size_t sizeHint_ = 0;
    const std::filesystem::path* path_ = nullptr;
};

} // namespace bse::detail
