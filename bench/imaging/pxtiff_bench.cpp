// TIFF saving and loading of the fax picture through the I/O component: as a black and white Group 4
// page (the picture reduced to 1 bit once, before timing) and as an uncompressed RGB page, with
// ImageMagick's convert doing the same in the same run (whole program runs: BM_MagickStartOnly in the
// PNG benchmark gives convert's start-up alone). Whole-process figures beside convert come from
// tools/pxconvert under /usr/bin/time -v (a load and a save of the same page in one run).
#include "bench/imaging/pxcodec_bench.h"
#include "bench/imaging/pxtinypages.h"

#include <cstdint>
#include <vector>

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

// A file of 70,000 pages of 1 x 1 pixel, each page its directory of six entries, all on one byte of
// strip (5.5 MB): counting the pages walks every directory; loading the last page walks them and
// decodes one. Items are the pages walked.
constexpr uint32_t ManyPages = 70000;

const std::string& ManyPagesFile() {
    static const std::string name = [] {
        const std::string n = Scratch("pages70000.tif");
        const std::vector<uint8_t> f = Pxbench::TinyPagesTiff(ManyPages);
        std::ofstream(n, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return n;
    }();
    return name;
}

void BM_CountPagesOf70000(benchmark::State& State) {
    const std::string& file = ManyPagesFile();
    for (auto _ : State)
        if (Pximageio::EnumTIFFIm(file) != int32_t(ManyPages))
            State.SkipWithError("the pages were not counted");
    State.SetItemsProcessed(State.iterations() * ManyPages);
}
BENCHMARK(BM_CountPagesOf70000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLastPageOf70000(benchmark::State& State) {
    const std::string& file = ManyPagesFile();
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.GetParams()->TIFF_ImageIndex = int32_t(ManyPages) - 1;
        if (io.LoadFromFileTIFF(file) != int32_t(ManyPages) || io.GetAborting())
            State.SkipWithError("the last page was not loaded");
    }
    State.SetItemsProcessed(State.iterations() * ManyPages);
}
BENCHMARK(BM_LoadLastPageOf70000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
