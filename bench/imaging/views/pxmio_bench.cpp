// Benchmark of the multi-image component filling a thumbnail view: a 50-page Group 4 fax TIFF of
// 1810 x 1000 pages (text-like lines on white, as a received fax looks) read from memory into an empty
// view, timed until the last page is in the view. Files of many tiny pages (8 x 8, Group 4) show how
// the page count weighs: loading all pages from a file into a view, saving a view's pages to a file,
// adding one page to a file (TPxImageIO::InsertToFileTIFF) and deleting one from it (DeleteTIFFIm),
// at 250 to 10000 pages; the time per page should stay flat.
#include "imaging/io/pxmio.h"
#include "imaging/io/pxtiff_write.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <map>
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

std::string Scratch(const std::string& Name) {
    return (std::filesystem::temp_directory_path() / ("pxmio_bench_" + Name)).string();
}

// A file of Pages tiny pages (made once per count and kept for the run).
const std::string& TinyPagesFile(int32_t Pages) {
    static std::map<int32_t, std::string> files;
    std::string& name = files[Pages];
    if (!name.empty()) return name;
    name = Scratch("tiny_" + std::to_string(Pages) + ".tif");
    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    for (int32_t k = 0; k < Pages; ++k) {
        TPxBitmap page;
        page.Allocate(8, 8, px1g);
        page.Fill(k % 2 == 0 ? 0 : 1);
        view.InsertImageEx(k);
        view.SetPxBitmapEx(k, &page);
        TIOParamsVals* p = mio.GetParams(k);
        p->TIFF_Compression = ioTIFF_G4FAX;
        p->BitsPerSample = 1;
        p->SamplesPerPixel = 1;
    }
    mio.SaveToFileTIFF(name);
    return name;
}

void TinyPageCounts(benchmark::internal::Benchmark* B) {
    for (int32_t n : {250, 500, 1000, 2000, 10000})
        B->Arg(n);
    B->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_TinyPagesLoad(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("pxmio_bench");
    const int32_t n = int32_t(State.range(0));
    const std::string& file = TinyPagesFile(n);
    for (auto _ : State) {
        TPxImageMView view(nullptr);
        TPxImageMIO mio(nullptr);
        mio.SetAttachedMView(&view);
        mio.LoadFromFileTIFF(file);
        if (mio.GetAborting() || view.GetImageCount() != n) State.SkipWithError("the pages did not load");
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_TinyPagesLoad)->Apply(TinyPageCounts);

void BM_TinyPagesSave(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("pxmio_bench");
    const int32_t n = int32_t(State.range(0));
    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    mio.LoadFromFileTIFF(TinyPagesFile(n));
    const std::string out = Scratch("tiny_saved.tif");
    for (auto _ : State) {
        mio.SaveToFileTIFF(out);
        if (mio.GetAborting()) State.SkipWithError("the pages were not saved");
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_TinyPagesSave)->Apply(TinyPageCounts);

// One page added to (and one deleted from) a file of n pages: each edit rewrites the file once.
void BM_TinyPagesInsertAndDelete(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("pxmio_bench");
    const int32_t n = int32_t(State.range(0));
    const std::string file = Scratch("tiny_edited.tif");
    std::filesystem::copy_file(TinyPagesFile(n), file, std::filesystem::copy_options::overwrite_existing);
    TPxImageIO io(nullptr);
    io.GetPxBitmap()->Allocate(8, 8, px1g);
    io.GetParams()->TIFF_ImageIndex = n / 2;
    for (auto _ : State) {
        if (io.InsertToFileTIFF(file) != n + 1 || Pximageio::DeleteTIFFIm(file, n / 2) != n)
            State.SkipWithError("the page was not added and deleted");
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_TinyPagesInsertAndDelete)->Apply(TinyPageCounts);

// n tiny pictures inserted one by one into a view with its component (each gets its record), then
// deleted one by one.
void BM_TinyPagesIntoAndOutOfTheView(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("pxmio_bench");
    const int32_t n = int32_t(State.range(0));
    TPxBitmap page;
    page.Allocate(8, 8, px1g);
    for (auto _ : State) {
        TPxImageMView view(nullptr);
        TPxImageMIO mio(nullptr);
        mio.SetAttachedMView(&view);
        for (int32_t k = 0; k < n; ++k) {
            view.InsertImageEx(k);
            view.SetPxBitmapEx(k, &page);
        }
        for (int32_t k = 0; k < n; ++k)
            view.DeleteImage(0);
        if (mio.GetParamsCount() != 0) State.SkipWithError("the records did not follow the view");
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_TinyPagesIntoAndOutOfTheView)->Apply(TinyPageCounts);

} // namespace
