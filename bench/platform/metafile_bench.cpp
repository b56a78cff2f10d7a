// Drawing metafiles at the image library's 2800-pixel cap: the files that once took seconds to a
// minute (picture-filling ellipses, hatched and raster-operation fills, arcs of radius 2^30, wide
// outlines, a poly-polygon of crossing triangles, huge letters) beside the plain rectangles a fill
// should cost, with the drawing layer's steps and whether the drawing stopped at its work budget.
#include "bench/platform/metafile_cases.h"
#include "platform/gui/gdiwork.h"
#include "platform/gui/graphics.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Side = 2800;

void BM_DrawMetafile(benchmark::State& State, const std::vector<uint8_t>& Bytes) {
    GuiTest::StartHeadlessOnce("metafile_bench");
    TMetafile m;
    m.LoadFromBytes(Bytes.data(), Bytes.size());
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(Side, Side);
    const uint64_t before = Gdi::DrawWork().PixelSteps;
    for (auto _ : State)
        picture.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
    State.counters["steps"] =
        benchmark::Counter(double(Gdi::DrawWork().PixelSteps - before), benchmark::Counter::kAvgIterations);
    State.counters["stopped"] = m.GetDrawStopped() ? 1 : 0;
    State.counters["records"] = m.GetRecordsDrawn();
}

const bool Registered = [] {
    for (const Mfcases::TCase& c : Mfcases::Cases(Side))
        benchmark::RegisterBenchmark(("BM_DrawMetafile/" + c.Name).c_str(), BM_DrawMetafile, c.Bytes)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace
