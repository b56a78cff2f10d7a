// BMP saving and loading of the fax picture (1810 x 1000, 24 bits) through the I/O component, and
// ImageMagick's convert doing the same in the same run (whole program runs, start-up included: see
// BM_MagickStartOnly in the PNG benchmark). Bytes per second count the picture's 24-bit pixels.
#include "faxpicture.h"
#include "imaging/io/pximageio.h"

namespace {

using namespace Faxpicture;

const std::string& BmpFax() {
    static const std::string name = [] {
        TPxImageIO io(nullptr);
        MakeFax(*io.GetPxBitmap());
        io.SaveToFile(Scratch("fax.bmp"));
        return Scratch("fax.bmp");
    }();
    return name;
}

void BM_SaveFaxBMP(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    const std::string out = Scratch("out.bmp");
    for (auto _ : State) {
        io.SaveToFile(out);
        if (io.GetAborting()) State.SkipWithError("save failed");
    }
    SetBytes(State);
}
BENCHMARK(BM_SaveFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxBMP(benchmark::State& State) {
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromFileBMP(BmpFax());
        if (io.GetAborting()) State.SkipWithError("load failed");
    }
    SetBytes(State);
}
BENCHMARK(BM_LoadFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxBMP(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " BMP3:" + Scratch("magick.bmp"));
}
BENCHMARK(BM_MagickSaveFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxBMP(benchmark::State& State) {
    RunConvert(State, BmpFax() + " -depth 8 rgb:" + Scratch("magick.rgb"));
}
BENCHMARK(BM_MagickLoadFaxBMP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
