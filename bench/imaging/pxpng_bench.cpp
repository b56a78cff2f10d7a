// PNG saving and loading of a fax picture (1810 x 1000 grey, held in 24 bits as the fax window saves
// it) at compression level 6, through the I/O component, and ImageMagick's convert doing the same in
// the same run: the convert figures are whole program runs (start-up included), with ImageMagick's
// level 6 and filter None on every row. ImageMagick 6 takes "-quality 60" as level 6 with adaptive
// filtering for RGB pictures; "-quality 61" is what gives None on every row, as the component writes.
// Bytes per second count the picture's 24-bit pixels.
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

// The picture as a PNG file written by the component at level 6.
const std::string& FaxPng() {
    return FaxFile("fax.png", [](TIOParamsVals& P) { P.PNG_Compression = 6; });
}

void BM_SaveFaxPNG(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    io.GetParams()->PNG_Compression = 6;
    SaveFax(State, io, Scratch("out.png"));
}
BENCHMARK(BM_SaveFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxPNG(benchmark::State& State) {
    LoadFax(State, FaxPng());
}
BENCHMARK(BM_LoadFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxPNG(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " -quality 61 -define png:color-type=2 " + Scratch("magick.png"));
}
BENCHMARK(BM_MagickSaveFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxPNG(benchmark::State& State) {
    ConvertLoad(State, FaxPng());
}
BENCHMARK(BM_MagickLoadFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

// convert's start-up alone, to read the figures above without it.
void BM_MagickStartOnly(benchmark::State& State) {
    RunConvert(State, "-size 1x1 xc:white null:");
}
BENCHMARK(BM_MagickStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
