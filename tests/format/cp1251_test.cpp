// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1251.h"

#include <gtest/gtest.h>

// Checks the conversion between Windows-1251 and UTF-8 in both directions, and the test that tells
// the two encodings apart; here all 256 byte values must come back unchanged, including zero and
// 0x98, which the code page leaves unassigned.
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
    // The literal is split because a hex escape takes as many hex digits as follow, and "b" is
    // one.
    EXPECT_EQ(bse::cp1251FromUtf8("a€b"), "a\x88"
                                          "b"); // the euro sign is in the page
    EXPECT_EQ(bse::cp1251FromUtf8("日本"), "??");
    // 0xFF can never start a UTF-8 character and 0xC3 lacks its second byte; each gives one
    // question mark.
    EXPECT_EQ(bse::cp1251FromUtf8("\xFF\xC3"), "??");
}

TEST(Cp1251, UnheldCodePointsAreListedOnceInTheOrderMet) {
    std::vector<char32_t> unheld;
    // The second 日 still gives a question mark but is not listed again. The malformed byte is
    // listed as U+FFFD.
    EXPECT_EQ(bse::cp1251FromUtf8("日a本日ё\xFF", &unheld), "?a??\xB8?");
    EXPECT_EQ(unheld, (std::vector<char32_t>{0x65E5, 0x672C, 0xFFFD}));
}

// The bytes must be valid UTF-8 to the end and hold at least one letter from U+0400 to U+04FF. D3
// BF is U+04FF and passes; D4 80 is U+0500 and does not. In D0 C0 the second byte is outside 80 to
// BF, so it cannot continue a character.
TEST(Cp1251, Utf8WithCyrillicLettersIsRecognised) {
    const std::string cyrillicUtf8 = "[QUESTION]=Вопрос";
    const struct {
        const char* name;
        std::string bytes;
        bool utf8Cyrillic;
    } cases[] = {
        {"UTF-8 Russian", cyrillicUtf8, true},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + cyrillicUtf8, true},
        {"UTF-8 Ukrainian", "ґєії", true},
        {"the last letter of the block", "\xD3\xBF", true},
        {"Windows-1251 Russian", bse::cp1251FromUtf8(cyrillicUtf8), false},
        {"Windows-1251 capitals that pair like UTF-8", "\xD0\xC0", false},
        {"ASCII only", "[QUESTION]=Question", false},
        {"empty", "", false},
        {"UTF-8 without Cyrillic", "café 日本", false},
        {"Cyrillic then a malformed byte", cyrillicUtf8 + "\xFF", false},
        {"Cyrillic cut in the middle of a letter", cyrillicUtf8 + "\xD0", false},
        {"an overlong form", cyrillicUtf8 + "\xC0\xAF", false},
        {"a surrogate", cyrillicUtf8 + "\xED\xA0\x80", false},
        {"just past the block", "\xD4\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bse::readsAsUtf8Cyrillic(c.bytes), c.utf8Cyrillic) << c.name;
}
