// SPDX-License-Identifier: GPL-3.0-or-later
// The programs describe file failures in their own Russian words, whatever
// the locale says.
#include "base.h"
#include "failure.h"
#include "result.h"
#include "testfs.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Checks that file failures carry fixed Russian wording at two levels: the conversion of an errno
// value or std::error_code to text, and the detail that the readers return. A table pairs error
// numbers with the expected words, and one loop sends its rows through both forms of the
// conversion. A cause outside the table gets a text with its number, and a code of another
// category keeps its own message. The last test causes real failures in a temporary folder.
struct Case {
    const char* name;
    int error;
    const char* text;
};

// Two numbers may share one text: EACCES and EPERM both read as no access, ENOSPC and EDQUOT as no
// space.
const Case kCases[] = {
    {"missing", ENOENT, "Нет такого файла или папки"},
    {"no access", EACCES, "Нет доступа"},
    {"not permitted", EPERM, "Нет доступа"},
    {"a folder", EISDIR, "Это папка, а не файл"},
    {"not regular", bse::kNotRegularFile, "Это не обычный файл"},
    {"disk full", ENOSPC, "Нет места на диске"},
    {"quota", EDQUOT, "Нет места на диске"},
    {"read-only medium", EROFS, "Носитель доступен только для чтения"},
    {"name too long", ENAMETOOLONG, "Слишком длинное имя"},
    {"invalid name", EINVAL, "Недопустимое имя"},
    {"path through a file", ENOTDIR, "Часть пути не является папкой"},
    {"medium error", EIO, "Ошибка чтения или записи на носителе"},
};

TEST(FailureText, EveryCauseAUserMeetsHasItsRussianText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bse::failureText(c.error), c.text);
        EXPECT_EQ(bse::failureText(std::error_code(c.error, std::generic_category())), c.text);
        EXPECT_NE(bse::failureText(c.error), std::strerror(c.error));
    }
}

TEST(FailureText, AnUnnamedCauseIsNamedByItsNumber) {
    EXPECT_EQ(bse::failureText(EXDEV), "Ошибка ввода-вывода (код " + std::to_string(EXDEV) + ")");
}

TEST(FailureText, ErrorsOfOtherCategoriesKeepTheirMessage) {
    // Numbers mean different things in different categories, so the category must be looked at
    // before the value is treated as an errno.
    const auto ec = std::make_error_code(std::future_errc::no_state);
    EXPECT_EQ(bse::failureText(ec), ec.message());
}

// The readers' reasons reach the user: they are ours, in every locale.
TEST(FailureText, ReadersReportOurTexts) {
    // Under the C locale the system's own messages are not Russian, so the words expected below
    // can only come from the library.
    std::setlocale(LC_ALL, "C");
    testfs::TempDir dir;
    std::filesystem::create_directory(dir / "folder.bse");
    // In the third row none.bse does not exist, so the path fails with ENOENT and shares the first
    // row's text.
    struct Read {
        const char* name;
        std::filesystem::path path;
        const char* text;
    } reads[] = {
        {"missing file", dir / "none.bse", "Нет такого файла или папки"},
        {"a folder", dir / "folder.bse", "Это папка, а не файл"},
        {"through a file", dir / "none.bse" / "x", "Нет такого файла или папки"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        const auto whole = bse::readFile(r.path);
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.error().detail, r.text);
        const auto lines = bse::readLeadingLines(r.path, 2);
        ASSERT_FALSE(lines);
        EXPECT_EQ(lines.error().detail, r.text);
    }
    const auto listing = bse::listTopics(dir / "none");
    ASSERT_TRUE(listing.failure);
    EXPECT_EQ(listing.failure->detail, "Нет такого файла или папки");
}

} // namespace
