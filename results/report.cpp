// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include "base.h"
#include "cp1251.h"
#include "html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace results {

namespace {

// Turns results journals into one HTML page of statistics. writeJournalReport drives it:
// journalStatistics reads and filters the journals into per-topic counts, reportPage looks up the
// question texts of each topic's base, and reportHtml lays out the page. The section functions
// append to one shared string in page order, so each must close the tags it opens. Text from
// journals and bases goes through htmlEscape as it is appended, while numbers go through fixed for
// readers or number for SVG. The texts are matched to the topics by index, so both lists must keep
// the same order.
const char* const kVariantLabels[] = {"а)", "б)", "в)", "г)"};

// Uses std::to_chars because it ignores the locale, so the decimal point is a dot on any machine
// and the replacement below can rely on it. A value too long for the buffer comes out as "?".
std::string fixed(double value, int decimals) {
    char buf[64];
    // std::to_chars writes no terminating NUL, so the string is built from the range up to end.
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out = ec == std::errc() ? std::string(buf, end) : std::string("?");
    // The comma has to be in place before the sign is looked at, since the test for a zero value
    // searches for the characters "-0,".
    std::replace(out.begin(), out.end(), '.', ',');
    // For example, -0.04 with one decimal is first "-0,0" and ends as "0,0", while -0.26 with two
    // decimals keeps its sign as U+2212.
    if (out.starts_with('-')) {
        // A value that rounds to zero shows no sign.
        if (out.find_first_not_of("-0,") == std::string::npos)
            out.erase(0, 1);
        else
            out.replace(0, 1, "\u2212");
    }
    return out;
}

// For coordinates inside SVG attributes, where the decimal separator must be a dot. The text from
// fixed, with its comma and its typographic minus, would not be read as a number there.
std::string number(double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

// 2026-12-21T14:03:05+03:00 as 21.12.2026 14:03:05, the way it is read here.
std::string shownDate(const std::string& iso) {
    // The fixed positions cut out below exist only in a date that journalInstant accepts. Another
    // text is returned as it stands, which is why the caller escapes the result.
    if (!journalInstant(iso))
        return iso.empty() ? "—" : iso;
    // The clock time is the one written in the journal. The zone is dropped, not converted, so two
    // runs from different zones can look out of order in a table sorted by instant.
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + " " +
           iso.substr(11, 8);
}

// The journal's own word, so that the page and the spreadsheet say the same.
std::string endedText(const std::optional<Ended>& e) {
    return e ? std::string(endedWord(*e)) : "—";
}

// Tells a real variant from the marker of one not offered. Letter case is ignored for ASCII only;
// the bytes of UTF-8 Cyrillic lie outside A to Z and pass unchanged.
bool offered(const std::string& variant) {
    std::string lower = variant;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower != bse::kNoAnswer;
}

// The page prints on A4: every table as wide as the page and no wider, its
// columns shared out in advance, its header row again on every page, and
// the charts readable in black and white (outlines, a hatch for the key,
// every bar labelled).
const char* const kStyle = R"(
@page { size: A4; margin: 1.5cm 1.2cm; }
body { font-family: "DejaVu Sans", Arial, sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.3em; border-bottom: 2px solid #558; padding-bottom: 0.2em; margin-top: 1.5em; }
h3 { font-size: 1.05em; margin: 1.2em 0 0.4em; }
section.topic { margin-bottom: 2em; }
table { border-collapse: collapse; margin: 0.4em 0 1em; max-width: 100%; }
th, td { border: 1px solid #667; padding: 0.25em 0.5em; vertical-align: top; text-align: left;
  overflow-wrap: anywhere; }
th { background: #e4e4f4; overflow-wrap: normal; }
thead { display: table-header-group; }
td.num { text-align: right; white-space: nowrap; }
table.summary th { width: 16em; }
table.runs, table.questions { width: 100%; table-layout: fixed; }
table.runs col.date { width: 11em; }
table.runs col.score { width: 9.5em; }
table.runs col.time { width: 5.5em; }
table.runs col.ended { width: 8.5em; }
table.runs col.count { width: 8.5em; }
table.questions th { font-size: 0.85em; }
table.questions col.number { width: 2.6em; }
table.questions col.share { width: 6.4em; }
table.questions col.discrimination { width: 8.2em; }
table.questions col.variants { width: 18%; }
table.questions col.check { width: 10em; }
tr.flagged td { background: #fff0e0; }
tr.flagged td:first-child { border-left: 4px double #222; }
.flag { color: #b00; font-weight: bold; font-size: 0.8em; }
.flag::before { content: "\26A0 "; }
.note { color: #555; font-size: 0.9em; }
.question { white-space: pre-wrap; }
ul.variant-texts { list-style: none; padding-left: 1em; margin: 0.3em 0 0; }
svg { max-width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", Arial, sans-serif; }
@media print {
  body { margin: 0; font-size: 10pt; }
  section.topic { break-before: page; }
  section.topic:first-of-type { break-before: auto; }
  tr { break-inside: avoid; }
  th { background: none; }
  tr.flagged td { background: none; }
  .flag { color: #000; }
}
)";

// Diagonal lines laid over the key's bar: they print in black and white,
// where its colour alone would not tell it from the others.
const std::string kPatterns =
    "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\""
    " patternTransform=\"rotate(45)\">"
    "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#000\" stroke-width=\"1.5\"/>"
    "</pattern></defs>";

// Draws ten columns, 52 units apart, that stand on the line y = 150 and grow upwards. SVG counts y
// downwards, so a bar's top is kBottom - h.
void histogramSvg(std::string& out, const TopicStats& t) {
    // Ten steps of kBar + 4 from kLeft end at 30 + 520 = 550, just inside kWidth. A change to one
    // of these sizes has to keep that sum within the width.
    constexpr int kWidth = 560, kHeight = 190, kLeft = 30, kBottom = 150, kBar = 48;
    // At least 1, so that the division below is defined even when all the columns are empty.
    const int most = std::max(1, *std::max_element(t.histogram.begin(), t.histogram.end()));
    out += "<svg class=\"histogram\" role=\"img\" width=\"" + std::to_string(kWidth) +
           "\" height=\"" + std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
           " " + std::to_string(kHeight) +
           "\" xmlns=\"http://www.w3.org/2000/svg\"><title>Распределение результатов</title>";
    out += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kBottom) +
           "\" x2=\"" + std::to_string(kLeft + 10 * (kBar + 4)) + "\" y2=\"" +
           std::to_string(kBottom) + "\" stroke=\"#333\"/>";
    for (int b = 0; b < 10; ++b) {
        const int count = t.histogram[static_cast<std::size_t>(b)];
        // The fullest column is 120 units high and the others are in proportion. With most = 8, a
        // count of 3 gives h = 45 and a top at y = 105.
        const double h = 120.0 * count / most;
        const int x = kLeft + b * (kBar + 4);
        out += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + number(kBottom - h) +
               "\" width=\"" + std::to_string(kBar) + "\" height=\"" + number(h) +
               "\" fill=\"#6a6ad0\" stroke=\"#000\"><title>" + std::to_string(count) +
               "</title></rect>";
        // An empty column gets no number above it, but its range is still printed below the axis.
        if (count)
            out += "<text x=\"" + std::to_string(x + kBar / 2) + "\" y=\"" +
                   number(kBottom - h - 4) + "\" font-size=\"12\" text-anchor=\"middle\">" +
                   std::to_string(count) + "</text>";
        // Labels run "0–9", "10–19" and so on. The last is "90–100", because a full score is
        // counted in the tenth column and has none of its own.
        out += "<text x=\"" + std::to_string(x + kBar / 2) + "\" y=\"" +
               std::to_string(kBottom + 16) + "\" font-size=\"11\" text-anchor=\"middle\">" +
               std::to_string(b * 10) + "–" + std::to_string(b == 9 ? 100 : b * 10 + 9) + "</text>";
    }
    out += "<text x=\"" + std::to_string(kLeft + 5 * (kBar + 4)) + "\" y=\"" +
           std::to_string(kBottom + 34) +
           "\" font-size=\"12\" text-anchor=\"middle\">доля правильных ответов, %</text></svg>\n";
}

// Draws one row per variant: the letter at x = 0, the bar from x = 24 and the count just after the
// bar's end. The drawing takes its place directly in a table cell.
void variantSvg(std::string& out, const QuestionStats& q) {
    constexpr int kWidth = 280, kRow = 18;
    // At least 1, so that a question nobody answered draws four bars of no width instead of
    // dividing by zero.
    const int most = std::max(1, *std::max_element(q.variants.begin(), q.variants.end()));
    out += "<svg class=\"variants\" role=\"img\" width=\"" + std::to_string(kWidth) +
           "\" height=\"" + std::to_string(4 * kRow + 4) + "\" viewBox=\"0 0 " +
           std::to_string(kWidth) + " " + std::to_string(4 * kRow + 4) +
           "\" xmlns=\"http://www.w3.org/2000/svg\"><title>Выбор вариантов</title>" + kPatterns;
    for (int v = 0; v < 4; ++v) {
        const int count = q.variants[static_cast<std::size_t>(v)];
        // rightAnswer counts from 1 and v from 0. A key outside 1 to 4 matches no row, and then no
        // bar is marked.
        const bool key = v + 1 == q.rightAnswer;
        // Scaled to this question's most chosen variant, not to the number of runs, so bar lengths
        // cannot be compared between questions. With most = 10, a count of 4 is 60 units wide.
        const double w = 150.0 * count / most;
        const int y = v * kRow + 2;
        out += "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\" font-size=\"12\">" +
               kVariantLabels[v] + "</text>";
        // The geometry is built once and used for both the coloured bar and the hatch, so the two
        // rectangles cover each other exactly.
        const std::string bar = "x=\"24\" y=\"" + std::to_string(y + 2) + "\" width=\"" +
                                number(w) + "\" height=\"" + std::to_string(kRow - 5) + "\"";
        out += "<rect class=\"bar\" " + bar + " fill=\"" + (key ? "#3a9a3a" : "#9a9aaa") +
               "\" stroke=\"#000\"/>";
        // The key's bar hatched over its colour: it stands out in black and white too.
        if (key)
            out += "<rect " + bar + " fill=\"url(#hatch)\"/>";
        // The count starts 4 units after the bar's end. At the full width of 150 that is x = 178,
        // which leaves about 100 units for the number and the key's mark.
        out += "<text x=\"" + number(28 + w) + "\" y=\"" + std::to_string(y + 13) +
               "\" font-size=\"12\">" + std::to_string(count) + (key ? " ✔ верный" : "") +
               "</text>";
    }
    out += "</svg>";
}

void summary(std::string& out, const TopicStats& t) {
    out += "<table class=\"summary\">";
    // The value goes in as HTML, not escaped here, because the reliability row passes a span. A
    // caller with text from a journal must escape it first, as the base name is.
    const auto row = [&](const char* name, const std::string& value) {
        out += "<tr><th>" + std::string(name) + "</th><td>" + value + "</td></tr>";
    };
    row("Файл базы", t.base.empty() ? "—" : htmlEscape(t.base));
    row("Засчитано прохождений", std::to_string(t.scored));
    // Stopped and interrupted runs get a row only when there are some. They are not part of the
    // scored number above, which explains a difference from the rows in the table of runs.
    if (t.cancelled)
        row("Остановлено учеником", std::to_string(t.cancelled));
    if (t.interrupted)
        row("Прервано (программа остановилась)", std::to_string(t.interrupted));
    // Without scored runs there is no mean or median to show, so a dash stands there and not a
    // misleading 0 %.
    row("Средний результат", t.scored ? percentText(t.mean) : "—");
    row("Медиана", t.scored ? percentText(t.median) : "—");
    // An unset value means that the figure could not be worked out, so the note gives the
    // conditions for it in place of a number.
    row("Надёжность (KR-20)", t.kr20 ? figureText(*t.kr20)
                                     : "— <span class=\"note\">(нужно не менее " +
                                           std::to_string(kMinRunsForReliability) +
                                           " прохождений одной базы и разброс результатов)</span>");
    out += "</table>\n";
}

void runsTable(std::string& out, const TopicStats& t) {
    out += "<h3>Прохождения</h3>\n";
    // runs holds what was kept for the table, while runCount counts all the runs of the topic. The
    // note appears when the two differ, so that a reader does not take the table for the whole
    // journal.
    if (t.runs.size() < t.runCount) {
        const std::string left = std::to_string(t.runCount - t.runs.size());
        // With a limit per learner, the rows are not simply the newest of the topic: a learner's
        // old run may be listed while a newer one of a busier learner is left out. The wording has
        // to say which applies.
        if (t.runsPerLearner)
            out += "<p class=\"note\">Показаны последние прохождения каждого тестируемого (не "
                   "более " +
                   std::to_string(t.runsPerLearner) + "): " + std::to_string(t.runs.size()) +
                   " из " + std::to_string(t.runCount) + "; не показано прохождений: " + left +
                   ".</p>\n";
        else
            out += "<p class=\"note\">Показаны последние " + std::to_string(t.runs.size()) +
                   " из " + std::to_string(t.runCount) + "; не показано прохождений: " + left +
                   ".</p>\n";
    }
    out += "<table class=\"runs\"><colgroup><col class=\"date\"><col><col class=\"score\">"
           "<col class=\"time\"><col class=\"ended\"></colgroup>"
           "<thead><tr><th>Дата</th><th>Тестируемый</th>"
           "<th>Результат</th><th>Время</th><th>Завершение</th></tr></thead><tbody>\n";
    for (const JournalRecord& r : t.runs) {
        out += "<tr><td class=\"num\">" + htmlEscape(shownDate(r.date)) + "</td><td>" +
               htmlEscape(r.learner) + "</td><td class=\"num\">" + std::to_string(r.right) +
               " из " + std::to_string(r.questions);
        // A run without questions shows its bare counts, since a share would divide by zero. With
        // 4 right of 7 the cell reads "4 из 7 (57,1 %)".
        if (r.questions > 0)
            out += " (" + percentText(static_cast<double>(r.right) / r.questions) + ")";
        out += "</td><td class=\"num\">" + (r.time.empty() ? "—" : htmlEscape(r.time)) +
               "</td><td>" + endedText(r.ended) + "</td></tr>\n";
    }
    out += "</tbody></table>\n";
}

// Hours are neither padded nor wrapped at a day, as the sum over several runs may be long. 3723
// seconds become "1:02:03" and 90000 become "25:00:00".
std::string hms(long long seconds) {
    const auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

void focusTable(std::string& out, const TopicStats& t) {
    if (t.focusLost.empty())
        return;
    out += "<h3>Уход из окна теста</h3>\n";
    out += "<table class=\"runs\"><colgroup><col><col class=\"count\"><col class=\"count\">"
           "<col class=\"count\"></colgroup>"
           "<thead><tr><th>Тестируемый</th><th>Прохождений</th>"
           "<th>Раз</th><th>Вне окна</th></tr></thead><tbody>\n";
    for (const FocusLost& f : t.focusLost)
        out += "<tr><td>" + htmlEscape(f.learner) + "</td><td class=\"num\">" +
               std::to_string(f.runs) + "</td><td class=\"num\">" + std::to_string(f.times) +
               "</td><td class=\"num\">" + hms(f.away) + "</td></tr>\n";
    out += "</tbody></table>\n";
}

// One row per question: its text where the base was found, the figures, the chart of choices and
// the reasons to check it.
void questionsTable(std::string& out, const TopicStats& t, const std::optional<BaseTexts>& texts) {
    // There are no questions when no scored run carried both a key and answers that fit its
    // question count. The heading is then left out too.
    if (t.questions.empty())
        return;
    out += "<h3>Вопросы</h3>\n";
    if (!texts)
        out += "<p class=\"note\">База не найдена: вопросы показаны номерами.</p>\n";
    out += "<p class=\"note\">Решаемость — доля правильных ответов; дискриминация — корреляция "
           "оценки за вопрос с оценкой за остальные вопросы (ниже 0 — вопрос хуже решают "
           "сильные); по " +
           std::to_string(t.itemRuns) + " прохождениям из " + std::to_string(t.questionCount) +
           " вопросов.</p>\n";
    out += "<table class=\"questions\"><colgroup><col class=\"number\"><col class=\"text\">"
           "<col class=\"share\"><col class=\"discrimination\"><col class=\"variants\">"
           "<col class=\"check\"></colgroup><thead><tr><th>№</th><th>Вопрос</th>"
           "<th>Решаемость</th><th>Дискриминация</th><th>Выбор вариантов</th><th>Проверить</th>"
           "</tr></thead><tbody>\n";
    for (const QuestionStats& q : t.questions) {
        // Question numbers count from 1 and the texts from 0, so question 1 takes
        // texts->questions[0].
        const auto i = static_cast<std::size_t>(q.number - 1);
        out += q.flagged() ? "<tr class=\"flagged\">" : "<tr>";
        out += "<td class=\"num\">" + std::to_string(q.number) + "</td><td class=\"text\">";
        // The index is checked for each row, so a list of texts that is too short costs only the
        // missing rows their text. The variants are read at the same index and must be as long as
        // the questions.
        if (texts && i < texts->questions.size()) {
            out += "<div class=\"question\">" + htmlEscape(texts->questions[i]) + "</div>";
            out += "<ul class=\"variant-texts\">";
            for (int v = 0; v < 4; ++v) {
                const std::string& text = texts->variants[i][static_cast<std::size_t>(v)];
                // A variant that was not offered still takes its line as a dash, so the letters
                // stay in step with the rows of the chart beside it.
                out += "<li>" + std::string(kVariantLabels[v]) + " " +
                       (offered(text) ? htmlEscape(text) : std::string("—")) + "</li>";
            }
            out += "</ul>";
        } else {
            out += "Вопрос " + std::to_string(q.number);
        }
        // Discrimination is unset when either the answers to the question or the scores on the
        // rest do not vary; a dash keeps that apart from a real 0,00.
        out += "</td><td class=\"num\">" + percentText(q.difficulty) + "</td><td class=\"num\">" +
               (q.discrimination ? figureText(*q.discrimination) : std::string("—")) + "</td><td>";
        variantSvg(out, q);
        if (q.unanswered)
            out += "<div class=\"note\">без ответа: " + std::to_string(q.unanswered) + "</div>";
        out += "</td><td>";
        if (q.negativeDiscrimination)
            out += "<div class=\"flag\">Отрицательная дискриминация</div>";
        if (q.bestPreferWrong)
            out += "<div class=\"flag\">Лучшие 27 % чаще выбирают неверный вариант</div>";
        out += "</td></tr>\n";
    }
    out += "</tbody></table>\n";
}

} // namespace

std::optional<BaseTexts> findBaseTexts(const std::vector<std::filesystem::path>& folders,
                                       std::string_view baseFileName, int questionCount) {
    // The name comes from a journal, so it must be a plain file name that cannot lead out of the
    // folder. A NUL is refused as well, because path.c_str() would end at it and name a different
    // file from the one given.
    if (baseFileName.empty() || baseFileName == "." || baseFileName == ".." ||
        baseFileName.find('/') != std::string_view::npos ||
        baseFileName.find('\0') != std::string_view::npos)
        return std::nullopt;
    for (const auto& folder : folders) {
        const std::filesystem::path path = folder / std::string(baseFileName);
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file is accepted. Folders, devices
        // and pipes are passed over before an attempt to read them, which for a pipe could wait
        // without end.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bse::Result<bse::Base> read = bse::readBaseFile(path);
        // A file that does not read, or has another number of questions, does not end the search.
        // An edited base of the same name would put texts beside figures that belong to other
        // questions; a later folder may hold the fitting one.
        if (!read || static_cast<int>(read->questionCount) != questionCount)
            continue;
        BaseTexts texts;
        // Converts from CP1251 into strings of their own, since read and its views end with this
        // pass of the loop. Each question adds one entry to both lists, which keeps their indexes
        // equal.
        for (const bse::QuestionView& q : read->questions) {
            texts.questions.push_back(bse::utf8FromCp1251(q.text));
            std::array<std::string, 4> variants;
            for (std::size_t k = 0; k < 4; ++k)
                variants[k] = bse::utf8FromCp1251(q.answers[k]);
            texts.variants.push_back(std::move(variants));
        }
        return texts;
    }
    return std::nullopt;
}

std::string htmlEscape(std::string_view text) {
    // As the printable page escapes, and a NUL, which HTML cannot carry, as
    // the replacement character a browser would show.
    std::string escaped = bse::escapeHtml(text);
    std::string out;
    // A lower bound only: each NUL grows from one byte to the three bytes of U+FFFD.
    out.reserve(escaped.size());
    for (const char c : escaped) {
        if (c == '\0')
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

// The no-break space keeps the number and its percent sign on one line in narrow table cells. The
// share is multiplied first and rounded after, so 4/7 gives 57,1.
std::string percentText(double share) {
    return fixed(share * 100, 1) + "\u00A0%";
}

std::string figureText(double value) {
    return fixed(value, 2);
}

std::string reportHtml(const std::vector<TopicStats>& topics,
                       const std::vector<std::optional<BaseTexts>>& texts) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Результаты тестирования</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<h1>Результаты тестирования</h1>\n";
    // Adds up runCount and not the listed rows, so the total stays true when the tables show only
    // the newest runs.
    std::size_t runs = 0;
    for (const TopicStats& t : topics)
        runs += t.runCount;
    out += "<p class=\"note\">Тем: " + std::to_string(topics.size()) +
           ", записей: " + std::to_string(runs) + ".</p>\n";
    if (topics.empty())
        out += "<p>В журнале нет записей.</p>\n";
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const TopicStats& t = topics[i];
        out += "<section class=\"topic\">\n<h2>" +
               (t.topic.empty() ? std::string("(без темы)") : htmlEscape(t.topic)) + "</h2>\n";
        summary(out, t);
        // The chart is left out when no run was scored, as it would be ten empty columns.
        if (t.scored) {
            out += "<h3>Распределение результатов</h3>\n";
            histogramSvg(out, t);
        }
        runsTable(out, t);
        focusTable(out, t);
        // An index past the end of texts counts as a base not found, so a caller may pass fewer
        // texts than topics, or none.
        questionsTable(out, t, i < texts.size() ? texts[i] : std::nullopt);
        out += "</section>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

namespace {

// The parts a journal is read in: one per core up to 12, none smaller than
// 16 MB. Each part counts in an accumulator of its own, which holds the
// newest runs of every learner it meets: below that size, the parts would
// hold more than they save in time.
std::size_t partsFor(const std::filesystem::path& file) {
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(file, failed);
    // A size that cannot be read is no error here. One part leads to the plain reading in
    // journalStatistics, which has the problem callback at hand.
    if (failed)
        return 1;
    // hardware_concurrency may return 0 when the number is not known, hence the lower bound.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The shift divides by 16 MiB and rounds down: a file of 100 MiB on 8 cores gives 6 parts. A
    // file under 16 MiB gives 0, which the caller handles like 1 by reading it in one go.
    return std::min<std::size_t>({cores, 12, static_cast<std::size_t>(size >> 24)});
}

} // namespace

std::vector<TopicStats> journalStatistics(const JournalReportRequest& request,
                                          const std::function<void(std::string&&)>& problem) {
    // One pass over each file, counting as it goes: no run is held but the
    // newest few of each learner. A large journal is counted in parts on
    // several threads, the parts' counts joined in file order.
    StatisticsAccumulator figures(request.runsPerLearner);
    // The date is parsed once and serves both the filter and the accumulator. It must be read
    // before the record is moved away.
    const auto count = [&](StatisticsAccumulator& into, JournalRecord&& r) {
        const std::optional<long long> instant = journalInstant(r.date);
        if (request.filter.matches(r, instant.has_value()))
            into.add(std::move(r), instant);
    };
    for (const std::filesystem::path& file : request.journals) {
        const auto tell = [&](std::string&& p) { problem(file.string() + ": " + p); };
        const std::size_t parts = partsFor(file);
        std::vector<std::unique_ptr<StatisticsAccumulator>> part(parts);
        // Gives a part a new, empty accumulator. It prepares the parts before reading and is also
        // handed to the reader, so that a part's counts can be dropped and begun again.
        const auto clear = [&](std::size_t p) {
            part[p] = std::make_unique<StatisticsAccumulator>(request.runsPerLearner);
        };
        for (std::size_t p = 0; p < parts; ++p)
            clear(p);
        // If the reading in parts returns false, what the parts counted is thrown away and the
        // file is read from its start below. Nothing has reached figures by then, so no run is
        // counted twice.
        if (parts > 1 &&
            forEachJournalRecordInParts(
                file, parts,
                [&](std::size_t p, JournalRecord&& r) { count(*part[p], std::move(r)); }, clear,
                tell)) {
            // The order of the parts matters: merge takes the merged runs as later than those
            // already held, which is how runs with equal or missing dates stay in file order.
            for (auto& counted : part)
                figures.merge(std::move(*counted));
            continue;
        }
        // Counts straight into figures, so arrival numbers go on from the file before. For runs
        // with equal dates, the order of the journals in the request decides which is newer.
        forEachResultsRecord(
            file, [&](JournalRecord&& r) { count(figures, std::move(r)); }, tell);
    }
    return figures.topics();
}

// The folder the request names comes first and therefore wins over a Tests folder, as
// findBaseTexts stops at its first match. For a journal given by bare name, the parent is empty
// and the folder is "Tests" in the working directory.
std::vector<std::filesystem::path> reportBaseFolders(const JournalReportRequest& request) {
    std::vector<std::filesystem::path> folders;
    if (!request.bases.empty())
        folders.push_back(request.bases);
    for (const std::filesystem::path& file : request.journals)
        folders.push_back(file.parent_path() / "Tests");
    return folders;
}

std::string reportPage(const std::vector<TopicStats>& topics,
                       const std::vector<std::filesystem::path>& folders) {
    std::vector<std::optional<BaseTexts>> texts;
    texts.reserve(topics.size());
    // Adds an entry for each topic, an empty one when nothing was found. Skipping those would
    // shift the texts to the wrong topics.
    for (const TopicStats& t : topics)
        texts.push_back(findBaseTexts(folders, t.base, t.questionCount));
    return reportHtml(topics, texts);
}

bse::Result<std::vector<std::string>> writeJournalReport(const JournalReportRequest& request,
                                                         const std::filesystem::path& output) {
    std::vector<std::string> problems;
    // The callback fills problems while the journals are read, so the list is complete once this
    // call returns.
    const std::vector<TopicStats> topics =
        journalStatistics(request, [&](std::string&& p) { problems.push_back(std::move(p)); });
    // The page is built whole in memory before the writer gets it. Journal problems do not stop
    // the report; only a failed write returns an error, and then the list of problems is not
    // returned.
    if (bse::Result<void> written =
            bse::writeFileAtomically(output, reportPage(topics, reportBaseFolders(request)));
        !written)
        return written.error();
    return problems;
}

} // namespace results
