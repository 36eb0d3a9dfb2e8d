// SPDX-License-Identifier: GPL-3.0-or-later
// Shuffled bases and the printable page.
#include "interchange_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

using interchange::Note;
using Record = bse::BaseData::Record;

namespace {

// Builds n distinct questions with mixed numbers of variants. The right answer is 1 or 2, and
// those two slots are filled in each record, so it names an offered variant.
std::vector<Record> records(int n) {
    std::vector<Record> out;
    for (int i = 1; i <= n; ++i) {
        const std::string s = std::to_string(i);
        Record r;
        r.question = "Q" + s;
        // Multiples of 3 lack the third variant and odd numbers the fourth. Record 2 has all four,
        // record 3 has two, and record 6 has a gap in the middle: a6, b6, none, d6.
        r.answers = {"a" + s, "b" + s, i % 3 == 0 ? "none" : "c" + s, i % 2 ? "none" : "d" + s};
        r.rightAnswer = 1 + i % 2;
        r.hint = "h" + s;
        out.push_back(r);
    }
    return out;
}

// What must survive any shuffle: the question, its hint, its offered variants
// as a set and the text of its right one.
struct Content {
    std::string hint;
    // A multiset, so a variant that was lost or doubled shows up while the order does not matter.
    std::multiset<std::string> offered;
    // Kept as text, because a shuffle may change the number of the right answer but not what it
    // says.
    std::string right;
    bool operator==(const Content&) const = default;
};

// Keyed by the question text, which drops the order of the records. The texts must be distinct, or
// a later record would overwrite an earlier one.
std::map<std::string, Content> contentOf(const std::vector<Record>& rs) {
    std::map<std::string, Content> out;
    for (const Record& r : rs) {
        // rightAnswer counts from 1 and must be 1 to 4 here; 0 would wrap to a huge index.
        Content c{r.hint, {}, r.answers[static_cast<std::size_t>(r.rightAnswer - 1)]};
        for (const auto& a : r.answers)
            if (!interchange::isUnused(a))
                c.offered.insert(a);
        out[r.question] = c;
    }
    return out;
}

TEST(Shuffle, SameSeedSameOrderAndEveryQuestionSurvives) {
    const auto base = records(30);
    // Includes both ends of the 64-bit range, so a seed cut to fewer bits or treated as "not set"
    // has a chance to show.
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 18446744073709551615ull}) {
        std::vector<Note> n1, n2;
        // Two shufflers with one seed, each used once. A second shuffle from the same object would
        // go on from where its draws had stopped.
        interchange::Shuffler r1(seed), r2(seed);
        const auto a = interchange::shuffleRecords(base, r1, std::nullopt, false, n1);
        const auto b = interchange::shuffleRecords(base, r2, std::nullopt, false, n2);
        EXPECT_EQ(a, b) << seed;
        EXPECT_NE(a, base) << seed;
        EXPECT_EQ(contentOf(a), contentOf(base)) << seed;
        EXPECT_TRUE(n1.empty());
        for (const Record& r : a) {
            // Unused variants are at the end.
            const auto firstUnused =
                std::find_if(r.answers.begin(), r.answers.end(),
                             [](const auto& t) { return interchange::isUnused(t); });
            // Record 6 starts with "none" before d6, so the shuffle has to close the gap. When all
            // four variants are offered, firstUnused is the end and the empty range passes.
            EXPECT_TRUE(std::all_of(firstUnused, r.answers.end(), [](const auto& t) {
                return interchange::isUnused(t);
            })) << r.question;
        }
    }
}

TEST(Shuffle, DrawsAreTheSameOnEveryMachine) {
    // The draws of the seed are fixed by the engine and our own bounded draw,
    // never by a library's distribution.
    interchange::Shuffler rng(7);
    std::vector<std::size_t> got;
    got.reserve(6);
    for (int k = 0; k < 6; ++k)
        got.push_back(rng.below(10));
    // The C++ standard fixes the output of mt19937_64 for a given seed, so the expected values can
    // be made here. For these draws below(10) must equal one engine value modulo 10.
    std::mt19937_64 engine(7);
    std::vector<std::size_t> want;
    want.reserve(6);
    for (int k = 0; k < 6; ++k)
        want.push_back(static_cast<std::size_t>(engine() % 10));
    EXPECT_EQ(got, want);
}

TEST(Shuffle, KeepAnswersAndAPoolOfN) {
    const auto base = records(20);
    interchange::Shuffler rng(3);
    std::vector<Note> notes;
    // Asks for 5 of the 20 records with their variants left in place.
    const auto some = interchange::shuffleRecords(base, rng, 5, true, notes);
    ASSERT_EQ(some.size(), 5u);
    std::set<std::string> seen;
    for (const Record& r : some) {
        seen.insert(r.question);
        const auto original = std::find_if(
            base.begin(), base.end(), [&](const Record& b) { return b.question == r.question; });
        ASSERT_NE(original, base.end());
        // Compares the whole record, so the order of variants and the number of the right answer
        // must be as in the original.
        EXPECT_EQ(r, *original);
    }
    // Five different questions in the set mean that none was drawn twice.
    EXPECT_EQ(seen.size(), 5u);
}

TEST(Shuffle, RightAnswerNamingNoVariantKeepsTheVariants) {
    std::vector<Record> base(1);
    base[0].question = "Q";
    // Answer 2 points at an empty slot, and the copy below uses 0, which points at no slot at all.
    // Neither gives a right variant to follow through a shuffle.
    base[0].answers = {"a", "none", "c", "d"};
    base[0].rightAnswer = 2;
    std::vector<Record> zero = base;
    zero[0].rightAnswer = 0;
    for (const auto& input : {base, zero}) {
        interchange::Shuffler rng(1);
        std::vector<Note> notes;
        const auto out = interchange::shuffleRecords(input, rng, std::nullopt, false, notes);
        // With a single question the order of questions cannot change, so equality shows that the
        // variants and the number were left alone.
        EXPECT_EQ(out, input);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].text.find("names no offered variant"), std::string::npos);
    }
}

interchange::Test pageTest() {
    interchange::Test t;
    // Already contains "&amp;", which must be escaped once more to "&amp;amp;" for the reader to
    // see the title as it was written.
    t.title = "Тест <b>&amp;</b>";
    t.testLimit = "01:05:00";
    t.questionLimit = "00:00:31";
    for (int i = 1; i <= 4; ++i) {
        interchange::Question q;
        q.question = "Вопрос " + std::to_string(i) + " <script>alert(1)</script>";
        // Only question 2 lacks its second variant. The right one is "третий" in all four, which
        // lets the version test find it after a shuffle.
        q.answers = {"первый", i == 2 ? "none" : "второй", "третий", "четвёртый & <i>"};
        q.rightAnswer = 3;
        q.hint = "подсказка " + std::to_string(i);
        t.questions.push_back(q);
    }
    return t;
}

// Counts occurrences that do not overlap by jumping past each match. The searched text must not be
// empty, or the position would never advance and the loop would not end.
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST(Page, EscapesEveryTextAndLettersByPosition) {
    const auto o = interchange::writeHtml(pageTest(), {});
    const std::string& h = o.text;
    EXPECT_EQ(count(h, "<script>"), 0u);
    EXPECT_EQ(count(h, "&lt;script&gt;alert(1)&lt;/script&gt;"), 4u);
    EXPECT_EQ(count(h, "четвёртый &amp; &lt;i&gt;"), 4u);
    EXPECT_NE(h.find("<title>Тест &lt;b&gt;&amp;amp;&lt;/b&gt;</title>"), std::string::npos);
    EXPECT_NE(h.find("Время на тест: 1 час 5 минут. Время на вопрос: 31 секунда."),
              std::string::npos);
    // Question 2 leaves out variant б) and its letter.
    EXPECT_EQ(count(h, "б)"), 3u);
    // Question 2 still prints г): letters belong to the slots, so a missing б) does not move the
    // later ones up.
    EXPECT_EQ(count(h, "г)"), 4u);
    // Hints, answers and version headings are asked for by options, and the default options must
    // print none of them.
    EXPECT_EQ(count(h, "Подсказка"), 0u);
    EXPECT_EQ(count(h, "Ответы"), 0u);
    EXPECT_EQ(count(h, "Вариант"), 0u);
    // The page must not refer to anything outside itself.
    EXPECT_EQ(h.find("http"), std::string::npos);
    EXPECT_EQ(h.find("src="), std::string::npos);
}

TEST(Page, TimeLimitsInWords) {
    // The words follow Russian plural rules: 1 and 21 take "минута", 2 takes "минуты" and 11 takes
    // "минут". Parts that are zero are left out, as in "2 часа 5 секунд", and a limit that is not
    // a time is printed as it stands.
    struct Case {
        const char* limit;
        const char* words;
    } cases[] = {
        {"00:00:00", "без ограничения"},
        {"00:01:00", "1 минута"},
        {"00:02:00", "2 минуты"},
        {"00:11:00", "11 минут"},
        {"00:21:00", "21 минута"},
        {"02:00:05", "2 часа 5 секунд"},
        {"05:14:22", "5 часов 14 минут 22 секунды"},
        {"ab:cd:ef", "ab:cd:ef"},
    };
    for (const Case& c : cases) {
        interchange::Test t = pageTest();
        t.testLimit = c.limit;
        const auto o = interchange::writeHtml(t, {});
        // The label before the words and the full stop after them pin the whole phrase, so "1
        // минута" cannot match inside "21 минута".
        EXPECT_NE(o.text.find(std::string("Время на тест: ") + c.words + "."), std::string::npos)
            << c.limit;
    }
}

TEST(Page, KeyAndHints) {
    interchange::PageOptions options;
    options.key = true;
    options.hints = true;
    const auto o = interchange::writeHtml(pageTest(), options);
    EXPECT_EQ(count(o.text, "Подсказка: подсказка"), 4u);
    // Counting starts at the keys section, so list items before it cannot add to the result. The
    // right answer is in the third slot, hence в).
    const std::size_t keys = o.text.find("<section class=\"keys\">");
    ASSERT_NE(keys, std::string::npos);
    EXPECT_EQ(count(o.text.substr(keys), "<li>в)</li>"), 4u);
}

TEST(Page, VersionsAreRepeatableAndEachKeyMatchesItsSheet) {
    interchange::PageOptions options;
    options.key = true;
    options.versions = 3;
    options.seed = 11;
    const auto a = interchange::writeHtml(pageTest(), options);
    EXPECT_EQ(a.text, interchange::writeHtml(pageTest(), options).text);
    options.seed = 12;
    EXPECT_NE(a.text, interchange::writeHtml(pageTest(), options).text);
    // Each version's heading appears twice, once over its sheet and once over its key.
    for (int v = 1; v <= 3; ++v)
        EXPECT_EQ(count(a.text, "<h2>Вариант " + std::to_string(v) + "</h2>"), 2u) << v;

    // Each version's key names, for each question, the letter at which its
    // sheet printed "третий".
    const std::string& h = a.text;
    const std::size_t keys = h.find("<section class=\"keys\">");
    std::size_t sheetAt = 0, keyAt = keys;
    for (int v = 1; v <= 3; ++v) {
        sheetAt = h.find("<section class=\"sheet\">", sheetAt + 1);
        const std::size_t sheetEnd = h.find("</section>", sheetAt);
        keyAt = h.find("<div class=\"key\">", keyAt + 1);
        std::vector<std::string> printed, keyed;
        // The loop stops at the first question past this sheet. When there is none, find gives
        // npos, the largest value, which ends it as well.
        for (std::size_t q = h.find("<div class=\"question\">", sheetAt); q < sheetEnd;
             q = h.find("<div class=\"question\">", q + 1)) {
            const std::size_t right = h.find("</span><span>третий</span>", q);
            // A Cyrillic letter takes two bytes in UTF-8, so the letter and its ")" are the three
            // bytes before the match.
            printed.push_back(h.substr(right - 3, 3)); // the letter and its ")"
        }
        const std::size_t keyEnd = h.find("</ol>", keyAt);
        for (std::size_t li = h.find("<li>", keyAt); li < keyEnd; li = h.find("<li>", li + 1))
            keyed.push_back(h.substr(li + 4, 3));
        // Without this check two empty lists would compare equal.
        EXPECT_EQ(printed.size(), 4u);
        EXPECT_EQ(printed, keyed) << "version " << v;
    }
}

TEST(Page, ATinyBasePrintsEachOfItsDistinctOrdersOnceAndSaysSo) {
    interchange::Test t;
    t.title = "T";
    interchange::Question q;
    q.question = "Один вопрос";
    // One question with two offered variants has 1! × 2! = 2 different orders, so only two of the
    // four versions asked for can be printed.
    q.answers = {"да", "нет", "none", "none"};
    q.rightAnswer = 1;
    t.questions.push_back(q);
    interchange::PageOptions options;
    options.versions = 4;
    options.seed = 3;
    const auto o = interchange::writeHtml(t, options);
    EXPECT_EQ(count(o.text, "<section class=\"sheet\">"), 2u);
    EXPECT_EQ(count(o.text, "<h2>Вариант 3</h2>"), 0u);
    EXPECT_EQ(o.notes, (std::vector<interchange::Note>{
                           {0, "warning: the base has only 2 distinct orders of its questions and "
                               "variants; 2 of the 4 versions asked are printed"}}));
    const std::size_t first = o.text.find("<section class=\"sheet\">");
    const std::size_t second = o.text.find("<section class=\"sheet\">", first + 1);
    // One sheet has "да" at а) and gives a position, the other does not and gives npos. Equal
    // results would mean that the same order was printed twice.
    EXPECT_NE(o.text.substr(first, second - first).find("а)</span><span>да"),
              o.text.substr(second).find("а)</span><span>да"));
}

} // namespace
