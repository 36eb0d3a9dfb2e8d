// SPDX-License-Identifier: GPL-3.0-or-later
// Reading GIFT as Moodle's importer reads it.
#include "interchange_support.h"

#include <gtest/gtest.h>

using interchange::Item;
using interchange::Note;
using interchange_test::item;
using interchange_test::skipped;

namespace {

const Note kFeedbackDropped{0, "warning: answer feedback dropped, a base holds one hint per "
                               "question"};

// The note is taken by value, so changing its line leaves the shared constant as it was.
Note at(std::size_t line, Note n) {
    n.line = line;
    return n;
}

// items lists the questions that are kept and notes both the warnings and the skipped ones, so a
// question can appear in both, in one or, if its text is lost without a word, in neither, which
// then fails. category is left out where none is expected. name becomes part of the test name, so
// it must be unique and hold no spaces or punctuation.
struct GiftCase {
    const char* name;
    std::string input;
    std::vector<Item> items;
    std::vector<Note> notes;
    std::optional<std::string> category = std::nullopt;
};

const GiftCase kCases[] = {
    {"MultipleChoiceWithHint",
     "::Q1:: Столица Франции? {\n  ~Лион\n  =Париж\n  ~Марсель\n  ####Город на Сене\n}\n",
     {item(1, "Столица Франции?", {"Лион", "Париж", "Марсель"}, 2, "Город на Сене")},
     {}},
    {"AnswerFeedbackIsDroppedWithAWarning",
     "Q? {=a#Right! ~b#No}\n",
     {item(1, "Q?", {"a", "b"}, 1)},
     {at(1, kFeedbackDropped)}},
    {"EveryEscape",
     "[plain]a\\~b\\=c\\#d\\{e\\}f\\:g\\\\h\\ni {=x\\=y ~\\{z\\}}\n",
     {item(1, "a~b=c#d{e}f:g\\h i", {"x=y", "{z}"}, 1)},
     {}},
    {"DoubleBackslashBeforeABraceLeavesTheBraceStructural",
     "[plain]path C:\\\\{=yes ~no}\n",
     {item(1, "path C:\\", {"yes", "no"}, 1)},
     {}},
    {"NameIsNotPartOfTheText",
     "::Name with \\: colon::Text {=a ~b}\n",
     {item(1, "Text", {"a", "b"}, 1)},
     {}},
    {"CategoryGivesItsLastNameAndKeepsItsEscapes",
     "$CATEGORY: $course$/top/A\\:B\n\nQ {=a ~b}\n",
     {item(3, "Q", {"a", "b"}, 1)},
     {},
     "A&&058;B"},
    {"FirstCategoryCounts",
     "$CATEGORY: $course$/top/First/Sub\n\nQ {=a ~b}\n\n$CATEGORY: Second\n",
     {item(3, "Q", {"a", "b"}, 1)},
     {},
     "Sub"},
    {"CategoryOfTopAloneNamesNothing",
     "$CATEGORY: $course$/top\n\nQ {=a ~b}\n",
     {item(3, "Q", {"a", "b"}, 1)},
     {}},
    {"HtmlTextIsReducedAsMoodleShowsIt",
     "[html]<p>Что <b>больше</b>?</p><p>&laquo;2&raquo;&nbsp;&amp;&#160;&#x33;</p> {=<i>два</i> "
     "~три}\n",
     {item(1, "Что больше? «2» & 3", {"два", "три"}, 1)},
     {}},
    {"MoodleFormatIsTheDefaultAndReducedToo",
     "2 &lt; 3 <br>is it? {=yes ~no ####<b>sure</b>}\n",
     {item(1, "2 < 3 is it?", {"yes", "no"}, 1, "sure")},
     {}},
    {"PlainAndMarkdownAreLiteral",
     "[plain]<b>x</b> &amp; {=[markdown]**y** ~[html]<i>z</i> ####<u>h</u>}\n",
     {item(1, "<b>x</b> &amp;", {"**y**", "z"}, 1, "<u>h</u>")},
     {}},
    {"UnknownFormatNameStaysInTheText",
     "[foo]bar {=a ~b}\n",
     {item(1, "[foo]bar", {"a", "b"}, 1)},
     {}},
    {"EntitiesWriteALeadingBracketOrPercent",
     "[html]Q {=&\\#91;x] ~&\\#37;50%}\n",
     {item(1, "Q", {"[x]", "%50%"}, 1)},
     {}},
    {"ZeroWeightIsAWrongAnswer", "Q {=a ~%0%b}\n", {item(1, "Q", {"a", "b"}, 1)}, {}},
    {"EqualsWithAWeightKeepsTheWeightAsText",
     "Q {=%50%a ~b}\n",
     {item(1, "Q", {"%50%a", "b"}, 1)},
     {}},
    {"MissingWordForm",
     "Moodle costs {~lots =nothing ~little} per year.\n",
     {item(1, "Moodle costs _____ per year.", {"lots", "nothing", "little"}, 2)},
     {}},
    {"TrueAndFalseInEveryWriting",
     "A {T}\n\nB {TRUE}\n\nC {F}\n\nD {FALSE#wrong#right}\n",
     {item(1, "A", {"Верно", "Неверно"}, 1), item(3, "B", {"Верно", "Неверно"}, 1),
      item(5, "C", {"Верно", "Неверно"}, 2), item(7, "D", {"Верно", "Неверно"}, 2)},
     {at(7, kFeedbackDropped)}},
    {"TrueInLowerCaseIsAShortAnswer", "A {true}\n", {}, {skipped(1, "short answer")}},
    {"WeightedWithoutEqualsIsSeveralAnswer",
     "Q {~%100%a ~b}\n",
     {},
     {skipped(1, "multiple choice with several answers (no answer starts with \"=\")")}},
    {"PartialCredit", "Q {=a ~%50%b ~c}\n", {}, {skipped(1, "partial credit")}},
    {"TwoRightAnswers", "Q {=a =b ~c}\n", {}, {skipped(1, "2 right answers")}},
    {"FiveAnswers", "Q {=a ~b ~c ~d ~e}\n", {}, {skipped(1, "5 answers (a base holds 2 to 4)")}},
    {"EveryOtherType",
     "Description only\n\nEssay {}\n\nNumber {#3:1}\n\nMatch {=a -> b =c -> d}\n\nShort "
     "{=four =4}\n\nBroken {=a ~b\n",
     {},
     {skipped(1, "description (no answers)"), skipped(3, "essay (empty answers)"),
      skipped(5, "numerical"), skipped(7, "matching"), skipped(9, "short answer"),
      skipped(11, "braces do not match")}},
    {"CommentsAndBlankLinesSeparate",
     "// a comment\n::A::First\n// inside\n{=a\n~b}\n\n\n   \n0\nSecond {=c ~d}\n",
     {item(2, "First", {"a", "b"}, 1), item(10, "Second", {"c", "d"}, 1)},
     {}},
    {"LinesInATextBecomeSpaces",
     "First line\nsecond line {\n=a\n~b\n}\n",
     {item(1, "First line second line", {"a", "b"}, 1)},
     {}},
    {"APictureInTheTextSkipsTheQuestion",
     "[html]Look <img src=\"@@PLUGINFILE@@/map.png\" alt=\"x\"> here {=a ~b}\n",
     {},
     {skipped(1, "shows a picture (image map.png), which a base cannot hold")}},
    {"AnswersThatAreOnlyPicturesSkipTheQuestion",
     "Which? {=<img src\\=\"a.png\"> ~<img src\\=\"b.png\">}\n",
     {},
     {skipped(1, "shows a picture (image a.png), which a base cannot hold")}},
    {"APictureInTheHintIsDroppedWithAWarning",
     "Q {=a ~b ####see <img src\\=\"map.png\">}\n",
     {item(1, "Q", {"a", "b"}, 1, "see")},
     {{1, "warning: image map.png dropped from the hint, a base holds text only"}}},
    {"SuperscriptsAndSubscriptsAreWrittenWithCaretAndUnderscore",
     "Чему равно 2<sup>3</sup>? {=8 ~2<sup>3</sup> ~23 ~x<sup>n+1</sup> ####H<sub>2</sub>O}\n",
     {item(1, "Чему равно 2^3?", {"8", "2^3", "23", "x^(n+1)"}, 1, "H_2O")},
     {{1, "warning: superscript written with ^"},
      {1, "warning: subscript written with _ in the hint"}}},
    {"ListsAndTablesBecomeTextThatKeepsTheirOrder",
     "[html]<p>Order:</p><ol><li>b</li><li>a</li></ol><table><tr><td>1</td><td>2</td></tr>"
     "<tr><td>3</td><td>4</td></tr></table> {=x ~y}\n",
     {item(1, "Order: 1) b 2) a 1 | 2; 3 | 4", {"x", "y"}, 1)},
     {{1, "warning: list written as text"},
      {1, "warning: table written as text (cells with \"|\", rows with \";\")"}}},
    {"AMathMlFormulaSkipsTheQuestion",
     "[html]Solve <math><mi>x</mi></math> {=a ~b}\n",
     {},
     {skipped(1, "holds a MathML formula, which a base cannot show")}},
    {"ATexFormulaStaysAsItsSourceWithAWarning",
     "Solve \\(x^2 = 4\\) {=2 ~3}\n",
     {item(1, "Solve \\(x^2 = 4\\)", {"2", "3"}, 1)},
     {{1, "warning: formula kept as its TeX source"}}},
    {"ABlankWrongAnswerIsDroppedAndTheRightOneFollows",
     "He {~=was~has been}\n",
     {item(1, "He", {"was", "has been"}, 1)},
     {{1, "warning: blank answer 1 dropped; the right answer's letter follows"}}},
    {"ABlankRightAnswerSkipsTheQuestion",
     "He {= ~was ~is}\n",
     {},
     {skipped(1, "the right answer is blank")}},
    {"IdenticalAnswersSkipTheQuestion",
     "[html]Pick {=<b>a</b> ~a ~c}\n",
     {},
     {skipped(1, "answers 1 and 2 read the same: \"a\"")}},
    {"CrLfAndCrLineEnds",
     "A {=a ~b}\r\n\r\nB {=c ~d}\r\rC {=e ~f}\r",
     {item(1, "A", {"a", "b"}, 1), item(3, "B", {"c", "d"}, 1), item(5, "C", {"e", "f"}, 1)},
     {}},
    {"Empty", "", {}, {}},
};

class Gift : public testing::TestWithParam<GiftCase> {};

// Runs once for each row of kCases. A new case needs just a row there, with the items, notes and
// category it should give.
TEST_P(Gift, ReadsAsMoodleDoes) {
    const GiftCase& c = GetParam();
    const bse::Result<interchange::Parsed> read =
        interchange::readInterchange(interchange::Format::Gift, c.input);
    // The value may be taken from the result only if there is one. Questions a base cannot hold
    // are no failure of the read: even "Broken {=a ~b", with its brace left open, gives a
    // successful result and a note.
    ASSERT_TRUE(read) << read.error().detail;
    const interchange::Parsed& p = *read;
    // The vectors are compared whole, so an extra item, a missing one or a different order fails
    // as well. The three checks are EXPECTs, so one run reports the differences in items, notes
    // and category together.
    EXPECT_EQ(interchange_test::content(p.items), c.items);
    EXPECT_EQ(interchange_test::untitled(p.notes), c.notes);
    // An empty optional equals only another empty one. A row without a category therefore also
    // checks that none was reported, as for "$course$/top", which names nothing below the top. In
    // the row with A\:B the colon comes back as &&058;, not as a plain colon.
    EXPECT_EQ(p.category, c.category);
}

// The name is a C string, and the lambda must return a std::string for googletest to use it. A
// failing row then shows up by name, for example as Cases/Gift.ReadsAsMoodleDoes/PartialCredit.
INSTANTIATE_TEST_SUITE_P(Cases, Gift, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Every kind of question Moodle's GIFT documentation shows, in its order: the
// base takes the single-answer and true/false ones and names each other one.
TEST(GiftDocumentedKinds, GiveExactlyTheQuestionsABaseCanHoldInOrder) {
    const std::string input = R"(// Вопросы всех видов, что описывает GIFT.
//---------------//

Кто похоронен в мавзолее Гранта?{~Грант ~Джефферсон =никто}

Грант {~похоронен =погребён ~живёт} в мавзолее.

Грант похоронен в мавзолее.{FALSE}

Кто похоронен в мавзолее?{=никто =ни один}

Когда родился Грант?{#1822:1}

День благодарения празднуют в {
    ~второй
    ~третий
    =четвёртый
} четверг ноября.

Откуда пришли японские иероглифы? {
    ~Индия
    =Китай
    ~Корея
    ~Египет}

Солнце встаёт на востоке.{T}

Сопоставьте страны и столицы. {
    =Канада -> Оттава
    =Италия -> Рим
    }

Сколько будет 2 плюс 2? {#4}

::Иероглифы::Японские иероглифы пришли
из какой страны? {=Китай}

Какой ответ верен?{
~неверный ответ#отзыв о неверном
~другой неверный#и о нём
=верный ответ#Отлично!}

[markdown]Кто похоронен в **мавзолее**?{
=никто#отлично!
=ни один#отлично!}

Трудный вопрос.{~неверный ~%50%наполовину =полностью}

Какие двое похоронены в мавзолее? {
    ~%-50%Никто
    ~%50%Грант
    ~%50%Жена Гранта
    ~%-50%Отец Гранта }

Какой ответ равен 5? {
     ~ \= 2 + 2
     = \= 2 + 3
     ~ \= 2 + 4  }

::Управляющие символы::
Что из этого не управляющий символ GIFT? {
   ~ \~     # \~ управляющий.
   ~ \=     # \= управляющий.
   ~ \#     # \# управляющий.
   ~ \{     # \{ управляющий.
   ~ \}     # \} управляющий.
   = \\     # Верно! \\ (обратная косая черта) не управляющий.
}

//этот комментарий пропускается
::Числовой::
Когда родился Грант? {#
     =1822:0      #Верно!
     =%50%1822:2  #Близко.
}
)";
    const bse::Result<interchange::Parsed> read =
        interchange::readInterchange(interchange::Format::Gift, input);
    // The text mixes questions that fit a base with ones that do not, and the read as a whole must
    // still succeed. On failure the reader's own detail is printed.
    ASSERT_TRUE(read) << read.error().detail;
    const interchange::Parsed& p = *read;
    const std::vector<std::string> tf = {"Верно", "Неверно"};
    EXPECT_EQ(
        interchange_test::content(p.items),
        (std::vector<Item>{
            item(4, "Кто похоронен в мавзолее Гранта?", {"Грант", "Джефферсон", "никто"}, 3),
            item(6, "Грант _____ в мавзолее.", {"похоронен", "погребён", "живёт"}, 2),
            item(8, "Грант похоронен в мавзолее.", tf, 2),
            item(14, "День благодарения празднуют в _____ четверг ноября.",
                 {"второй", "третий", "четвёртый"}, 3),
            item(20, "Откуда пришли японские иероглифы?", {"Индия", "Китай", "Корея", "Египет"}, 2),
            item(26, "Солнце встаёт на востоке.", tf, 1),
            item(38, "Какой ответ верен?", {"неверный ответ", "другой неверный", "верный ответ"},
                 3),
            item(55, "Какой ответ равен 5?", {"= 2 + 2", "= 2 + 3", "= 2 + 4"}, 2),
        }));
    EXPECT_EQ(interchange_test::untitled(p.notes),
              (std::vector<Note>{
                  skipped(10, "short answer"),
                  skipped(12, "numerical"),
                  skipped(28, "matching"),
                  skipped(33, "numerical"),
                  skipped(35, "short answer"),
                  at(38, kFeedbackDropped),
                  skipped(43, "short answer"),
                  skipped(47, "partial credit"),
                  skipped(49, "multiple choice with several answers (no answer starts with "
                              "\"=\")"),
                  skipped(60, "6 answers (a base holds 2 to 4)"),
                  skipped(71, "numerical"),
              }));
}

} // namespace
