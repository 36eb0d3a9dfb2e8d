// SPDX-License-Identifier: GPL-3.0-or-later
#include "path.h"

#include <gtest/gtest.h>

namespace {

// Checks that file name bytes cross to QString and back without loss, since a name on disk need
// not be UTF-8. Valid sequences decode as usual; each byte outside one becomes a lone surrogate of
// value 0xDC00 plus the byte, so C3 is held as 0xDCC3 and returns as C3. The table pins the exact
// text, and the second test sweeps single bytes and pairs for the round trip alone.
TEST(FsPath, EveryNameCrossesToTextAndBackByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
        QString text; // what the windows hold
    };
    // The encoded surrogate must be escaped byte by byte: ED B3 80 decoded as it stands would be
    // U+DCC0, the same text as a lone byte C0, and the way back could not tell the two apart.
    const Case cases[] = {
        {"ASCII", "/srv/Tests/a.bse", QStringLiteral("/srv/Tests/a.bse")},
        {"Cyrillic UTF-8", "\xD0\xB3\xD0\xB5\xD0\xBE.bse", QStringLiteral("гео.bse")},
        {"a four-byte character", "\xF0\x9F\x98\x80", QString::fromUcs4(U"\U0001F600", 1)},
        {"Windows-1251 bytes", "\xC3\xE5\xEE.bse",
         QString(QChar(0xDCC3)) + QChar(0xDCE5) + QChar(0xDCEE) + QStringLiteral(".bse")},
        {"a sequence cut short", "a\xD0", QStringLiteral("a") + QChar(0xDCD0)},
        {"an overlong slash", "\xC0\xAF", QString(QChar(0xDCC0)) + QChar(0xDCAF)},
        {"an encoded surrogate", "\xED\xB3\x80",
         QString(QChar(0xDCED)) + QChar(0xDCB3) + QChar(0xDC80)},
        {"past U+10FFFF", "\xF4\x90\x80\x80",
         QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)},
        {"a lone continuation byte then text", "\x80z",
         QString(QChar(0xDC80)) + QStringLiteral("z")},
        {"control characters", "a\tb\nc", QStringLiteral("a\tb\nc")},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::fromFsBytes(c.bytes), c.text);
        EXPECT_EQ(ui::toFsBytes(c.text), c.bytes);
        EXPECT_EQ(ui::toFsPath(ui::fromFsPath(std::filesystem::path(c.bytes))).native(), c.bytes);
    }
}

TEST(FsPath, EveryByteRoundTripsAloneAndInPairs) {
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_EQ(ui::toFsBytes(ui::fromFsBytes(one)), one) << a;
        // The second byte is 0x80 or higher, so a lead byte meets both continuation bytes that
        // complete it, as in C3 80, and bytes that do not.
        for (int b = 0x80; b < 256; b += 7) {
            const std::string two = one + static_cast<char>(b);
            ASSERT_EQ(ui::toFsBytes(ui::fromFsBytes(two)), two) << a << ' ' << b;
        }
    }
}

} // namespace
