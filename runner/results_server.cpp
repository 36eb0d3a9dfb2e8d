// SPDX-License-Identifier: GPL-3.0-or-later
#include "results_server.h"

#include "courier.h"
#include "runnerLog.h"
#include "settings.h"

#include <QFile>

namespace runner {

std::shared_ptr<store::Courier> startResultsServer(const QString& programDir) {
    const std::filesystem::path folder = QFile::encodeName(programDir).toStdString();
    store::ServerSetting setting = store::serverSetting(folder);
    if (setting.refused())
        qCWarning(lcRunner).noquote()
            << "results server setting refused:" << QString::fromStdString(setting.error);
    else if (setting.configured())
        if (const auto warning = store::trustWarning(setting.conninfo))
            qCWarning(lcRunner).noquote() << "results server:" << QString::fromStdString(*warning);
    // Trouble is a warning, written by default: whoever looks after the
    // classroom must be able to see that runs are not reaching the server.
    const auto note = [](store::Courier::Note kind, const std::string& s) {
        if (kind == store::Courier::Note::Trouble)
            qCWarning(lcRunner).noquote() << "results server:" << QString::fromStdString(s);
        else
            qCInfo(lcRunner).noquote() << "results server:" << QString::fromStdString(s);
    };
    auto courier = std::make_shared<store::Courier>(folder, std::move(setting), note);
    if (!courier->active())
        return nullptr;
    courier->sendOutbox();
    return courier;
}

} // namespace runner
