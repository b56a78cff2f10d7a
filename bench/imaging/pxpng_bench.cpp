// PNG saving and loading of the fax picture at compression level 6, through the I/O component, and
// ImageMagick's convert doing the same in the same run, with ImageMagick's level 6 and filter None on
// every row. ImageMagick 6 takes "-quality 60" as level 6 with adaptive filtering for RGB pictures;
// "-quality 61" is what gives None on every row, as the component writes.
#include "pxio_benchhelpers.h"

using namespace Pxiobench;

namespace {

// The picture as a PNG file written by the component at level 6.
const std::string& FaxPng() {
    static const std::string name = [] {
        const std::string n = Scratch("fax.png");
        TPxImageIO io(nullptr);
        MakeFax(*io.GetPxBitmap());
        io.GetParams()->PNG_Compression = 6;
        io.SaveToFile(n);
        return n;
    }();
    return name;
}

void BM_SaveFaxPNG(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    io.GetParams()->PNG_Compression = 6;
    const std::string out = Scratch("out.png");
    for (auto _ : State) {
        io.SaveToFile(out);
        if (io.GetAborting()) State.SkipWithError("save failed");
    }
    State.counters["bytes_written"] = double(std::filesystem::file_size(out));
    SetBytes(State);
}
BENCHMARK(BM_SaveFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxPNG(benchmark::State& State) {
    const std::string in = FaxPng();
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromFilePNG(in);
        if (io.GetAborting()) State.SkipWithError("load failed");
    }
    SetBytes(State);
}
BENCHMARK(BM_LoadFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxPNG(benchmark::State& State) {
    RunConvert(State, RawFaxInput() + " -quality 61 -define png:color-type=2 " + Scratch("magick.png"));
}
BENCHMARK(BM_MagickSaveFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxPNG(benchmark::State& State) {
    RunConvert(State, FaxPng() + " -depth 8 rgb:" + Scratch("magick.rgb"));
}
BENCHMARK(BM_MagickLoadFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

// convert's start-up alone, to read the convert figures of every codec without it.
void BM_MagickStartOnly(benchmark::State& State) {
    RunConvert(State, "-size 1x1 xc:white null:");
}
BENCHMARK(BM_MagickStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
