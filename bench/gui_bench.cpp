// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_bench.h"

#include "bench_bases.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <stdexcept>

namespace guibench {

const QString& basePath(int n) {
    // Static, so the folder and its files last until the program exits.
    static QTemporaryDir dir;
    static std::map<int, QString> written;
    auto it = written.find(n);
    if (it == written.end()) {
        const QString path = dir.filePath(QStringLiteral("base-%1.bse").arg(n));
        QFile f(path);
        const std::string bytes = benchbase::wellFormed(static_cast<std::size_t>(n));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(bytes.data(), static_cast<qint64>(bytes.size())) != qint64(bytes.size()))
            throw std::runtime_error("cannot write the bench base");
        // Recorded only after a complete write; a failure throws before this. Map nodes do not
        // move, so returned references survive later sizes.
        it = written.emplace(n, path).first;
    }
    return it->second;
}

} // namespace guibench

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor picks the platform plugin. It replaces any
    // value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
