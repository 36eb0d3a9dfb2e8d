// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <utility>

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

namespace {

// A picture as an icon, drawn at each size when that size is first asked
// for: a window built with a few icons draws only the sizes it shows, after
// it is shown, instead of five of each as it is built.
class PictureIconEngine : public QIconEngine {
public:
    explicit PictureIconEngine(QString name) : name_(std::move(name)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty())
            return {};
        QPixmap normal = picture(name_, size);
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return normal;
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, normal, &option);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }
    QIconEngine* clone() const override { return new PictureIconEngine(name_); }
    QString key() const override { return QStringLiteral("runner-picture"); }

private:
    QString name_;
};

} // namespace

QIcon pictureIcon(const QString& name) {
    return QIcon(new PictureIconEngine(name));
}

QIcon programIcon() {
    return pictureIcon(QStringLiteral("test"));
}

} // namespace runner
