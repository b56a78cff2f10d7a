// The library's own text drawing (every cell, caption and hint goes through it) and its gradients.
#include "controls/foundation/clvclutils.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void StartGui() {
    GuiTest::StartHeadlessOnce("clvclutils_bench");
}

// A memory DC over a 32-bit DIB with the dialog font selected.
struct TSurface {
    TSurface(int W, int H) {
        StartGui();
        BITMAPINFO bi;
        bi.bmiHeader.biWidth = W;
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = Windows::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        DC = Windows::CreateCompatibleDC(nullptr);
        OldBitmap = Windows::SelectObject(DC, Bitmap);
        Font = Windows::CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                   "MS Sans Serif");
        OldFont = Windows::SelectObject(DC, Font);
        Windows::SetBkMode(DC, TRANSPARENT);
    }
    ~TSurface() {
        Windows::SelectObject(DC, OldFont);
        Windows::SelectObject(DC, OldBitmap);
        Windows::DeleteObject(Font);
        Windows::DeleteObject(Bitmap);
        Windows::DeleteDC(DC);
    }
    HDC DC;
    HBITMAP Bitmap;
    HFONT Font;
    HGDIOBJ OldBitmap, OldFont;
};

// A tree cell: a time stamp and identifier, single line with an end ellipsis, as the rows draw them.
void BM_DrawTextW_Cell(benchmark::State& State) {
    TSurface s(200, 20);
    const std::u16string text = u"12:34:56 ZCZC AB12";
    const uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    for (auto _ : State) {
        TRect r{2, 0, 2 + int(State.range(0)), 18};
        benchmark::DoNotOptimize(Clvclutils::DrawTextW(s.DC, text.data(), int(text.size()), r, flags));
    }
    State.SetItemsProcessed(int64_t(State.iterations()));
}
// Wide enough for the text, and too narrow (the ellipsis is worked out).
BENCHMARK(BM_DrawTextW_Cell)->Arg(180)->Arg(60);

// A caption with an accelerator: every character is measured while the line is built.
void BM_DrawTextW_Caption(benchmark::State& State) {
    TSurface s(200, 20);
    const std::u16string text = u"&Decode From File...";
    for (auto _ : State) {
        TRect r{2, 0, 198, 18};
        benchmark::DoNotOptimize(
            Clvclutils::DrawTextW(s.DC, text.data(), int(text.size()), r, DT_SINGLELINE));
    }
    State.SetItemsProcessed(int64_t(State.iterations()));
}
BENCHMARK(BM_DrawTextW_Caption);

// A hint of several hundred characters wrapped into lines, measured first and then drawn.
void BM_DrawTextW_WrappedHint(benchmark::State& State) {
    TSurface s(300, 400);
    std::u16string text;
    while (text.size() < 600)
        text += u"Messages are stored as text files named by the date and time they opened. ";
    for (auto _ : State) {
        TRect r{0, 0, 300, 0};
        Clvclutils::DrawTextW(s.DC, text.data(), int(text.size()), r,
                              DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        benchmark::DoNotOptimize(
            Clvclutils::DrawTextW(s.DC, text.data(), int(text.size()), r, DT_WORDBREAK | DT_NOPREFIX));
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(text.size()) * 2);
}
BENCHMARK(BM_DrawTextW_WrappedHint)->Unit(benchmark::kMicrosecond);

// A background gradient over a tree's client area in 256 bands.
void BM_GradientFill(benchmark::State& State) {
    TSurface s(800, 600);
    for (auto _ : State)
        Clvclutils::GradientFill(s.DC, {0, 0, 800, 600}, clWhite, 0x804000, 256, true);
    State.SetBytesProcessed(int64_t(State.iterations()) * 800 * 600 * 4);
}
BENCHMARK(BM_GradientFill)->Unit(benchmark::kMicrosecond);

} // namespace
