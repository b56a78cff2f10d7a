// The zoom filter on a fax page: a 1809 x 2000 picture (black and white, or 24-bit colour) in a
// 1000 x 700 image view at 150 %, rendered with a filter as the view paints, from a scroll position
// that moves with each frame (so nothing of one frame is reused for the next). Items are view pixels;
// "fps" is frames per second. Run one case alone (--benchmark_filter) to time it as a whole program.
#include "viewerpane.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t PageWidth = 1809;
constexpr int32_t PageLines = 2000;
constexpr int32_t ViewWidth = 1000;
constexpr int32_t ViewHeight = 700;

// One form with one view, made once for the program; the page is drawn again for each format.
struct TFilterPane {
    // A chart: white paper, a grid, black strokes and grey shading; thresholded when black and white.
    void Draw(TPxPixelFormat Format) {
        if (Drawn == int(Format)) return;
        TPxBitmap* b = View->GetPxBitmap();
        const bool blackAndWhite = Format == px1g;
        b->Allocate(PageWidth, PageLines, Format);
        for (int32_t y = 0; y < PageLines; ++y) {
            auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
            for (int32_t x = 0; x < PageWidth; ++x) {
                const uint8_t v = (x % 150 < 2 || y % 150 < 2 || (x * 7 + y * 13) % 97 < 9)
                                      ? uint8_t((x + y) & 0x3F)
                                      : ((x / 40 + y / 40) % 5 == 0 ? uint8_t(200) : uint8_t(255));
                if (blackAndWhite)
                    b->SetPixels_ie1g(x, y, v > 128);
                else
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
        }
        View->Update();
        GuiTest::PumpUntilIdle();
        Drawn = int(Format);
    }
    TPxImageView* View = PxViewBench::NewViewerPane("pximageview_filter_bench", ViewWidth, ViewHeight);
    int Drawn = -1;
};

TPxImageView* Pane(TPxPixelFormat Format) {
    static TFilterPane pane;
    pane.Draw(Format);
    return pane.View;
}

// Args: the picture's format (0 black and white, 1 colour) and the filter.
void BM_FilteredPaint(benchmark::State& State) {
    TPxImageView* v = Pane(State.range(0) == 0 ? px1g : px24RGB);
    v->SetZoomFilter(static_cast<TResampleFilter>(State.range(1)));
    v->SetDelayZoomFilter(false);
    v->SetZoom(150);
    int32_t maxX = 0, maxY = 0;
    v->GetMaxViewXY(maxX, maxY);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(v->GetClientWidth(), v->GetClientHeight());
    int32_t step = 0;
    for (auto _ : State) {
        // Down and right through the page, a tenth of the client area per frame.
        State.PauseTiming();
        step = (step + 1) % 10;
        v->SetViewXY(maxX * step / 10, maxY * step / 10);
        State.ResumeTiming();
        v->PaintToEx(&target, nullptr, nullptr);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    State.counters["fps"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
    State.SetItemsProcessed(int64_t(State.iterations()) * target.GetWidth() * target.GetHeight());
}
// A fixed number of frames per case, so that a whole run of the program takes about as long as its
// frames do.
BENCHMARK(BM_FilteredPaint)
    ->ArgNames({"colour", "filter"})
    ->Args({0, rfBicubic})
    ->Args({0, rfBilinear})
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredPaint)
    ->ArgNames({"colour", "filter"})
    ->Args({1, rfLanczos3})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredPaint)
    ->ArgNames({"colour", "filter"})
    ->Args({1, rfBicubic})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace
