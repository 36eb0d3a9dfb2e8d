// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the test window's controls go for a client area of a given size.
// All values are twips, single precision, before snapping to pixels.
#include <optional>

namespace runner {

struct TwipsRect {
    float left = 0, top = 0, width = 0, height = 0;
};

// The controls that move or grow with the window. Frames, buttons and the
// hint icon are placed in the window; Frame3..Frame6 in Frame2; Text1 in
// Frame1; txtA..txtD in their variant frames.
struct MainLayout {
    TwipsRect Frame1, Frame2, Text1;
    TwipsRect FramePos, FrameTime, FrameTestTime, FrameQuestTime, FrameTrue, FrameFalse;
    TwipsRect cmdNext, cmdCancel, Image3;
    TwipsRect Frame3, Frame4, Frame5, Frame6;
    TwipsRect txtA, txtB, txtC, txtD;
};

// The test window as designed, in twips: the one table the window is built
// from and the resize layout starts from.
struct MainDesign {
    float clientWidth = 0, clientHeight = 0;
    MainLayout layout; // as built, before any resize
    TwipsRect Opt;     // Opt1..Opt4, each in its variant frame
    TwipsRect cover;   // Label1(1)..Label1(6), each in its counter frame
    TwipsRect Label5, Label6, Label10, Label11, lblTrue, lblFalse; // in their counter frames
    TwipsRect Image1, Image2, LabelD;                              // in the window, hidden
};

inline constexpr MainDesign kMainDesign = {
    .clientWidth = 9375,
    .clientHeight = 6900,
    .layout =
        {
            .Frame1 = {120, 0, 9255, 1455},
            .Frame2 = {120, 1560, 9255, 3855},
            .Text1 = {240, 360, 8775, 975},
            .FramePos = {120, 5520, 2175, 615},
            .FrameTime = {120, 6240, 2175, 615},
            .FrameTestTime = {2400, 5520, 2175, 615},
            .FrameQuestTime = {2400, 6240, 2175, 615},
            .FrameTrue = {4680, 5520, 2175, 615},
            .FrameFalse = {4680, 6240, 2175, 615},
            .cmdNext = {7920, 5520, 1455, 495},
            .cmdCancel = {7920, 6000, 1455, 495},
            .Image3 = {7080, 5640, 360, 360},
            .Frame3 = {120, 360, 9015, 735},
            .Frame4 = {120, 1320, 9015, 735},
            .Frame5 = {120, 2160, 9015, 735},
            .Frame6 = {120, 3000, 9015, 735},
            .txtA = {480, 240, 8415, 375},
            .txtB = {480, 240, 8415, 375},
            .txtC = {480, 240, 8415, 375},
            .txtD = {480, 240, 8415, 375},
        },
    .Opt = {120, 240, 315, 315},
    .cover = {120, 240, 1935, 300},
    .Label5 = {120, 240, 1935, 300},
    .Label6 = {120, 240, 1935, 300},
    .Label10 = {120, 240, 1980, 300},
    .Label11 = {120, 240, 1935, 300},
    .lblTrue = {120, 240, 1935, 300},
    .lblFalse = {120, 240, 1935, 300},
    .Image1 = {9120, 6600, 315, 315},
    .Image2 = {8760, 6600, 315, 315},
    .LabelD = {6960, 6000, 735, 375},
};

// The layout for a client area of W x H twips; nothing for a minimised
// window (both W and H zero or less), which keeps the layout it had.
std::optional<MainLayout> layoutMain(float W, float H);

} // namespace runner
