// SPDX-License-Identifier: GPL-3.0-or-later
// The printable test: one self-contained page (no network, CSS inline) for
// A4 paper, with the questions and variants lettered as the runner shows them.
#include "html.h"
#include "interchange.h"
#include "shuffle.h"
#include "utf8.h"

#include <algorithm>

namespace interchange {
namespace {

// Indexed by a variant's place in Question::answers, 0 to 3. The sheet and the answer key both
// take their letters from here, so the two agree. A variant that is not offered leaves a gap: with
// the second one unused the page shows а), в), г).
constexpr std::string_view kLetters[] = {"а)", "б)", "в)", "г)"};

// The class names must match those that sheet, key and writeHtml put out. Each sheet after the
// first and the keys section start a new page. Breaks are given in both the newer and the older
// CSS spelling, and a question is kept whole on one page where it fits.
constexpr std::string_view kStyle = R"(@page { size: A4; margin: 15mm 15mm 15mm 20mm; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Serif", "Times New Roman", serif; font-size: 12pt; color: #000;
       margin: 0; }
@media screen { body { margin: 10mm auto; max-width: 180mm; } }
.sheet + .sheet, .keys { break-before: page; page-break-before: always; }
h1 { font-size: 16pt; margin: 0 0 2mm; }
h2 { font-size: 13pt; margin: 0 0 2mm; }
.limits { margin: 0 0 3mm; }
.fields { display: flex; gap: 8mm; margin: 0 0 6mm; }
.field { flex: 1; border-bottom: 1px solid #000; padding-top: 7mm; font-size: 10pt; }
.field.date { flex: 0 0 45mm; }
.question { break-inside: avoid; page-break-inside: avoid; margin: 0 0 5mm; }
.qtext { font-weight: bold; }
.variant { display: flex; align-items: baseline; margin: 1.5mm 0 0 6mm; }
.box { display: inline-block; flex: none; width: 3.6mm; height: 3.6mm; border: 1px solid #000;
       margin-right: 2mm; position: relative; top: 0.4mm; }
.letter { flex: none; margin-right: 1.5mm; }
.hint { font-style: italic; margin: 1.5mm 0 0 6mm; }
.key { break-inside: avoid; page-break-inside: avoid; margin: 0 0 6mm; }
.key ol { columns: 4; margin: 0; padding-left: 8mm; }
)";

// Picks the Russian word form by the last digit, except that 11 to 14 take the third form. So 21
// (d 1, h 21) takes `one`, 22 takes `few`, and 12 (d 2, h 12) falls through to `many`.
std::string plural(long n, std::string_view one, std::string_view few, std::string_view many) {
    const long d = n % 10, h = n % 100;
    const std::string_view w = d == 1 && h != 11                        ? one
                               : d >= 2 && d <= 4 && (h < 12 || h > 14) ? few
                                                                        : many;
    return std::to_string(n) + " " + std::string(w);
}

// The seconds of an hh:mm:ss limit, or nothing when it is not of that form.
std::optional<long> limitSeconds(std::string_view t) {
    const auto digit = [&](std::size_t k) { return t[k] >= '0' && t[k] <= '9'; };
    // The length is checked first: the fixed indexes here and below are in range only for exactly
    // eight characters.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':')
        return std::nullopt;
    for (std::size_t k : {0, 1, 3, 4, 6, 7})
        if (!digit(k))
            return std::nullopt;
    const auto two = [&](std::size_t k) { return (t[k] - '0') * 10L + (t[k + 1] - '0'); };
    // "01:05:00" gives 3600 + 300 + 0 = 3900.
    return two(0) * 3600 + two(3) * 60 + two(6);
}

// "1 час 5 минут", "30 секунд", "без ограничения".
std::string inWords(const std::string& limit) {
    const auto seconds = limitSeconds(limit);
    // A limit of another form is printed as it was given.
    if (!seconds)
        return limit;
    if (*seconds == 0)
        return "без ограничения";
    // 3900 seconds split into 1 hour, 3900 / 60 % 60 = 5 minutes and 0 seconds. Parts that are
    // zero are left out below.
    const long h = *seconds / 3600, m = *seconds / 60 % 60, s = *seconds % 60;
    std::string out;
    const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    if (h)
        add(plural(h, "час", "часа", "часов"));
    if (m)
        add(plural(m, "минута", "минуты", "минут"));
    if (s)
        add(plural(s, "секунда", "секунды", "секунд"));
    return out;
}

// Texts from the test reach the page through here: first made one line, then escaped, so that
// markup characters in a question are shown and not read as HTML.
std::string esc(std::string_view s) {
    return bse::escapeHtml(text::oneLine(s));
}

// The letter of the right answer as printed, or a dash when it names no offered variant.
std::string keyLetter(const Question& q) {
    // Checked before the subtraction, since 0 cast to an unsigned index would land far outside the
    // answers.
    if (q.rightAnswer < 1 || q.rightAnswer > 4)
        return "—";
    const auto k = static_cast<std::size_t>(q.rightAnswer - 1);
    return isUnused(q.answers[k]) ? "—" : std::string(kLetters[k]);
}

// Appends one printed sheet to `out`. Version 0 means the sheet is the only one and gets no
// number.
void sheet(std::string& out, const Test& test, const std::vector<Question>& questions, int version,
           const PageOptions& options) {
    out += "<section class=\"sheet\">\n<h1>" + esc(test.title) + "</h1>\n";
    if (version)
        out += "<h2>Вариант " + std::to_string(version) + "</h2>\n";
    out += "<p class=\"limits\">Время на тест: " + esc(inWords(test.testLimit)) +
           ". Время на вопрос: " + esc(inWords(test.questionLimit)) + ".</p>\n";
    out += "<div class=\"fields\"><div class=\"field\">Фамилия, имя</div>"
           "<div class=\"field date\">Дата</div></div>\n";
    for (std::size_t n = 0; n < questions.size(); ++n) {
        const Question& q = questions[n];
        out += "<div class=\"question\">\n<div class=\"qtext\">" + std::to_string(n + 1) + ". " +
               esc(q.question) + "</div>\n";
        for (std::size_t k = 0; k < 4; ++k) {
            // The skip leaves k alone, so the variants after an unused one keep the letters the
            // key gives them.
            if (isUnused(q.answers[k]))
                continue;
            out += "<div class=\"variant\"><span class=\"box\"></span><span class=\"letter\">" +
                   std::string(kLetters[k]) + "</span><span>" + esc(q.answers[k]) +
                   "</span></div>\n";
        }
        if (options.hints && !text::oneLine(q.hint).empty())
            out += "<div class=\"hint\">Подсказка: " + esc(q.hint) + "</div>\n";
        out += "</div>\n";
    }
    out += "</section>\n";
}

// Appends the answers of one version. The list numbers itself from 1 in the order of `questions`,
// so it must be given the same order as the sheet it belongs to.
void key(std::string& out, const std::vector<Question>& questions, int version) {
    out += "<div class=\"key\">\n<h2>" +
           (version ? "Вариант " + std::to_string(version) : std::string("Ответы")) +
           "</h2>\n<ol>\n";
    for (const Question& q : questions)
        out += "<li>" + keyLetter(q) + "</li>\n";
    out += "</ol>\n</div>\n";
}

// The texts a learner sees of a sheet: two sheets that show the same are the same version.
bool sameSheet(const std::vector<Question>& a, const std::vector<Question>& b) {
    // The form of std::equal with both ends gives false for lists of unequal length. Hints take no
    // part in the comparison.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Question& x, const Question& y) {
                          return x.question == y.question && x.answers == y.answers &&
                                 x.rightAnswer == y.rightAnswer;
                      });
}

// How many orders the questions and their offered variants have, counted up
// to `cap` (a question whose right answer names no offered variant keeps its
// order).
std::size_t ordersUpTo(const std::vector<Question>& questions, std::size_t cap) {
    std::size_t orders = 1;
    // Multiplies `orders` by k!, one factor at a time. The test divides instead of multiplying, so
    // the product cannot overflow. Two questions of three variants have 2 * 6 * 6 = 72 orders;
    // with a cap of 11 the count goes 2, 4, and then 4 > 11 / 3 sets it to 11.
    const auto times = [&](std::size_t k) {
        for (std::size_t f = 2; f <= k && orders < cap; ++f)
            orders = orders > cap / f ? cap : orders * f;
    };
    // Places are counted, not texts: a question or answer that occurs twice counts as two, so the
    // result can be higher than the number of sheets that look different.
    times(questions.size());
    for (const Question& q : questions) {
        std::size_t offered = 0;
        for (const std::string& a : q.answers)
            offered += isUnused(a) ? 0 : 1;
        const bool right = q.rightAnswer >= 1 && q.rightAnswer <= 4 &&
                           !isUnused(q.answers[static_cast<std::size_t>(q.rightAnswer - 1)]);
        if (right)
            times(offered);
    }
    return orders;
}

// The versions asked for, each in an order of its own; a base with fewer
// orders than that gives each of its distinct orders once, and a note says so.
std::vector<std::vector<Question>> distinctVersions(const std::vector<Question>& questions,
                                                    const PageOptions& options,
                                                    std::vector<Note>& notes) {
    const auto asked = static_cast<std::size_t>(options.versions);
    // Counting to one above the number asked is enough to tell whether the base has more orders
    // than needed.
    const std::size_t orders = ordersUpTo(questions, asked + 1);
    // Made once outside the loop, so that each draw goes on from where the last one stopped.
    Shuffler rng(options.seed);
    std::vector<std::vector<Question>> versions;
    // Draws until the versions are found; for a base with few orders, as many
    // draws as finding every one of them takes (at most 100 versions are asked).
    const std::size_t draws = orders > asked ? asked * 20 : 2000;
    // Ends when enough versions are found or the draws run out. The second limit matters when
    // repeated texts make `orders` higher than can be reached.
    for (std::size_t d = 0; d < draws && versions.size() < std::min(asked, orders); ++d) {
        std::vector<Note> drawNotes;
        auto v = shuffled(questions, rng, std::nullopt, false, drawNotes);
        // Only the first draw's notes are kept, as later draws shuffle the same questions. The
        // assignment replaces whatever the caller had in `notes`.
        if (d == 0)
            notes = std::move(drawNotes);
        const bool seen = std::any_of(versions.begin(), versions.end(),
                                      [&](const auto& w) { return sameSheet(v, w); });
        if (!seen || orders > asked * 1000)
            versions.push_back(std::move(v));
    }
    if (versions.size() < asked)
        notes.push_back({0, "warning: the base has only " + std::to_string(versions.size()) +
                                " distinct order" + (versions.size() == 1 ? "" : "s") +
                                " of its questions and variants; " +
                                std::to_string(versions.size()) + " of the " +
                                std::to_string(asked) + " versions asked are printed"});
    return versions;
}

} // namespace

// With no versions asked for, the questions are printed in their own order on one unnumbered
// sheet. Otherwise each version gets a sheet, and the keys follow after the last sheet in the same
// order, starting on a page of their own.
Output writeHtml(const Test& test, const PageOptions& options) {
    Output out;
    std::vector<std::vector<Question>> versions;
    if (options.versions <= 0) {
        versions.push_back(test.questions);
    } else {
        versions = distinctVersions(test.questions, options, out.notes);
    }
    std::string& h = out.text;
    h = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        esc(test.title) + "</title>\n<style>\n" + std::string(kStyle) +
        "</style>\n</head>\n<body>\n";
    // Sheets and keys both number from v + 1 under this condition, so a key's heading matches its
    // sheet.
    const bool numbered = options.versions > 0;
    for (std::size_t v = 0; v < versions.size(); ++v)
        sheet(h, test, versions[v], numbered ? static_cast<int>(v) + 1 : 0, options);
    if (options.key) {
        h += "<section class=\"keys\">\n<h1>Ответы: " + esc(test.title) + "</h1>\n";
        for (std::size_t v = 0; v < versions.size(); ++v)
            key(h, versions[v], numbered ? static_cast<int>(v) + 1 : 0);
        h += "</section>\n";
    }
    h += "</body>\n</html>\n";
    // Counts the questions of the test, not the printed copies: three versions of 20 questions
    // still give 20.
    out.written = test.questions.size();
    return out;
}

} // namespace interchange
