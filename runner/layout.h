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

// The places of the design, as the window is built.
MainLayout designedLayout();

// The layout for a client area of W x H twips; nothing for a minimised
// window (both W and H zero or less), which keeps the layout it had.
std::optional<MainLayout> layoutMain(float W, float H);

} // namespace runner
