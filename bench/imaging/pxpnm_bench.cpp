// PPM and PGM saving and loading of the fax picture through the I/O component, and ImageMagick's
// convert doing the same in the same run (whole program runs: BM_MagickStartOnly in the PNG benchmark
// gives convert's start-up alone).
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

// The picture as a PPM file written by the component.
const std::string& FaxPpm() {
    return FaxFile("fax.ppm");
}

void BM_SaveFaxPPM(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    SaveFax(State, io, Scratch("out.ppm"));
}
BENCHMARK(BM_SaveFaxPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

// One grey sample a pixel (P5).
void BM_SaveFaxPGM(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    io.GetParams()->SamplesPerPixel = 1;
    SaveFax(State, io, Scratch("out.pgm"));
}
BENCHMARK(BM_SaveFaxPGM)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxPPM(benchmark::State& State) {
    LoadFax(State, FaxPpm());
}
BENCHMARK(BM_LoadFaxPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxPPM(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " " + Scratch("magick.ppm"));
}
BENCHMARK(BM_MagickSaveFaxPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxPPM(benchmark::State& State) {
    ConvertLoad(State, FaxPpm());
}
BENCHMARK(BM_MagickLoadFaxPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
