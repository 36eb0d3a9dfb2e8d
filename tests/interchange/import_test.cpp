// SPDX-License-Identifier: GPL-3.0-or-later
// Making a base of interchange files: the code page, the title, the defaults.
#include "cp1251.h"
#include "interchange_support.h"

#include <gtest/gtest.h>

using interchange::Format;
using interchange::Message;
using interchange::Note;

namespace {

interchange::ImportResult run(Format f, const std::vector<interchange::Source>& sources,
                              const interchange::ImportOptions& options = {}) {
    return interchange::importBase(f, sources, options);
}

std::string cp(std::string_view utf8) {
    return bse::cp1251FromUtf8(utf8);
}

std::vector<std::string> texts(const std::vector<Message>& ms) {
    std::vector<std::string> out;
    out.reserve(ms.size());
    for (const Message& m : ms)
        out.push_back(m.file + ":" + std::to_string(m.note.line) + ": " + m.note.text);
    return out;
}

TEST(Import, MakesRecordsWithUnusedVariantsAndDefaults) {
    const auto r = run(Format::Gift, {{"geo.gift", "Где Париж? {~Англия =Франция ~Италия "
                                                   "####Сена}\n\nЗемля круглая {T}\n"}});
    ASSERT_TRUE(r.base);
    const bse::BaseData& b = *r.base;
    EXPECT_EQ(b.title, "geo");
    EXPECT_EQ(b.testLimit, (bse::TimeParts{"00", "00", "00"}));
    EXPECT_EQ(b.questionLimit, (bse::TimeParts{"00", "00", "00"}));
    EXPECT_EQ(b.flags, (bse::Flags{true, true, true, true, true, true}));
    ASSERT_EQ(b.questions.size(), 2u);
    EXPECT_EQ(
        b.questions[0],
        (bse::BaseData::Record{
            cp("Где Париж?"), {cp("Англия"), cp("Франция"), cp("Италия"), "none"}, cp("Сена"), 2}));
    EXPECT_EQ(b.questions[1],
              (bse::BaseData::Record{
                  cp("Земля круглая"), {cp("Верно"), cp("Неверно"), "none", "none"}, "", 1}));
    EXPECT_TRUE(r.messages.empty());
}

TEST(Import, TitleComesFromTheOptionTheCategoryOrTheFileName) {
    const std::string withCategory = "$CATEGORY: $course$/top/Физика/Оптика\n\nQ {=a ~b}\n";
    struct Case {
        const char* name;
        std::vector<interchange::Source> sources;
        std::optional<std::string> option;
        std::string title;
    } cases[] = {
        {"option", {{"x.gift", withCategory}}, "Своё", "Своё"},
        {"category", {{"x.gift", withCategory}}, std::nullopt, "Оптика"},
        {"category of a later file",
         {{"a.gift", "Q {=a ~b}\n"}, {"b.gift", withCategory}},
         std::nullopt,
         "Оптика"},
        {"file name", {{"dir/Физика 7.gift", "Q {=a ~b}\n"}}, std::nullopt, "Физика 7"},
        {"standard input", {{"-", "Q {=a ~b}\n"}}, std::nullopt, "stdin"},
    };
    for (const Case& c : cases) {
        interchange::ImportOptions o;
        o.title = c.option;
        const auto r = run(Format::Gift, c.sources, o);
        ASSERT_TRUE(r.base) << c.name;
        EXPECT_EQ(r.base->title, cp(c.title)) << c.name;
    }
}

TEST(Import, CharacterOutsideTheCodePageSkipsOnlyItsQuestion) {
    const std::string input = "A {=a ~b}\n\nSnow\nman ☃ {=a\n~b}\n\nC {=c ~d}\n";
    const auto r = run(Format::Gift, {{"s.gift", input}});
    ASSERT_TRUE(r.base);
    ASSERT_EQ(r.base->questions.size(), 2u);
    EXPECT_EQ(r.base->questions[1].question, "C");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(interchange::messageLine(r.messages[0]),
              "s.gift:4: \"Snow man ☃\": skipped: character U+2603 \"☃\" cannot be written in "
              "Windows-1251 (--lossy writes \"?\")");
    EXPECT_EQ((std::array{r.read, r.written, r.skipped}), (std::array<std::size_t, 3>{3, 2, 1}));

    interchange::ImportOptions lossy;
    lossy.lossy = true;
    const auto l = run(Format::Gift, {{"s.gift", input}}, lossy);
    ASSERT_TRUE(l.base);
    EXPECT_EQ(l.base->questions[1].question, "Snow man ?");
    EXPECT_EQ(texts(l.messages),
              std::vector<std::string>{"s.gift:4: replaced: character U+2603 \"☃\" with \"?\""});
}

TEST(Import, CharacterFromAnEntityIsNamedAtItsQuestion) {
    const auto r = run(Format::MoodleXml,
                       {{"q.xml", "<quiz>\n<question type=\"multichoice\"><questiontext "
                                  "format=\"html\"><text>&amp;#x1F600;</text></questiontext>"
                                  "<answer fraction=\"100\"><text>a</text></answer><answer "
                                  "fraction=\"0\"><text>b</text></answer></question></quiz>"}});
    EXPECT_FALSE(r.base);
    EXPECT_EQ(texts(r.messages),
              (std::vector<std::string>{"q.xml:2: skipped: character U+1F600 \"😀\" cannot be "
                                        "written in Windows-1251 (--lossy writes \"?\")",
                                        "q.xml:0: no question that a base can hold"}));
    EXPECT_EQ(interchange::importSummary(r, "x.bse"),
              "1 question read, 0 written, 1 skipped; no base was written: no question that a "
              "base can hold was found");
}

TEST(Import, InputsThatGiveNoBase) {
    struct Case {
        const char* name;
        Format format;
        std::string bytes;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty file", Format::Gift, "", {"in:0: no question that a base can hold"}},
        {"only skipped",
         Format::Aiken,
         "Q?\nA) a\nANSWER: A\n",
         {"in:1: skipped: 1 answer (a base holds 2 to 4)", "in:0: no question that a base can "
                                                           "hold"}},
        {"bad UTF-8",
         Format::Gift,
         "A {=a ~b}\n\nB \xC3\x28 {=a ~b}\n",
         {"in:3: not UTF-8 text (a byte that UTF-8 does not allow here)"}},
        {"overlong UTF-8",
         Format::Aiken,
         "Q \xC0\xAF?\n",
         {"in:1: not UTF-8 text (a byte "
          "that UTF-8 does not allow here)"}},
        {"encoded surrogate",
         Format::Aiken,
         "Q \xED\xA0\x80?\n",
         {"in:1: not UTF-8 text (a byte that UTF-8 does not allow here)"}},
        {"not XML",
         Format::MoodleXml,
         "Q {=a ~b}\n",
         {"in:2: not well-formed XML: No document element found"}},
    };
    for (const Case& c : cases) {
        const auto r = run(c.format, {{"in", c.bytes}});
        EXPECT_FALSE(r.base) << c.name;
        EXPECT_EQ(texts(r.messages), c.messages) << c.name;
    }
}

TEST(Import, OneUnreadableInputWritesNothing) {
    const auto r = run(Format::Gift, {{"good", "Q {=a ~b}\n"}, {"bad", "\xFF"}});
    EXPECT_FALSE(r.base);
    EXPECT_EQ(texts(r.messages),
              std::vector<std::string>{"bad:1: not UTF-8 text (a byte that UTF-8 does not allow "
                                       "here)"});
}

TEST(Import, ByteOrderMarkIsDroppedAndInputsFollowInOrder) {
    const auto r = run(Format::Aiken, {{"1", "\xEF\xBB\xBFПервый?\nA) a\nB) b\nANSWER: A\n"},
                                       {"2", "Второй?\nA) a\nB) b\nANSWER: B\n"}});
    ASSERT_TRUE(r.base);
    ASSERT_EQ(r.base->questions.size(), 2u);
    EXPECT_EQ(r.base->questions[0].question, cp("Первый?"));
    EXPECT_EQ(r.base->questions[1].question, cp("Второй?"));
    EXPECT_EQ(r.base->questions[1].rightAnswer, 2);
}

TEST(Import, TextsABaseCannotHoldSkipTheirQuestion) {
    const auto r = run(Format::Gift, {{"in", "Q [QUESTION]= {=a ~b}\n\nR {=none ~b}\n\n"
                                             "S {=a ~NONE}\n\nT {=a ~b}\n"}});
    ASSERT_TRUE(r.base);
    ASSERT_EQ(r.base->questions.size(), 1u);
    EXPECT_EQ(r.base->questions[0].question, "T");
    EXPECT_EQ(texts(r.messages),
              (std::vector<std::string>{
                  "in:1: skipped: a text holds \"[QUESTION]\", which would start a question of "
                  "its own in a base",
                  "in:3: skipped: an answer reads \"none\", which a base takes for a variant that "
                  "is not offered",
                  "in:5: skipped: an answer reads \"none\", which a base takes for a variant that "
                  "is not offered"}));
}

} // namespace
