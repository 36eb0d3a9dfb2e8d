// SPDX-License-Identifier: GPL-3.0-or-later
#include "failuretext.h"

#include <QFileDevice>
#include <QFileInfo>

#include "failure.h"

namespace ui {

QString failureText(int e) {
    return QString::fromStdString(bse::failureText(e));
}

QString failureText(const std::error_code& ec) {
    return QString::fromStdString(bse::failureText(ec));
}

// The checks run from the most telling to the least: what lies on disk, then Qt's own error, then
// errno, and EIO when none of them says anything.
QString failureText(const QFileDevice& file, int e) {
    const QString name = file.fileName();
    if (name.isEmpty())
        return failureText(EINVAL);
    const QFileInfo info(name);
    if (info.isDir())
        return failureText(EISDIR);
    if (info.exists() && !info.isFile())
        return failureText(bse::kNotRegularFile);
    // A dangling link is left out here, since the name itself is there. A missing file in an
    // existing folder also passes on, as errno may know more.
    if (!info.exists() && !info.isSymLink()) {
        const QFileInfo folder(info.absolutePath());
        if (folder.exists() && !folder.isDir())
            return failureText(ENOTDIR);
        if (!folder.exists())
            return failureText(ENOENT);
    }
    if (file.error() == QFileDevice::PermissionsError)
        return failureText(EACCES);
    if (e != 0)
        return failureText(e);
    // Reached only without an errno; a file not open for writing failed because it is missing.
    if (!info.exists() && (file.openMode() & QIODevice::WriteOnly) == 0)
        return failureText(ENOENT);
    return failureText(EIO);
}

} // namespace ui
