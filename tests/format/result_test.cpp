// SPDX-License-Identifier: GPL-3.0-or-later
// The one failure idiom: every code's name and message, and what a Result holds.
#include "result.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using bse::Failure;

// Checks the table of failure codes and the two states of a Result. The first test walks a list of
// codes with the name and message expected of each, and gathers the names in a set to catch a
// repeat. The second builds a Result from a value, from an Error and from nothing, then asks it
// for the side it does not hold. The list is written by hand, so a code added to Failure goes
// unchecked until it gets a row.
TEST(Failure, EveryCodeHasItsOwnNameAndAMessage) {
    struct Case {
        Failure failure;
        std::string_view name;
        std::string_view message;
    };
    const Case cases[] = {
        {Failure::EmptyFile, "empty file", "Пустой файл!"},
        {Failure::NoQuestions, "no questions", "База не содержит вопросов!"},
        {Failure::WrongHeader, "wrong header", "Неверная кодировка базы!"},
        {Failure::FormatError, "format error",
         "Данный файл не соответствует кодировке Varnekon Base File 2.0"},
        {Failure::PastEnd, "past end", "Ввод за пределами конца файла"},
        {Failure::CannotRead, "cannot read", "Не удаётся прочитать файл"},
        {Failure::CannotList, "cannot list", "Не удаётся прочитать папку"},
        {Failure::CannotWrite, "cannot write", "Не удаётся сохранить файл"},
        {Failure::CannotLock, "cannot lock", "Не удаётся открыть файл"},
        {Failure::ServerFailed, "server failed", "Сбой сервера результатов"},
    };
    std::set<std::string_view> names;
    for (const Case& c : cases) {
        EXPECT_EQ(bse::name(c.failure), c.name);
        EXPECT_EQ(bse::message(c.failure), c.message) << c.name;
        // insert gives second as false for a name already in the set, so a name shared by two
        // codes fails here even when both rows expect it.
        EXPECT_TRUE(names.insert(bse::name(c.failure)).second) << c.name << " named twice";
    }
}

TEST(Result, HoldsEitherTheValueOrTheFailure) {
    const bse::Result<std::string> value = std::string("bytes");
    ASSERT_TRUE(value);
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(*value, "bytes");
    EXPECT_EQ(value->size(), 5u);
    EXPECT_THROW((void)value.error(), std::exception);

    const bse::Result<std::string> failed =
        bse::Error{Failure::CannotRead, 0, "/x/y", "No such file", 2};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().failure, Failure::CannotRead);
    EXPECT_EQ(failed.error().path, "/x/y");
    EXPECT_EQ(failed.error().errorNumber, 2);
    EXPECT_THROW((void)*failed, std::exception);

    // With no value to carry, a default-constructed Result<void> stands for success.
    const bse::Result<void> done;
    EXPECT_TRUE(done);
    EXPECT_THROW((void)done.error(), std::exception);
    const bse::Result<void> notDone =
        bse::Error{Failure::CannotWrite, 0, "/x", "Permission denied", 13};
    ASSERT_FALSE(notDone);
    EXPECT_EQ(notDone.error().detail, "Permission denied");
}
