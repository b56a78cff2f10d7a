// Drawing metafiles at the image library's 2800-pixel cap: the files that once took seconds to a
// minute (picture-filling ellipses, hatched and raster-operation fills, arcs of radius 2^30, wide
// outlines, a poly-polygon of crossing triangles, huge letters) beside the plain rectangles a fill
// should cost, and the flood fills and clips that once took minutes and gigabytes (drawn at their own
// sizes), and the records of many parts (polygons of thousands to millions of points, a thousand huge
// letters at one place, records of Béziers, paths and texts as large as a file may be), with the drawing
// layer's steps and whether the drawing stopped.
#include "bench/platform/metafile_cases.h"
#include "platform/gui/gdiwork.h"
#include "platform/gui/graphics.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/metafile_clipcases.h"
#include "tests/platform/gui/metafile_scancases.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Side = 2800;

// Draws the file over a picture of Side x Side pixels, or of its own size when Side is 0.
void BM_DrawMetafile(benchmark::State& State, const std::vector<uint8_t>& Bytes, int Side) {
    GuiTest::StartHeadlessOnce("metafile_bench");
    TMetafile m;
    m.LoadFromBytes(Bytes.data(), Bytes.size());
    const int w = Side > 0 ? Side : m.GetWidth(), h = Side > 0 ? Side : m.GetHeight();
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(w, h);
    const uint64_t before = Gdi::DrawWork().PixelSteps;
    for (auto _ : State)
        picture.GetCanvas()->StretchDraw(TRect{0, 0, w, h}, &m);
    State.counters["steps"] =
        benchmark::Counter(double(Gdi::DrawWork().PixelSteps - before), benchmark::Counter::kAvgIterations);
    State.counters["stopped"] = m.GetDrawStopped() ? 1 : 0;
    State.counters["records"] = m.GetRecordsDrawn();
}

const bool Registered = [] {
    for (const Mfcases::TCase& c : Mfcases::Cases(Side))
        benchmark::RegisterBenchmark(("BM_DrawMetafile/" + c.Name).c_str(), BM_DrawMetafile, c.Bytes, Side)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const Mfclip::TCase& c : Mfclip::Cases(Side))
        benchmark::RegisterBenchmark(("BM_DrawMetafile/" + c.Name).c_str(), BM_DrawMetafile, c.Bytes, 0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const Mfscan::TCase& c : Mfscan::Cases(Side))
        benchmark::RegisterBenchmark(("BM_DrawMetafile/" + c.Name).c_str(), BM_DrawMetafile, c.Bytes, Side)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    // Files of 64 MB, made when their benchmark runs.
    for (const Mfscan::TLargeCase& c : Mfscan::LargeCases(Side))
        benchmark::RegisterBenchmark(
            ("BM_DrawMetafile/" + c.Name).c_str(),
            [Make = c.Bytes](benchmark::State& State) { BM_DrawMetafile(State, Make(), Side); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace
