// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

constexpr QChar kWordJoiner = QChar(0x2060);

// Puts the plain form of a window's caption on its native window whenever
// the caption changes or the window is shown (made native).
class PlainCaptions : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowTitleChange && event->type() != QEvent::Show)
            return false;
        auto* const widget = qobject_cast<QWidget*>(watched);
        // The filter sits on the application and sees events of every object, so child widgets are
        // passed over. A window that has no native window yet gets its plain caption at its Show
        // event.
        if (!widget || !widget->isWindow() || !widget->windowHandle())
            return false;
        QWindow* const window = widget->windowHandle();
        const QString plain = plainCaption(window->title());
        // plainCaption leaves a caption it has already treated unchanged, so the title is set only
        // when there is something to add.
        if (plain != window->title())
            window->setTitle(plain);
        return false;
    }
};

} // namespace

QByteArray platformToChoose(const QByteArray& qpaPlatform, const QByteArray& display) {
    if (!qpaPlatform.isEmpty() || display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

void choosePlatform() {
    const QByteArray chosen = platformToChoose(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"));
    // An empty choice writes nothing, which leaves a plugin named by the user in force.
    if (!chosen.isEmpty())
        qputenv("QT_QPA_PLATFORM", chosen);
}

QString plainCaption(const QString& caption) {
    QString plain;
    plain.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        plain += caption[i];
        const bool opens = caption[i] == QLatin1Char('<') || caption[i] == QLatin1Char('&');
        // A joiner already in place is not doubled: "a<b" gains one after "<", and a second pass
        // adds none. A "<" or "&" at the very end gets one too.
        if (opens && (i + 1 == caption.size() || caption[i + 1] != kWordJoiner))
            plain += kWordJoiner;
    }
    return plain;
}

void keepCaptionsPlain(QApplication& app) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    makeCaptionsPlain(app);
}

void makeCaptionsPlain(QApplication& app) {
    // The application owns the filter, which therefore lasts as long as the windows it serves.
    app.installEventFilter(new PlainCaptions(&app));
}

} // namespace ui
