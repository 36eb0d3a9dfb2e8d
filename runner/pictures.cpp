#include "pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources of a static library are linked only when referenced.
static void initRunnerResources() { Q_INIT_RESOURCE(runner); }

namespace runner {

QPixmap picture(const QString& name, const QSize& size) {
    static const bool ready = (initRunnerResources(), true);
    (void)ready;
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

QIcon pictureIcon(const QString& name) {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64})
        icon.addPixmap(picture(name, QSize(side, side)));
    return icon;
}

QIcon programIcon() { return pictureIcon(QStringLiteral("test")); }

} // namespace runner
