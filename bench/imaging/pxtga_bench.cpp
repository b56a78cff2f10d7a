// Targa saving and loading of the fax picture (1810 x 1000, 24 bits, run-length coded as the writer's
// default) through the I/O component, and ImageMagick's convert doing the same in the same run (whole
// program runs, start-up included: see BM_MagickStartOnly in the PNG benchmark). Bytes per second
// count the picture's 24-bit pixels.
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

const std::string& TgaFax() {
    return FaxFile("fax.tga");
}

void BM_SaveFaxTGA(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    SaveFax(State, io, Scratch("out.tga"));
}
BENCHMARK(BM_SaveFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxTGA(benchmark::State& State) {
    LoadFax(State, TgaFax());
}
BENCHMARK(BM_LoadFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxTGA(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " -orient top-left -compress RLE " + Scratch("magick.tga"));
}
BENCHMARK(BM_MagickSaveFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxTGA(benchmark::State& State) {
    ConvertLoad(State, TgaFax());
}
BENCHMARK(BM_MagickLoadFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
