// The test window's load of a 100,000-question base against the library's
// full read of the same file: letting pending events run during the read
// must cost little next to the read itself.
#include "base.h"
#include "desktop.h"
#include "frmMain.h"
#include "mdlConst.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 100000;

// A desktop that answers every box with OK and never ends the program.
class QuietDesktop : public ui::Desktop {
public:
    ui::Answer message(QWidget*, const QString&, ui::Icon, ui::Buttons, const QString&) override {
        return ui::Answer::Ok;
    }
    std::optional<QString> input(QWidget*, const QString&, const QString&,
                                 const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    QDateTime now() override { return QDateTime::currentDateTime(); }

protected:
    void endProgram(int) override {}
};

struct BigBase {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("big.bse"));
    BigBase() {
        bse::BaseData d;
        d.title = "Big";
        d.flags = {true, true, true, true, true, true};
        d.questions.reserve(kQuestions);
        for (int i = 1; i <= kQuestions; ++i) {
            const std::string s = std::to_string(i);
            d.questions.push_back(
                {"Question number " + s + " of the big base?",
                 {"first answer " + s, "second answer " + s, "none", "fourth answer " + s},
                 "hint " + s,
                 1 + i % 4});
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(bse::formatBase(d)));
    }
};

const BigBase& bigBase() {
    static const BigBase base;
    return base;
}

void BM_LibraryFullRead(benchmark::State& st) {
    const std::string path = QFile::encodeName(bigBase().path).toStdString();
    for (auto _ : st) {
        bse::ReadResult r = bse::readBaseFile(path);
        if (!r)
            st.SkipWithError("read failed");
        benchmark::DoNotOptimize(r.base.questionCount);
    }
}
BENCHMARK(BM_LibraryFullRead)->Unit(benchmark::kMillisecond);

void BM_TestWindowLoad(benchmark::State& st) {
    QuietDesktop desktop;
    for (auto _ : st) {
        runner::mdlConst state;
        state.BasePath = bigBase().path;
        state.TopicTitle = QStringLiteral("Big");
        auto* w = new runner::frmMain(state, desktop);
        if (!w->Form_Load() || state.QuestionCount != kQuestions)
            st.SkipWithError("load failed");
        delete w;
    }
}
BENCHMARK(BM_TestWindowLoad)->Unit(benchmark::kMillisecond);

// The part of the load that does not depend on the base: the window itself.
void BM_TestWindowCreate(benchmark::State& st) {
    QuietDesktop desktop;
    for (auto _ : st) {
        runner::mdlConst state;
        delete new runner::frmMain(state, desktop);
    }
}
BENCHMARK(BM_TestWindowCreate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
