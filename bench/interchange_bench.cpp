// SPDX-License-Identifier: GPL-3.0-or-later
// Imports and exports of the three platform formats over generated bases.
//
//   bench_interchange                                 run the benchmarks
//   bench_interchange --write-input gift|aiken|moodle-xml N FILE
//                                                     write the input an import bench reads
#include "bench_bases.h"
#include "interchange.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using interchange::Format;

// Keeps the formatted bytes for each n but reads them again on each call, so every caller gets a
// Test of its own.
interchange::Test test(std::size_t n) {
    static std::map<std::size_t, std::string> bases;
    auto& bytes = bases[n];
    if (bytes.empty())
        bytes = bse::formatBase(benchbase::data(n));
    const auto base = bse::readBase(bytes);
    return interchange::testFromBase(*base);
}

// Moodle XML is the fallback branch, so a format added to the enum would be written as Moodle XML
// until it gets its own test here.
interchange::Output write(Format f, const interchange::Test& t) {
    return f == Format::Gift    ? interchange::writeGift(t)
           : f == Format::Aiken ? interchange::writeAiken(t)
                                : interchange::writeMoodleXml(t);
}

// Makes each text once per format and size, so BM_Import and BM_ImportStreamed read identical
// input. The returned reference stays valid when other entries are added, since map nodes do not
// move.
const std::string& input(Format f, std::size_t n) {
    static std::map<std::pair<Format, std::size_t>, std::string> inputs;
    auto& text = inputs[{f, n}];
    if (text.empty())
        text = write(f, test(n)).text;
    return text;
}

void BM_Import(benchmark::State& state, Format f) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // Generating the input happens here, before the loop, and so is not timed.
    const std::vector<interchange::Source> sources{{"in", input(f, n)}};
    for (auto _ : state) {
        auto r = interchange::importBase(f, sources, {});
        benchmark::DoNotOptimize(r.base);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sources[0].bytes.size()));
    // kIsRate divides the total by the measured time: 20,000 questions over 10 iterations in 2
    // seconds show as 100,000 per second.
    state.counters["questions/s"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The import as bsetool makes it: one pass, each record written as it is made.
void BM_ImportStreamed(benchmark::State& state, Format f) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string& text = input(f, n);
    // The name holds n but not the format, so the runs of the three formats use the same path one
    // after another.
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("bench_interchange_" + std::to_string(n) + ".bse");
    // Passes each record straight to the writer and hands the writer's result back to the
    // importer, so a failed write can be seen there. Messages are dropped, so they add nothing to
    // the time beyond their making.
    struct Sink final : interchange::ImportSink {
        explicit Sink(const std::filesystem::path& p) : writer(p) {}
        bse::Result<void> record(bse::BaseData::Record&& r) override { return writer.add(r); }
        void message(interchange::Message&&) override {}
        bse::BaseWriter writer;
    };
    for (auto _ : state) {
        // Built inside the loop, unlike in BM_Import, so its cost is part of each iteration.
        std::vector<interchange::Source> sources{{"in", text}};
        Sink sink(out);
        auto r = interchange::importBase(f, sources, {}, sink);
        // finish() needs the base that importBase returns, so it can run only after the records
        // have gone through the sink. The test of r.base comes first and keeps an empty result
        // from being dereferenced.
        if (!r.base || !sink.writer.finish(*r.base))
            state.SkipWithError("the import wrote no base");
    }
    std::filesystem::remove(out);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// The export as bsetool makes it: one pass over the read base.
void BM_ExportOnePass(benchmark::State& state, Format f) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // Formatting and reading the base are done before the loop, leaving only the export to be
    // timed.
    const std::string bytes = bse::formatBase(benchbase::data(n));
    const auto base = bse::readBase(bytes);
    std::size_t written = 0;
    for (auto _ : state) {
        // Reset on each pass, so written ends as the size of one export; the total below
        // multiplies it by the iterations.
        written = 0;
        // Pieces are only counted and then let go, so the figure includes neither collecting the
        // text nor writing it to disk.
        auto o = interchange::exportBase(f, *base, [&](std::string_view piece) {
            written += piece.size();
            return true;
        });
        benchmark::DoNotOptimize(o.written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(written));
}

// Starts from a ready Test and builds the whole text in memory. BM_ExportOnePass starts from the
// read base instead, so the two timings do not cover the same work.
void BM_Export(benchmark::State& state, Format f) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const interchange::Test t = test(n);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto o = write(f, t);
        bytes = o.text.size();
        benchmark::DoNotOptimize(o.text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

// The second argument becomes part of the reported name, as in BM_Import/Gift/20000, and the third
// is passed as f. Each Arg arrives as state.range(0); the tenfold step shows whether time grows in
// line with size.
BENCHMARK_CAPTURE(BM_Import, Gift, Format::Gift)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, Aiken, Format::Aiken)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, MoodleXml, Format::MoodleXml)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Gift, Format::Gift)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Aiken, Format::Aiken)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, MoodleXml, Format::MoodleXml)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// Uses the same sizes as BM_Import, so the results can be compared pair by pair.
BENCHMARK_CAPTURE(BM_ImportStreamed, Gift, Format::Gift)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportStreamed, Aiken, Format::Aiken)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportStreamed, MoodleXml, Format::MoodleXml)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportOnePass, Gift, Format::Gift)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportOnePass, Aiken, Format::Aiken)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportOnePass, MoodleXml, Format::MoodleXml)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

int writeInput(int argc, char** argv) {
    const std::map<std::string, Format> formats{
        {"gift", Format::Gift}, {"aiken", Format::Aiken}, {"moodle-xml", Format::MoodleXml}};
    // Five arguments are the program, the flag, the format, N and FILE. The count is tested first,
    // so argv[2] is looked up only when it exists.
    if (argc != 5 || !formats.count(argv[2])) {
        std::fprintf(stderr, "usage: %s --write-input gift|aiken|moodle-xml N FILE\n", argv[0]);
        return 2;
    }
    const std::string& text =
        input(formats.at(argv[2]), static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10)));
    // Binary mode keeps line ends as the writer made them on platforms that would translate them.
    // The temporary stream is closed at the end of this statement.
    std::ofstream(argv[4], std::ios::binary) << text;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Handled before Initialize, so the benchmark library never sees this flag and no benchmark
    // runs in this mode.
    if (argc > 1 && std::strcmp(argv[1], "--write-input") == 0)
        return writeInput(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
