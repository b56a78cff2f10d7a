// TIFF saving and loading of the fax picture through the I/O component: as a black and white Group 4
// page (the picture reduced to 1 bit once, before timing) and as an uncompressed RGB page, with
// ImageMagick's convert doing the same in the same run (whole program runs: BM_MagickStartOnly in the
// PNG benchmark gives convert's start-up alone). Whole-process figures beside convert come from
// farm-bench with tools/pxconvert (a load and a save of the same page in one run).
#include "bench/imaging/pxcodec_bench.h"

namespace {

using namespace Pxcodecbench;

void SetG4(TIOParamsVals& P) {
    P.BitsPerSample = 1;
    P.SamplesPerPixel = 1;
    P.TIFF_Compression = ioTIFF_G4FAX;
}

// The fax picture in 1 bit, as a Group 4 TIFF written by the component and as a PBM for convert.
const std::string& FaxG4() {
    return FaxFile("fax_g4.tif", SetG4);
}
const std::string& FaxPbm() {
    static const std::string name = [] {
        const std::string n = Scratch("fax.pbm");
        TPxBitmap b;
        MakeFax(b);
        b.SetPixelFormat(px1g);
        std::ofstream out(n, std::ios::binary);
        out << "P4\n" << FaxWidth << " " << FaxLines << "\n";
        // PBM stores black as 1, our 1-bit rows white as 1.
        for (int32_t y = 0; y < FaxLines; ++y) {
            const auto* row = static_cast<const uint8_t*>(b.GetScanLine(y));
            for (int32_t i = 0; i < (FaxWidth + 7) / 8; ++i)
                out.put(char(~row[i]));
        }
        return n;
    }();
    return name;
}

void BM_SaveFaxTIFFG4(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    io.GetPxBitmap()->SetPixelFormat(px1g);
    SetG4(*io.GetParams());
    SaveFax(State, io, Scratch("out_g4.tif"));
}
BENCHMARK(BM_SaveFaxTIFFG4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxTIFFG4(benchmark::State& State) {
    LoadFax(State, FaxG4());
}
BENCHMARK(BM_LoadFaxTIFFG4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFaxTIFFRGB(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    SaveFax(State, io, Scratch("out_rgb.tif"));
}
BENCHMARK(BM_SaveFaxTIFFRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxTIFFRGB(benchmark::State& State) {
    LoadFax(State, FaxFile("fax_rgb.tif"));
}
BENCHMARK(BM_LoadFaxTIFFRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxTIFFG4(benchmark::State& State) {
    RunConvert(State, FaxPbm() + " -compress Group4 " + Scratch("magick_g4.tif"));
}
BENCHMARK(BM_MagickSaveFaxTIFFG4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxTIFFG4(benchmark::State& State) {
    ConvertLoad(State, FaxG4());
}
BENCHMARK(BM_MagickLoadFaxTIFFG4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxTIFFRGB(benchmark::State& State) {
    RunConvert(State, ConvertRawFax() + " -compress None " + Scratch("magick_rgb.tif"));
}
BENCHMARK(BM_MagickSaveFaxTIFFRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxTIFFRGB(benchmark::State& State) {
    ConvertLoad(State, FaxFile("fax_rgb.tif"));
}
BENCHMARK(BM_MagickLoadFaxTIFFRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
