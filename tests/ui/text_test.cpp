// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <gtest/gtest.h>

// Checks that text crosses to Windows-1251 bytes and back unchanged, while a character outside the
// code page becomes "?".
TEST(WindowText, CrossesToBaseBytesAndBack) {
    const QString s = QStringLiteral("Вопрос №1: ёж?");
    EXPECT_EQ(ui::toCp1251(s), "\xC2\xEE\xEF\xF0\xEE\xF1 \xB9" "1: \xB8\xE6?");
    EXPECT_EQ(ui::fromCp1251(ui::toCp1251(s)), s);
    EXPECT_EQ(ui::toCp1251(QStringLiteral("日")), "?");
}
