// SPDX-License-Identifier: GPL-3.0-or-later
// The editor with a base of 100,000 questions: its load against the format
// library's full read of the same file, and adding and deleting at question 1.
#include "base.h"
#include "editorWindow.h"
#include "gui_bench.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kQuestions = 100000;

// The path is converted once and shared by the benchmarks here, so they all work on the same file.
const fs::path& basePath() {
    static const fs::path path = guibench::basePath(kQuestions).toStdString();
    return path;
}

using guibench::QuietDesktop;

void BM_LibraryFullRead(benchmark::State& state) {
    for (auto _ : state) {
        bse::Result<bse::Base> r = bse::readBaseFile(basePath());
        if (!r) {
            state.SkipWithError("read failed");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly,
            // before r is dereferenced.
            break;
        }
        benchmark::DoNotOptimize(r->questionCount);
    }
}
BENCHMARK(BM_LibraryFullRead)->Unit(benchmark::kMillisecond);

void BM_EditorLoad(benchmark::State& state) {
    QuietDesktop desktop;
    for (auto _ : state) {
        // State and window are made anew in each iteration, so no load starts with questions left
        // by the one before. Building both is part of the measured time.
        auto m = std::make_unique<editor::EditorState>();
        m->BasePath = QString::fromStdString(basePath().string());
        auto w = std::make_unique<editor::EditorWindow>(*m, desktop);
        if (w->loadBase() != editor::EditorWindow::LoadOutcome::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(m->QuestionCount);
        state.PauseTiming(); // closing and freeing are not the load
        m->SkipSavePrompt = true;
        w->close();
        // The window goes before the state, because it was constructed on a reference to that
        // state.
        w.reset();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorLoad)->Unit(benchmark::kMillisecond);

// One window over the large base for the editing benchmarks.
struct Loaded {
    // Members are destroyed in reverse order, so desktop and m must stay declared above w, which
    // is built on references to both.
    QuietDesktop desktop;
    editor::EditorState m;
    std::unique_ptr<editor::EditorWindow> w;
    Loaded() {
        m.BasePath = QString::fromStdString(basePath().string());
        w = std::make_unique<editor::EditorWindow>(m, desktop);
        w->loadBase();
    }
};

void BM_AddAtQuestion1(benchmark::State& state) {
    Loaded l;
    for (auto _ : state) {
        l.w->onAddClicked();
        state.PauseTiming();
        // Going back is untimed and is there so that the next add starts from question 1 again.
        l.w->onBackClicked();
        state.ResumeTiming();
    }
    state.counters["questions"] = l.m.QuestionCount;
}
// The count is fixed because the clicks edit the one base: at one question per click, 500 clicks
// change 100,000 questions by only 0.5%, so the first and last iterations stay comparable.
BENCHMARK(BM_AddAtQuestion1)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_DeleteAtQuestion1(benchmark::State& state) {
    Loaded l;
    for (auto _ : state)
        l.w->onDeleteClicked();
    state.counters["questions"] = l.m.QuestionCount;
}
BENCHMARK(BM_DeleteAtQuestion1)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_BrowseNext(benchmark::State& state) {
    Loaded l;
    for (auto _ : state) {
        // Returns to question 1 at the end, so a click on Next has a question to move to however
        // many iterations are run.
        if (l.m.CurrentQuestion == l.m.QuestionCount)
            l.m.CurrentQuestion = 1;
        l.w->onNextClicked();
    }
}
BENCHMARK(BM_BrowseNext)->Unit(benchmark::kMicrosecond);

} // namespace
