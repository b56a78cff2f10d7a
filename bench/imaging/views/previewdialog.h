// What the preview dialog benchmarks share: a large source picture of smooth ramps, and the dialog
// shown and activated as a user opens it.
#pragma once

#include "imaging/views/pximage.h"
#include "platform/gui/testsupport.h"

#include <cstdint>

namespace PxViewBench {

// Gives View a W x H 24-bit picture: blue counts the columns, green the rows, red is Red(x, y).
template <typename TRed> void FillSource(TPxImage* View, int32_t W, int32_t H, TRed Red) {
    TPxBitmap* b = View->GetPxBitmap();
    b->Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = uint8_t(Red(x, y));
        }
    }
    View->Update();
}

// Shows the dialog, runs its activation step and lets it settle.
template <typename TDialog> void ShowActivated(TDialog* Dialog) {
    GuiTest::ShowAndPaint(Dialog);
    Dialog->FormActivate(Dialog);
    GuiTest::PumpUntilIdle();
}

} // namespace PxViewBench
