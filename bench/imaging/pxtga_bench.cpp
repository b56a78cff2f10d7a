// Targa saving and loading of the fax picture (1810 x 1000, 24 bits, run-length coded as the writer's
// default) through the I/O component, and ImageMagick's convert doing the same in the same run (whole
// program runs, start-up included: see BM_MagickStartOnly in the PNG benchmark). Bytes per second
// count the picture's 24-bit pixels.
#include "faxpicture.h"
#include "imaging/io/pximageio.h"

namespace {

using namespace Faxpicture;

const std::string& TgaFax() {
    static const std::string name = [] {
        TPxImageIO io(nullptr);
        MakeFax(*io.GetPxBitmap());
        io.SaveToFile(Scratch("fax.tga"));
        return Scratch("fax.tga");
    }();
    return name;
}

void BM_SaveFaxTGA(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    const std::string out = Scratch("out.tga");
    for (auto _ : State) {
        io.SaveToFile(out);
        if (io.GetAborting()) State.SkipWithError("save failed");
    }
    State.counters["bytes_written"] = double(std::filesystem::file_size(out));
    SetBytes(State);
}
BENCHMARK(BM_SaveFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxTGA(benchmark::State& State) {
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromFileTGA(TgaFax());
        if (io.GetAborting()) State.SkipWithError("load failed");
    }
    SetBytes(State);
}
BENCHMARK(BM_LoadFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxTGA(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " -orient top-left -compress RLE " + Scratch("magick.tga"));
}
BENCHMARK(BM_MagickSaveFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxTGA(benchmark::State& State) {
    RunConvert(State, TgaFax() + " -depth 8 rgb:" + Scratch("magick.rgb"));
}
BENCHMARK(BM_MagickLoadFaxTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
