// The viewer pane on a long fax picture: a 1810 x 8000 picture in a 1024 x 700 image view on a shown
// form, painted at several zooms while it scrolls (each step renders the visible part into the back
// buffer and copies it to the window), zoomed back and forth (the coordinate tables are built again),
// and rendered alone into a bitmap. "fps" is frames per second; items are view pixels.
#include "viewerpane.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t FaxWidth = 1810;
constexpr int32_t FaxLines = 8000;
constexpr int32_t ViewWidth = 1024;
constexpr int32_t ViewHeight = 700;

// One form with one view holding the picture, made once for the program.
struct TViewerPane {
    TViewerPane() {
        View = PxViewBench::NewViewerPane("pximageview_bench", ViewWidth, ViewHeight);
        TPxBitmap* b = View->GetPxBitmap();
        b->Allocate(FaxWidth, FaxLines, px24RGB);
        for (int32_t y = 0; y < FaxLines; ++y) {
            auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
            for (int32_t x = 0; x < FaxWidth; ++x) {
                // Grey levels of a chart: mostly white, lines and text in black and greys.
                const uint8_t v =
                    (x % 150 < 2 || y % 150 < 2 || (x * 7 + y * 13) % 97 < 9) ? uint8_t((x + y) & 0x3F) : 255;
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
        }
        View->Update();
        GuiTest::PumpUntilIdle();
    }
    TPxImageView* View;
};

TPxImageView* Pane() {
    static TViewerPane pane;
    return pane.View;
}

// Scrolling down through the picture at a zoom, one client height in ten per step.
void BM_ViewScroll(benchmark::State& State) {
    TPxImageView* v = Pane();
    v->SetZoom(double(State.range(0)));
    v->SetViewXY(0, 0);
    int32_t maxX = 0, maxY = 0;
    v->GetMaxViewXY(maxX, maxY);
    const int32_t step = std::max(v->GetClientHeight() / 10, 1);
    for (auto _ : State) {
        int32_t next = v->GetViewY() + step;
        if (next > maxY) next = 0;
        v->SetViewXY(maxX / 2, next);
    }
    State.counters["fps"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
    State.SetItemsProcessed(int64_t(State.iterations()) * v->GetClientWidth() * v->GetClientHeight());
}
BENCHMARK(BM_ViewScroll)->Arg(25)->Arg(50)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Zooming between two values around the middle: geometry, tables, render and copy.
void BM_ViewZoom(benchmark::State& State) {
    TPxImageView* v = Pane();
    const double a = double(State.range(0)), b = a * 1.08;
    v->SetZoom(a);
    v->SetViewXY(FaxWidth * int32_t(a) / 200, FaxLines * int32_t(a) / 200);
    bool flip = false;
    for (auto _ : State) {
        v->SetZoom(flip ? a : b);
        flip = !flip;
    }
    State.counters["fps"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ViewZoom)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The render alone into a bitmap of the client size, scrolled to the middle.
void BM_ViewPaintToEx(benchmark::State& State) {
    TPxImageView* v = Pane();
    v->SetZoom(double(State.range(0)));
    int32_t maxX = 0, maxY = 0;
    v->GetMaxViewXY(maxX, maxY);
    v->SetViewXY(maxX / 2, maxY / 2);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(v->GetClientWidth(), v->GetClientHeight());
    for (auto _ : State) {
        v->PaintToEx(&target, nullptr, nullptr);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    State.counters["fps"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
    State.SetItemsProcessed(int64_t(State.iterations()) * target.GetWidth() * target.GetHeight());
}
BENCHMARK(BM_ViewPaintToEx)->Arg(25)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
