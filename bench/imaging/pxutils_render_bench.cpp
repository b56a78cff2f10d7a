// The viewer pane's paint path on a fax picture: a 1810 x 1000 grey picture drawn at a zoom into a
// 1280 x 800 view, as the image view paints: the background where the picture does not reach, the
// visible part of the picture rendered into the view's 24-bit back buffer, and the buffer copied onto
// the view's canvas. The "fps" counter is frames per second; the view must reach 60 at every zoom.
// Also the filtered resamplers and the area reduction at fax sizes, for comparison.
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pxutils.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int32_t FaxWidth = 1810;
constexpr int32_t FaxLines = 1000;
constexpr int32_t ViewWidth = 1280;
constexpr int32_t ViewHeight = 800;

void MakeFax(TPxBitmap& B, TPxPixelFormat Format) {
    B.Allocate(FaxWidth, FaxLines, px8g);
    for (int32_t y = 0; y < FaxLines; ++y) {
        auto* r = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < FaxWidth; ++x)
            r[x] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
    if (Format == px1g) {
        B.SetDefaultDitherMethod(pxOrdered);
        B.SetPixelFormat(px1g);
    }
}

// One frame at Zoom percent, scrolled to the top-left; Tables kept between frames when given.
void PaintFrame(TPxBitmap& Picture, TBitmap& Buffer, TCanvas* ViewCanvas, int32_t Zoom,
                TPxRenderTables* Tables) {
    const int32_t zw = FaxWidth * Zoom / 100, zh = FaxLines * Zoom / 100;
    // The picture is centred when it is smaller than the view.
    const int32_t xdst = std::max(0, (ViewWidth - zw) / 2), ydst = std::max(0, (ViewHeight - zh) / 2);
    const int32_t dw = std::min(zw, ViewWidth), dh = std::min(zh, ViewHeight);
    TCanvas* c = Buffer.GetCanvas();
    if (dw < ViewWidth || dh < ViewHeight) {
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(Types::Rect(0, 0, ViewWidth, ViewHeight));
    }
    Picture.RenderToTBitmap(&Buffer, Tables, nullptr, xdst, ydst, dw, dh, 0, 0, dw * 100 / Zoom,
                            dh * 100 / Zoom, false, true, 255, rfNone, Tables == nullptr);
    ViewCanvas->CopyRect(Types::Rect(0, 0, ViewWidth, ViewHeight), c,
                         Types::Rect(0, 0, ViewWidth, ViewHeight));
}

void ViewFrames(benchmark::State& State, TPxPixelFormat Format, bool KeepTables) {
    TPxBitmap fax;
    MakeFax(fax, Format);
    TBitmap buffer, view;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(ViewWidth, ViewHeight);
    view.SetPixelFormat(pf32bit);
    view.SetSize(ViewWidth, ViewHeight);
    TPxRenderTables tables;
    const int32_t zoom = int32_t(State.range(0));
    for (auto _ : State) {
        PaintFrame(fax, buffer, view.GetCanvas(), zoom, KeepTables ? &tables : nullptr);
        benchmark::DoNotOptimize(view.ScanLine(0));
    }
    State.counters["fps"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_ViewFrameGrey(benchmark::State& State) {
    ViewFrames(State, px8g, false);
}
BENCHMARK(BM_ViewFrameGrey)->Arg(100)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ViewFrameGreyKeptTables(benchmark::State& State) {
    ViewFrames(State, px8g, true);
}
BENCHMARK(BM_ViewFrameGreyKeptTables)->Arg(100)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ViewFrameBlackAndWhite(benchmark::State& State) {
    ViewFrames(State, px1g, false);
}
BENCHMARK(BM_ViewFrameBlackAndWhite)->Arg(100)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The rendering alone (no background, no copy to the canvas) at 100 %.
void BM_RenderToTBitmapOnly(benchmark::State& State) {
    TPxBitmap fax;
    MakeFax(fax, px8g);
    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(ViewWidth, ViewHeight);
    for (auto _ : State)
        fax.RenderToTBitmap(&buffer, nullptr, nullptr, 0, 0, ViewWidth, ViewHeight, 0, 0, ViewWidth,
                            ViewHeight, false, true, 255, rfNone, true);
    State.SetItemsProcessed(int64_t(State.iterations()) * ViewWidth * ViewHeight);
}
BENCHMARK(BM_RenderToTBitmapOnly)->Unit(benchmark::kMillisecond);

// The fax picture halved as colour with a filter (items: output pixels).
void BM_ResampleHalf(benchmark::State& State) {
    TPxBitmap fax;
    MakeFax(fax, px8g);
    fax.SetPixelFormat(px24RGB);
    TPxBitmap half;
    half.Allocate(FaxWidth / 2, FaxLines / 2, px24RGB);
    const auto filter = static_cast<TResampleFilter>(State.range(0));
    for (auto _ : State)
        Pximageproc::_ResampleEx(&fax, &half, filter);
    State.SetItemsProcessed(int64_t(State.iterations()) * (FaxWidth / 2) * (FaxLines / 2));
}
BENCHMARK(BM_ResampleHalf)
    ->Arg(rfTriangle)
    ->Arg(rfLanczos3)
    ->Arg(rfFastLinear)
    ->Arg(rfBilinear)
    ->Unit(benchmark::kMillisecond);

// A black-and-white page reduced to a quarter by counting bits.
void BM_AreaReductionQuarter(benchmark::State& State) {
    TPxBitmap fax;
    MakeFax(fax, px1g);
    TPxBitmap quarter;
    quarter.Allocate(FaxWidth / 4, FaxLines / 4, px24RGB);
    for (auto _ : State)
        Pximageproc::_SubResample1bitFilteredEx(&fax, 0, 0, FaxWidth - 1, FaxLines - 1, &quarter);
    State.SetItemsProcessed(int64_t(State.iterations()) * FaxWidth * FaxLines);
}
BENCHMARK(BM_AreaReductionQuarter)->Unit(benchmark::kMillisecond);

} // namespace
