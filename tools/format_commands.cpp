// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool check, dump and topics: bases read by the format library.
#include "base.h"
#include "commands.h"
#include "cp1251.h"
#include "json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace tools {
namespace {

std::string utf8(std::string_view cp1251) {
    return bse::utf8FromCp1251(cp1251);
}

void appendText(std::string& out, std::string_view cp1251) {
    appendJsonString(out, utf8(cp1251));
}

// FILE:LINE: what is wrong: message (no LINE where the failure has none).
std::string describe(const bse::Error& e) {
    std::string where = e.path.string();
    if (e.line)
        where += ":" + std::to_string(e.line);
    return where + ": " + e.detail + ": " + std::string(bse::message(e.failure));
}

int check(int argc, char** argv) {
    if (argc < 1) {
        return usageError();
    }
    bse::ReadOptions options;
    options.keepQuestions = false;
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string file = argv[i];
        const bse::Result<bse::Base> r = bse::readBaseFile(file, options);
        if (r) {
            // The read kept no bytes; the file is read again, from the cache.
            if (const bse::Result<std::string> bytes = bse::readFile(file);
                bytes && bse::readsAsUtf8Cyrillic(*bytes))
                std::cout << file
                          << ": warning: the file reads as UTF-8, not Windows-1251; its Russian "
                             "letters show garbled (open it in the editor to convert it)\n";
            std::cout << file << ": ok (" << r->questionCount << " questions)\n";
        } else {
            std::cout << describe(r.error()) << '\n';
            status = 1;
        }
    }
    return status;
}

// JSON written to standard output through one block of memory, so that a
// large base is never held a second time as its whole text.
class JsonOut {
public:
    JsonOut() : table_(table()) {}
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;
    ~JsonOut() { flush(); }

    JsonOut& operator<<(std::string_view s) {
        while (!s.empty()) {
            const std::size_t n = std::min(s.size(), kSize - used_);
            std::memcpy(buf_ + used_, s.data(), n);
            used_ += n;
            s.remove_prefix(n);
            if (used_ == kSize)
                flush();
        }
        return *this;
    }

    // cp1251 as one JSON string in UTF-8, quotes and escapes included.
    void text(std::string_view cp1251) {
        *this << "\"";
        const char* p = cp1251.data();
        const char* const end = p + cp1251.size();
        while (p < end) {
            // Room for the longest sequence of each byte, with the slack a whole entry needs.
            std::size_t room = (kSize - used_) / kLongest;
            if (room == 0) {
                flush();
                room = kSize / kLongest;
            }
            const char* const stop =
                p + std::min<std::size_t>(room, static_cast<std::size_t>(end - p));
            char* o = buf_ + used_;
            for (; p < stop; ++p) {
                const Seq& seq = table_[static_cast<unsigned char>(*p)];
                std::memcpy(o, seq.bytes, sizeof seq.bytes);
                o += seq.size;
            }
            used_ = static_cast<std::size_t>(o - buf_);
        }
        *this << "\"";
    }

    void flush() {
        std::cout.write(buf_, static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    // What each byte becomes inside a JSON string: its UTF-8, escaped where
    // JSON asks. Made from the converter and the JSON writer themselves.
    struct Seq {
        char bytes[7];
        std::uint8_t size;
    };
    static constexpr std::size_t kLongest = sizeof(Seq);
    static constexpr std::size_t kSize = std::size_t{1} << 16;

    static const std::array<Seq, 256>& table() {
        static const auto t = [] {
            std::array<Seq, 256> t{};
            for (std::size_t b = 0; b < t.size(); ++b) {
                const char c = static_cast<char>(b);
                std::string quoted;
                appendText(quoted, std::string_view(&c, 1));
                const std::string_view inner =
                    std::string_view(quoted).substr(1, quoted.size() - 2);
                inner.copy(t[b].bytes, sizeof t[b].bytes);
                t[b].size = static_cast<std::uint8_t>(inner.size());
            }
            return t;
        }();
        return t;
    }

    const std::array<Seq, 256>& table_;
    std::size_t used_ = 0;
    char buf_[kSize + kLongest];
};

void appendParts(JsonOut& out, const bse::TimeParts& t) {
    out << "[";
    out.text(t.hours);
    out << ", ";
    out.text(t.minutes);
    out << ", ";
    out.text(t.seconds);
    out << "]";
}

void dumpJson(const bse::Base& b) {
    auto out = std::make_unique<JsonOut>();
    *out << "{\"title\": ";
    out->text(b.title);
    *out << ", \"testLimit\": ";
    out->text(b.testLimitText);
    *out << ", \"questionLimit\": ";
    out->text(b.questionLimitText);
    *out << ", \"testLimitParts\": ";
    appendParts(*out, b.testLimitParts);
    *out << ", \"questionLimitParts\": ";
    appendParts(*out, b.questionLimitParts);
    const std::pair<const char*, bool> flags[] = {
        {"ShowTime", b.flags.ShowTime},
        {"ShowQuestionTime", b.flags.ShowQuestionTime},
        {"ShowQuestionTest", b.flags.ShowQuestionTest},
        {"ShowFalseAnswers", b.flags.ShowFalseAnswers},
        {"ShowTrueAnswers", b.flags.ShowTrueAnswers},
        {"ShowNum", b.flags.ShowNum},
    };
    *out << ", \"flags\": {";
    for (std::size_t k = 0; k < std::size(flags); ++k) {
        *out << (k ? ", \"" : "\"") << flags[k].first;
        *out << (flags[k].second ? "\": true" : "\": false");
    }
    *out << "}, \"questions\": [";
    for (std::size_t i = 0; i < b.questions.size(); ++i) {
        const bse::QuestionView& q = b.questions[i];
        *out << (i ? ",\n  {\"question\": " : "\n  {\"question\": ");
        out->text(q.text);
        *out << ", \"answers\": [";
        for (int k = 0; k < 4; ++k) {
            if (k)
                *out << ", ";
            out->text(q.answers[k]);
        }
        *out << "], \"hint\": ";
        out->text(q.hint);
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, q.rightAnswer).ptr;
        *out << ", \"rightAnswer\": "
             << std::string_view(number, static_cast<std::size_t>(end - number)) << "}";
    }
    *out << "\n]}\n";
}

int dump(int argc, char** argv) {
    if (argc != 1) {
        return usageError();
    }
    const bse::Result<bse::Base> r = bse::readBaseFile(argv[0]);
    if (!r) {
        std::string out = "{\"error\": ";
        appendJsonString(out, bse::name(r.error().failure));
        out += ", \"message\": ";
        appendJsonString(out, bse::message(r.error().failure));
        out += "}\n";
        std::cout << out;
        std::cerr << describe(r.error()) << '\n';
        return 1;
    }
    dumpJson(*r);
    return 0;
}

// A field of a plain topics row: a backslash, tab, line break or other
// control character is written as a backslash escape (\\ \t \n \r \xHH),
// so that one row is one line and its one tab parts file from title.
std::string rowField(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7f) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned>(u));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A file name as a JSON string: its UTF-8 as it stands, and each byte of an
// ill-formed sequence as the escape \udcXX (XX the byte), the form in which
// Python's os.fsencode gives the name's bytes back.
void appendJsonFileName(std::string& out, std::string_view bytes) {
    std::size_t at = 0;
    std::string piece;
    out += '"';
    while (at < bytes.size()) {
        char32_t cp = 0;
        const std::size_t len = bse::utf8Sequence(bytes.substr(at), cp);
        if (len == 0) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\udc%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[at])));
            out += esc;
            ++at;
            continue;
        }
        piece.clear();
        appendJsonString(piece, bytes.substr(at, len));
        out.append(piece, 1, piece.size() - 2);
        at += len;
    }
    out += '"';
}

// A listing's failure: the file it stopped at, unless the folder itself
// could not be listed, and what was wrong.
std::string failureText(const bse::Error& e) {
    std::string text;
    if (e.failure != bse::Failure::CannotList)
        text = e.path.filename().string() + ": ";
    return text + e.detail;
}

int topics(int argc, char** argv) {
    bool json = false;
    if (argc == 2 && std::string_view(argv[0]) == "--json") {
        json = true;
        --argc;
        ++argv;
    }
    if (argc != 1) {
        return usageError();
    }
    const std::string folder = argv[0];
    const bse::TopicListing listing = bse::listTopics(folder);
    if (json) {
        std::string out = "{\"topics\": [";
        for (std::size_t i = 0; i < listing.topics.size(); ++i) {
            out += i ? ",\n  {\"file\": " : "\n  {\"file\": ";
            appendJsonFileName(out, listing.topics[i].fileName);
            out += ", \"title\": ";
            appendText(out, listing.topics[i].title);
            out += '}';
        }
        out += "\n], \"failure\": ";
        if (listing.failure)
            appendJsonFileName(out, failureText(*listing.failure));
        else
            out += "null";
        out += "}\n";
        std::cout << out;
    } else {
        for (const bse::Topic& t : listing.topics)
            std::cout << rowField(t.fileName) << '\t' << rowField(utf8(t.title)) << '\n';
    }
    if (listing.failure) {
        std::cerr << folder << ": " << rowField(failureText(*listing.failure)) << '\n';
        return 1;
    }
    return 0;
}

} // namespace

std::span<const Command> formatCommands() {
    static constexpr Command commands[] = {
        {"check",
         "  check FILE...   read each base in full; prints \"FILE: ok (N questions)\"\n"
         "                  or \"FILE:LINE: what is wrong: message\"; exit 1 if any fails;\n"
         "                  \"FILE: warning: ...\" first for a base written in UTF-8\n",
         check},
        {"dump", "  dump FILE       print the base as JSON (UTF-8)\n", dump},
        {"topics",
         "  topics [--json] DIR\n"
         "                  list the topics of DIR as the runner does, one FILE<TAB>TITLE\n"
         "                  row each; in both fields a backslash, tab, line break or other\n"
         "                  control character is written \\\\, \\t, \\n, \\r or \\xHH.\n"
         "                  --json: {\"topics\": [{\"file\": F, \"title\": T}...], \"failure\": "
         "null\n"
         "                  or text}; a file name byte that is not UTF-8 is written \\udcXX\n",
         topics},
    };
    return commands;
}

} // namespace tools
