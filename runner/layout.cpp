// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

namespace runner {

MainLayout designedLayout() {
    MainLayout d;
    d.Frame1 = {120, 0, 9255, 1455};
    d.Text1 = {240, 360, 8775, 975};
    d.Frame2 = {120, 1560, 9255, 3855};
    d.Frame3 = {120, 360, 9015, 735};
    d.Frame4 = {120, 1320, 9015, 735};
    d.Frame5 = {120, 2160, 9015, 735};
    d.Frame6 = {120, 3000, 9015, 735};
    d.txtA = d.txtB = d.txtC = d.txtD = {480, 240, 8415, 375};
    d.FramePos = {120, 5520, 2175, 615};
    d.FrameTime = {120, 6240, 2175, 615};
    d.FrameTestTime = {2400, 5520, 2175, 615};
    d.FrameQuestTime = {2400, 6240, 2175, 615};
    d.FrameTrue = {4680, 5520, 2175, 615};
    d.FrameFalse = {4680, 6240, 2175, 615};
    d.cmdNext = {7920, 5520, 1455, 495};
    d.cmdCancel = {7920, 6000, 1455, 495};
    d.Image3 = {7080, 5640, 360, 360};
    return d;
}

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
    MainLayout l = designedLayout();
    layoutAreas(l, W, H);
    layoutCounterRow(l, W);
    layoutVariants(l);
    return l;
}

} // namespace runner
