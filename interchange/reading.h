// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the three readers share: the input's lines, the category name, and the
// checks that decide whether a multiple-choice question fits a base.
#include "interchange.h"
#include "utf8.h"

#include <string>
#include <string_view>
#include <vector>

namespace interchange::reading {

struct Line {
    std::size_t number;
    std::string_view text; // a view into the input
};
// The lines of s one by one, ended by LF, CR LF or CR alone, so that a
// reader holds no list of them.
class Lines {
public:
    explicit Lines(std::string_view s) : s_(s) {}
    bool next(Line& line);

private:
    std::string_view s_;
    std::size_t at_ = 0, number_ = 1;
};

// The readers over a Parsed whose sink, when set, takes what they read.
void readGift(std::string_view utf8, Parsed& out);
void readAiken(std::string_view utf8, Parsed& out);
bse::Result<void> readMoodleXml(std::string_view utf8, Parsed& out);
// The parse of the whole document that the XML reader falls back on where it
// is unsure of the document's shape, for checks that both read alike.
bse::Result<void> readMoodleXmlWhole(std::string_view utf8, Parsed& out);

// The last name of a Moodle category path such as "$course$/top/Physics/Optics"
// ("//" stands for a "/" inside a name; context names and "top" left out).
std::optional<std::string> categoryName(std::string_view path);

// Where a question was read: the line messages name, its title, its bytes.
struct Origin {
    std::size_t line = 0;
    std::string title;
    std::string_view source;
};
// A question's title for messages: its name when it has one, else the start
// of its text.
std::string titleOf(std::string_view name, std::string_view text);

// One answer of a multiple-choice question as read, with its fraction of the
// mark (1 is fully right).
struct Choice {
    std::string text;
    double fraction = 0;
};

// What making a question's texts plain found: in its text and answers, in its
// hint, the files attached to it, and whether answers had feedback.
struct Reduced {
    text::Findings body, hint;
    std::vector<std::string> files;
    bool answerFeedback = false;
};

// The item a single-answer question with these answers makes, or nothing and
// the reason it is skipped ("5 answers", "partial credit", "2 right answers",
// a blank right answer, two answers that read the same, no text). A blank
// wrong answer is dropped with a warning.
std::optional<Item> singleAnswer(const Origin& o, std::string text, std::vector<Choice> choices,
                                 std::string hint, std::string& reason,
                                 std::vector<std::string>& warnings);

// The item of a true/false question, or nothing when it has no text.
std::optional<Item> trueFalse(const Origin& o, std::string text, bool right, std::string hint,
                              std::string& reason);

// Skips the question when its markup carries what a base cannot hold (a
// picture in its text or answers, a MathML formula); says whether it did.
bool markupSkips(Parsed& p, const Origin& o, const Reduced& r);
// Keeps the item, with a warning for each rewriting, each thing dropped and
// each of warnings.
void keep(Parsed& p, const Origin& o, const Reduced& r, Item item,
          const std::vector<std::string>& warnings = {});
void skip(Parsed& p, const Origin& o, const std::string& reason);
// A note of the input: to the sink when there is one, else to p's notes.
void note(Parsed& p, Note n);

} // namespace interchange::reading
