// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(bse::cp1251FromUtf8(bse::utf8FromCp1251(all)), all);
}

TEST(Cp1251, KnownLetters) {
    EXPECT_EQ(bse::cp1251FromUtf8("АЯаяЁё№"), "\xC0\xDF\xE0\xFF\xA8\xB8\xB9");
    EXPECT_EQ(bse::utf8FromCp1251("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(Cp1251, UnmappableAndMalformedBecomeQuestionMarks) {
    EXPECT_EQ(bse::cp1251FromUtf8("a€b"), "a\x88"
                                          "b"); // the euro sign is in the page
    EXPECT_EQ(bse::cp1251FromUtf8("日本"), "??");
    EXPECT_EQ(bse::cp1251FromUtf8("\xFF\xC3"), "??");
}
