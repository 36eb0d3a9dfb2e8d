// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the format library over generated bases: full read, header
// read over a folder, save, and the bare costs they are held against.
//
//   bench_format [benchmark flags]                   run the benchmarks
//   bench_format --write-base FILE N [--no-hints]    write a generated base of N questions
//   bench_format --write-topics DIR [N]               write a folder of N (10,000) small bases
#include "base.h"
#include "bench_bases.h"
#include "cp1251.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Kind { WellFormed, NoHints };

using Bytes = std::shared_ptr<const std::string>;

const Bytes& base(Kind kind, std::size_t n) {
    static std::map<std::pair<Kind, std::size_t>, Bytes> cache;
    Bytes& b = cache[{kind, n}];
    if (!b)
        b = std::make_shared<const std::string>(kind == Kind::WellFormed
                                                    ? benchbase::wellFormed(n)
                                                    : benchbase::withoutHintsAndAnswer3(n));
    return b;
}

const bse::BaseData& data(std::size_t n) {
    static std::map<std::size_t, bse::BaseData> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, benchbase::data(n)).first;
    return it->second;
}

// A scratch folder for the benchmarks' files, removed at exit.
class Scratch {
public:
    Scratch() {
        std::string t = (fs::temp_directory_path() / "bench_format.XXXXXX").string();
        if (!::mkdtemp(t.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = t;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

bool writeBytes(const fs::path& path, std::string_view bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ok = n > 0;
        if (ok)
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (sync)
        ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

constexpr std::size_t kFolderBases = 10000;

// Fills folder with 10,000 small bases of 20 questions, each titled by its number.
bool writeTopics(const fs::path& folder, std::size_t count = kFolderBases) {
    bse::BaseData d = data(20);
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "topic%06zu.bse", i);
        d.title = "Topic " + std::to_string(i);
        if (!writeBytes(folder / name, bse::formatBase(d), false))
            return false;
    }
    return true;
}

// A folder of 10,000 small bases, made once.
const fs::path& topicFolder() {
    static const fs::path folder = [] {
        const fs::path f = scratch().path() / "Tests";
        fs::create_directory(f);
        writeTopics(f);
        return f;
    }();
    return folder;
}

void setBytes(benchmark::State& state, std::size_t perIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
}

// Baselines: only finding the line ends of the same bytes.
void BM_CountLinesMemchr(benchmark::State& state) {
    const std::string& b = *base(Kind::WellFormed, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* p = b.data();
        const char* const end = p + b.size();
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            ++lines;
            p = lf ? lf + 1 : end;
        }
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state, b.size());
}

void BM_CountLinesStdCount(benchmark::State& state) {
    const std::string& b = *base(Kind::WellFormed, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto lines = std::count(b.begin(), b.end(), '\n');
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state, b.size());
}

void fullRead(benchmark::State& state, Kind kind, bool keep) {
    const Bytes& b = base(kind, static_cast<std::size_t>(state.range(0)));
    bse::ReadOptions options;
    options.keepQuestions = keep;
    for (auto _ : state) {
        const bse::Result<bse::Base> r = bse::readBase(b, options);
        if (!r) {
            state.SkipWithError("the generated base does not read");
            return;
        }
        benchmark::DoNotOptimize(r->questionCount);
    }
    setBytes(state, b->size());
}

void BM_FullRead(benchmark::State& state) {
    fullRead(state, Kind::WellFormed, true);
}
void BM_FullReadNoHints(benchmark::State& state) {
    fullRead(state, Kind::NoHints, true);
}
// What bsetool check does: the whole read, the questions counted, not kept.
void BM_FullReadCounting(benchmark::State& state) {
    fullRead(state, Kind::WellFormed, false);
}

// The scan for a base written in UTF-8 that bsetool check and the editor's
// load add: over the Windows-1251 bytes (stops at the first Russian letter)
// and over the same base as UTF-8 (reads every byte), against the full read.
void BM_Utf8ScanCp1251(benchmark::State& state) {
    const std::string& b = *base(Kind::WellFormed, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bse::readsAsUtf8Cyrillic(b));
    setBytes(state, b.size());
}
void BM_Utf8ScanUtf8(benchmark::State& state) {
    const std::string utf8 =
        bse::utf8FromCp1251(*base(Kind::WellFormed, static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(bse::readsAsUtf8Cyrillic(utf8));
    setBytes(state, utf8.size());
}

// The floor under a full read that keeps its questions: only making the array
// of n question entries (fresh memory, as each read makes it).
void BM_QuestionArray(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<bse::Questions::Entry> questions;
        questions.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            questions.emplace_back();
        benchmark::DoNotOptimize(questions.data());
    }
    setBytes(state, base(Kind::WellFormed, static_cast<std::size_t>(state.range(0)))->size());
}

void BM_ReadHeaderFile(benchmark::State& state) {
    const fs::path& folder = topicFolder();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto _ : state) {
        std::size_t topics = 0;
        for (const fs::path& f : files) {
            const bse::Result<bse::Header> h = bse::readHeaderFile(f);
            topics += h && h->topic;
        }
        benchmark::DoNotOptimize(topics);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

void BM_ListTopics(benchmark::State& state) {
    const fs::path& folder = topicFolder();
    for (auto _ : state) {
        const bse::TopicListing l = bse::listTopics(folder);
        if (l.failure || l.topics.size() != kFolderBases) {
            state.SkipWithError("the topic folder does not list");
            return;
        }
        benchmark::DoNotOptimize(l.topics.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFolderBases));
}

void BM_Save(benchmark::State& state) {
    const bse::BaseData& d = data(static_cast<std::size_t>(state.range(0)));
    const fs::path file = scratch().path() / "save.bse";
    for (auto _ : state) {
        if (const bse::Result<void> saved = bse::saveBase(file, d); !saved) {
            state.SkipWithError(saved.error().detail.c_str());
            return;
        }
    }
    setBytes(state, static_cast<std::size_t>(fs::file_size(file)));
}

// Baselines for the save: the same bytes, already made, written in one go,
// with and without flushing them to disk as the save does.
void plainWrite(benchmark::State& state, bool sync) {
    const std::string& b = *base(Kind::WellFormed, static_cast<std::size_t>(state.range(0)));
    const fs::path file = scratch().path() / "plain.bse";
    for (auto _ : state) {
        if (!writeBytes(file, b, sync)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    setBytes(state, b.size());
}

// The same bytes, already made, through the save's own atomic replacement
// (temporary file, flush, rename, flush of the folder): what a save costs
// beyond formatting.
void BM_WriteAtomically(benchmark::State& state) {
    const std::string& b = *base(Kind::WellFormed, static_cast<std::size_t>(state.range(0)));
    const fs::path file = scratch().path() / "atomic.bse";
    for (auto _ : state) {
        if (const bse::Result<void> written = bse::writeFileAtomically(file, b); !written) {
            state.SkipWithError(written.error().detail.c_str());
            return;
        }
    }
    setBytes(state, b.size());
}

void BM_PlainWrite(benchmark::State& state) {
    plainWrite(state, false);
}
void BM_PlainWriteFsync(benchmark::State& state) {
    plainWrite(state, true);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Work that waits on the file system is timed by the clock on the wall.
void fileSizes(benchmark::internal::Benchmark* b) {
    sizes(b);
    b->UseRealTime();
}

BENCHMARK(BM_CountLinesMemchr)->Apply(sizes);
BENCHMARK(BM_CountLinesStdCount)->Apply(sizes);
BENCHMARK(BM_FullRead)->Apply(sizes);
BENCHMARK(BM_FullReadNoHints)->Apply(sizes);
BENCHMARK(BM_FullReadCounting)->Apply(sizes);
BENCHMARK(BM_QuestionArray)->Apply(sizes);
BENCHMARK(BM_Utf8ScanCp1251)->Apply(sizes);
BENCHMARK(BM_Utf8ScanUtf8)->Apply(sizes);
BENCHMARK(BM_ReadHeaderFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListTopics)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Apply(fileSizes);
BENCHMARK(BM_WriteAtomically)->Apply(fileSizes);
BENCHMARK(BM_PlainWrite)->Apply(fileSizes);
BENCHMARK(BM_PlainWriteFsync)->Apply(fileSizes);

int writeBaseMode(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s --write-base FILE N [--no-hints]\n", argv[0]);
        return 2;
    }
    const auto n = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    const bool noHints = argc > 4 && std::strcmp(argv[4], "--no-hints") == 0;
    const std::string bytes =
        noHints ? benchbase::withoutHintsAndAnswer3(n) : benchbase::wellFormed(n);
    if (const bse::Result<void> written = bse::writeFileAtomically(argv[2], bytes); !written) {
        std::fprintf(stderr, "%s: %s\n", argv[2], written.error().detail.c_str());
        return 1;
    }
    std::printf("%s: %zu questions, %zu bytes\n", argv[2], n, bytes.size());
    return 0;
}

int writeTopicsMode(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s --write-topics DIR [N]\n", argv[0]);
        return 2;
    }
    const std::size_t count =
        argc > 3 ? static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10)) : kFolderBases;
    std::error_code ec;
    fs::create_directories(argv[2], ec);
    if (ec || !writeTopics(argv[2], count)) {
        std::fprintf(stderr, "%s: cannot write the topics\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu topics\n", argv[2], count);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--write-base") == 0)
        return writeBaseMode(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--write-topics") == 0)
        return writeTopicsMode(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
