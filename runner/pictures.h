// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's pictures, drawn as SVG and kept in its resources.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace runner {

// name is the file name under icons/ without ".svg", e.g. "tick".
QPixmap picture(const QString& name, const QSize& size);
QIcon pictureIcon(const QString& name);
// The program's own icon.
QIcon programIcon();

} // namespace runner
