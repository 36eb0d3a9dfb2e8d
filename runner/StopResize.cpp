// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopResize.h"

#include "twips.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace runner {

MinMaxInfo applyTrackLimits(MinMaxInfo info, const TrackLimits& limits) {
    const auto set = [](std::int32_t& field, float limit) {
        if (limit != 0)
            field = ui::roundHalfEven(limit);
    };
    set(info.ptMinTrackSize.x, limits.MinTrackWidth);
    set(info.ptMinTrackSize.y, limits.MinTrackHeight);
    set(info.ptMaxTrackSize.x, limits.MaxTrackWidth);
    set(info.ptMaxTrackSize.y, limits.MaxTrackHeight);
    return info;
}

namespace {

// Re-applies the limits whenever the window's frame may have changed, since
// the limits are outer sizes and Qt's are client sizes.
class MinSizeFilter : public QObject {
public:
    using QObject::QObject;
    void apply();

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move: // the window manager's frame is known from the first move on
        case QEvent::WindowStateChange:
        case QEvent::ScreenChangeInternal:
            apply();
            break;
        default:
            break;
        }
        return false;
    }
};

struct Module {
    QPointer<QWidget> HookedWindow;
    // What the window had before the hook: the limits an earlier procedure set.
    QSize PrevMinimum, PrevMaximum;
    TrackLimits limits;
    QPointer<MinSizeFilter> filter;
};

Module& module() {
    static Module m;
    return m;
}

QSize frameMargins(const QWidget& w) {
    const QSize extra = w.frameGeometry().size() - w.size();
    return extra.expandedTo(QSize(0, 0));
}

std::int32_t clampToInt(qint64 v) {
    return static_cast<std::int32_t>(std::clamp<qint64>(v, 0, QWIDGETSIZE_MAX));
}

void MinSizeFilter::apply() {
    Module& m = module();
    QWidget* w = m.HookedWindow;
    if (!w)
        return;
    const QSize margins = frameMargins(*w);
    MinMaxInfo info;
    info.ptMinTrackSize = {clampToInt(qint64(m.PrevMinimum.width()) + margins.width()),
                           clampToInt(qint64(m.PrevMinimum.height()) + margins.height())};
    info.ptMaxTrackSize = {clampToInt(qint64(m.PrevMaximum.width()) + margins.width()),
                           clampToInt(qint64(m.PrevMaximum.height()) + margins.height())};
    // The limits are pixels of the screen; Qt's sizes are scaled by the
    // screen's device pixel ratio.
    const auto dpr = static_cast<float>(w->devicePixelRatioF());
    const TrackLimits limits{m.limits.MinTrackWidth / dpr, m.limits.MinTrackHeight / dpr,
                             m.limits.MaxTrackWidth / dpr, m.limits.MaxTrackHeight / dpr};
    const MinMaxInfo out = applyTrackLimits(info, limits);
    // A field left alone keeps the earlier client size exactly.
    const auto client = [](std::int32_t outer, std::int32_t before, int prev, int margin) {
        return outer == before ? prev : std::max(0, outer - margin);
    };
    w->setMinimumSize(
        client(out.ptMinTrackSize.x, info.ptMinTrackSize.x, m.PrevMinimum.width(), margins.width()),
        client(out.ptMinTrackSize.y, info.ptMinTrackSize.y, m.PrevMinimum.height(),
               margins.height()));
    w->setMaximumSize(
        client(out.ptMaxTrackSize.x, info.ptMaxTrackSize.x, m.PrevMaximum.width(), margins.width()),
        client(out.ptMaxTrackSize.y, info.ptMaxTrackSize.y, m.PrevMaximum.height(),
               margins.height()));
}

} // namespace

void HookMinSize(QWidget& window, float MinTrackWidth, float MinTrackHeight, float MaxTrackWidth,
                 float MaxTrackHeight) {
    UnhookMinSize(); // one saved state only: never stack two hooks
    Module& m = module();
    m.HookedWindow = &window;
    m.PrevMinimum = window.minimumSize();
    m.PrevMaximum = window.maximumSize();
    m.limits = {MinTrackWidth, MinTrackHeight, MaxTrackWidth, MaxTrackHeight};
    m.filter = new MinSizeFilter(&window);
    window.installEventFilter(m.filter);
    m.filter->apply();
}

void UnhookMinSize() {
    Module& m = module();
    if (m.HookedWindow) {
        m.HookedWindow->setMinimumSize(m.PrevMinimum);
        m.HookedWindow->setMaximumSize(m.PrevMaximum);
    }
    delete m.filter.data();
    m = Module{};
}

} // namespace runner
