// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's side of the school's results server: each ended run goes to
// it as well as to the journal, off the user-interface thread.
#include <QString>
#include <memory>

namespace store {
class Courier;
}

namespace runner {

// The courier for the program folder's server setting (Results.conf, or the
// variable QUIZ_RESULTS_SERVER), already sending what waits in the outbox;
// nothing when no server is set. A refused setting is logged, and runs then
// wait in the outbox until it is mended.
std::shared_ptr<store::Courier> startResultsServer(const QString& programDir);

} // namespace runner
