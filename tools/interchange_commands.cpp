// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool import, export and shuffle: bases to and from the learning
// platforms' formats, the printable test and the shuffled base.
#include "base.h"
#include "commands.h"
#include "cp1251.h"
#include "interchange.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace tools {
namespace {

namespace fs = std::filesystem;

void say(const std::string& file, std::size_t line, std::string_view text) {
    std::string out = file;
    if (line)
        out += ":" + std::to_string(line);
    out += ": ";
    out += text;
    out += '\n';
    std::cerr << out;
}

// For mistakes in the command line only: the usage text follows the message and the status is
// usageError's 2. Failures over files use say() and status 1.
int wrongLine(std::string_view command, std::string_view what) {
    std::cerr << "bsetool " << command << ": " << what << "\n\n";
    return usageError();
}

// The command line of one command: positional arguments and options, each
// option either a flag or followed by its value.
struct Args {
    std::vector<std::string> positional;
    // In the order given, repeats included; a flag has an empty value.
    std::vector<std::pair<std::string, std::string>> options;
    // Empty when the whole line was parsed. Otherwise parsing stopped at the fault and the other
    // fields are incomplete, so callers test this first.
    std::string error;

    Args(int argc, char** argv, std::initializer_list<std::string_view> flags,
         std::initializer_list<std::string_view> valued) {
        for (int i = 0; i < argc; ++i) {
            const std::string_view a = argv[i];
            // A lone "-" is too short to be an option and stays positional, which is how it
            // reaches readInput as standard input. There is no "--" to end the options, so a file
            // whose name begins with a dash has to be given as "./-name".
            if (a.size() < 2 || a[0] != '-') {
                positional.emplace_back(a);
                continue;
            }
            // Matches the whole argument, so "--seed=5" is an unknown option; the value must be an
            // argument of its own.
            const auto is = [&](std::initializer_list<std::string_view> l) {
                return std::find(l.begin(), l.end(), a) != l.end();
            };
            if (is(flags)) {
                options.emplace_back(a, "");
            } else if (is(valued)) {
                if (i + 1 >= argc) {
                    error = std::string(a) + " needs a value";
                    return;
                }
                // The next argument is taken whatever it looks like: "-o --force" names the output
                // "--force" and sets no flag.
                options.emplace_back(a, argv[++i]);
            } else {
                error = "unknown option " + std::string(a);
                return;
            }
        }
    }
    bool has(std::string_view name) const {
        for (const auto& o : options)
            if (o.first == name)
                return true;
        return false;
    }
    // The last one given wins: "--seed 1 --seed 2" yields "2". No value at all means that the
    // option was absent, which differs from an empty value.
    std::optional<std::string> value(std::string_view name) const {
        std::optional<std::string> v;
        for (const auto& o : options)
            if (o.first == name)
                v = o.second;
        return v;
    }
};

// "html" is left out on purpose of this table's callers: exportBase tests for it separately, and
// import, which cannot read it, refuses it as unknown.
std::optional<interchange::Format> formatNamed(std::string_view name) {
    if (name == "gift")
        return interchange::Format::Gift;
    if (name == "aiken")
        return interchange::Format::Aiken;
    if (name == "moodle-xml")
        return interchange::Format::MoodleXml;
    return std::nullopt;
}

// A time limit as the editor offers it: hh 00-23, mm and ss 00-59.
std::optional<bse::TimeParts> timeParts(std::string_view t) {
    // Reads two characters without checking the length, so it may be called only once t is known
    // to be long enough.
    const auto two = [&](std::size_t at, int max) {
        return t[at] >= '0' && t[at] <= '9' && t[at + 1] >= '0' && t[at + 1] <= '9' &&
               (t[at] - '0') * 10 + (t[at + 1] - '0') <= max;
    };
    // The length is tested first, and || stops there for a short text, before any indexing.
    // "09:75:00" fails at the minutes, since 75 is over 59; "9:05:00" fails by its length of 7.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':' || !two(0, 23) || !two(3, 59) || !two(6, 59))
        return std::nullopt;
    // The parts stay text, with their leading zeros: "01:05:00" gives "01", "05" and "00".
    return bse::TimeParts{std::string(t.substr(0, 2)), std::string(t.substr(3, 2)),
                          std::string(t.substr(6, 2))};
}

// At most 19 digits are taken, because 9999999999999999999 still fits 64 bits and stoull then
// cannot throw. So a 20-digit number is refused even where max would allow it. Testing for digits
// first also keeps out signs and spaces, which stoull would accept.
std::optional<std::uint64_t> number(const std::string& s, std::uint64_t min, std::uint64_t max) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::uint64_t v = std::stoull(s);
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

// Reads a file that must be a regular one, so that a FIFO or a device never
// blocks the tool; "-" is standard input. The reason when it cannot be read.
std::optional<std::string> readInput(const std::string& name, std::string& bytes) {
    if (name == "-") {
        // Standard input has the files' limit, so that an endless pipe stops;
        // a file behind it is read into room of its size at once.
        struct stat in {};
        // Only a hint for the memory: for a pipe, or when fstat fails, the loop below simply grows
        // the string.
        if (::fstat(0, &in) == 0 && S_ISREG(in.st_mode) && in.st_size > 0 &&
            static_cast<std::uint64_t>(in.st_size) <= bse::kMaxFileBytes)
            bytes.reserve(static_cast<std::size_t>(in.st_size) + 1);
        char chunk[1 << 16];
        // The last, short read fails but still leaves bytes, hence the test of gcount. For 100000
        // bytes the reads give 65536, then 34464, then 0, which ends the loop.
        while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
            bytes.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
            // Tested after each chunk, so the string passes the limit by no more than one chunk
            // before reading stops.
            if (bytes.size() > bse::kMaxFileBytes)
                return "standard input is larger than " + std::to_string(bse::kMaxFileBytes >> 20) +
                       " MiB";
        }
        // End of input also leaves the stream failed; only bad() marks a real read error.
        if (std::cin.bad())
            return std::string("standard input cannot be read");
        return std::nullopt;
    }
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted. When stat itself fails, nothing
    // is decided here and readFile gives the reason.
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::string("not a regular file");
    bse::Result<std::string> r = bse::readFile(name);
    if (!r)
        return r.error().detail;
    bytes = std::move(*r);
    return std::nullopt;
}

// FILE:LINE: what is wrong: message, as check writes it.
std::optional<bse::Base> readBase(const std::string& name) {
    std::string bytes;
    if (const auto reason = readInput(name, bytes)) {
        say(name, 0, "cannot be read: " + *reason);
        return std::nullopt;
    }
    bse::Result<bse::Base> r = bse::readBase(std::make_shared<const std::string>(std::move(bytes)));
    if (!r) {
        const bse::Error& e = r.error();
        say(name, e.line, e.detail + ": " + std::string(bse::message(e.failure)));
        return std::nullopt;
    }
    return std::move(*r);
}

bool refuseExisting(const std::string& out, bool force) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing. Passing ec keeps a failed lookup from throwing.
    if (!force && fs::exists(fs::symlink_status(out, ec))) {
        say(out, 0, "exists; --force replaces it");
        return true;
    }
    return false;
}

// Checks run from cheap to costly: the command line, then OUT, then the inputs, then the import
// itself. Mistakes in the command line return 2 with the usage text; later failures return 1 after
// a summary.
int import(int argc, char** argv) {
    const Args a(argc, argv, {"--force", "--lossy"},
                 {"-o", "--title", "--test-time", "--question-time"});
    if (!a.error.empty())
        return wrongLine("import", a.error);
    if (a.positional.size() < 2)
        return wrongLine("import", "a format and at least one input are needed");
    const auto format = formatNamed(a.positional[0]);
    if (!format)
        return wrongLine("import", "unknown format \"" + a.positional[0] + "\"");
    const auto out = a.value("-o");
    if (!out)
        return wrongLine("import", "-o OUT.bse is needed");
    interchange::ImportOptions options;
    options.lossy = a.has("--lossy");
    options.title = a.value("--title");
    // Pairs each option with the field it fills, so both share one check. An option that was not
    // given leaves its field untouched.
    for (const auto& [name, parts] : {std::pair{"--test-time", &options.testLimit},
                                      std::pair{"--question-time", &options.questionLimit}}) {
        if (const auto v = a.value(name)) {
            const auto t = timeParts(*v);
            if (!t)
                return wrongLine("import", std::string(name) + " takes HH:MM:SS");
            *parts = *t;
        }
    }
    // Each return below this point calls it first, so the run ends with one summary line, whether
    // or not a base was made. On failure noBase carries the reason.
    const auto summary = [&](const interchange::ImportResult& r) {
        std::cerr << "bsetool import: " << interchange::importSummary(r, *out) << '\n';
    };
    if (refuseExisting(*out, a.has("--force"))) {
        interchange::ImportResult none;
        none.noBase = *out + " exists and --force was not given";
        summary(none);
        return 1;
    }

    std::vector<interchange::Source> sources;
    bool unreadable = false;
    // Starts at 1 because the first positional argument is the format. An unreadable input does
    // not stop the loop, so one run names all of them.
    for (std::size_t k = 1; k < a.positional.size(); ++k) {
        interchange::Source s{a.positional[k], {}};
        if (const auto reason = readInput(s.name, s.bytes)) {
            say(s.name, 0, "cannot be read: " + *reason);
            unreadable = true;
        }
        sources.push_back(std::move(s));
    }
    if (unreadable) {
        interchange::ImportResult none;
        none.noBase = "an input could not be read";
        summary(none);
        return 1;
    }
    // Each record goes to the base as it is made; the base is written only
    // when the whole import allows it, replacing OUT at once.
    struct Streamed final : interchange::ImportSink {
        explicit Streamed(const std::string& out) : writer(out) {}
        // The error is handed back to the importer and its text also kept, first one only, so that
        // the code after the import can tell a failed write from a refused import.
        bse::Result<void> record(bse::BaseData::Record&& r) override {
            bse::Result<void> added = writer.add(r);
            if (!added && !failure)
                failure = added.error().detail;
            return added;
        }
        void message(interchange::Message&& m) override {
            std::cerr << interchange::messageLine(m) << '\n';
        }
        bse::BaseWriter writer;
        std::optional<std::string> failure;
    } streamed(*out);
    interchange::ImportResult r = interchange::importBase(*format, sources, options, streamed);
    // The import is over, so the memory of the inputs is given back before the base is finished.
    sources.clear();
    // When the reason for having no base is the writer's own error, it is told as a write failure
    // of OUT and the summary gets a plainer reason. Other reasons stay as the importer gave them.
    if (streamed.failure && r.noBase == *streamed.failure) {
        say(*out, 0, "cannot be written: " + *streamed.failure);
        r.noBase = *out + " could not be written";
    }
    // Without a base, finish is not called and OUT is not replaced. When finish fails, the result
    // is reset, so that the summary and the status below both report a failure.
    if (r.base) {
        if (const auto saved = streamed.writer.finish(*r.base); !saved) {
            say(*out, 0, "cannot be written: " + saved.error().detail);
            r.base.reset();
            r.noBase = *out + " could not be written";
        }
    }
    summary(r);
    return r.base ? 0 : 1;
}

// ok turns false only for a --seed that number() refuses; the 0 returned then is no seed, and
// callers must test ok before they use it. Without --seed two draws of the device are joined, the
// first as the upper 32 bits.
std::uint64_t seedFrom(const Args& a, bool& ok) {
    ok = true;
    if (const auto s = a.value("--seed")) {
        const auto n = number(*s, 0, UINT64_MAX);
        ok = n.has_value();
        return n.value_or(0);
    }
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The html test is built whole in memory and then written; the other formats are streamed piece by
// piece. There is no --force here: an existing OUT is replaced.
int exportBase(int argc, char** argv) {
    const Args a(argc, argv, {"--key", "--hints"}, {"-o", "--versions", "--seed"});
    if (!a.error.empty())
        return wrongLine("export", a.error);
    if (a.positional.size() != 2)
        return wrongLine("export", "a format and one base are needed");
    const std::string& kind = a.positional[0];
    const bool html = kind == "html";
    const auto format = formatNamed(kind);
    // formatNamed does not know "html", so an empty format is an error only for other names. Past
    // this line, not html means that format holds a value.
    if (!format && !html)
        return wrongLine("export", "unknown format \"" + kind + "\"");
    if (!html && (a.has("--key") || a.has("--hints") || a.has("--versions")))
        return wrongLine("export", "--key, --hints and --versions belong to html");
    interchange::PageOptions page;
    page.key = a.has("--key");
    page.hints = a.has("--hints");
    if (const auto v = a.value("--versions")) {
        // The upper bound also makes the cast to int below lossless.
        const auto n = number(*v, 1, 100);
        if (!n)
            return wrongLine("export", "--versions takes a number from 1 to 100");
        page.versions = static_cast<int>(*n);
    }
    bool seedOk;
    page.seed = seedFrom(a, seedOk);
    if (!seedOk)
        return wrongLine("export", "--seed takes a whole number");

    const std::string& name = a.positional[1];
    const auto base = readBase(name);
    if (!base)
        return 1;
    const auto out = a.value("-o");
    interchange::Output o;
    if (html) {
        o = interchange::writeHtml(interchange::testFromBase(*base), page);
    } else {
        // One pass: each question is written as it is made, to a staged file
        // that replaces OUT at the end, or to standard output.
        std::optional<bse::StagedFile> staged;
        std::optional<std::string> failure;
        if (out)
            staged.emplace(*out);
        // The callback returns false when a piece could not be written. For a staged file the
        // reason is kept in failure, since a bool cannot carry it.
        o = interchange::exportBase(*format, *base, [&](std::string_view piece) {
            if (!staged) {
                std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                return bool(std::cout);
            }
            if (const auto added = staged->append(piece); !added) {
                failure = added.error().detail;
                return false;
            }
            return true;
        });
        // Notes come before the test for an empty result, so that the user sees them even when
        // nothing was written.
        for (const interchange::Note& n : o.notes)
            std::cerr << interchange::messageLine({name, n}) << '\n';
        if (o.written == 0) {
            say(name, 0, "no question could be written; nothing written");
            return 1;
        }
        // After a failed append the staged file is incomplete, and committing it would put a
        // cut-off export in place of OUT.
        if (staged && !failure)
            if (const auto committed = staged->commit(); !committed)
                failure = committed.error().detail;
        if (failure) {
            // out holds a value here: failure is set only by the staged file, which exists only
            // when -o was given.
            say(*out, 0, "cannot be written: " + *failure);
            return 1;
        }
        std::cout << std::flush;
        return 0;
    }
    for (const interchange::Note& n : o.notes)
        std::cerr << interchange::messageLine({name, n}) << '\n';
    if (o.written == 0) {
        say(name, 0, "no question could be written; nothing written");
        return 1;
    }
    if (out) {
        // The text is complete before OUT is touched, so a test with no question written has
        // already returned above and left OUT alone.
        if (const auto written = bse::writeFileAtomically(*out, o.text); !written) {
            say(*out, 0, "cannot be written: " + written.error().detail);
            return 1;
        }
    } else {
        std::cout << o.text << std::flush;
    }
    return 0;
}

// The command line and OUT are checked before the base is read. The result is built in memory and
// saved in one call at the end.
int shuffle(int argc, char** argv) {
    const Args a(argc, argv, {"--keep-answers", "--force"}, {"-o", "--seed", "--questions"});
    if (!a.error.empty())
        return wrongLine("shuffle", a.error);
    if (a.positional.size() != 1)
        return wrongLine("shuffle", "one base is needed");
    const auto out = a.value("-o");
    if (!out)
        return wrongLine("shuffle", "-o OUT.bse is needed");
    // Stays empty without --questions; that is handed on to shuffleRecords as it is, distinct from
    // any number.
    std::optional<std::size_t> keep;
    if (const auto q = a.value("--questions")) {
        const auto n = number(*q, 1, UINT32_MAX);
        if (!n)
            return wrongLine("shuffle", "--questions takes a number from 1");
        keep = static_cast<std::size_t>(*n);
    }
    bool seedOk;
    // Built before seedOk is tested, which does no harm: a refused seed returns before the
    // generator is used.
    interchange::Shuffler rng(seedFrom(a, seedOk));
    if (!seedOk)
        return wrongLine("shuffle", "--seed takes a whole number");
    if (refuseExisting(*out, a.has("--force")))
        return 1;
    const std::string& name = a.positional[0];
    const auto base = readBase(name);
    if (!base)
        return 1;
    bse::BaseData data = bse::toData(*base);
    // A warning only, and the status can still be 0: --questions 50 on a base of 30 keeps the 30.
    // The count has to be read here, before the questions are moved into the shuffle below.
    if (keep && *keep > data.questions.size())
        say(name, 0,
            "warning: the base holds " + std::to_string(data.questions.size()) +
                " questions; all are kept");
    std::vector<interchange::Note> notes;
    // The records are moved in and the result takes their place; the other fields of data are
    // saved as toData gave them.
    data.questions = interchange::shuffleRecords(std::move(data.questions), rng, keep,
                                                 a.has("--keep-answers"), notes);
    for (const interchange::Note& n : notes)
        say(name, n.line, n.text);
    if (const auto saved = bse::saveBase(*out, data); !saved) {
        say(*out, 0, "cannot be written: " + saved.error().detail);
        return 1;
    }
    return 0;
}

} // namespace

std::span<const Command> interchangeCommands() {
    static constexpr Command commands[] = {
        {"import",
         "  import gift|aiken|moodle-xml IN... -o OUT.bse [--title TEXT]\n"
         "         [--test-time HH:MM:SS] [--question-time HH:MM:SS] [--force] [--lossy]\n"
         "                  make one base of the questions a base can hold (\"-\" is standard\n"
         "                  input); --lossy writes \"?\" for characters Windows-1251 lacks\n",
         import},
        {"export",
         "  export gift|aiken|moodle-xml|html BASE [-o OUT] [--key] [--hints]\n"
         "         [--versions K] [--seed N]\n"
         "                  write the base for the learning platforms, or as a printable\n"
         "                  test (html: --key adds the answers, --versions K shuffled copies)\n",
         exportBase},
        {"shuffle",
         "  shuffle BASE -o OUT.bse [--seed N] [--questions N] [--keep-answers] [--force]\n"
         "                  write the base with its questions and variants in a random order\n",
         shuffle},
    };
    // The span refers to the static array, which lives as long as the program.
    return commands;
}

} // namespace tools
