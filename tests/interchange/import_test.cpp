// SPDX-License-Identifier: GPL-3.0-or-later
// Making a base of interchange files: the code page, the title, the defaults.
#include "cp1251.h"
#include "interchange_support.h"
#include "testfs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using interchange::Format;
using interchange::Message;
using interchange::Note;

namespace {

// Calls the importBase overload that takes no sink, so the whole base comes back in r.base and the
// notes in r.messages. The streamed test further down takes its expected results from here.
interchange::ImportResult run(Format f, const std::vector<interchange::Source>& sources,
                              const interchange::ImportOptions& options = {}) {
    return interchange::importBase(f, sources, options);
}

// The test texts are written in UTF-8 while a base holds Windows-1251 bytes, so Cyrillic must be
// converted before it is compared. Plain ASCII such as "C" is the same in both and is compared
// directly.
std::string cp(std::string_view utf8) {
    return bse::cp1251FromUtf8(utf8);
}

// Flattens messages to "file:line: text" so that a failed comparison prints readable strings. The
// question's title is left out here; messageLine, checked in the code page test, does include it.
std::vector<std::string> texts(const std::vector<Message>& ms) {
    std::vector<std::string> out;
    out.reserve(ms.size());
    for (const Message& m : ms)
        out.push_back(m.file + ":" + std::to_string(m.note.line) + ": " + m.note.text);
    return out;
}

TEST(Import, MakesRecordsWithUnusedVariantsAndDefaults) {
    // The variant marked "=" is the second of three, so the record must say 2, counting from 1.
    // The fourth slot has no variant and must be filled with "none", and the text after "####"
    // becomes the hint.
    const auto r = run(Format::Gift, {{"geo.gift", "Где Париж? {~Англия =Франция ~Италия "
                                                   "####Сена}\n\nЗемля круглая {T}\n"}});
    ASSERT_TRUE(r.base);
    const bse::BaseData& b = *r.base;
    EXPECT_EQ(b.title, "geo");
    // The input sets neither limits nor flags, so these are the defaults: zero in each time part
    // and all six flags on.
    EXPECT_EQ(b.testLimit, (bse::TimeParts{"00", "00", "00"}));
    EXPECT_EQ(b.questionLimit, (bse::TimeParts{"00", "00", "00"}));
    EXPECT_EQ(b.flags, (bse::Flags{true, true, true, true, true, true}));
    ASSERT_EQ(b.questions.size(), 2u);
    EXPECT_EQ(
        b.questions[0],
        (bse::BaseData::Record{
            cp("Где Париж?"), {cp("Англия"), cp("Франция"), cp("Италия"), "none"}, cp("Сена"), 2}));
    // A {T} question lists no variants of its own. The import supplies the two words, puts the
    // true one first and leaves the hint empty.
    EXPECT_EQ(b.questions[1],
              (bse::BaseData::Record{
                  cp("Земля круглая"), {cp("Верно"), cp("Неверно"), "none", "none"}, "", 1}));
    EXPECT_TRUE(r.messages.empty());
}

TEST(Import, TitleComesFromTheOptionTheCategoryOrTheFileName) {
    // Only the last part of the category path becomes the title: "$course$/top/Физика/Оптика"
    // gives "Оптика".
    const std::string withCategory = "$CATEGORY: $course$/top/Физика/Оптика\n\nQ {=a ~b}\n";
    // The cases run from the strongest source of a title to the weakest: the option beats a
    // category, and a category beats the file name even when it stands in a later file. From
    // "dir/Физика 7.gift" the folder and the extension are dropped, and the name "-" gives
    // "stdin".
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
    // The counts must add up: 3 read = 2 written + 1 skipped.
    EXPECT_EQ((std::array{r.read, r.written, r.skipped}), (std::array<std::size_t, 3>{3, 2, 1}));

    // The same input with lossy set keeps the question, writes one "?" for the character and
    // reports a replacement in place of a skip.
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
        // The bytes C3 28 break off a two-byte sequence, C0 AF is an overlong form of "/", and ED
        // A0 80 encodes the surrogate U+D800. UTF-8 forbids all three.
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
    // The first input is good by itself, yet the bad second one must prevent the base altogether.
    // No message about missing questions may be added.
    const auto r = run(Format::Gift, {{"good", "Q {=a ~b}\n"}, {"bad", "\xFF"}});
    EXPECT_FALSE(r.base);
    EXPECT_EQ(texts(r.messages),
              std::vector<std::string>{"bad:1: not UTF-8 text (a byte that UTF-8 does not allow "
                                       "here)"});
}

TEST(Import, ByteOrderMarkIsDroppedAndInputsFollowInOrder) {
    // EF BB BF is the UTF-8 byte order mark. Were it kept, it would become part of the first
    // question's text and the comparison with "Первый?" would fail.
    const auto r = run(Format::Aiken, {{"1", "\xEF\xBB\xBFПервый?\nA) a\nB) b\nANSWER: A\n"},
                                       {"2", "Второй?\nA) a\nB) b\nANSWER: B\n"}});
    ASSERT_TRUE(r.base);
    ASSERT_EQ(r.base->questions.size(), 2u);
    EXPECT_EQ(r.base->questions[0].question, cp("Первый?"));
    EXPECT_EQ(r.base->questions[1].question, cp("Второй?"));
    // Aiken names the right answer by letter and a base by number from 1, so B becomes 2.
    EXPECT_EQ(r.base->questions[1].rightAnswer, 2);
}

TEST(Import, TextsABaseCannotHoldSkipTheirQuestion) {
    // Q's text contains the base format's own question marker, and R and S each have an answer
    // that reads as an empty slot. "NONE" is refused like "none", so letter case does not matter.
    // T alone is left, and each refusal names its question's line: 1, 3 and 5.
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

namespace {

namespace fs = std::filesystem;

// The streamed import as bsetool makes it: records into a BaseWriter.
struct Streamed final : interchange::ImportSink {
    explicit Streamed(const fs::path& p) : writer(p) {}
    // The writer's result is handed back unchanged, so a record it refuses is reported to
    // importBase and not lost here.
    bse::Result<void> record(bse::BaseData::Record&& r) override { return writer.add(r); }
    void message(Message&& m) override { messages.push_back(std::move(m)); }
    bse::BaseWriter writer;
    // Collected so that they can be compared with the messages the whole import returns in its
    // result.
    std::vector<Message> messages;
};

// Opened in binary mode so that line ends are not translated and the bytes compare exactly. A file
// that cannot be opened reads as an empty string.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Enough Aiken questions that the records pass through the writer's scratch file.
std::string manyAiken(std::size_t n) {
    std::string s;
    // Each question whose number divides by 50, starting with 0, names answer C while it has only
    // A and B. For 30000 questions that is 600 odd ones spread among the good ones.
    for (std::size_t k = 0; k < n; ++k)
        s += "Вопрос " + std::to_string(k) + " о том, что пишется по частям?\nA) да\nB) нет\n" +
             (k % 50 ? "ANSWER: A\n\n" : "ANSWER: C\n\n");
    return s;
}

} // namespace

TEST(Import, StreamedImportWritesTheBaseTheWholeImportMakes) {
    // The values differ from the defaults in both limits, the title and half of the flags, so a
    // setting that got lost would change the bytes of the base.
    const std::string settings =
        "<!-- " +
        interchange::settingsComment({"Из комментария",
                                      {"00", "05", "00"},
                                      {"00", "00", "30"},
                                      {true, false, true, false, true, false}}) +
        " -->\n";
    struct Case {
        const char* name;
        Format format;
        std::vector<interchange::Source> sources;
        bool lossy = false;
    } cases[] = {
        {"category of a later file and skips",
         Format::Gift,
         {{"a.gift", "A {=a ~b}\n\nB {}\n\nC ☃ {=c ~d}\n"},
          {"b.gift", "$CATEGORY: $course$/top/Оптика\n\nD {=d ~e ~%50%f}\n\nE {T}\n"}}},
        {"lossy", Format::Gift, {{"s.gift", "Снег ☃? {=да ~нет ✓}\n"}}, true},
        {"many questions", Format::Aiken, {{"many.txt", manyAiken(30000)}}},
        {"settings after the questions",
         Format::MoodleXml,
         {{"q.xml", "<quiz>\n<question type=\"truefalse\"><questiontext><text>Sky</text>"
                    "</questiontext><answer fraction=\"100\"><text>true</text></answer>"
                    "<answer fraction=\"0\"><text>false</text></answer></question>\n" +
                        settings + "</quiz>\n"}}},
        {"an unreadable second input",
         Format::Aiken,
         {{"1", "Q?\nA) a\nB) b\nANSWER: A\n"}, {"2", "R?\nA) \xFF\nB) b\nANSWER: A\n"}}},
        {"nothing a base can hold", Format::Gift, {{"e.gift", "Essay {}\n"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        interchange::ImportOptions options;
        options.lossy = c.lossy;
        const auto whole = run(c.format, c.sources, options);
        // Declared before the sink, so the writer is destroyed first and the folder after it.
        const testfs::TempDir dir;
        Streamed sink(dir / "out.bse");
        // The streamed import takes the sources by reference and must leave their bytes empty, so
        // it gets a copy. The check after it holds for failed inputs too.
        std::vector<interchange::Source> sources = c.sources;
        const auto streamed = interchange::importBase(c.format, sources, options, sink);
        for (const interchange::Source& s : sources)
            EXPECT_TRUE(s.bytes.empty()) << s.name;
        EXPECT_EQ(texts(sink.messages), texts(whole.messages));
        EXPECT_EQ(interchange::importSummary(streamed, "x"),
                  interchange::importSummary(whole, "x"));
        // Must stop the test on a mismatch, because both bases are dereferenced below.
        ASSERT_EQ(streamed.base.has_value(), whole.base.has_value());
        // Without a base the count is compared with itself, so any number passes: records may have
        // reached the writer before a later input proved unreadable.
        EXPECT_EQ(sink.writer.count(),
                  whole.base ? whole.base->questions.size() : sink.writer.count());
        if (!whole.base)
            continue;
        // The records have already gone to the writer, so the returned base carries only the
        // title, limits and flags. These can be final only after the last input is read, as with
        // settings placed after the questions, which is why they are given to finish and not at
        // the start.
        EXPECT_TRUE(streamed.base->questions.empty());
        ASSERT_TRUE(sink.writer.finish(*streamed.base));
        EXPECT_EQ(readBytes(dir / "out.bse"), bse::formatBase(*whole.base));
    }
}

TEST(Import, BaseWriterWritesOnlyWhenFinishedAndRefusesTheMarker) {
    const testfs::TempDir dir;
    const fs::path out = dir / "out.bse";
    // Existing content makes it visible whether the writer touched the target before a successful
    // finish.
    testfs::writeBytes(out, "old");
    bse::BaseData head;
    head.title = "T";
    bse::BaseData::Record fine{"Q", {"a", "b", "none", "none"}, "", 1};
    bse::BaseData::Record marked{"Q", {"a", "b [QUESTION]", "none", "none"}, "", 1};
    {
        bse::BaseWriter w(out);
        ASSERT_TRUE(w.add(fine));
        const auto refused = w.add(marked);
        ASSERT_FALSE(refused);
        // The error for a single record must read the same as the one checkTexts gives for a whole
        // base with that record in the same place.
        bse::BaseData both = head;
        both.questions = {fine, marked};
        EXPECT_EQ(refused.error().detail, bse::checkTexts(both).error().detail);
        // A refused record is not counted, and the one added before it stays.
        EXPECT_EQ(w.count(), 1u);
    }
    EXPECT_EQ(readBytes(out), "old");
    {
        // Here the record is fine and the marker is in the title, which the writer sees only at
        // finish. The refusal must still leave the old file as it was.
        bse::BaseWriter w(out);
        ASSERT_TRUE(w.add(fine));
        bse::BaseData titled = head;
        titled.title = "[QUESTION]";
        EXPECT_FALSE(w.finish(titled));
    }
    EXPECT_EQ(readBytes(out), "old");
    bse::BaseWriter w(out);
    ASSERT_TRUE(w.add(fine));
    ASSERT_TRUE(w.finish(head));
    // The questions are filled in only to build the expected bytes; finish was given a head
    // without them and took the records from add.
    head.questions = {fine};
    EXPECT_EQ(readBytes(out), bse::formatBase(head));
    // Only out.bse may be left in the folder, even though the writer w still exists. A leftover
    // scratch file would raise the count to 2.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}
