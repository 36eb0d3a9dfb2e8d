// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File failures as the windows show them: our own Russian texts (see
// format/failure.h), whatever the locale and whatever Qt's own wording.
#include <QString>
#include <cerrno>
#include <system_error>

class QFileDevice;

namespace ui {

QString failureText(int e);
QString failureText(const std::error_code& ec);
// Why the last operation on file failed: the file's state on disk where it
// tells (a folder, not a regular file, gone, no access), else the errno the
// failed call left (pass it at once, before other calls change it).
QString failureText(const QFileDevice& file, int e = errno);

} // namespace ui
