// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a Qt program (LD_PRELOAD) by bench/programs.sh: ends the
// process at once when its first frame has been handed to the window system
// (the first QBackingStore::flush, as Qt Widgets paint a window), so that
// hyperfine times a program from its start to its first paint, on any
// platform plugin (xcb, offscreen). Built by the script with g++ -shared.
#include <dlfcn.h>
#include <unistd.h>

class QBackingStore;
class QPoint;
class QRegion;
class QWindow;

extern "C" void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(QBackingStore* store,
                                                                      const QRegion& region,
                                                                      QWindow* window,
                                                                      const QPoint& offset) {
    using Flush = void (*)(QBackingStore*, const QRegion&, QWindow*, const QPoint&);
    const auto flush = reinterpret_cast<Flush>(
        dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    if (flush)
        flush(store, region, window, offset);
    _exit(0);
}
