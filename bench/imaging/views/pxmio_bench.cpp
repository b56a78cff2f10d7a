// Benchmark of the multi-image component filling a thumbnail view: a 50-page Group 4 fax TIFF of
// 1810 x 1000 pages (text-like lines on white, as a received fax looks) read from memory into an empty
// view, timed until the last page is in the view.
#include "imaging/io/pxmio.h"
#include "imaging/io/pxtiff_write.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

namespace {

constexpr int32_t Pages = 50;
constexpr int32_t PageWidth = 1810;
constexpr int32_t PageHeight = 1000;

// One page: rows of short black runs ("words") every 20 lines, the rest white; set bits are white.
void FaxPage(TPxBitmap& B, int32_t Seed) {
    B.Allocate(PageWidth, PageHeight, px1g);
    for (int32_t y = 0; y < PageHeight; ++y) {
        auto* row = static_cast<uint8_t*>(B.GetScanLine(y));
        const bool text = (y / 10) % 2 == 1;
        for (int32_t x = 0; x < (PageWidth + 7) / 8; ++x) {
            const bool ink = text && ((x * 7 + y / 20 + Seed) % 11) < 6 && ((x + Seed) % 3) != 0;
            row[x] = ink ? uint8_t(0x0F ^ ((x * 31 + y) & 0x3C)) : 0xFF;
        }
    }
}

TMemoryStream& FaxFile() {
    static TMemoryStream file;
    if (file.GetSize() > 0) return file;
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    for (int32_t k = 0; k < Pages; ++k) {
        TPxBitmap page;
        FaxPage(page, k);
        TIOParamsVals p(nullptr);
        p.SetDpi(204);
        p.TIFF_ImageIndex = k;
        p.TIFF_Compression = ioTIFF_G4FAX;
        p.BitsPerSample = 1;
        p.SamplesPerPixel = 1;
        Pxtiff::TIFFWriteStream(&file, k > 0, &page, p, pr);
    }
    return file;
}

void BM_FaxTiffIntoView(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("pxmio_bench");
    TMemoryStream& file = FaxFile();
    TMemoryStream in;
    in.WriteBuffer(file.GetMemory(), file.GetSize());
    for (auto _ : State) {
        TPxImageMView view(nullptr);
        TPxImageMIO mio(nullptr);
        mio.SetAttachedMView(&view);
        in.SetPosition(0);
        mio.LoadFromStreamTIFF(&in);
        if (mio.GetAborting() || view.GetImageCount() != Pages || view.GetImageWidth(Pages - 1) != PageWidth)
            State.SkipWithError("the pages did not load");
    }
    State.SetItemsProcessed(State.iterations() * Pages);
    State.SetBytesProcessed(State.iterations() * file.GetSize());
}

BENCHMARK(BM_FaxTiffIntoView)->Unit(benchmark::kMillisecond);

} // namespace
