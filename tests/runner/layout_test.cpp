// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

#include <gtest/gtest.h>
#include <string>

using runner::MainLayout;
using runner::TwipsRect;

namespace {

// Single-precision arithmetic: a hundredth of a twip is far below a pixel.
void expectRect(const TwipsRect& r, TwipsRect want, const std::string& what) {
    EXPECT_NEAR(r.left, want.left, 0.01) << what << " left";
    EXPECT_NEAR(r.top, want.top, 0.01) << what << " top";
    EXPECT_NEAR(r.width, want.width, 0.01) << what << " width";
    EXPECT_NEAR(r.height, want.height, 0.01) << what << " height";
}

MainLayout at(float W, float H) {
    const auto l = runner::layoutMain(W, H);
    EXPECT_TRUE(l.has_value()) << W << " x " << H;
    return l.value_or(MainLayout{});
}

} // namespace

TEST(MainLayout, WorkedExample) {
    const MainLayout l = at(9375, 6900);
    const struct {
        const char* name;
        TwipsRect got, want;
    } rows[] = {
        {"Frame1", l.Frame1, {120, 0, 9135, 1500}},
        {"Frame2", l.Frame2, {120, 1500, 9135, 3900}},
        {"Text1", l.Text1, {240, 360, 8655, 960}},
        {"FramePos", l.FramePos, {120, 5400, 2175, 615}},
        {"FrameTestTime", l.FrameTestTime, {2400, 5400, 2175, 615}},
        {"FrameTrue", l.FrameTrue, {4680, 5400, 2175, 615}},
        {"FrameTime", l.FrameTime, {120, 6120, 2175, 615}},
        {"FrameQuestTime", l.FrameQuestTime, {2400, 6120, 2175, 615}},
        {"FrameFalse", l.FrameFalse, {4680, 6120, 2175, 615}},
        {"cmdNext", l.cmdNext, {7800, 5500, 1455, 495}},
        {"cmdCancel", l.cmdCancel, {7800, 5995, 1455, 495}},
        {"Frame3", l.Frame3, {120, 360, 8895, 800}},
        {"Frame4", l.Frame4, {120, 1220, 8895, 800}},
        {"Frame5", l.Frame5, {120, 2080, 8895, 800}},
        {"Frame6", l.Frame6, {120, 2940, 8895, 800}},
        {"txtA", l.txtA, {480, 240, 8295, 440}},
        {"txtB", l.txtB, {480, 240, 8295, 440}},
        {"txtC", l.txtC, {480, 240, 8295, 440}},
        {"txtD", l.txtD, {480, 240, 8295, 440}},
        {"Image3", l.Image3, {6975, 5520, 360, 360}},
    };
    for (const auto& r : rows)
        expectRect(r.got, r.want, r.name);
}

TEST(MainLayout, MinimisedWindowGetsNoLayout) {
    const struct {
        float W, H;
        bool laidOut;
    } cases[] = {
        {0, 0, false},
        {-120, 0, false},
        {0, -60, false},
        {-1, -1, false},
        // Only both sizes gone mean minimised.
        {0, 6900, true},
        {9375, 0, true},
        {1, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::layoutMain(c.W, c.H).has_value(), c.laidOut) << c.W << " x " << c.H;
}

TEST(MainLayout, WideningMovesOnlyTheButtonsAndGrowsTheAreas) {
    const MainLayout narrow = at(9375, 6900);
    const MainLayout wide = at(12375, 6900);
    for (const auto* b : {&wide.cmdNext, &wide.cmdCancel})
        EXPECT_FLOAT_EQ(b->left + b->width, 12375 - 120);
    EXPECT_FLOAT_EQ(wide.cmdNext.left - narrow.cmdNext.left, 3000);
    const struct {
        const char* name;
        TwipsRect before, after;
    } fixed[] = {
        {"FramePos", narrow.FramePos, wide.FramePos},
        {"FrameTime", narrow.FrameTime, wide.FrameTime},
        {"FrameTestTime", narrow.FrameTestTime, wide.FrameTestTime},
        {"FrameQuestTime", narrow.FrameQuestTime, wide.FrameQuestTime},
        {"FrameTrue", narrow.FrameTrue, wide.FrameTrue},
        {"FrameFalse", narrow.FrameFalse, wide.FrameFalse},
        {"Image3", narrow.Image3, wide.Image3},
    };
    for (const auto& f : fixed)
        expectRect(f.after, f.before, f.name);
    EXPECT_FLOAT_EQ(wide.Frame1.width - narrow.Frame1.width, 3000);
    EXPECT_FLOAT_EQ(wide.Frame6.width - narrow.Frame6.width, 3000);
    EXPECT_FLOAT_EQ(wide.txtD.width - narrow.txtD.width, 3000);
    EXPECT_FLOAT_EQ(wide.Frame1.height, narrow.Frame1.height);
}

TEST(MainLayout, HeightGoesAQuarterToTheQuestionThreeQuartersToTheAnswers) {
    const float extra = 920; // 200 of it is 1/4.6
    const MainLayout low = at(9375, 6900);
    const MainLayout tall = at(9375, 6900 + extra);
    EXPECT_NEAR(tall.Frame1.height - low.Frame1.height, extra / 4.6f, 0.01);
    EXPECT_NEAR(tall.Frame2.height - low.Frame2.height, extra - extra / 4.6f, 0.01);
    EXPECT_NEAR(tall.Text1.height - low.Text1.height, 200, 0.01);
    const struct {
        const char* name;
        TwipsRect before, after;
    } variants[] = {{"Frame3", low.Frame3, tall.Frame3},
                    {"Frame4", low.Frame4, tall.Frame4},
                    {"Frame5", low.Frame5, tall.Frame5},
                    {"Frame6", low.Frame6, tall.Frame6}};
    for (const auto& v : variants)
        EXPECT_NEAR(v.after.height - v.before.height, 180, 0.01) << v.name;
    EXPECT_NEAR(tall.Frame6.top - low.Frame6.top, 3 * 180, 0.01);
    EXPECT_NEAR(tall.FramePos.top - low.FramePos.top, extra, 0.01);
    EXPECT_NEAR(tall.cmdCancel.top - low.cmdCancel.top, extra, 0.01);
}
