// Drawing layer: filling and blitting a 1920x1080 surface, text output and image list loading.
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

using namespace Windows;

namespace {

constexpr int W = 1920, H = 1080;

// A memory DC over a 32-bit DIB of the benchmark's size.
struct TSurface {
    TSurface() {
        BITMAPINFO bi;
        bi.bmiHeader.biWidth = W;
        // A negative height makes row 0 the top row of the picture.
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        // The bitmap owns the pixel memory, so bits needs no release of its own.
        Bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        DC = CreateCompatibleDC(nullptr);
        Old = SelectObject(DC, Bitmap);
    }
    ~TSurface() {
        // GDI won't delete a bitmap properly while a DC holds it, so the old one goes back in
        // first.
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    HDC DC;
    HBITMAP Bitmap;
    HGDIOBJ Old;
};

void StartGui() {
    GuiTest::StartHeadlessOnce("gdi_bench");
}

void BM_FillRect(benchmark::State& State) {
    TSurface s;
    HBRUSH b = CreateSolidBrush(RGB(12, 34, 56));
    RECT r{0, 0, W, H};
    for (auto _ : State)
        FillRect(s.DC, &r, b);
    DeleteObject(b);
    State.SetBytesProcessed(int64_t(State.iterations()) * W * H * 4);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& State) {
    TSurface src, dst;
    // The raster operation arrives as the benchmark's argument, so each one gets its own figure.
    DWORD rop = DWORD(State.range(0));
    for (auto _ : State)
        BitBlt(dst.DC, 0, 0, W, H, src.DC, 0, 0, rop);
    State.SetBytesProcessed(int64_t(State.iterations()) * W * H * 4);
}
BENCHMARK(BM_BitBlt)
    ->Arg(int64_t(SRCCOPY))
    ->Arg(int64_t(SRCINVERT))
    ->Arg(int64_t(0x00E20746))
    ->Unit(benchmark::kMillisecond);

// DSTINVERT flips the destination alone, so no brush or source is set up, and a second pass
// restores the picture.
void BM_PatBltInvert(benchmark::State& State) {
    TSurface s;
    for (auto _ : State)
        PatBlt(s.DC, 0, 0, W, H, DSTINVERT);
    State.SetBytesProcessed(int64_t(State.iterations()) * W * H * 4);
}
BENCHMARK(BM_PatBltInvert)->Unit(benchmark::kMillisecond);

void BM_StretchBltHalf(benchmark::State& State) {
    TSurface src, dst;
    for (auto _ : State)
        StretchBlt(dst.DC, 0, 0, W / 2, H / 2, src.DC, 0, 0, W, H, SRCCOPY);
    // Counts destination pixels, 960 * 540 = 518,400 per iteration, a quarter of the source's.
    State.SetItemsProcessed(int64_t(State.iterations()) * (W / 2) * (H / 2));
}
BENCHMARK(BM_StretchBltHalf)->Unit(benchmark::kMillisecond);

// 10,000 TextOut calls of a 23-character line per iteration.
void BM_TextOut10000(benchmark::State& State) {
    StartGui();
    TSurface s;
    HFONT f = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(s.DC, f);
    SetBkMode(s.DC, TRANSPARENT);
    const char text[] = "RYRYRY CQ CQ DE KELVOR";
    // The remainders scatter the lines and keep each start clear of the right and bottom edges: i
    // = 100 gives x = 3700 % 1720 = 260 and y = 1300 % 1060 = 240.
    for (auto _ : State)
        for (int i = 0; i < 10000; ++i)
            TextOut(s.DC, (i * 37) % (W - 200), (i * 13) % (H - 20), text, int(sizeof text) - 1);
    State.SetItemsProcessed(int64_t(State.iterations()) * 10000);
    // The font must leave the DC before it is deleted; the stock font needs no deleting.
    SelectObject(s.DC, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}
BENCHMARK(BM_TextOut10000)->Unit(benchmark::kMillisecond);

// Adding a strip of 16x16 images (with its mask) to an image list, as toolbars load their glyphs.
void BM_ImageListAddStrip(benchmark::State& State) {
    const int count = int(State.range(0));
    // With count = 16 the strip is 256 x 16 pixels, enough for 16 images side by side.
    HBITMAP strip = CreateBitmap(16 * count, 16, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(16 * count, 16, 1, 1, nullptr);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, count, 4);
    for (auto _ : State) {
        ImageList_Add(list, strip, mask);
        // Index -1 removes every image; without this the list would grow by count each iteration.
        // The removal is timed as well.
        ImageList_Remove(list, -1);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * count);
    ImageList_Destroy(list);
    DeleteObject(mask);
    DeleteObject(strip);
}
BENCHMARK(BM_ImageListAddStrip)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
