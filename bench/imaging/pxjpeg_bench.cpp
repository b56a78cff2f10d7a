// JPEG saving and loading of the fax picture at quality 90 (YCbCr, 2 x 2 chroma, the component's
// defaults otherwise) through the I/O component, and ImageMagick's convert doing the same in the same
// run at the same quality and sampling (whole program runs: BM_MagickStartOnly in the PNG benchmark
// gives convert's start-up alone). The scaled load decodes at 1/8, as a thumbnail does.
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

constexpr int32_t Quality = 90;

// The picture as a JPEG file written by the component.
const std::string& FaxJpeg() {
    return FaxFile("fax.jpg", [](TIOParamsVals& P) { P.JPEG_Quality = Quality; });
}

void BM_SaveFaxJPEG(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    io.GetParams()->JPEG_Quality = Quality;
    SaveFax(State, io, Scratch("out.jpg"));
}
BENCHMARK(BM_SaveFaxJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxJPEG(benchmark::State& State) {
    LoadFax(State, FaxJpeg());
}
BENCHMARK(BM_LoadFaxJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxJPEGEighth(benchmark::State& State) {
    const std::string in = FaxJpeg();
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.GetParams()->JPEG_Scale = ioJPEG_EIGHTH;
        io.LoadFromFileJpeg(in);
        if (io.GetAborting()) State.SkipWithError("load failed");
    }
    SetBytes(State);
}
BENCHMARK(BM_LoadFaxJPEGEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxJPEG(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " -quality " + std::to_string(Quality) + " -sampling-factor 2x2 " +
                          Scratch("magick.jpg"));
}
BENCHMARK(BM_MagickSaveFaxJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxJPEG(benchmark::State& State) {
    ConvertLoad(State, FaxJpeg());
}
BENCHMARK(BM_MagickLoadFaxJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
