// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hourglass over the program while a long step runs.
#include <QApplication>

namespace ui {

// Keeps the busy pointer up for the life of the object.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace ui
