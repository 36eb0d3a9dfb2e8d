// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool check, dump and topics: bases read by the format library.
#include "base.h"
#include "commands.h"
#include "cp1251.h"
#include "json.h"

#include <iostream>
#include <string>
#include <string_view>

namespace tools {
namespace {

std::string utf8(std::string_view cp1251) { return bse::utf8FromCp1251(cp1251); }

void appendText(std::string& out, std::string_view cp1251) { appendJsonString(out, utf8(cp1251)); }

void appendParts(std::string& out, const bse::TimeParts& t) {
    out += '[';
    appendText(out, t.hours);
    out += ", ";
    appendText(out, t.minutes);
    out += ", ";
    appendText(out, t.seconds);
    out += ']';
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
            std::cout << file << ": ok (" << r->questionCount << " questions)\n";
        } else {
            std::cout << describe(r.error()) << '\n';
            status = 1;
        }
    }
    return status;
}

std::string dumpJson(const bse::Base& b) {
    std::string out;
    out.reserve(b.bytes->size() * 2);
    out += "{\"title\": ";
    appendText(out, b.title);
    out += ", \"testLimit\": ";
    appendText(out, b.testLimitText);
    out += ", \"questionLimit\": ";
    appendText(out, b.questionLimitText);
    out += ", \"testLimitParts\": ";
    appendParts(out, b.testLimitParts);
    out += ", \"questionLimitParts\": ";
    appendParts(out, b.questionLimitParts);
    const std::pair<const char*, bool> flags[] = {
        {"ShowTime", b.flags.ShowTime},
        {"ShowQuestionTime", b.flags.ShowQuestionTime},
        {"ShowQuestionTest", b.flags.ShowQuestionTest},
        {"ShowFalseAnswers", b.flags.ShowFalseAnswers},
        {"ShowTrueAnswers", b.flags.ShowTrueAnswers},
        {"ShowNum", b.flags.ShowNum},
    };
    out += ", \"flags\": {";
    for (std::size_t k = 0; k < std::size(flags); ++k) {
        out += k ? ", \"" : "\"";
        out += flags[k].first;
        out += flags[k].second ? "\": true" : "\": false";
    }
    out += "}, \"questions\": [";
    for (std::size_t i = 0; i < b.questions.size(); ++i) {
        const bse::QuestionView& q = b.questions[i];
        out += i ? ",\n  {\"question\": " : "\n  {\"question\": ";
        appendText(out, q.text);
        out += ", \"answers\": [";
        for (int k = 0; k < 4; ++k) {
            if (k)
                out += ", ";
            appendText(out, q.answers[k]);
        }
        out += "], \"hint\": ";
        appendText(out, q.hint);
        out += ", \"rightAnswer\": " + std::to_string(q.rightAnswer) + "}";
    }
    out += "\n]}\n";
    return out;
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
    std::cout << dumpJson(*r);
    return 0;
}

int topics(int argc, char** argv) {
    if (argc != 1) {
        return usageError();
    }
    const std::string folder = argv[0];
    const bse::TopicListing listing = bse::listTopics(folder);
    for (const bse::Topic& t : listing.topics)
        std::cout << t.fileName << '\t' << utf8(t.title) << '\n';
    if (const auto& e = listing.failure) {
        std::cerr << folder << ": ";
        if (e->failure != bse::Failure::CannotList)
            std::cerr << e->path.filename().string() << ": ";
        std::cerr << e->detail << '\n';
        return 1;
    }
    return 0;
}

} // namespace

std::span<const Command> formatCommands() {
    static constexpr Command commands[] = {
        {"check", "  check FILE...   read each base in full; prints \"FILE: ok (N questions)\"\n"
                  "                  or \"FILE:LINE: what is wrong: message\"; exit 1 if any fails\n",
         check},
        {"dump", "  dump FILE       print the base as JSON (UTF-8)\n", dump},
        {"topics", "  topics DIR      list the topics of DIR as the runner does: FILE<TAB>TITLE\n", topics},
    };
    return commands;
}

} // namespace tools
