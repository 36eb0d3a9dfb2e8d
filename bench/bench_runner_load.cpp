// SPDX-License-Identifier: GPL-3.0-or-later
// The test window's load of a 100,000-question base against the library's
// full read of the same file: letting pending events run during the read
// must cost little next to the read itself.
#include "base.h"
#include "gui_bench.h"
#include "runnerState.h"
#include "testWindow.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 100000;

using guibench::QuietDesktop;

void BM_LibraryFullRead(benchmark::State& st) {
    const std::string path = QFile::encodeName(guibench::basePath(kQuestions)).toStdString();
    for (auto _ : st) {
        bse::Result<bse::Base> r = bse::readBaseFile(path);
        if (!r) {
            st.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(r->questionCount);
    }
}
BENCHMARK(BM_LibraryFullRead)->Unit(benchmark::kMillisecond);

void BM_TestWindowLoad(benchmark::State& st) {
    QuietDesktop desktop;
    for (auto _ : st) {
        runner::RunnerState state;
        state.BasePath = guibench::basePath(kQuestions);
        state.TopicTitle = QStringLiteral("Big");
        auto* w = new runner::TestWindow(state, desktop);
        if (!w->load() || !state.Run || state.Run->questionCount() != kQuestions)
            st.SkipWithError("load failed");
        delete w;
    }
}
BENCHMARK(BM_TestWindowLoad)->Unit(benchmark::kMillisecond);

// The part of the load that does not depend on the base: the window itself.
void BM_TestWindowCreate(benchmark::State& st) {
    QuietDesktop desktop;
    for (auto _ : st) {
        runner::RunnerState state;
        delete new runner::TestWindow(state, desktop);
    }
}
BENCHMARK(BM_TestWindowCreate)->Unit(benchmark::kMillisecond);

} // namespace
