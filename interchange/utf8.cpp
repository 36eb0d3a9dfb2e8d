// SPDX-License-Identifier: GPL-3.0-or-later
#include "utf8.h"

#include "cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace interchange::text {
namespace {

// Turns marked-up question text into one line of plain UTF-8, and checks, measures and describes
// such text for messages. plainText is the main path: for HTML-like markup fromHtml copies text,
// decodes entities and passes tags to a Structure, and oneLine then removes line breaks. fromHtml
// and Structure append to the same output string, so tags must be handled in document order. What
// gets rewritten or cannot be shown is gathered in the caller's Findings. next decodes without
// validating, so its results mean something only for text that firstBadUtf8 accepts.
struct Entity {
    std::string_view name;
    char32_t code;
};

// The named entities that texts from the platforms carry in practice.
constexpr Entity kEntities[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},     {"nbsp", ' '},      {"ndash", 0x2013},  {"mdash", 0x2014},
    {"laquo", 0xAB},    {"raquo", 0xBB},    {"hellip", 0x2026}, {"copy", 0xA9},
    {"reg", 0xAE},      {"trade", 0x2122},  {"deg", 0xB0},      {"plusmn", 0xB1},
    {"times", 0xD7},    {"divide", 0xF7},   {"euro", 0x20AC},   {"lsquo", 0x2018},
    {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"sbquo", 0x201A},  {"middot", 0xB7},   {"sect", 0xA7},     {"para", 0xB6},
    {"micro", 0xB5},    {"bull", 0x2022},   {"shy", 0xAD},      {"cent", 0xA2},
    {"pound", 0xA3},    {"yen", 0xA5},      {"curren", 0xA4},   {"brvbar", 0xA6},
    {"not", 0xAC},      {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},
    {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},   {"le", 0x2264},
    {"ge", 0x2265},     {"ne", 0x2260},     {"minus", 0x2212},  {"infin", 0x221E},
    {"asymp", 0x2248},  {"radic", 0x221A},  {"sum", 0x2211},    {"pi", 0x3C0},
    {"alpha", 0x3B1},   {"beta", 0x3B2},    {"gamma", 0x3B3},   {"delta", 0x3B4},
    {"lambda", 0x3BB},  {"mu", 0x3BC},      {"sigma", 0x3C3},   {"omega", 0x3C9},
    {"larr", 0x2190},   {"rarr", 0x2192},   {"uarr", 0x2191},   {"darr", 0x2193},
    {"permil", 0x2030}, {"dagger", 0x2020}, {"Dagger", 0x2021}, {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"numero", 0x2116}, {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},
};

// Opening and closing tags of these elements both leave a space, so "one<br>two" reads "one two"
// and not "onetwo".
constexpr std::string_view kBlockTags[] = {
    "address",    "article", "aside",  "blockquote", "br",  "dd",    "div", "dl",  "dt",
    "figcaption", "figure",  "footer", "h1",         "h2",  "h3",    "h4",  "h5",  "h6",
    "header",     "hr",      "li",     "main",       "nav", "ol",    "p",   "pre", "section",
    "table",      "tbody",   "td",     "tfoot",      "th",  "thead", "tr",  "ul",
};

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Only ASCII letters change and each byte stays one byte, so offsets found in a lowered copy also
// hold in the original text.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// Decodes the entity at s[i] == '&' when it is one, advancing i past it.
bool decodeEntity(std::string_view s, std::size_t& i, std::string& out) {
    // Looks no further than the longest entity, so that a text of many "&"
    // is read in linear time.
    const std::size_t semi = s.substr(0, std::min(s.size(), i + 13)).find(';', i + 1);
    // The window ends at i + 13, so the semicolon is at most 12 bytes after the "&" and the body
    // has at most 11 bytes. On any false return i and out are untouched, and the caller writes the
    // "&" literally.
    if (semi == std::string_view::npos)
        return false;
    const std::string_view body = s.substr(i + 1, semi - i - 1);
    if (body.empty())
        return false;
    char32_t code = 0;
    if (body[0] == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const std::string_view digits = body.substr(hex ? 2 : 1);
        // Eight digits at most keep v within 32 bits even in hexadecimal, so the sum below cannot
        // overflow.
        if (digits.empty() || digits.size() > 8)
            return false;
        unsigned long v = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
                d = lower(c) - 'a' + 10;
            else
                return false;
            v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        // What a browser shows for references that name no character.
        code = v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? 0xFFFD
               : v == 0xA0                                            ? ' ' // as &nbsp;
                                                                      : static_cast<char32_t>(v);
    } else {
        // Names are matched with their case, which keeps "dagger" and "Dagger" apart.
        const auto* e = std::find_if(std::begin(kEntities), std::end(kEntities),
                                     [&](const Entity& x) { return x.name == body; });
        if (e == std::end(kEntities))
            return false;
        code = e->code;
    }
    bse::appendUtf8(out, code);
    i = semi + 1;
    return true;
}

// Adds a separator only where one is missing, so adjacent block tags leave a single space and the
// text never starts with one.
void appendSpace(std::string& out) {
    if (!out.empty() && out.back() != ' ')
        out += ' ';
}

// The value of attribute name inside a tag's text, or empty.
std::string attribute(std::string_view tag, std::string_view name) {
    // The search runs on the lowered copy, but the value is cut from tag at the same offsets, so a
    // file name keeps its case.
    const std::string low = lowerAscii(tag);
    std::size_t at = 0;
    while ((at = low.find(name, at)) != std::string::npos) {
        // The name must follow white space: in "img data-src=..." the "src" comes after a "-" and
        // is passed over.
        const bool startsWord = at > 0 && (low[at - 1] == ' ' || low[at - 1] == '\t' ||
                                           low[at - 1] == '\n' || low[at - 1] == '\r');
        std::size_t k = at + name.size();
        while (k < low.size() && low[k] == ' ')
            ++k;
        if (!startsWord || k >= low.size() || low[k] != '=') {
            at += name.size();
            continue;
        }
        ++k;
        while (k < low.size() && low[k] == ' ')
            ++k;
        if (k < tag.size() && (tag[k] == '"' || tag[k] == '\'')) {
            // A quoted value with no closing quote runs to the end of the tag.
            const std::size_t end = tag.find(tag[k], k + 1);
            return std::string(tag.substr(
                k + 1, end == std::string_view::npos ? std::string_view::npos : end - k - 1));
        }
        std::size_t end = k;
        while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '/')
            ++end;
        return std::string(tag.substr(k, end - k));
    }
    return {};
}

// The offset past the end tag of element `name` whose content starts at i
// (the end of the input when it has none).
std::size_t skipElement(std::string_view html, std::size_t i, const std::string& name) {
    const std::string closing = "</" + name;
    std::size_t at = i;
    while (at < html.size()) {
        const std::size_t lt = html.find('<', at);
        if (lt == std::string_view::npos) {
            at = html.size();
            break;
        }
        // Comparing the lowered slice finds "</SCRIPT>" too. A "<" that starts anything else, as
        // in "a<b" within a script, is stepped over.
        if (lowerAscii(html.substr(lt, closing.size())) == closing) {
            at = lt;
            break;
        }
        at = lt + 1;
    }
    // With no end tag at is already html.size(), so this find fails and the rest of the input is
    // skipped.
    const std::size_t close = html.find('>', at);
    return close == std::string_view::npos ? html.size() : close + 1;
}

} // namespace

// Returns the offset of the lead byte of the first malformed sequence, or npos when the whole
// text, the empty one included, is well formed.
std::size_t firstBadUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Eight ASCII bytes at a time, the common case of markup and Latin text.
        std::uint64_t eight;
        // memcpy reads the bytes without needing s.data() + i to be aligned, and the mask tests
        // the top bit of each byte, which is clear only in ASCII.
        if (i + 8 <= s.size() && (std::memcpy(&eight, s.data() + i, 8), true) &&
            (eight & 0x8080808080808080u) == 0) {
            i += 8;
            continue;
        }
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        // Two bytes, as Cyrillic letters are: no overlong form starts at 0xC2.
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < s.size() &&
            (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        int extra;
        // The smallest code point that needs this many bytes; a lower decoded value is an overlong
        // form, as E0 80 80 would give 0 where at least 0x800 is required.
        char32_t min;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            min = 0x10000;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte, before any
        // missing byte is read.
        if (i + static_cast<std::size_t>(extra) >= s.size())
            return i;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t c = b0 & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                return i;
            c = (c << 6) | (b & 0x3F);
        }
        // Surrogates and values past 0x10FFFF can be spelled in bytes that look regular, so they
        // are refused by value here.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return i;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return std::string_view::npos;
}

// Decodes the code point at i and moves i past it. i must be below s.size() on entry; the length
// comes from the lead byte alone, and the loop's bound stops a cut-off sequence at the end of the
// text.
char32_t next(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

// The result is a view into s and lives no longer than the text behind it. NUL bytes at the ends
// are dropped along with white space.
std::string_view trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
               c == '\0';
    };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Each break gives its own space, so "a\n\nb" becomes "a  b" with two, while CR LF counts as one
// break. Spaces inside the line are not collapsed; only the ends are trimmed.
std::string oneLine(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Runs without a line break are copied whole; a break becomes one space.
    static constexpr auto kMayBreak = [] {
        // Marks the bytes that can begin a break. 0xC2 and 0xE2 also begin many ordinary
        // characters, so a hit is only a candidate that the chain below confirms or passes over.
        std::array<bool, 256> t{};
        for (unsigned char c : {'\r', '\n', '\v', '\f', '\xC2', '\xE2'})
            t[c] = true;
        return t;
    }();
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!kMayBreak[static_cast<unsigned char>(c)])
            continue;
        std::size_t more = 0; // the break's bytes after c
        if (c == '\r')
            more = i + 1 < s.size() && s[i + 1] == '\n' ? 1 : 0;
        else if (c == '\xC2' && s.compare(i, 2, "\xC2\x85") == 0) // NEL
            more = 1;
        else if (c == '\xE2' &&
                 (s.compare(i, 3, "\xE2\x80\xA8") == 0 || s.compare(i, 3, "\xE2\x80\xA9") == 0))
            more = 2; // line and paragraph separators
        else if (c != '\n' && c != '\v' && c != '\f')
            continue; // the first byte of some other character
        out.append(s.substr(run, i - run));
        out += ' ';
        // The loop's own increment steps past c, so only the break's further bytes are added here,
        // and the next run starts right after them.
        i += more;
        run = i + 1;
    }
    out.append(s.substr(std::min(run, s.size())));
    // A zero-width no-break space (a stray byte-order mark) at an end is dropped too.
    constexpr std::string_view kZwnbsp = "\xEF\xBB\xBF";
    std::string_view t = trim(out);
    // Trimming again after each removal handles marks and spaces that alternate at an end.
    while (t.substr(0, 3) == kZwnbsp)
        t = trim(t.substr(3));
    while (t.size() >= 3 && t.substr(t.size() - 3) == kZwnbsp)
        t = trim(t.substr(0, t.size() - 3));
    // t is a view into out, so a new string is built only when trimming removed something.
    if (t.size() == out.size())
        return out;
    return std::string(t);
}

namespace {

// Keeps the order of first appearance, so ten superscripts in a text yield one finding.
void addOnce(std::vector<std::string>& v, std::string s) {
    if (std::find(v.begin(), v.end(), s) == v.end())
        v.push_back(std::move(s));
}

// A script's content that needs no parentheses after "^" or "_": one word of
// letters and digits.
bool isOneWord(std::string_view s) {
    // Bytes from 0x80 up count as letters, so a Greek or Cyrillic exponent needs no parentheses,
    // while "n+1" does.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return isAsciiAlpha(c) || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    });
}

// Tags whose content a text cannot show at all.
constexpr std::string_view kMedia[] = {"math",   "svg",    "video", "audio",
                                       "iframe", "object", "embed", "canvas"};

// The open superscripts, subscripts and lists of fromHtml.
class Structure {
public:
    // Holds references to the output and the findings, so both must outlive this object. The
    // positions saved in scripts_ are offsets into that same string.
    Structure(std::string& out, Findings& found) : out_(out), found_(found) {}

    void tag(const std::string& name, bool closing) {
        if (name == "sup" || name == "sub")
            return closing ? closeScript(name) : scripts_.push_back({name, out_.size()});
        // Either list's end tag closes the innermost open list, and an end tag with no list open
        // is ignored. The stack lets an outer list resume its numbering after a nested one.
        if (name == "ol" || name == "ul") {
            if (closing && !lists_.empty())
                lists_.pop_back();
            else if (!closing)
                lists_.push_back({name == "ol", 0});
            return;
        }
        if (name == "li" && !closing)
            return item();
        if (name == "table" && !closing)
            return tables_.push_back({0, 0});
        if (name == "table" && closing && !tables_.empty())
            return tables_.pop_back();
        if (name == "tr" && !closing && !tables_.empty())
            return row();
        if ((name == "td" || name == "th") && !closing && !tables_.empty())
            return cell();
    }

private:
    struct Script {
        std::string name;
        // The length of the output when the script opened, which is where its content begins.
        std::size_t at;
    };
    struct List {
        bool numbered;
        int items;
    };
    struct Table {
        // Rows started so far, and cells started in the current row; a separator is written only
        // from the second of each onward.
        int rows, cells;
    };

    // Rewrites the script once its content is known: the text since the start tag is cut off the
    // output and put back behind its mark. "x<sup>2</sup>" gives "x^2" and "x<sup>n+1</sup>" gives
    // "x^(n+1)". An inner script closes first, so "a_i" inside a superscript comes out as
    // "^(a_i)". An end tag that does not match the innermost open script changes nothing.
    void closeScript(const std::string& name) {
        if (scripts_.empty() || scripts_.back().name != name)
            return;
        const std::size_t at = scripts_.back().at;
        scripts_.pop_back();
        const std::string content(trim(std::string_view(out_).substr(at)));
        out_.erase(at);
        // An empty script vanishes without a mark and without a finding.
        if (content.empty())
            return;
        const std::string mark = name == "sup" ? "^" : "_";
        out_ += isOneWord(content) ? mark + content : mark + "(" + content + ")";
        addOnce(found_.rewritten,
                name == "sup" ? "superscript written with ^" : "subscript written with _");
    }

    // An item outside any list gets no marker, only the space fromHtml adds for a block tag. Two
    // items of a numbered list holding a and b read "1) a 2) b".
    void item() {
        if (lists_.empty())
            return;
        List& l = lists_.back();
        ++l.items;
        appendSpace(out_);
        out_ += l.numbered ? std::to_string(l.items) + ") " : std::string("\xE2\x80\xA2 ");
        addOnce(found_.rewritten, "list written as text");
    }

    void row() {
        Table& t = tables_.back();
        t.cells = 0;
        if (t.rows++ > 0) {
            // fromHtml has already put a space for the block tag, so trailing spaces go first and
            // the separator sits right after the text. Rows of a, b and then c read "a | b; c".
            while (!out_.empty() && out_.back() == ' ')
                out_.pop_back();
            out_ += "; ";
        }
        addOnce(found_.rewritten, "table written as text (cells with \"|\", rows with \";\")");
    }

    void cell() {
        if (tables_.back().cells++ > 0) {
            while (!out_.empty() && out_.back() == ' ')
                out_.pop_back();
            out_ += " | ";
        }
    }

    std::string& out_;
    Findings& found_;
    std::vector<Script> scripts_;
    std::vector<List> lists_;
    std::vector<Table> tables_;
};

} // namespace

// Walks the input once, and every branch moves i forward. The output keeps the line breaks of the
// source; plainText removes them afterwards.
std::string fromHtml(std::string_view html, Findings& found) {
    std::string out;
    out.reserve(html.size());
    Structure structure(out, found);
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c != '&' && c != '<') {
            // Text up to the next entity or tag goes as it is.
            std::size_t j = i + 1;
            while (j < html.size() && html[j] != '&' && html[j] != '<')
                ++j;
            out.append(html.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '&') {
            // An "&" that starts no known entity is ordinary text, as in "R&D".
            if (!decodeEntity(html, i, out)) {
                out += c;
                ++i;
            }
            continue;
        }
        // A "<" before a space, a digit or a sign is a comparison and not a tag, so "a < b" and
        // "x<5" survive.
        const bool tagStart = c == '<' && i + 1 < html.size() &&
                              (isAsciiAlpha(html[i + 1]) || html[i + 1] == '/' ||
                               html[i + 1] == '!' || html[i + 1] == '?');
        if (!tagStart) {
            out += c;
            ++i;
            continue;
        }
        // Comments are matched before tags because a ">" inside one must not end it; an unclosed
        // comment swallows the rest of the input.
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t end = html.find('>', i);
        if (end == std::string_view::npos) {
            // An unclosed tag is not shown at all.
            i = html.size();
            continue;
        }
        const std::string_view tag = html.substr(i + 1, end - i - 1);
        // n is 1 for an end tag, which makes the name start after the slash. A declaration such as
        // "<!DOCTYPE html>" gives an empty name that matches no case below, so it leaves no trace.
        std::size_t n = tag[0] == '/' ? 1 : 0;
        std::size_t k = n;
        while (k < tag.size() && (isAsciiAlpha(tag[k]) || (tag[k] >= '0' && tag[k] <= '9')))
            ++k;
        const std::string name = lowerAscii(tag.substr(n, k - n));
        i = end + 1;
        if (name == "script" || name == "style") {
            if (n == 0)
                i = skipElement(html, i, name);
            continue;
        }
        if (name == "img") {
            std::string src = attribute(tag, "src");
            // Only the file name after the last slash is reported: "pics/a.png" becomes "image
            // a.png". Each picture is listed, repeated ones too.
            const std::size_t slash = src.rfind('/');
            if (slash != std::string::npos)
                src.erase(0, slash + 1);
            found.images.push_back(src.empty() ? "an image" : "image " + src);
            continue;
        }
        if (std::find(std::begin(kMedia), std::end(kMedia), name) != std::end(kMedia)) {
            // The element is reported and skipped at its start tag; a stray end tag is dropped
            // silently.
            if (n == 0) {
                addOnce(found.unholdable, name == "math" ? "a MathML formula" : "<" + name + ">");
                i = skipElement(html, i, name);
            }
            continue;
        }
        if (std::find(std::begin(kBlockTags), std::end(kBlockTags), name) != std::end(kBlockTags))
            appendSpace(out);
        // This comes after the space for block tags, since row and cell strip that space again
        // before writing their separators.
        structure.tag(name, n == 1);
    }
    return out;
}

std::size_t lineAfter(std::string_view s, std::size_t from, std::size_t fromLine,
                      std::size_t offset) {
    offset = std::min(offset, s.size());
    if (offset <= from)
        return fromLine;
    return fromLine +
           static_cast<std::size_t>(std::count(s.begin() + static_cast<long>(from),
                                               s.begin() + static_cast<long>(offset), '\n'));
}

// Counts from the start of the text at every call. A line feed belongs to the line it ends, and an
// offset past the end counts as the end.
std::size_t lineAt(std::string_view s, std::size_t offset) {
    offset = std::min(offset, s.size());
    return 1 + static_cast<std::size_t>(
                   std::count(s.begin(), s.begin() + static_cast<long>(offset), '\n'));
}

std::string describe(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string out = code;
    // Control characters are given by number alone, since quoting one could break the message: a
    // tab is just U+0009, while A is U+0041 "A".
    if (c >= 0x20 && c != 0x7F) {
        out += " \"";
        bse::appendUtf8(out, c);
        out += '"';
    }
    return out;
}

namespace {

bool holdsTex(std::string_view s) {
    const auto pair = [&](std::string_view open, std::string_view close) {
        // The closing mark is sought after the opening one, so a lone "$$" does not count as its
        // own partner.
        const std::size_t a = s.find(open);
        return a != std::string_view::npos &&
               s.find(close, a + open.size()) != std::string_view::npos;
    };
    return pair("$$", "$$") || pair("\\(", "\\)") || pair("\\[", "\\]");
}

} // namespace

std::string plainText(std::string_view s, Markup m, Findings& found) {
    // Entities are decoded before oneLine runs, so a line feed written as "&#10;" also ends up as
    // a space. For other kinds of markup, tags and entities stay as they stand.
    std::string out =
        m == Markup::Html || m == Markup::Moodle ? oneLine(fromHtml(s, found)) : oneLine(s);
    // Checked on the finished text, where delimiters written as entities have become visible; the
    // formula itself is left unchanged.
    if (holdsTex(out))
        addOnce(found.rewritten, "formula kept as its TeX source");
    return out;
}

// Counts code points rather than bytes, so a cut never splits a character. The dots come on top of
// chars: "abcdef" cut to 4 gives "abcd...", and a text of exactly 4 stays whole.
std::string shortened(std::string_view t, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < t.size() && n < chars; ++n)
        next(t, i);
    std::string out(t.substr(0, i));
    if (i < t.size())
        out += "...";
    return out;
}

} // namespace interchange::text
