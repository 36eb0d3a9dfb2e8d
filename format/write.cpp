// SPDX-License-Identifier: GPL-3.0-or-later
// Writing bases: the saved and fresh forms, and the atomic replacement of a file.
#include "base.h"

#include "cp1251.h"
#include "internal.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bse {
using namespace detail;
namespace fs = std::filesystem;

namespace {

const std::string& limitComment() {
    static const std::string comment = cp1251FromUtf8(" 'Не изменяйте параметры этой строки!!!");
    return comment;
}

void appendLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append(value).append("\r\n");
}

void appendLimit(std::string& out, std::string_view key, const TimeParts& t) {
    out.append(key).append(t.hours).append(":").append(t.minutes).append(":").append(t.seconds);
    out.append(limitComment()).append("\r\n");
}

} // namespace

namespace {

void appendHead(std::string& out, const BaseData& data) {
    appendLine(out, kHeader, "");
    appendLine(out, "//", data.title);
    appendLimit(out, "ALLTIME=", data.testLimit);
    appendLimit(out, "TIMEONQUESTION=", data.questionLimit);
}

// A question record is written by copying into room already made: sizing it
// first and copying its pieces costs far less than growing a string by them.
class RecordBytes {
public:
    explicit RecordBytes(const BaseData::Record& q) : q_(q) {
        numberEnd_ = std::to_chars(number_, number_ + sizeof number_, q.rightAnswer).ptr;
    }

    std::size_t size() const {
        std::size_t n = std::size_t{7} * 2 + static_cast<std::size_t>(numberEnd_ - number_);
        n += kKeys[kQuestion].size() + q_.question.size() + kKeys[kHelp].size() + q_.hint.size() +
             kKeys[kFlag].size();
        for (int k = 0; k < 4; ++k)
            n += kKeys[kAnswer1 + k].size() + q_.answers[k].size();
        return n;
    }

    // Writes size() bytes at p; returns the end.
    char* put(char* p) const {
        p = line(p, kKeys[kQuestion], q_.question);
        for (int k = 0; k < 4; ++k)
            p = line(p, kKeys[kAnswer1 + k], q_.answers[k]);
        p = line(p, kKeys[kHelp], q_.hint);
        return line(p, kKeys[kFlag],
                    std::string_view(number_, static_cast<std::size_t>(numberEnd_ - number_)));
    }

private:
    static char* copy(char* p, std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        return p + s.size();
    }
    static char* line(char* p, std::string_view key, std::string_view value) {
        p = copy(copy(p, key), value);
        *p++ = '\r';
        *p++ = '\n';
        return p;
    }

    const BaseData::Record& q_;
    char number_[16];
    char* numberEnd_;
};

void appendFlags(std::string& out, const Flags& f) {
    const bool flags[] = {f.ShowTime,         f.ShowQuestionTime, f.ShowQuestionTest,
                          f.ShowFalseAnswers, f.ShowTrueAnswers,  f.ShowNum};
    const std::string_view keys[] = {
        "SHOW_TIME=",         "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=",
        "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=",  "SHOW_NUM="};
    for (int k = 0; k < 6; ++k)
        appendLine(out, keys[k], flags[k] ? "True" : "False");
}

std::string headBytes(const BaseData& data) {
    std::string out;
    appendHead(out, data);
    return out;
}

std::string flagBytes(const Flags& flags) {
    std::string out;
    appendFlags(out, flags);
    return out;
}

// The bytes of formatBase handed to write in pieces of about kPiece bytes, so
// that a save never holds a second copy of a large base in memory.
constexpr std::size_t kPiece = 1 << 20;

template <class Write> bool formatInPieces(const BaseData& data, Write&& write) {
    std::string piece = headBytes(data);
    std::size_t used = piece.size();
    piece.resize(std::max(kPiece, used));
    for (const auto& q : data.questions) {
        const RecordBytes record(q);
        const std::size_t size = record.size();
        if (used + size > piece.size()) {
            if (!write(std::string_view(piece.data(), used)))
                return false;
            used = 0;
            if (size > piece.size())
                piece.resize(size);
        }
        record.put(piece.data() + used);
        used += size;
    }
    piece.resize(used);
    piece += flagBytes(data.flags);
    return write(std::string_view(piece));
}

} // namespace

std::string formatBase(const BaseData& data) {
    const std::string head = headBytes(data);
    const std::string flags = flagBytes(data.flags);
    std::size_t size = head.size() + flags.size();
    for (const auto& q : data.questions)
        size += RecordBytes(q).size();
    std::string out;
    out.reserve(size);
    preferHugePages(out.data(), out.capacity());
    out.resize(size);
    char* p = std::copy(head.begin(), head.end(), out.data());
    for (const auto& q : data.questions)
        p = RecordBytes(q).put(p);
    std::copy(flags.begin(), flags.end(), p);
    return out;
}

std::string freshBaseBytes() {
    std::string out;
    appendLine(out, kHeader, "");
    appendLine(out, "\\\\", "NewBase");
    appendLimit(out, "ALLTIME=", {"00", "00", "00"});
    appendLimit(out, "TIMEONQUESTION=", {"00", "00", "00"});
    for (std::string_view key :
         {"[QUESTION]=", "ANSWER1=", "ANSWER2=", "ANSWER3=", "ANSWER4=", "HELP="})
        appendLine(out, key, "");
    appendLine(out, "flag=", "1");
    for (std::string_view key : {"SHOW_TIME=", "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=",
                                 "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=", "SHOW_NUM="})
        appendLine(out, key, "true");
    return out;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Temporaries are named ".NAME.XXXXXX.tmp" beside NAME (".NAME.XXXXXX" by
// older saves), and each is held under an open-file-description write lock
// for as long as its writer lives: one that can be locked is an orphan.
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;

bool isTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() < name.size() + 2 + kTempRandom || entry[0] != '.' ||
        entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.')
        return false;
    std::string_view rest = entry.substr(name.size() + 2);
    if (rest.size() == kTempRandom + kTempSuffix.size() && rest.substr(kTempRandom) == kTempSuffix)
        rest = rest.substr(0, kTempRandom);
    if (rest.size() != kTempRandom)
        return false;
    for (char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool lockTemporary(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Removes the temporaries of name in folder that no living save holds: what
// a save killed part way left behind.
void removeOrphans(const fs::path& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!isTemporaryOf(e->d_name, name))
            continue;
        const int fd =
            ::openat(dirFd, e->d_name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockTemporary(fd))
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::string randomLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, kTempRandom> raw{};
    if (::getrandom(raw.data(), raw.size(), 0) != static_cast<ssize_t>(raw.size())) {
        std::random_device rd;
        for (auto& b : raw)
            b = static_cast<unsigned char>(rd());
    }
    std::string out;
    for (unsigned char b : raw)
        out += kLetters[b % (sizeof kLetters - 1)];
    return out;
}

std::string temporaryName(const fs::path& folder, const fs::path& target) {
    std::string name = ".";
    name.append(target.filename().string()).append(".").append(randomLetters()).append(kTempSuffix);
    return (folder / name).string();
}

// A new file for the save, locked: unnamed (O_TMPFILE) where the file system
// allows, so that a save killed part way leaves nothing behind; otherwise a
// named temporary, in which case temp holds its name.
int createTemporary(const fs::path& folder, const fs::path& target, mode_t mode,
                    std::string& temp) {
    temp.clear();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (lockTemporary(fd))
            return fd;
        ::close(fd);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryName(folder, target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat st {};
        // Another save may have taken it for an orphan before it was locked.
        if (lockTemporary(fd) && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
        ::unlink(temp.c_str());
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file fd the name temp, a fresh one of the same form.
bool nameTemporary(int fd, const fs::path& folder, const fs::path& target, std::string& temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryName(folder, target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return false;
}

// Gives the new file fd the owner and group of the file old it replaces, as
// far as the saver may: root gives both, a member of old's group the group.
void keepOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid))
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// The mode a new file ends with: the one asked for, with what
// shareWithFolderGroup gave the group kept.
mode_t fileModeOf(int fd, mode_t asked) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? asked | (st.st_mode & (S_IRGRP | S_IWGRP)) : asked;
}

} // namespace

namespace {

// Replaces path with what write puts into a file descriptor, so that path
// holds either its old content or all of the new, never a part: a new file
// in the same folder, flushed to disk, renamed over path. The file keeps the
// old one's mode, its group where the saver may give it, and its owner for a
// saver that may give that (root: `sudo Quizwright` leaves a base the
// teacher's); a new file in a folder its group shares is the group's. A
// link in path's place is followed or refused as links says. write returns
// false with errno set when it fails.
template <class Write>
Result<void> replaceAtomically(const fs::path& path, Links links, Write&& write) {
    const auto failed = [&](int e) { return systemError(Failure::CannotWrite, path, e); };
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        if (links == Links::Refuse) {
            Error e = failed(ELOOP);
            e.detail = kSymbolicLink;
            return e;
        }
        // Saving through a link updates the file it names and keeps the link.
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    // Refusing, the name itself is looked at: a link planted after the test
    // above is replaced by the rename, never followed.
    struct stat old {};
    const bool exists = (links == Links::Refuse ? ::lstat(target.c_str(), &old)
                                                : ::stat(target.c_str(), &old)) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failed(EISDIR);
    if (exists && !S_ISREG(old.st_mode)) {
        Error e = failed(EINVAL);
        e.detail = kNotRegular;
        return e;
    }
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return failed(errno);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    removeOrphans(folder, target.filename().string());
    const mode_t mode = exists ? (old.st_mode & 07777) : defaultFileMode();
    std::string temp;
    const int fd = createTemporary(folder, target, mode & 0777, temp);
    if (fd < 0)
        return failed(errno);
    auto abandon = [&](int e) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        ::close(fd);
        return failed(e);
    };
    // Owner and group first: changing them clears set-id bits, which the
    // mode then puts back. What the saver may not give stays the saver's own.
    if (exists)
        keepOwner(fd, old);
    else
        shareWithFolderGroup(fd, folder);
    if (::fchmod(fd, exists ? mode : fileModeOf(fd, mode)) != 0 || !write(fd) || ::fsync(fd) != 0)
        return abandon(errno);
    if (temp.empty() && !nameTemporary(fd, folder, target, temp))
        return abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno);
    temp.clear();
    // Closed only now: the lock marks the temporary as alive until its name is gone.
    if (::close(fd) != 0)
        return failed(errno);
    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace

Result<void> writeFileAtomically(const fs::path& path, std::string_view bytes) {
    return writeFileAtomically(path, bytes, Links::Follow);
}

Result<void> writeFileAtomically(const fs::path& path, std::string_view bytes, Links links) {
    return replaceAtomically(path, links, [&](int fd) { return writeAll(fd, bytes); });
}

namespace {

bool holdsMarker(std::string_view text) {
    return text.find(kQuestionMarker) != std::string_view::npos;
}

Error markerIn(const std::string& where) {
    return Error{Failure::CannotWrite,
                 0,
                 {},
                 where + ": текст содержит \"[QUESTION]\", с которого в базе начинается вопрос",
                 0};
}

// The record's first text that holds the marker, named for question number i + 1.
Result<void> checkRecord(const BaseData::Record& q, std::size_t i) {
    static constexpr const char* kAnswerNames[] = {"вариант а)", "вариант б)", "вариант в)",
                                                   "вариант г)"};
    const auto number = [&] { return "вопрос " + std::to_string(i + 1); };
    if (holdsMarker(q.question))
        return markerIn(number() + ", текст вопроса");
    for (int k = 0; k < 4; ++k)
        if (holdsMarker(q.answers[k]))
            return markerIn(number() + ", " + kAnswerNames[k]);
    if (holdsMarker(q.hint))
        return markerIn(number() + ", подсказка");
    return {};
}

} // namespace

Result<void> checkTexts(const BaseData& data) {
    if (holdsMarker(data.title))
        return markerIn("название базы");
    for (std::size_t i = 0; i < data.questions.size(); ++i)
        if (Result<void> checked = checkRecord(data.questions[i], i); !checked)
            return checked;
    return {};
}

Result<void> saveBase(const fs::path& path, const BaseData& data) {
    if (Result<void> checked = checkTexts(data); !checked) {
        Error e = checked.error();
        e.path = path;
        return e;
    }
    return replaceAtomically(path, Links::Follow, [&](int fd) {
        return formatInPieces(data, [&](std::string_view piece) { return writeAll(fd, piece); });
    });
}

Result<void> writeFreshBase(const fs::path& path) {
    return writeFileAtomically(path, freshBaseBytes());
}

namespace {

// An unnamed file for the pieces of a StagedFile: beside the file where the
// file system allows, so that copying it is cheap, else in the temporary
// folder; where unnamed files cannot be made, a named one removed at once.
int openScratch(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (fd < 0 && !ec)
        fd = ::open(temp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && !ec) {
        std::string name = (temp / "bse-scratch-XXXXXX").string();
        fd = ::mkstemp(name.data());
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    return fd;
}

// Copies the first size bytes of from to the end of to: in the kernel where
// it can, else through a buffer.
bool copyScratch(int from, int to, std::uint64_t size) {
    off_t at = 0;
    while (static_cast<std::uint64_t>(at) < size) {
        const ssize_t n =
            ::copy_file_range(from, &at, to, nullptr,
                              static_cast<std::size_t>(size - static_cast<std::uint64_t>(at)), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return n == 0 ? (errno = EIO, false) : false;
        std::string chunk(kPiece, '\0');
        while (static_cast<std::uint64_t>(at) < size) {
            const ssize_t r = ::pread(from, chunk.data(), chunk.size(), at);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return r == 0 ? (errno = EIO, false) : false;
            if (!writeAll(to, std::string_view(chunk.data(), static_cast<std::size_t>(r))))
                return false;
            at += r;
        }
    }
    return true;
}

} // namespace

StagedFile::StagedFile(fs::path path) : path_(std::move(path)) {}

StagedFile::~StagedFile() {
    if (scratch_ >= 0)
        ::close(scratch_);
}

bool StagedFile::flush() {
    if (buffer_.empty() || error_)
        return !error_;
    if (scratch_ < 0) {
        const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
        scratch_ = openScratch(folder);
        if (scratch_ < 0) {
            error_ = errno;
            return false;
        }
    }
    if (!writeAll(scratch_, buffer_)) {
        error_ = errno;
        return false;
    }
    buffer_.clear();
    return true;
}

Result<void> StagedFile::append(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kPiece && !flush())
        return systemError(Failure::CannotWrite, path_, error_);
    if (buffer_.capacity() < kPiece)
        buffer_.reserve(kPiece);
    buffer_.append(bytes);
    return {};
}

Result<void> StagedFile::commit(std::string_view head, std::string_view tail) {
    if (error_)
        return systemError(Failure::CannotWrite, path_, error_);
    return replaceAtomically(path_, Links::Follow, [&](int fd) {
        std::uint64_t staged = 0;
        if (scratch_ >= 0) {
            struct stat st {};
            if (::fstat(scratch_, &st) != 0)
                return false;
            staged = static_cast<std::uint64_t>(st.st_size);
        }
        return writeAll(fd, head) && (staged == 0 || copyScratch(scratch_, fd, staged)) &&
               writeAll(fd, buffer_) && writeAll(fd, tail);
    });
}

Result<void> BaseWriter::add(const BaseData::Record& record) {
    if (Result<void> checked = checkRecord(record, count_); !checked) {
        Error e = checked.error();
        e.path = file_.path();
        return e;
    }
    const RecordBytes bytes(record);
    record_.resize(bytes.size());
    bytes.put(record_.data());
    if (Result<void> added = file_.append(record_); !added)
        return added;
    ++count_;
    return {};
}

Result<void> BaseWriter::finish(const BaseData& head) {
    if (holdsMarker(head.title)) {
        Error e = markerIn("название базы");
        e.path = file_.path();
        return e;
    }
    return file_.commit(headBytes(head), flagBytes(head.flags));
}
} // namespace bse
