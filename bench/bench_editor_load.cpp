// The editor with a base of 100,000 questions: its load against the format
// library's full read of the same file, and adding and deleting at question 1.
#include "base.h"
#include "frmMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kQuestions = 100000;

// A well-formed base of n questions with texts of ordinary length.
std::string largeBase(int n) {
    bse::BaseData d;
    d.title = "Large";
    d.testLimit = {"01", "00", "00"};
    d.questions.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const std::string s = std::to_string(i);
        bse::BaseData::Record r;
        r.question = "Question number " + s + " of the large base, asked in full";
        r.answers = {"first answer " + s, "second answer " + s, "third answer " + s, i % 7 ? "fourth " + s : "none"};
        r.hint = "a hint for question " + s;
        r.rightAnswer = 1 + i % 4;
        d.questions.push_back(std::move(r));
    }
    return bse::formatBase(d);
}

// The base file, written once for the whole run.
const fs::path& basePath() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("bench-editor-" + std::to_string(::getpid()) + ".bse");
        if (auto failure = bse::writeFileAtomically(p, largeBase(kQuestions)))
            throw std::runtime_error(*failure);
        return p;
    }();
    return path;
}

// Quits nothing and shows nothing: a load of a good base asks no question.
class SilentDesktop : public ui::Desktop {
public:
    ui::Answer message(QWidget*, const QString&, ui::Icon, ui::Buttons, const QString&) override {
        return ui::Answer::No;
    }
    std::optional<QString> input(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    QDateTime now() override { return {}; }

protected:
    void endProgram(int) override {}
};

void BM_LibraryFullRead(benchmark::State& state) {
    for (auto _ : state) {
        bse::ReadResult r = bse::readBaseFile(basePath());
        benchmark::DoNotOptimize(r.base.questionCount);
    }
}
BENCHMARK(BM_LibraryFullRead)->Unit(benchmark::kMillisecond);

void BM_EditorLoad(benchmark::State& state) {
    SilentDesktop desktop;
    for (auto _ : state) {
        editor::mdlConst m;
        m.BasePath = QString::fromStdString(basePath().string());
        editor::frmMain w(m, desktop);
        if (w.Form_Load() != editor::frmMain::LoadOutcome::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(m.QuestionCount);
        state.PauseTiming(); // closing and freeing are not the load
        w.state().SkipSavePrompt = true;
        w.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorLoad)->Unit(benchmark::kMillisecond);

// One window over the large base for the editing benchmarks.
struct Loaded {
    SilentDesktop desktop;
    editor::mdlConst m;
    std::unique_ptr<editor::frmMain> w;
    Loaded() {
        m.BasePath = QString::fromStdString(basePath().string());
        w = std::make_unique<editor::frmMain>(m, desktop);
        w->Form_Load();
    }
};

void BM_AddAtQuestion1(benchmark::State& state) {
    Loaded l;
    for (auto _ : state) {
        l.w->cmdNew_Click();
        state.PauseTiming();
        l.w->cmdBack_Click();
        state.ResumeTiming();
    }
    state.counters["questions"] = l.m.QuestionCount;
}
BENCHMARK(BM_AddAtQuestion1)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_DeleteAtQuestion1(benchmark::State& state) {
    Loaded l;
    for (auto _ : state)
        l.w->cmdDelete_Click();
    state.counters["questions"] = l.m.QuestionCount;
}
BENCHMARK(BM_DeleteAtQuestion1)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_BrowseNext(benchmark::State& state) {
    Loaded l;
    for (auto _ : state) {
        if (l.m.CurrentQuestion == l.m.QuestionCount)
            l.m.CurrentQuestion = 1;
        l.w->cmdNext_Click();
    }
}
BENCHMARK(BM_BrowseNext)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(basePath(), ec);
    return 0;
}

