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
// hint icon are placed in the window; variantFrameA..variantFrameD in variantsFrame; questionText
// in questionFrame; variantTextA..variantTextD in their variant frames.
struct MainLayout {
    TwipsRect questionFrame, variantsFrame, questionText;
    TwipsRect numberFrame, elapsedFrame, testTimeFrame, questionTimeFrame, rightFrame, wrongFrame;
    TwipsRect nextButton, cancelButton, hintIcon;
    TwipsRect variantFrameA, variantFrameB, variantFrameC, variantFrameD;
    TwipsRect variantTextA, variantTextB, variantTextC, variantTextD;
};

// The test window as designed, in twips: the one table the window is built
// from and the resize layout starts from.
struct MainDesign {
    float clientWidth = 0, clientHeight = 0;
    MainLayout layout; // as built, before any resize
    TwipsRect mark;    // Opt1..Opt4, each in its variant frame
    TwipsRect cover;   // Label1(1)..Label1(6), each in its counter frame
    TwipsRect numberLabel, elapsedLabel, testTimeLabel, questionTimeLabel, rightLabel,
        wrongLabel;                                      // in their counter frames
    TwipsRect emptyMark, tickMark, questionElapsedLabel; // in the window, hidden
};

inline constexpr MainDesign kMainDesign = {
    .clientWidth = 9375,
    .clientHeight = 6900,
    .layout =
        {
            .questionFrame = {120, 0, 9255, 1455},
            .variantsFrame = {120, 1560, 9255, 3855},
            .questionText = {240, 360, 8775, 975},
            .numberFrame = {120, 5520, 2175, 615},
            .elapsedFrame = {120, 6240, 2175, 615},
            .testTimeFrame = {2400, 5520, 2175, 615},
            .questionTimeFrame = {2400, 6240, 2175, 615},
            .rightFrame = {4680, 5520, 2175, 615},
            .wrongFrame = {4680, 6240, 2175, 615},
            .nextButton = {7920, 5520, 1455, 495},
            .cancelButton = {7920, 6000, 1455, 495},
            .hintIcon = {7080, 5640, 360, 360},
            .variantFrameA = {120, 360, 9015, 735},
            .variantFrameB = {120, 1320, 9015, 735},
            .variantFrameC = {120, 2160, 9015, 735},
            .variantFrameD = {120, 3000, 9015, 735},
            .variantTextA = {480, 240, 8415, 375},
            .variantTextB = {480, 240, 8415, 375},
            .variantTextC = {480, 240, 8415, 375},
            .variantTextD = {480, 240, 8415, 375},
        },
    .mark = {120, 240, 315, 315},
    .cover = {120, 240, 1935, 300},
    .numberLabel = {120, 240, 1935, 300},
    .elapsedLabel = {120, 240, 1935, 300},
    .testTimeLabel = {120, 240, 1980, 300},
    .questionTimeLabel = {120, 240, 1935, 300},
    .rightLabel = {120, 240, 1935, 300},
    .wrongLabel = {120, 240, 1935, 300},
    .emptyMark = {9120, 6600, 315, 315},
    .tickMark = {8760, 6600, 315, 315},
    .questionElapsedLabel = {6960, 6000, 735, 375},
};

// The layout for a client area of W x H twips; nothing for a minimised
// window (both W and H zero or less), which keeps the layout it had.
std::optional<MainLayout> layoutMain(float W, float H);

} // namespace runner
