// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// The resources of a static library are linked only when referenced.
static void initRunnerResources() {
    Q_INIT_RESOURCE(runner);
}

namespace runner {

namespace {

QPixmap render(const QString& name, const QSize& size) {
    QSvgRenderer renderer(QStringLiteral(":/runner/icons/%1.svg").arg(name));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Keep the drawing's proportions, centred in the pixmap.
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(size, Qt::KeepAspectRatio);
    const QPointF at((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2);
    renderer.render(&painter, QRectF(at, drawn));
    return pixmap;
}

} // namespace

QPixmap picture(const QString& name, const QSize& size) {
    static const bool ready = (initRunnerResources(), true);
    (void)ready;
    // Drawn once per size: every window of a run uses the same few pictures.
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
    auto it = drawn.find(key);
    if (it == drawn.end())
        it = drawn.insert(key, render(name, size));
    return *it;
}

QIcon pictureIcon(const QString& name) {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64})
        icon.addPixmap(picture(name, QSize(side, side)));
    return icon;
}

QIcon programIcon() {
    return pictureIcon(QStringLiteral("test"));
}

} // namespace runner
