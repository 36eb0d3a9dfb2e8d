// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a window from being sized below (or above) given outer sizes in
// pixels.
#include <cstdint>
#include <memory>

class QWidget;

namespace runner {

struct TrackPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const TrackPoint&) const = default;
};

// The platform's record of a window's tracking limits: five points.
struct MinMaxInfo {
    TrackPoint ptReserved;
    TrackPoint ptMaxSize;
    TrackPoint ptMaxPosition;
    TrackPoint ptMinTrackSize;
    TrackPoint ptMaxTrackSize;
    bool operator==(const MinMaxInfo&) const = default;
};
static_assert(sizeof(MinMaxInfo) == 40);

struct TrackLimits {
    float MinTrackWidth = 0, MinTrackHeight = 0, MaxTrackWidth = 0, MaxTrackHeight = 0;
};

// The record with the tracking sizes that limits set (each rounded, a half to
// the even neighbour); a limit of 0 leaves its field as it was.
MinMaxInfo applyTrackLimits(MinMaxInfo info, const TrackLimits& limits);

// Keeps one window's outer size within limits, in pixels: an object that
// the window owns, hooked from its load to its close.
class MinSizeHook {
public:
    MinSizeHook();
    ~MinSizeHook();
    MinSizeHook(const MinSizeHook&) = delete;
    MinSizeHook& operator=(const MinSizeHook&) = delete;

    // Limits the outer size of window; 0 leaves a limit as the window had
    // it. A window hooked before is given back its own limits first.
    void hook(QWidget& window, const TrackLimits& limits);
    // Gives the hooked window back the limits it had before hook.
    void unhook();
    bool hooked() const;

private:
    struct Hooked;
    std::unique_ptr<Hooked> hooked_;
};

} // namespace runner
