// PPM and PGM saving and loading of the fax picture through the I/O component, and ImageMagick's
// convert doing the same in the same run (whole program runs: BM_MagickStartOnly in the PNG benchmark
// gives convert's start-up alone).
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

// The picture as a PPM file written by the component.
const std::string& FaxPpm() {
    static const std::string name = [] {
        const std::string n = Scratch("fax.ppm");
        TPxImageIO io(nullptr);
        MakeFax(*io.GetPxBitmap());
        io.SaveToFile(n);
        return n;
    }();
    return name;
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
    RunConvert(State, "-size " + std::to_string(FaxWidth) + "x" + std::to_string(FaxLines) +
                          " -depth 8 rgb:" + FaxRaw() + " " + Scratch("magick.ppm"));
}
BENCHMARK(BM_MagickSaveFaxPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxPPM(benchmark::State& State) {
    RunConvert(State, FaxPpm() + " -depth 8 rgb:" + Scratch("magick.rgb"));
}
BENCHMARK(BM_MagickLoadFaxPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
