// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

namespace runner {

namespace {

// The question area on top and the answer area under it share the height.
void layoutAreas(MainLayout& l, float W, float H) {
    l.Frame1.width = W - 240;
    l.Frame1.height = H / 4.6f;
    l.Frame2.width = l.Frame1.width;
    l.Frame2.top = l.Frame1.top + l.Frame1.height;
    l.Frame2.height = H - l.Frame1.height - 1500;
    l.Text1.width = l.Frame1.width - 480;
    l.Text1.height = l.Frame1.height - 540;
}

// Counters and buttons in two rows under the answers, buttons at the right.
void layoutCounterRow(MainLayout& l, float W) {
    l.FramePos.top = l.Frame2.top + l.Frame2.height;
    l.FrameTime.top = l.FramePos.top + 720;
    l.FrameTestTime.top = l.FrameTrue.top = l.FramePos.top;
    l.FrameQuestTime.top = l.FrameFalse.top = l.FrameTime.top;
    l.cmdNext.left = W - l.cmdNext.width - 120;
    l.cmdNext.top = l.FramePos.top + 100;
    l.cmdCancel.left = l.cmdNext.left;
    l.cmdCancel.top = l.cmdNext.top + l.cmdNext.height;
    l.Image3.top = l.FramePos.top + 120;
    l.Image3.left = l.FrameTrue.left + l.FrameTrue.width + 120;
}

// The four variant frames share the answer area, 60 twips apart.
void layoutVariants(MainLayout& l) {
    const float width = l.Frame2.width - 240;
    const float height = (l.Frame2.height - 700) / 4;
    TwipsRect* frames[] = {&l.Frame3, &l.Frame4, &l.Frame5, &l.Frame6};
    for (TwipsRect* f : frames) {
        f->width = width;
        f->height = height;
    }
    for (int i = 1; i < 4; ++i)
        frames[i]->top = frames[i - 1]->top + frames[i - 1]->height + 60;
    for (TwipsRect* t : {&l.txtA, &l.txtB, &l.txtC, &l.txtD}) {
        t->width = width - 600;
        t->height = height - 360;
    }
}

} // namespace

std::optional<MainLayout> layoutMain(float W, float H) {
    if (W <= 0 && H <= 0)
        return std::nullopt;
    MainLayout l = kMainDesign.layout;
    layoutAreas(l, W, H);
    layoutCounterRow(l, W);
    layoutVariants(l);
    return l;
}

} // namespace runner
