// SPDX-License-Identifier: GPL-3.0-or-later
// The settings comment: what a base holds beyond its questions, written where
// the platforms ignore it (a GIFT comment line, an XML comment) so that an
// import gives back the same base.
#include "interchange.h"
#include "utf8.h"

#include <array>

namespace interchange {
namespace {

constexpr std::string_view kTag = "quiz-suite:";
constexpr std::string_view kTitle = " title=";

// The flags in the order of the base's lines, by the names the base gives them.
constexpr std::array<std::pair<std::string_view, bool bse::Flags::*>, 6> kFlags{{
    {"ShowTime", &bse::Flags::ShowTime},
    {"ShowQuestionTime", &bse::Flags::ShowQuestionTime},
    {"ShowQuestionTest", &bse::Flags::ShowQuestionTest},
    {"ShowFalseAnswers", &bse::Flags::ShowFalseAnswers},
    {"ShowTrueAnswers", &bse::Flags::ShowTrueAnswers},
    {"ShowNum", &bse::Flags::ShowNum},
}};

std::string timeText(const bse::TimeParts& t) {
    return t.hours + ":" + t.minutes + ":" + t.seconds;
}

std::optional<bse::TimeParts> timeParts(std::string_view t) {
    const std::size_t a = t.find(':');
    const std::size_t b = a == std::string_view::npos ? a : t.find(':', a + 1);
    if (b == std::string_view::npos || t.find(':', b + 1) != std::string_view::npos)
        return std::nullopt;
    bse::TimeParts p{std::string(t.substr(0, a)), std::string(t.substr(a + 1, b - a - 1)),
                     std::string(t.substr(b + 1))};
    if (p.hours.size() > 2 || p.minutes.size() > 2 || p.seconds.size() > 2)
        return std::nullopt;
    return p;
}

// "%" always, a space at either end and a "-" after a "-" or at the end are
// written as %25, %20 and %2D: neither format trims them away nor ends a
// comment on them.
std::string encodeTitle(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const bool end = i == 0 || i + 1 == t.size();
        if (c == '%')
            out += "%25";
        else if (c == ' ' && end)
            out += "%20";
        else if (c == '-' && (i + 1 == t.size() || (i > 0 && t[i - 1] == '-')))
            out += "%2D";
        else
            out += c;
    }
    return out;
}

std::string decodeTitle(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::string_view code = t.substr(i, 3);
        if (code == "%25" || code == "%20" || code == "%2D") {
            out += code == "%25" ? '%' : code == "%20" ? ' ' : '-';
            i += 2;
        } else {
            out += t[i];
        }
    }
    return out;
}

} // namespace

std::string settingsComment(const Settings& s) {
    std::string out = std::string(kTag) + " test-time=" + timeText(s.testLimit) +
                      " question-time=" + timeText(s.questionLimit);
    for (const auto& [name, flag] : kFlags)
        out += " " + std::string(name) + "=" + (s.flags.*flag ? "1" : "0");
    return out + std::string(kTitle) + encodeTitle(s.title);
}

std::optional<Settings> readSettingsComment(std::string_view comment) {
    comment = text::trim(comment);
    if (comment.substr(0, kTag.size()) != kTag)
        return std::nullopt;
    comment.remove_prefix(kTag.size());
    const std::size_t title = comment.find(kTitle);
    if (title == std::string_view::npos)
        return std::nullopt;
    Settings s;
    s.title = decodeTitle(comment.substr(title + kTitle.size()));
    std::string_view fields = comment.substr(0, title);
    while (!fields.empty()) {
        fields = text::trim(fields);
        const std::size_t space = fields.find(' ');
        const std::string_view field = fields.substr(0, space);
        fields = space == std::string_view::npos ? std::string_view() : fields.substr(space);
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = field.substr(0, eq), value = field.substr(eq + 1);
        if (name == "test-time" || name == "question-time") {
            const auto t = timeParts(value);
            if (!t)
                return std::nullopt;
            (name == "test-time" ? s.testLimit : s.questionLimit) = *t;
            continue;
        }
        bool known = false;
        for (const auto& [flagName, flag] : kFlags)
            if (name == flagName && (value == "0" || value == "1")) {
                s.flags.*flag = value == "1";
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    return s;
}

} // namespace interchange
