// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopResize.h"

#include "twips.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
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

// Re-applies the limits whenever the window's frame may have changed, since
// the limits are outer sizes and Qt's are client sizes.
class MinSizeFilter : public QObject {
public:
    MinSizeFilter(QWidget& window, const TrackLimits& limits)
        : QObject(&window), window_(&window), prevMinimum_(window.minimumSize()),
          prevMaximum_(window.maximumSize()), limits_(limits) {}
    void apply();
    // Gives the window back the limits it had before.
    void restore();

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

private:
    QPointer<QWidget> window_;
    // What the window had before the hook: the limits an earlier procedure set.
    QSize prevMinimum_, prevMaximum_;
    TrackLimits limits_;
};

struct MinSizeHook::Hooked {
    QPointer<MinSizeFilter> filter;
};

namespace {

QSize frameMargins(const QWidget& w) {
    const QSize extra = w.frameGeometry().size() - w.size();
    return extra.expandedTo(QSize(0, 0));
}

std::int32_t clampToInt(qint64 v) {
    return static_cast<std::int32_t>(std::clamp<qint64>(v, 0, QWIDGETSIZE_MAX));
}

} // namespace

void MinSizeFilter::apply() {
    QWidget* w = window_;
    if (!w)
        return;
    const QSize margins = frameMargins(*w);
    MinMaxInfo info;
    info.ptMinTrackSize = {clampToInt(qint64(prevMinimum_.width()) + margins.width()),
                           clampToInt(qint64(prevMinimum_.height()) + margins.height())};
    info.ptMaxTrackSize = {clampToInt(qint64(prevMaximum_.width()) + margins.width()),
                           clampToInt(qint64(prevMaximum_.height()) + margins.height())};
    // The limits are pixels of the screen; Qt's sizes are scaled by the
    // screen's device pixel ratio.
    const auto dpr = static_cast<float>(w->devicePixelRatioF());
    const TrackLimits limits{limits_.MinTrackWidth / dpr, limits_.MinTrackHeight / dpr,
                             limits_.MaxTrackWidth / dpr, limits_.MaxTrackHeight / dpr};
    const MinMaxInfo out = applyTrackLimits(info, limits);
    // A field left alone keeps the earlier client size exactly.
    const auto client = [](std::int32_t outer, std::int32_t before, int prev, int margin) {
        return outer == before ? prev : std::max(0, outer - margin);
    };
    QSize minimum(
        client(out.ptMinTrackSize.x, info.ptMinTrackSize.x, prevMinimum_.width(), margins.width()),
        client(out.ptMinTrackSize.y, info.ptMinTrackSize.y, prevMinimum_.height(),
               margins.height()));
    // A screen smaller than the limit (800 x 600 at a large scale) gets the
    // window no larger than its available area: the layout then narrows.
    if (const QScreen* screen = w->screen())
        minimum = minimum.boundedTo(screen->availableGeometry().size().shrunkBy(
            QMargins(0, 0, margins.width(), margins.height())));
    w->setMinimumSize(minimum);
    w->setMaximumSize(
        client(out.ptMaxTrackSize.x, info.ptMaxTrackSize.x, prevMaximum_.width(), margins.width()),
        client(out.ptMaxTrackSize.y, info.ptMaxTrackSize.y, prevMaximum_.height(),
               margins.height()));
}

void MinSizeFilter::restore() {
    if (!window_)
        return;
    window_->setMinimumSize(prevMinimum_);
    window_->setMaximumSize(prevMaximum_);
}

MinSizeHook::MinSizeHook() : hooked_(std::make_unique<Hooked>()) {}

MinSizeHook::~MinSizeHook() {
    unhook();
}

void MinSizeHook::hook(QWidget& window, const TrackLimits& limits) {
    unhook(); // one saved state only: never stack two hooks
    auto* filter = new MinSizeFilter(window, limits);
    hooked_->filter = filter;
    window.installEventFilter(filter);
    filter->apply();
}

void MinSizeHook::unhook() {
    if (MinSizeFilter* filter = hooked_->filter) {
        filter->restore();
        delete filter;
    }
    hooked_->filter = nullptr;
}

bool MinSizeHook::hooked() const {
    return hooked_->filter != nullptr;
}

} // namespace runner
