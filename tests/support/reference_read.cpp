// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference_read.h"

#include "lines.h"

#include <vector>

namespace reference {
namespace {

// Reads a whole base the plain way: it splits the bytes into lines, notes where questions start,
// checks the shape, then looks up each field by its key from the question's own line. Values are
// parsed by small strict helpers that give nullopt on bad text, which the read turns into a format
// error. The result of the fast read is put into the same outcome type, so that the two can be
// compared field by field.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

bool digits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Blanks around the number and leading zeros are allowed, signs are not: " 007 " gives 7, "256"
// and "-1" give nullopt.
std::optional<int> toByte(std::string_view text) {
    const std::string t = trim(text);
    if (!digits(t))
        return std::nullopt;
    const auto nz = t.find_first_not_of('0');
    const std::string v = nz == std::string::npos ? "0" : t.substr(nz);
    // The length test comes first and keeps std::stoi from throwing on a number too long for an
    // int.
    if (v.size() > 3 || std::stoi(v) > 255)
        return std::nullopt;
    return std::stoi(v);
}

// TRUE and FALSE count in any case; otherwise a whole number with at most one sign is true unless
// it is all zeros. "-5" is true, "+0" false, and "-" or an empty text nullopt.
std::optional<bool> toBool(std::string_view text) {
    std::string t = trim(text);
    if (upper(t) == "TRUE")
        return true;
    if (upper(t) == "FALSE")
        return false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.erase(0, 1);
    if (!digits(t))
        return std::nullopt;
    return t.find_first_not_of('0') != std::string::npos;
}

// Positions count from 1. A position past the end gives an empty string instead of the exception
// substr would throw, so short lines need no check by the caller.
std::string mid(std::string_view s, std::size_t pos, std::size_t n = std::string::npos) {
    return pos - 1 < s.size() ? std::string(s.substr(pos - 1, n)) : std::string();
}

// Whether a GetSet key line exists from start on (GetSet itself cannot tell
// a missing line from an empty value).
bool hasKey(const bse::Lines& arr, std::string_view key, std::size_t start) {
    for (std::size_t i = start; i <= arr.size(); ++i)
        if (bse::startsWithKey(arr[i], key))
            return true;
    return false;
}

Outcome failed(bse::Failure f) {
    Outcome o;
    o.failure = f;
    return o;
}

} // namespace

Outcome read(std::string_view bytes) {
    const bse::Lines arr(bytes);
    std::vector<std::size_t> markers;
    for (std::size_t n = 1; n <= arr.size(); ++n)
        if (arr[n].find("[QUESTION]") != std::string_view::npos)
            markers.push_back(n);
    // The order of these checks decides which failure is reported: a file with neither questions
    // nor a good header fails with NoQuestions. arr[1] below also relies on the empty file being
    // gone.
    if (arr.size() == 0)
        return failed(bse::Failure::EmptyFile);
    if (markers.empty())
        return failed(bse::Failure::NoQuestions);
    if (arr[1].find("[VarnekonBaseFile.2.0]") == std::string_view::npos)
        return failed(bse::Failure::WrongHeader);
    if (arr.size() < 4)
        return failed(bse::Failure::FormatError);
    Outcome o;
    o.questionCount = markers.size();
    o.data.title = mid(arr[2], 3);
    o.testLimitText = mid(arr[3], 9, 8);
    o.questionLimitText = mid(arr[4], 16, 8);
    // "ALLTIME=" takes eight characters, so in "ALLTIME=01:02:03" the parts start at 9, 12 and 15.
    // The other key is seven longer, hence 16, 19 and 22.
    o.data.testLimit = {mid(arr[3], 9, 2), mid(arr[3], 12, 2), mid(arr[3], 15, 2)};
    o.data.questionLimit = {mid(arr[4], 16, 2), mid(arr[4], 19, 2), mid(arr[4], 22, 2)};
    for (std::size_t s : markers) {
        bse::BaseData::Record r;
        r.question = bse::GetSet(arr, "[QUESTION]=", s);
        for (int k = 0; k < 4; ++k)
            r.answers[k] = bse::GetSet(arr, "ANSWER" + std::to_string(k + 1) + "=", s);
        r.hint = bse::GetSet(arr, "HELP=", s);
        const auto n = toByte(bse::GetSet(arr, "flag=", s));
        if (!n)
            return failed(bse::Failure::FormatError);
        r.rightAnswer = *n;
        o.data.questions.push_back(r);
    }
    const char* keys[] = {"SHOW_TIME=",         "SHOW_QUESTIONTIME=", "SHOW_QUESTIONTEST=",
                          "SHOW_FALSEANSWERS=", "SHOW_TRUEANSWERS=",  "SHOW_num="};
    bool* flags[] = {&o.data.flags.ShowTime,         &o.data.flags.ShowQuestionTime,
                     &o.data.flags.ShowQuestionTest, &o.data.flags.ShowFalseAnswers,
                     &o.data.flags.ShowTrueAnswers,  &o.data.flags.ShowNum};
    for (int k = 0; k < 6; ++k) {
        // The switches are looked up from the last question on, so a like-named line before it
        // does not count.
        const auto v = hasKey(arr, keys[k], markers.back())
                           ? toBool(bse::GetSet(arr, keys[k], markers.back()))
                           : std::nullopt;
        // This asks whether there is a value; a switch read as false passes.
        if (!v)
            return failed(bse::Failure::FormatError);
        *flags[k] = *v;
    }
    return o;
}

Outcome fromFastRead(const bse::Result<bse::Base>& r) {
    if (!r)
        return failed(r.error().failure);
    Outcome o;
    o.data = bse::toData(*r);
    o.testLimitText = r->testLimitText;
    o.questionLimitText = r->questionLimitText;
    o.questionCount = r->questionCount;
    return o;
}

} // namespace reference
