// SPDX-License-Identifier: GPL-3.0-or-later
// Writing bases as GIFT, Aiken and Moodle XML, and reading them back.
#include "cp1251.h"
#include "interchange_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using interchange::Format;
using interchange::Note;

namespace {

namespace fs = std::filesystem;

// The arguments are UTF-8 literals and go through cp1251FromUtf8, because a base record holds its
// texts in cp1251. right counts from 1 and is stored unchecked, and a slot holding "none" is an
// unused variant.
bse::BaseData::Record rec(std::string_view q, std::array<std::string_view, 4> a, int right,
                          std::string_view hint = "") {
    bse::BaseData::Record r;
    r.question = bse::cp1251FromUtf8(q);
    for (std::size_t k = 0; k < 4; ++k)
        r.answers[k] = bse::cp1251FromUtf8(a[k]);
    r.rightAnswer = right;
    r.hint = bse::cp1251FromUtf8(hint);
    return r;
}

// Every character that means something to one of the formats, in every place.
bse::BaseData specialBase() {
    bse::BaseData d;
    // The slash matters as much as the braces and the colon: GIFT splits a category path at
    // slashes, so a title written there unescaped would come back as its last part alone.
    d.title = bse::cp1251FromUtf8("Физика/Оптика: {спец} ~=# <b>");
    d.questions = {
        rec("Что выведет printf(\"%d\\n\", a[0]) при a = {1, 2}?",
            {"1", "{1, 2}", "~0 = #1", "C:\\path\\n"}, 2, "См. K&R: глава 5 <важно>"),
        rec("[html]не формат, а текст", {"%50%не вес", "[plain]", "none", "=равно"}, 4, "[moodle]"),
        rec("<b>жирный</b> &amp; &lt;i&gt; &#91; &&058;",
            {"// не комментарий", "::имя::", "$CATEGORY: x", "####"}, 3, "\\\\ и \\:"),
        rec("Кавычки «ёлочки» „лапки“ — тире, №1, € и ‰",
            {"'одинарные'", "\"двойные\"", "none", "none"}, 1),
        rec("Вопрос с\tтабуляцией и  двумя пробелами", {"a\tb", "{T}", "{FALSE}", "->"}, 2,
            "A) не вариант"),
        rec("Ответ: ANSWER: A (внутри)", {"A) x", "B. y", "none", "none"}, 1, "####подсказка"),
        rec("Пропуск в середине", {"раз", "none", "три", "NONE"}, 3, "%100%"),
        rec("Неразрывный\xC2\xA0пробел и \\n буквально", {"\\{", "\\", "none", "none"}, 2,
            "&nbsp;"),
    };
    return d;
}

// Drops the unused slots and returns the right answer as text through right, since its number may
// change when a format closes the gaps. For {"раз", "none", "три", "NONE"} with right answer 3 the
// result is {"раз", "три"} and right is "три", which a reimported base may hold in slot 2. If
// rightAnswer names an unused slot or lies outside 1 to 4, right stays empty.
std::vector<std::string> offeredOf(const bse::BaseData::Record& r, std::string& right) {
    std::vector<std::string> out;
    right.clear();
    for (std::size_t k = 0; k < 4; ++k) {
        if (interchange::isUnused(r.answers[k]))
            continue;
        // k counts from 0 and rightAnswer from 1. The number is that of the slot in the record, so
        // it is compared before the gaps are closed.
        if (static_cast<int>(k) + 1 == r.rightAnswer)
            right = r.answers[k];
        out.push_back(r.answers[k]);
    }
    return out;
}

// A format that is neither Gift nor Aiken falls through to the Moodle XML writer, so a new Format
// value needs its own branch here.
interchange::Output write(Format f, const interchange::Test& t) {
    return f == Format::Gift    ? interchange::writeGift(t)
           : f == Format::Aiken ? interchange::writeAiken(t)
                                : interchange::writeMoodleXml(t);
}

// Exports the base, imports the text back, and compares question by question:
// the text, the offered variants in order, the right one and the hint.
void roundTrip(const std::string& name, const std::string& bytes, Format f) {
    SCOPED_TRACE(name);
    const auto read = bse::readBase(bytes);
    // A failed ASSERT returns from this helper alone, not from the test that called it, so
    // EveryShippedBase goes on to its next file. SCOPED_TRACE puts the name of the base into the
    // failure messages.
    ASSERT_TRUE(read);
    const bse::BaseData original = bse::toData((*read));
    const interchange::Output out = write(f, interchange::testFromBase((*read)));
    // GIFT and Moodle XML must export without a single note. Aiken may warn, but just about what
    // it has no place for; a "skipped:" note fails here. rfind with position 0 tests whether the
    // note starts with the given words.
    for (const Note& n : out.notes) {
        EXPECT_EQ(f, Format::Aiken) << n.text;
        EXPECT_EQ(n.text.rfind("warning: Aiken has no place for ", 0), 0u) << n.text;
    }
    // GIFT takes a line starting with // as a comment, so a text such as "// не комментарий" must
    // not land at the start of a line. Searching for the newline as well leaves out the very first
    // line, where the GIFT export has its own "// quiz-suite:" header. The ++at steps past a hit,
    // without which the loop would find it again forever.
    for (std::size_t at = 0; (at = out.text.find("\n//", at)) != std::string::npos; ++at)
        ADD_FAILURE() << "a line starts with //";

    const interchange::ImportResult back = interchange::importBase(f, {{"x", out.text}}, {});
    ASSERT_TRUE(back.base);
    EXPECT_TRUE(back.messages.empty());
    if (f != Format::Aiken) {
        EXPECT_EQ(back.base->title, original.title);
    }
    // This has to stop the helper on a mismatch, because the loop below uses one index for both
    // vectors.
    ASSERT_EQ(back.base->questions.size(), original.questions.size());
    for (std::size_t i = 0; i < original.questions.size(); ++i) {
        const auto& want = original.questions[i];
        const auto& got = back.base->questions[i];
        // offeredOf fills these two strings during the comparison of the variants, so the check of
        // the right answers must come after it.
        std::string wantRight, gotRight;
        EXPECT_EQ(got.question, want.question) << "question " << i + 1;
        EXPECT_EQ(offeredOf(got, gotRight), offeredOf(want, wantRight)) << "question " << i + 1;
        EXPECT_EQ(gotRight, wantRight) << "question " << i + 1;
        EXPECT_EQ(got.hint, f == Format::Aiken ? std::string() : want.hint) << "question " << i + 1;
    }
}

class RoundTrip : public testing::TestWithParam<Format> {};

TEST_P(RoundTrip, EveryShippedBase) {
    std::size_t bases = 0;
    // Each entry of the directory is taken for a base, so a file of another kind put there makes
    // the test fail.
    for (const auto& e : fs::directory_iterator(SAMPLES_DIR)) {
        const bse::Result<std::string> bytes = bse::readFile(e.path());
        ASSERT_TRUE(bytes);
        roundTrip(e.path().filename().string(), *bytes, GetParam());
        ++bases;
    }
    // Without a minimum the test would pass on an empty directory, having compared nothing.
    EXPECT_GE(bases, 3u);
}

TEST_P(RoundTrip, BaseFullOfSpecialCharacters) {
    // The base is formatted to bytes first, so the handmade data passes through readBase just as a
    // file from disk does.
    roundTrip("special", bse::formatBase(specialBase()), GetParam());
}

// The lambda turns the format into the last part of the test name, which would otherwise be an
// index. googletest wants these names unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         testing::Values(Format::Gift, Format::Aiken, Format::MoodleXml),
                         [](const auto& info) {
                             return info.param == Format::Gift    ? std::string("Gift")
                                    : info.param == Format::Aiken ? std::string("Aiken")
                                                                  : std::string("MoodleXml");
                         });

// Builds the exporter's input directly, with no base file and no cp1251 step, so the texts stay
// UTF-8. This also lets a test pass a right answer such as 0 or 7.
interchange::Test oneQuestion(std::array<std::string, 4> answers, int right,
                              std::string text = "Вопрос?", std::string hint = "") {
    interchange::Test t;
    t.title = "T";
    interchange::Question q;
    // 5 is the line of the first question's marker in a formatted base. The tests below expect the
    // same number in the notes about this question.
    q.line = 5;
    q.question = std::move(text);
    q.answers = std::move(answers);
    q.rightAnswer = right;
    q.hint = std::move(hint);
    t.questions.push_back(q);
    return t;
}

TEST(Export, GiftIsEscapedAsMoodleReadsIt) {
    const auto o = interchange::writeGift(
        oneQuestion({"a=b", "%1%", "none", "[x]"}, 4, "<b>{x}</b> & y: #1 ~ \\", "h ####"));
    // The question text is escaped twice, first for HTML and then for GIFT, so < becomes &lt; and
    // { becomes \{. The name between the double colons gets the GIFT escapes alone. A leading % or
    // [ in an answer would read as a weight or a format name, so it is written as an entity whose
    // own # is escaped: "%1%" gives &\#37;1%. The "none" slot leaves no line, and answer 4 is the
    // one marked with =.
    EXPECT_EQ(o.text, "// quiz-suite: test-time=00:00:00 question-time=00:00:00 ShowTime=1 "
                      "ShowQuestionTime=1 ShowQuestionTest=1 ShowFalseAnswers=1 ShowTrueAnswers=1 "
                      "ShowNum=1 title=T\n\n"
                      "$CATEGORY: $course$/top/T\n\n"
                      "::<b>\\{x\\}</b> & y\\: \\#1 \\~ \\\\::[html]&lt;b&gt;\\{x\\}&lt;/b&gt; "
                      "&amp; y\\: \\#1 \\~ \\\\ {\n"
                      "\t~a\\=b\n\t~&\\#37;1%\n\t=&\\#91;x]\n\t####h \\#\\#\\#\\#\n}\n\n");
    EXPECT_TRUE(o.notes.empty());
    EXPECT_EQ(o.written, 1u);
}

TEST(Export, MoodleXmlHoldsEscapedHtmlInCdata) {
    const auto o = interchange::writeMoodleXml(oneQuestion({"]]>", "b", "none", "none"}, 1, "<i>"));
    EXPECT_NE(
        o.text.find("<questiontext format=\"html\">\n      <text><![CDATA[&lt;i&gt;]]></text>"),
        std::string::npos)
        << o.text;
    // The answer "]]>" would close the CDATA section early. With its > escaped as HTML it becomes
    // ]]&gt;, and the first real ]]> is the one that ends the section.
    EXPECT_NE(
        o.text.find("<answer fraction=\"100\" format=\"html\">\n      <text><![CDATA[]]&gt;]]>"),
        std::string::npos)
        << o.text;
    // The name has no CDATA around it, so here &lt;i&gt; is XML escaping and a parser reads it as
    // <i>. In the question text the same characters are HTML and survive the XML parser.
    EXPECT_NE(o.text.find("<name>\n      <text>&lt;i&gt;</text>"), std::string::npos) << o.text;
}

TEST(Export, AikenWritesLettersAndTheAnswer) {
    const auto o = interchange::writeAiken(oneQuestion({"x", "none", "y", "z"}, 3, "Q?", "hint"));
    // Letters go to the offered variants in turn, so the unused second slot takes none. Right
    // answer 3 is "y", the second variant offered, and is written as B.
    EXPECT_EQ(o.text, "Q?\nA) x\nB) y\nC) z\nANSWER: B\n\n");
    EXPECT_EQ(o.notes, (std::vector<Note>{{0, "warning: Aiken has no place for the title \"T\" "
                                              "and the hints; they stay behind"}}));
}

TEST(Export, QuestionsThatCannotBeExpressedAreSkipped) {
    // Cases that give Aiken concern either the right answer or the format's own limits: a text
    // that would read as an option, as an answer line or as too short, and an empty variant.
    struct Case {
        const char* name;
        Format format;
        interchange::Test test;
        std::string note;
    } cases[] = {
        {"one variant", Format::Gift, oneQuestion({"a", "none", "None", "NONE"}, 1),
         "skipped: 1 variant offered, multiple choice needs 2"},
        {"no variant", Format::MoodleXml, oneQuestion({"none", "none", "none", "none"}, 1),
         "skipped: 0 variants offered, multiple choice needs 2"},
        {"right is unused", Format::Gift, oneQuestion({"a", "none", "c", "d"}, 2),
         "skipped: the right answer 2 names no offered variant"},
        {"right out of range", Format::MoodleXml, oneQuestion({"a", "b", "c", "d"}, 7),
         "skipped: the right answer 7 names no offered variant"},
        {"right zero", Format::Aiken, oneQuestion({"a", "b", "c", "d"}, 0),
         "skipped: the right answer 0 names no offered variant"},
        {"short text", Format::Aiken, oneQuestion({"a", "b", "c", "d"}, 1, "?"),
         "skipped: the question text would not read back as an Aiken question"},
        {"option-like text", Format::Aiken, oneQuestion({"a", "b", "c", "d"}, 1, "B) what?"),
         "skipped: the question text would not read back as an Aiken question"},
        {"answer-like text", Format::Aiken, oneQuestion({"a", "b", "c", "d"}, 1, "ANSWER: A"),
         "skipped: the question text would not read back as an Aiken question"},
        {"empty variant", Format::Aiken, oneQuestion({"a", "", "c", "d"}, 1),
         "skipped: an empty variant cannot be written in Aiken"},
    };
    for (const Case& c : cases) {
        const auto o = write(c.format, c.test);
        EXPECT_EQ(o.written, 0u) << c.name;
        ASSERT_FALSE(o.notes.empty()) << c.name;
        EXPECT_EQ(o.notes[0], (Note{5, c.note, c.test.questions[0].question})) << c.name;
    }
}

TEST(Export, QuestionLinesAreTheBasesMarkerLines) {
    const auto r = bse::readBase(bse::formatBase(specialBase()));
    ASSERT_TRUE(r);
    const interchange::Test t = interchange::testFromBase(*r);
    // 8 is the number of questions in specialBase and changes with it.
    ASSERT_EQ(t.questions.size(), 8u);
    for (std::size_t i = 0; i < t.questions.size(); ++i)
        EXPECT_EQ(t.questions[i].line, 5 + 7 * i);
    EXPECT_EQ(t.title, "Физика/Оптика: {спец} ~=# <b>");
}

} // namespace

namespace {

TEST(Export, TimedBaseWithFlagsOffComesBackByteForByte) {
    bse::BaseData d;
    // XML allows no double hyphen inside a comment and no hyphen right before its end, and GIFT
    // gives % a meaning of its own, so this title tests both formats.
    d.title = bse::cp1251FromUtf8("Химия -- 8 класс, 100%-");
    d.testLimit = {"00", "25", "00"};
    d.questionLimit = {"00", "01", "30"};
    // The flags are mixed because an export made with defaults writes all six as 1; a flag lost on
    // the way would come back set and change the bytes.
    d.flags = {false, true, false, true, false, false};
    d.questions.push_back({bse::cp1251FromUtf8("Формула воды?"),
                           {"H2O", "CO2", bse::cp1251FromUtf8("соль"), "none"},
                           bse::cp1251FromUtf8("Два атома водорода"),
                           1});
    d.questions.push_back({"2 + 2 = ?", {"3", "4", "none", "none"}, "", 2});
    const std::string bytes = bse::formatBase(d);
    const auto read = bse::readBase(bytes);
    ASSERT_TRUE(read);
    // Aiken is left out of the loop since it cannot carry the title, the times, the flags or the
    // hints. Comparing the formatted bytes checks all of these at once, along with the empty hint
    // of the second question.
    for (Format f : {Format::Gift, Format::MoodleXml}) {
        const interchange::Output out = write(f, interchange::testFromBase(*read));
        EXPECT_TRUE(out.notes.empty());
        const auto back = interchange::importBase(f, {{"x", out.text}}, {});
        ASSERT_TRUE(back.base) << out.text;
        EXPECT_EQ(bse::formatBase(*back.base), bytes) << out.text;
        EXPECT_TRUE(back.messages.empty());
    }
    const interchange::Output aiken = write(Format::Aiken, interchange::testFromBase(*read));
    // What Aiken loses is gathered into one note for the whole test, with both times written as
    // hours, minutes and seconds.
    EXPECT_EQ(aiken.notes,
              (std::vector<Note>{{0, "warning: Aiken has no place for the title \"Химия -- 8 "
                                     "класс, 100%-\", the test time 00:25:00, the question time "
                                     "00:01:30, the display flags and the hints; they stay "
                                     "behind"}}));
}

TEST(Export, SpacesAtTheEndsOfTextsAreWarned) {
    // The space after "a" is the sole one at the end of a text, and it is enough for a warning on
    // the question's line.
    auto t = oneQuestion({"a ", "b", "none", "none"}, 1, "Q");
    const auto o = interchange::writeGift(t);
    EXPECT_EQ(o.notes,
              (std::vector<Note>{{5, "warning: spaces at the ends of texts are not kept", "Q"}}));
}

} // namespace

namespace {

// A base of n questions, long enough that the text goes in several pieces,
// with one question no format can write among them.
std::string longBase(std::size_t n) {
    bse::BaseData d = specialBase();
    d.title = bse::cp1251FromUtf8("Длинная");
    // The right answer runs through 1 to 4 and every third question has no hint: k = 0 gives
    // answer 1 without a hint, k = 5 gives answer 2 with one. With the 8 special questions and the
    // last one the base holds n + 9, of which n + 8 can be written.
    for (std::size_t k = 0; k < n; ++k)
        d.questions.push_back(rec("Вопрос номер " + std::to_string(k) + " о длинной базе?",
                                  {"один", "два", "три", "четыре"}, 1 + static_cast<int>(k % 4),
                                  k % 3 ? "подсказка" : ""));
    d.questions.push_back(rec("Один вариант", {"a", "none", "none", "none"}, 1));
    return bse::formatBase(d);
}

} // namespace

TEST(Export, OnePassWritesInPiecesWhatTheWholeExportWrites) {
    const std::string bytes = longBase(12000);
    const auto base = bse::readBase(bytes);
    ASSERT_TRUE(base);
    for (Format f : {Format::Gift, Format::Aiken, Format::MoodleXml}) {
        const interchange::Output whole = write(f, interchange::testFromBase(*base));
        std::string joined;
        std::size_t pieces = 0;
        // The callback gets the text piece by piece and returns true to go on. The joined pieces
        // must equal the text of the whole export, while the returned Output keeps its own text
        // empty and still carries the notes and the count.
        const interchange::Output streamed =
            interchange::exportBase(f, *base, [&](std::string_view piece) {
                joined += piece;
                ++pieces;
                return true;
            });
        EXPECT_EQ(joined, whole.text);
        // A single piece would satisfy the other checks too, so this one proves that the text was
        // really divided; 12000 questions make it long enough.
        EXPECT_GT(pieces, 1u);
        EXPECT_TRUE(streamed.text.empty());
        EXPECT_EQ(streamed.notes, whole.notes);
        EXPECT_EQ(streamed.written, whole.written);
    }
}

TEST(Export, OnePassPutsNothingWithoutAQuestionAndStopsWhenRefused) {
    bse::BaseData none;
    none.title = "t";
    // The lone question offers one variant and is skipped in each format. The callback must then
    // not run at all, not even for a header.
    none.questions = {rec("Q", {"a", "none", "none", "none"}, 1)};
    const std::string noneBytes = bse::formatBase(none);
    const auto empty = bse::readBase(noneBytes);
    ASSERT_TRUE(empty);
    const std::string bytes = longBase(12000);
    const auto base = bse::readBase(bytes);
    ASSERT_TRUE(base);
    for (Format f : {Format::Gift, Format::Aiken, Format::MoodleXml}) {
        // Both exports below share this counter. It must still be 0 after the first, so the 1
        // expected later is the single call that returned false.
        std::size_t puts = 0;
        const auto o = interchange::exportBase(f, *empty, [&](std::string_view) {
            ++puts;
            return true;
        });
        EXPECT_EQ(puts, 0u);
        EXPECT_EQ(o.written, 0u);
        const auto refused = interchange::exportBase(f, *base, [&](std::string_view) {
            ++puts;
            return false;
        });
        EXPECT_EQ(puts, 1u);
        // The base holds over 12000 writable questions, so a smaller count shows that the export
        // stopped early and did not merely discard the rest of its text.
        EXPECT_LT(refused.written, 12000u);
    }
}
