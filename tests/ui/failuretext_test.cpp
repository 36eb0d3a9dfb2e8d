// SPDX-License-Identifier: GPL-3.0-or-later
// What a window says when a file cannot be opened, read or written.
#include "failuretext.h"
#include "testfs.h"

#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the Russian sentence that ui::failureText gives for a failed file operation. The file
// tests set up a real obstacle in a temporary folder, let QFile fail on it and pass that QFile on;
// the last test passes error codes directly. The text is asked for right after the failed open,
// while its error is still current.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

TEST(FailureText, FileOpensThatFailSayWhyInRussian) {
    testfs::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    testfs::writeBytes(dir / "plain", "x");
    // The two missing rows fail alike for different reasons: one file is absent, the other would
    // be created in an absent folder. The last row uses a plain file as if it were a folder.
    struct Case {
        const char* name;
        std::filesystem::path path;
        QIODevice::OpenMode mode;
        const char* text;
    } cases[] = {
        {"missing", dir / "none", QIODevice::ReadOnly, "Нет такого файла или папки"},
        {"missing folder", dir / "none" / "x", QIODevice::WriteOnly, "Нет такого файла или папки"},
        {"a folder", dir / "folder", QIODevice::ReadOnly, "Это папка, а не файл"},
        {"a FIFO", dir / "fifo", QIODevice::ReadOnly | QIODevice::Unbuffered,
         "Это не обычный файл"},
        {"under a file", dir / "plain" / "x", QIODevice::WriteOnly,
         "Часть пути не является папкой"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(qpath(c.path));
        if (c.path.filename() == "fifo") {
            // Opening a FIFO would wait for a writer; the state alone tells.
            EXPECT_EQ(ui::failureText(f, 0), QString::fromUtf8(c.text));
            continue;
        }
        // Clears what an earlier row left behind, so an old error cannot pass for this one.
        errno = 0;
        ASSERT_FALSE(f.open(c.mode));
        EXPECT_EQ(ui::failureText(f), QString::fromUtf8(c.text));
    }
}

TEST(FailureText, NoAccessIsNamed) {
    // Permission bits do not stop root, so the open below would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    testfs::TempDir dir;
    testfs::writeBytes(dir / "locked", "x");
    ::chmod((dir / "locked").c_str(), 0);
    QFile f(qpath(dir / "locked"));
    ASSERT_FALSE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(ui::failureText(f), QStringLiteral("Нет доступа"));
}

TEST(FailureText, ErrnoAndErrorCodesGiveTheSameTexts) {
    EXPECT_EQ(ui::failureText(ENOSPC), QStringLiteral("Нет места на диске"));
    EXPECT_EQ(ui::failureText(std::error_code(EROFS, std::system_category())),
              QStringLiteral("Носитель доступен только для чтения"));
}

} // namespace
