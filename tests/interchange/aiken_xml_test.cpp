// SPDX-License-Identifier: GPL-3.0-or-later
// Reading Aiken and Moodle XML as Moodle's importers read them.
#include "interchange_support.h"
#include "reading.h"

#include <gtest/gtest.h>

using interchange::Item;
using interchange::Note;
using interchange_test::item;
using interchange_test::skipped;

namespace {

// Feeds small Aiken and Moodle XML documents to the reader and compares the questions, notes,
// category or error that come back. Two tables of rows go through one check function as
// parameterised tests. The tests after them read the same XML in parts and as a whole, flatten
// both results into comparable values and demand that they be equal, reusing rows of the XML table
// as extra input. Most expectations carry line numbers, so moving a line break inside an input
// changes what its row must expect. The last test covers the splitting into lines.
struct Case {
    // Becomes part of the test's name, so it has to be unique within its table and made of letters
    // and digits, without spaces.
    const char* name;
    std::string input;
    std::vector<Item> items;
    std::vector<Note> notes;
    std::optional<std::string> category = std::nullopt;
    // When set, the read must fail with exactly this line and detail, and the row's items, notes
    // and category are not looked at.
    std::optional<Note> error = std::nullopt;
};

void check(interchange::Format f, const Case& c) {
    const bse::Result<interchange::Parsed> read = interchange::readInterchange(f, c.input);
    // A failed Result has no value to dereference, so the error rows end here. The other rows must
    // get past the ASSERT below before the result is used.
    if (c.error) {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().failure, bse::Failure::FormatError);
        // The extra parentheses are needed because the preprocessor would take the comma inside
        // the braces as one between macro arguments.
        EXPECT_EQ((Note{read.error().line, read.error().detail}), *c.error);
        return;
    }
    ASSERT_TRUE(read) << read.error().detail;
    const interchange::Parsed& p = *read;
    EXPECT_EQ(interchange_test::content(p.items), c.items);
    EXPECT_EQ(interchange_test::untitled(p.notes), c.notes);
    EXPECT_EQ(p.category, c.category);
}

const Case kAiken[] = {
    {"MoodlesExample",
     "What is the correct answer to this question?\nA. Is it this one?\nB. Maybe this "
     "answer?\nC. Possibly this one?\nD. Must be this one!\nANSWER: D\n\nWhich LMS has the most "
     "quiz import formats?\nA) Moodle\nB) ATutor\nC) Claroline\nD) Blackboard\nE) WebCT\nF) "
     "Ilias\nANSWER: A\n",
     {item(1, "What is the correct answer to this question?",
           {"Is it this one?", "Maybe this answer?", "Possibly this one?", "Must be this one!"},
           4)},
     {skipped(8, "6 answers (a base holds 2 to 4)")}},
    {"TextIsLiteral",
     "<b>Bold</b> &amp; \\n?\nA) <i>a</i>\nB) b\nANSWER: B\n",
     {item(1, "<b>Bold</b> &amp; \\n?", {"<i>a</i>", "b"}, 2)},
     {}},
    {"CyrillicLetterStartsANewQuestion",
     "Вопрос?\nА) кириллица\nB) латиница\nANSWER: A\n",
     {},
     {skipped(1, "question left unfinished (no ANSWER: line)"),
      skipped(2, "1 answer (a base holds 2 to 4)")}},
    {"OptionBeforeAnyQuestion",
     "A) lost\nQ?\nA) a\nB) b\nANSWER: A\n",
     {item(2, "Q?", {"a", "b"}, 1)},
     {skipped(1, "option before any question")}},
    {"UnfinishedQuestions",
     "First?\nA) a\nSecond?\nA) a\nB) b\nANSWER: B\nThird?\nA) a\n",
     {item(3, "Second?", {"a", "b"}, 2)},
     {skipped(1, "question left unfinished (no ANSWER: line)"),
      skipped(7, "question left unfinished (no ANSWER: line)")}},
    {"AnswerIsCaseSensitive",
     "Q?\nA) a\nB) b\nanswer: B\nR?\nA) a\nB) b\nANSWER: b\n",
     {},
     {skipped(1, "question left unfinished (no ANSWER: line)"),
      skipped(4, "question left unfinished (no ANSWER: line)"),
      skipped(5, "ANSWER: \"b\" names no option")}},
    {"ShortLinesAreIgnoredAndAnOptionNeedsNoSpace",
     "Q?\nx\nA)a\nB.b\nANSWER: A\n",
     {item(1, "Q?", {"a", "b"}, 1)},
     {}},
    {"AnOptionLikeLineThatOpensAQuestionIsItsText",
     "A.Smith wrote it?\nA) yes\nB) no\nANSWER: A\n",
     {item(1, "A.Smith wrote it?", {"yes", "no"}, 1)},
     {}},
    {"WindowsLineEndsAndTabs",
     "Q?\r\nA)\ta\r\nB.\tb\r\nANSWER:B\r\n",
     {item(1, "Q?", {"a", "b"}, 2)},
     {}},
    {"Empty", "", {}, {}},
};

// Adds nothing to the parameter. A class for each format keeps the suites apart, so both tables
// can have a row named Empty.
class Aiken : public testing::TestWithParam<Case> {};
TEST_P(Aiken, ReadsAsMoodleDoes) {
    check(interchange::Format::Aiken, GetParam());
}
// Takes the test name from the row; without this function the cases would be told apart by index
// only.
INSTANTIATE_TEST_SUITE_P(Cases, Aiken, testing::ValuesIn(kAiken),
                         [](const auto& info) { return std::string(info.param.name); });

std::string quiz(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + body + "</quiz>\n";
}

// The full fraction is on the answer false, so the right option is the second, Неверно. Reading
// the order of the answers instead of their fractions would give 1.
const std::string kTrueFalse =
    "<question type=\"truefalse\"><questiontext><text>Sky</text></questiontext>"
    "<answer fraction=\"0\"><text>true</text></answer>"
    "<answer fraction=\"100\"><text>false</text></answer></question>\n";

const Case kXml[] = {
    {"MultipleChoiceWithCdataAndEntities",
     quiz(
         "<question type=\"multichoice\">\n<name><text>N</text></name>\n"
         "<questiontext format=\"html\"><text><![CDATA[<p>2 &lt; 3?</p>]]></text></questiontext>\n"
         "<generalfeedback format=\"html\"><text>&lt;b&gt;hint&lt;/b&gt;</text></generalfeedback>\n"
         "<answer fraction=\"100\"><text>yes</text></answer>\n"
         "<answer fraction=\"0\"><text>no</text></answer>\n</question>\n"),
     {item(3, "2 < 3?", {"yes", "no"}, 1, "hint")},
     {}},
    {"FormatsOfEachText",
     quiz("<question type=\"multichoice\"><questiontext format=\"plain_text\"><text>&lt;b&gt;"
          "</text></questiontext><generalfeedback format=\"html\"><text>&lt;i&gt;h</text>"
          "</generalfeedback><answer fraction=\"100\" format=\"markdown\"><text>**a**</text>"
          "</answer><answer fraction=\"0\" format=\"moodle_auto_format\"><text>&lt;u&gt;b"
          "</text></answer><answer fraction=\"0\"><text>&lt;s&gt;c</text></answer>"
          "</question>\n"),
     {item(3, "<b>", {"**a**", "b", "<s>c"}, 1, "h")},
     {}},
    {"SingleDefaultsToTrue",
     quiz("<question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
          "<answer fraction=\"0\"><text>a</text></answer>"
          "<answer fraction=\"100.0000000\"><text>b</text></answer></question>\n"
          "<question type=\"multichoice\"><single>false</single><questiontext><text>R</text>"
          "</questiontext><answer fraction=\"100\"><text>a</text></answer>"
          "<answer fraction=\"0\"><text>b</text></answer></question>\n"),
     {item(3, "Q", {"a", "b"}, 2)},
     {skipped(4, "multiple choice with several answers allowed")}},
    {"TrueFalseByTheFractions", quiz(kTrueFalse), {item(3, "Sky", {"Верно", "Неверно"}, 2)}, {}},
    {"CategoryAndOtherTypes",
     quiz("<question type=\"category\"><category><text>$course$/top/Физика//Оптика</text>"
          "</category></question>\n"
          "<question type=\"shortanswer\"><questiontext><text>x</text></questiontext>"
          "</question>\n<question type=\"cloze\"/>\n<question type=\"essay\"/>\n"
          "<question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
          "<answer fraction=\"50\"><text>a</text></answer>"
          "<answer fraction=\"50\"><text>b</text></answer></question>\n"),
     {},
     {skipped(4, "shortanswer"), skipped(5, "cloze"), skipped(6, "essay"),
      skipped(7, "partial credit")},
     "Физика/Оптика"},
    {"FilesAndImagesOfTheHintAreDropped",
     quiz("<question type=\"multichoice\"><questiontext format=\"html\"><text>Map</text>"
          "</questiontext><generalfeedback format=\"html\"><text><![CDATA["
          "<img src=\"@@PLUGINFILE@@/map.png\">]]></text><file name=\"map.png\" "
          "encoding=\"base64\">AAAA</file></generalfeedback>"
          "<answer fraction=\"100\"><text>a</text><feedback><text>good</text></feedback>"
          "</answer><answer fraction=\"0\"><text>b</text></answer></question>\n"),
     {item(3, "Map", {"a", "b"}, 1)},
     {{3, "warning: attached file map.png dropped, a base holds text only"},
      {3, "warning: image map.png dropped from the hint, a base holds text only"},
      {3, "warning: answer feedback dropped, a base holds one hint per question"}}},
    {"ANamedEntityOfTheFilesOwnIsNotExpanded",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY e \"boom\">]>\n<quiz>"
     "<question type=\"multichoice\"><questiontext format=\"plain_text\"><text>&e;</text>"
     "</questiontext><answer fraction=\"100\"><text>a</text></answer>"
     "<answer fraction=\"0\"><text>b</text></answer></question></quiz>\n",
     {item(3, "&e;", {"a", "b"}, 1)},
     {}},
    {"NotWellFormed",
     "<quiz>\n<question type=\"multichoice\">\n</quiz>\n",
     {},
     {},
     std::nullopt,
     Note{3, "not well-formed XML: Start-end tags mismatch"}},
    {"NoQuiz",
     "<?xml version=\"1.0\"?><other/>",
     {},
     {},
     std::nullopt,
     Note{1, "no <quiz> element"}},
    {"Empty", "", {}, {}, std::nullopt, Note{1, "not well-formed XML: No document element found"}},
};

class MoodleXml : public testing::TestWithParam<Case> {};
TEST_P(MoodleXml, ReadsAsMoodleDoes) {
    check(interchange::Format::MoodleXml, GetParam());
}
INSTANTIATE_TEST_SUITE_P(Cases, MoodleXml, testing::ValuesIn(kXml),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What a read gave, with the titles and the place of each question's bytes
// in its input, to compare reads of inputs that differ before the questions.
struct Read {
    std::vector<Item> items;
    std::vector<std::string> titles;
    // Counting from the end makes inputs comparable when one has more bytes before the questions:
    // an offset from the start would shift by the length of the addition, this one stays the same.
    std::vector<std::size_t> sourceEnds; // from the end of the input
    std::vector<Note> notes;
    std::optional<std::string> category;
    std::optional<interchange::Settings> settings;
    std::optional<Note> error;
    // The defaulted comparison covers each member, so a field added here is compared without
    // further work.
    bool operator==(const Read&) const = default;
};

// The read in parts as readers make it, or with whole the parse of the whole document.
Read readXml(const std::string& input, bool whole = false) {
    interchange::Parsed parsed;
    const bse::Result<void> r = whole ? interchange::reading::readMoodleXmlWhole(input, parsed)
                                      : interchange::reading::readMoodleXml(input, parsed);
    Read out;
    // On failure the error alone is kept. Whatever was gathered in parsed before it is left out,
    // so the two ways of reading need to agree only on the error.
    if (!r) {
        out.error = Note{r.error().line, r.error().detail};
        return out;
    }
    const interchange::Parsed* p = &parsed;
    for (const Item& i : p->items) {
        out.titles.push_back(i.title);
        // Subtracting the pointers is valid only because source points into the bytes of input
        // itself; a source held in a copy would make the result meaningless.
        out.sourceEnds.push_back(static_cast<std::size_t>(input.data() + input.size() -
                                                          (i.source.data() + i.source.size())));
    }
    out.items = interchange_test::content(p->items);
    out.notes = p->notes;
    out.category = p->category;
    out.settings = p->settings;
    return out;
}

// Holds a closing question tag inside a CDATA section and another inside a comment. A reader that
// looked for the first such text would cut the question short. The snowman takes several bytes in
// UTF-8, and the title holds an entity.
const std::string kQuestion =
    "<question type=\"multichoice\"><name><text>N&amp;1</text></name><questiontext><text>"
    "Q ☃</text></questiontext><answer fraction=\"100\" format=\"html\"><text>a</text></answer>"
    "<answer fraction=\"0\"><text><![CDATA[</question> > <b>b</b>]]></text><!-- </question> "
    "--></answer></question>\n";

} // namespace

// The reader takes a question at a time where the document is plain and the
// whole document where it is not sure (a DOCTYPE makes it so from the start);
// both must read the same, errors included.
TEST(MoodleXmlInParts, ReadsWhatTheWholeDocumentReads) {
    const std::string settings =
        "<!-- " + interchange::settingsComment({"Т", {"00", "10", "00"}, {"00", "00", "00"}, {}}) +
        " -->\r\n";
    // Each body tries a spot where finding the end of a question by searching text could differ
    // from real parsing. A greater-than sign inside quotes does not end a tag. In <!---> the
    // closing dashes would have to be the opening ones, so the comment is still open. The
    // attributed question drops kQuestion's own opening tag by starting at its name element. The
    // NUL is built with an explicit length because a plain literal would end before it.
    std::vector<std::pair<std::string, std::string>> bodies = {
        {"questions and comments",
         "<!-- plain -->\n" + kQuestion + kTrueFalse + settings + kQuestion + "<!--\r\n-->"},
        {"text between questions", kQuestion + kQuestion + "text\n" + kQuestion},
        {"another element between", kQuestion + "<other a='>'/>\n" + kQuestion},
        {"empty and attributed questions",
         "<question type='essay'/>\n<question\ntype=\"multichoice\" x='a>b'>" +
             kQuestion.substr(kQuestion.find("<name>"))},
        {"broken after a question", kQuestion + "<question><text></question>\n" + kQuestion},
        {"unclosed at the end", kQuestion + "<question type=\"multichoice\"><name>"},
        {"a processing instruction inside", kQuestion + "<question><?pi x?></question>\n"},
        {"a comment's end that overlaps its opening", "<!--->\n" + kQuestion + kQuestion},
        {"the same inside a question", kQuestion + "<question><!--->--></question>\n"},
        {"an instruction's end that overlaps its opening",
         kQuestion + "<question><?></question>\n" + kQuestion},
        {"a NUL byte, where the parser ends the document",
         kQuestion + "<!-- " + std::string("\0", 1) + " -->\n" + kQuestion},
    };
    // Takes over the rows that expect success and start with exactly the two lines quiz() writes.
    // The 7 skips <quiz> and its line feed. The row's own closing tag stays in the body, so such a
    // body is complete with the empty ending and has something extra after the quiz with the
    // others.
    for (const Case& c : kXml)
        if (!c.error && c.input.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0) == 0)
            bodies.push_back({c.name, c.input.substr(c.input.find("<quiz>\n") + 7)});
    for (const auto& [name, body] : bodies) {
        // Every body gets four endings: a normal close, a comment after it, stray text after it,
        // and nothing. For the bodies written out above, the last leaves the quiz element open.
        for (const std::string& after :
             {std::string("</quiz>\n"), std::string("</quiz>\n<!-- end -->\n"),
              std::string("</quiz>\ntrailing"), std::string("")}) {
            const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
            const std::string plain =
                std::string(head).append("\n<quiz>\n").append(body).append(after);
            // The DOCTYPE takes the place of nothing and adds no line feed: this input is 15 bytes
            // longer than plain, yet each question keeps its line number, and line numbers are
            // part of the comparison.
            const std::string whole =
                std::string(head).append("<!DOCTYPE quiz>\n<quiz>\n").append(body).append(after);
            const Read parts = readXml(plain);
            EXPECT_EQ(parts, readXml(plain, true)) << name << " + " << after;
            // Goes through the ordinary entry point, with the DOCTYPE forcing the whole-document
            // path, whereas the check before it calls that path directly on the same bytes.
            EXPECT_EQ(parts, readXml(whole)) << name << " + " << after;
            // Two empty results would be equal too, so this asks that each input give at least an
            // item, a note or an error.
            EXPECT_TRUE(!parts.items.empty() || parts.error || !parts.notes.empty())
                << name << " + " << after;
        }
    }
}

TEST(MoodleXmlInParts, ReadsThePrologAndQuizTagAsTheWholeDocumentDoes) {
    // Some of these openings are malformed, such as an attribute without a value, a repeated
    // attribute or a less-than sign inside a value. The test does not say which must fail, only
    // that both ways give the same result or the same error.
    for (const std::string head :
         {"<quiz a>", "<quiz a='1' a='2'>", "<quiz a='<'>", "<?xml version='1.0'?><?pi?><quiz>",
          "<!-- x --><quiz\n>", "<!--->--><quiz>", "<?xml?><quiz x=\"1\">"}) {
        const std::string input =
            std::string(head).append("\n").append(kQuestion).append("</quiz>\n");
        EXPECT_EQ(readXml(input), readXml(input, true)) << head;
    }
}

TEST(Lines, EndAtLfCrLfOrCrAlone) {
    // A line end closes a line and does not open another, so "a\n" is one line and the empty input
    // none. A carriage return joined to a line feed counts once: "\r\n\r\r\n" splits into CRLF, CR
    // and CRLF, three empty lines. In "x\n\r" the order is reversed, so the two are separate ends
    // and the second closes an empty line.
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
        {"\r\n\r\r\n", {"", "", ""}},
        {"x\n\r", {"x", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        interchange::reading::Line l{};
        for (interchange::reading::Lines lines(c.input); lines.next(l);) {
            // Numbers start at one. The check has to come before the append, while got.size() is
            // still the count of earlier lines.
            EXPECT_EQ(l.number, got.size() + 1);
            got.emplace_back(l.text);
        }
        EXPECT_EQ(got, c.lines) << c.input;
    }
}
