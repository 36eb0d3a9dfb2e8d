// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shared body of the interchange readers' fuzz targets: whatever the
// bytes, a reader gives only questions a base can hold, as clean one-line
// texts, and what the writer makes of them reads back the same.
#include "interchange.h"
#include "utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace interchange_fuzz {

// Aborting ends the process, which the fuzzer records as a crash together with the input. Unlike
// assert, the check stays in builds that define NDEBUG.
inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "interchange fuzz: %s\n", what);
        std::abort();
    }
}

// An empty text passes all three checks, so a question without a hint is accepted.
inline void checkText(std::string_view t) {
    require(interchange::text::firstBadUtf8(t) == std::string_view::npos, "a text is not UTF-8");
    require(t.find('\n') == std::string_view::npos && t.find('\r') == std::string_view::npos,
            "a text holds a line break");
    require(interchange::text::trim(t) == t, "a text is not trimmed");
}

// XML 1.0 cannot carry control characters; the writer makes them spaces.
inline bool holdsControl(const interchange::Question& q) {
    // The cast matters where char is signed: bytes of 0x80 and above, as in Cyrillic letters,
    // would otherwise compare as negative and count as controls. A tab is let through because XML
    // can carry it.
    const auto has = [](const std::string& t) {
        for (char c : t)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                return true;
        return false;
    };
    bool any = has(q.question) || has(q.hint);
    for (const std::string& a : q.answers)
        any |= has(a);
    return any;
}

// The writer's text is read by the reader; the questions it wrote must come
// back as they were, in order.
inline void checkRoundTrip(interchange::Format format,
                           const std::vector<interchange::Item>& items) {
    interchange::Test test;
    test.title = "Fuzz";
    for (const interchange::Item& item : items) {
        // An answer spelled like the mark of an unused variant would be left out by the writer,
        // and the rest could not match, so the whole item is passed over.
        bool fits = true;
        for (const std::string& a : item.answers)
            fits &= !interchange::isUnused(a);
        if (!fits)
            continue;
        interchange::Question q;
        // The position among the kept questions, from 1, serves as the line, so a note leads back
        // to one question; notes about the whole output use 0.
        q.line = test.questions.size() + 1;
        q.question = item.text;
        // Unused places are filled at the end, so the index of the right answer still fits: two
        // answers become a, b, none, none.
        for (std::size_t k = 0; k < 4; ++k)
            q.answers[k] = k < item.answers.size() ? item.answers[k] : "none";
        q.rightAnswer = item.right;
        // Aiken has no place for a hint; clearing it here lets the later comparison with the empty
        // hint read back succeed.
        q.hint = format == interchange::Format::Aiken ? std::string() : item.hint;
        if (format == interchange::Format::MoodleXml && holdsControl(q))
            continue;
        test.questions.push_back(q);
    }
    const interchange::Output o = format == interchange::Format::Gift ? interchange::writeGift(test)
                                  : format == interchange::Format::Aiken
                                      ? interchange::writeAiken(test)
                                      : interchange::writeMoodleXml(test);
    std::vector<interchange::Question> written;
    for (const interchange::Question& q : test.questions) {
        // Only a note that starts with "skipped" means the question is absent; a warning leaves it
        // written.
        bool skipped = false;
        for (const interchange::Note& n : o.notes)
            skipped |= n.line == q.line && n.text.rfind("skipped", 0) == 0;
        if (!skipped)
            written.push_back(q);
    }
    // Checked before rereading, so that a miscount in the writer is told apart from a loss in the
    // reader.
    require(written.size() == o.written, "the writer's count differs from its notes");
    const bse::Result<interchange::Parsed> reread = interchange::readInterchange(format, o.text);
    require(reread.ok(), "the writer's text does not read");
    const interchange::Parsed& again = *reread;
    require(again.items.size() == written.size(), "the writer's questions do not all read back");
    for (std::size_t k = 0; k < written.size(); ++k) {
        const interchange::Item& got = again.items[k];
        const interchange::Question& q = written[k];
        require(got.text == q.question, "a question text differs after the round trip");
        require(got.hint == q.hint, "a hint differs after the round trip");
        require(got.right == q.rightAnswer, "a right answer differs after the round trip");
        for (std::size_t a = 0; a < got.answers.size(); ++a)
            require(got.answers[a] == q.answers[a], "an answer differs after the round trip");
    }
}

inline int run(interchange::Format format, const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bse::Result<interchange::Parsed> read = interchange::readInterchange(format, bytes);
    if (!read) {
        // Refusing an input is allowed, but only as a format error with a line counted from 1.
        require(read.error().failure == bse::Failure::FormatError && read.error().line >= 1,
                "an unreadable input failed without its line");
        return 0;
    }
    const interchange::Parsed& p = *read;
    for (const interchange::Item& item : p.items) {
        require(item.answers.size() >= 2 && item.answers.size() <= 4, "answer count out of range");
        // The right answer is counted from 1, so with three answers it may be 1, 2 or 3.
        require(item.right >= 1 && item.right <= static_cast<int>(item.answers.size()),
                "right answer out of range");
        checkText(item.text);
        checkText(item.hint);
        for (const std::string& a : item.answers)
            checkText(a);
    }
    checkRoundTrip(format, p.items);
    return 0;
}

} // namespace interchange_fuzz
