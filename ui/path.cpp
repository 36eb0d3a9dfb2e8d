// SPDX-License-Identifier: GPL-3.0-or-later
#include "path.h"

#include "cp1251.h"

namespace ui {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // U+DC80 to U+DCFF stand for bytes 0x80 to 0xFF

} // namespace

QString fromFsBytes(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t cp = 0;
        const std::size_t len = bse::utf8Sequence(bytes, cp);
        // Length 0 marks an invalid sequence: only its first byte is escaped, and decoding resumes
        // at the next one.
        if (len == 0) {
            // The cast to unsigned char matters where char is signed: byte 0xCF has to give
            // U+DCCF, not a value below the base.
            out += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        bytes.remove_prefix(len);
    }
    return out;
}

std::string toFsBytes(const QString& name) {
    std::string out;
    out.reserve(static_cast<std::size_t>(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // A whole pair is tested before the escapes, since its low half may itself lie in U+DC80
        // to U+DCFF and would be written as a raw byte.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            bse::appendUtf8(out, QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            // Undoes the escape of fromFsBytes: U+DCCF becomes the single byte 0xCF again.
            out += static_cast<char>(c - kEscapeBase);
        } else if (QChar::isSurrogate(c)) {
            bse::appendUtf8(out, 0xFFFD); // no file name decodes to it
        } else {
            bse::appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace ui
