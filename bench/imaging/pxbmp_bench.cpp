// BMP saving and loading of the fax picture (1810 x 1000, 24 bits) through the I/O component, and
// ImageMagick's convert doing the same in the same run (whole program runs, start-up included: see
// BM_MagickStartOnly in the PNG benchmark). Bytes per second count the picture's 24-bit pixels.
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

const std::string& BmpFax() {
    return FaxFile("fax.bmp");
}

void BM_SaveFaxBMP(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    SaveFax(State, io, Scratch("out.bmp"));
}
BENCHMARK(BM_SaveFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxBMP(benchmark::State& State) {
    LoadFax(State, BmpFax());
}
BENCHMARK(BM_LoadFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxBMP(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " BMP3:" + Scratch("magick.bmp"));
}
BENCHMARK(BM_MagickSaveFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxBMP(benchmark::State& State) {
    ConvertLoad(State, BmpFax());
}
BENCHMARK(BM_MagickLoadFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
