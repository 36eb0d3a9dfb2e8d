// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

#include <algorithm>

namespace runner {

namespace {

// The question area on top and the answer area under it share the height.
void layoutAreas(MainLayout& l, float W, float H) {
    l.questionFrame.width = W - 240;
    l.questionFrame.height = H / 4.6f;
    l.variantsFrame.width = l.questionFrame.width;
    l.variantsFrame.top = l.questionFrame.top + l.questionFrame.height;
    l.variantsFrame.height = H - l.questionFrame.height - 1500;
    l.questionText.width = l.questionFrame.width - 480;
    l.questionText.height = l.questionFrame.height - 540;
}

// The counter columns end here as designed; beside them the hint icon and
// the buttons need the rest of this width.
constexpr float kCountersRight = 6855;
constexpr float kCountersLeft = 120;

// A window narrower than the counter row as designed (a small screen, where
// the window is cut below its usual minimum) narrows the three counter
// columns, so that the hint icon and the buttons beside them stay clear of
// them and inside the window. At any usual size nothing changes.
void narrowCounters(MainLayout& l, float W) {
    const float besideCounters = 120 + l.hintIcon.width + 120 + l.nextButton.width + 120;
    const float right = W - besideCounters;
    if (right >= kCountersRight)
        return;
    const float f = std::max(0.0f, (right - kCountersLeft) / (kCountersRight - kCountersLeft));
    for (TwipsRect* r : {&l.numberFrame, &l.elapsedFrame, &l.testTimeFrame, &l.questionTimeFrame,
                         &l.rightFrame, &l.wrongFrame}) {
        r->left = kCountersLeft + (r->left - kCountersLeft) * f;
        r->width *= f;
    }
}

// Counters and buttons in two rows under the answers, buttons at the right.
void layoutCounterRow(MainLayout& l, float W) {
    narrowCounters(l, W);
    l.numberFrame.top = l.variantsFrame.top + l.variantsFrame.height;
    l.elapsedFrame.top = l.numberFrame.top + 720;
    l.testTimeFrame.top = l.rightFrame.top = l.numberFrame.top;
    l.questionTimeFrame.top = l.wrongFrame.top = l.elapsedFrame.top;
    l.nextButton.left = W - l.nextButton.width - 120;
    l.nextButton.top = l.numberFrame.top + 100;
    l.cancelButton.left = l.nextButton.left;
    l.cancelButton.top = l.nextButton.top + l.nextButton.height;
    l.hintIcon.top = l.numberFrame.top + 120;
    l.hintIcon.left = l.rightFrame.left + l.rightFrame.width + 120;
}

// The four variant frames share the answer area, 60 twips apart.
void layoutVariants(MainLayout& l) {
    const float width = l.variantsFrame.width - 240;
    const float height = (l.variantsFrame.height - 700) / 4;
    TwipsRect* frames[] = {&l.variantFrameA, &l.variantFrameB, &l.variantFrameC, &l.variantFrameD};
    for (TwipsRect* f : frames) {
        f->width = width;
        f->height = height;
    }
    for (int i = 1; i < 4; ++i)
        frames[i]->top = frames[i - 1]->top + frames[i - 1]->height + 60;
    for (TwipsRect* t : {&l.variantTextA, &l.variantTextB, &l.variantTextC, &l.variantTextD}) {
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
