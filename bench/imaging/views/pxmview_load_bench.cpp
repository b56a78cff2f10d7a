// Benchmarks of the thumbnail view's loading: 200 JPEG or PNG files of 1810 x 1000 in a 600 x 400 view
// storing thumbnails, the time until the first screenful is shown and until all 200 have been loaded
// (the view scrolled on a screen at a time as each one is complete), with the pool of five background
// loaders and with every picture loaded on the window thread (ThreadPoolSize 0).
#include "imaging/io/pximageio.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int32_t Files = 200;

// The 200 files of a format, written once per run: one picture (smooth colour ramps with some detail,
// as a photograph compresses) copied under 200 names.
const std::vector<std::string>& SampleFiles(bool Jpeg) {
    static std::vector<std::string> names[2];
    std::vector<std::string>& r = names[Jpeg ? 1 : 0];
    if (!r.empty()) return r;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pxmview_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string ext = Jpeg ? ".jpg" : ".png";
    const std::string first = (dir / ("p0" + ext)).string();
    {
        TPxImageIO io(nullptr);
        TPxBitmap* b = io.GetPxBitmap();
        b->Allocate(1810, 1000, px24RGB);
        for (int32_t y = 0; y < 1000; ++y) {
            auto* row = static_cast<TRGB*>(b->GetScanLine(y));
            for (int32_t x = 0; x < 1810; ++x)
                row[x] =
                    TRGB{uint8_t(x / 8), uint8_t(y / 4), uint8_t((x * y) % 251 < 8 ? 255 : (x + y) / 12)};
        }
        io.SaveToFile(first);
    }
    r.push_back(first);
    for (int32_t i = 1; i < Files; ++i) {
        const std::string name = (dir / ("p" + std::to_string(i) + ext)).string();
        std::filesystem::copy_file(first, name, std::filesystem::copy_options::overwrite_existing);
        r.push_back(name);
    }
    return r;
}

// A shown 600 x 400 thumbnail view of the files, nothing selected.
struct TViewForm {
    TForm* Form;
    TPxImageMView* View;
    TViewForm(const std::vector<std::string>& Names, int32_t PoolSize) {
        GuiTest::StartHeadlessOnce("pxmview_load_bench");
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 600, 400);
        View = new TPxImageMView(Form);
        View->SetParent(Form);
        View->SetBorderStyle(bsNone);
        View->SetScrollBars(ssNone);
        View->SetBounds(0, 0, 600, 400);
        View->SetGridWidth(-1);
        View->SetStoreType(pxtThumb);
        View->SetThreadPoolSize(PoolSize);
        View->LockPaint();
        for (const std::string& n : Names)
            View->SetImageFileName(View->AppendImage(), n);
        View->Deselect();
        View->UnLockPaint();
    }
    ~TViewForm() {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    bool VisibleStored() {
        for (int32_t i = 0; i < View->GetImageCount(); ++i)
            if (View->IsVisible(i) && View->GetImageWidth(i) == 0) return false;
        return true;
    }
    bool AllStored() {
        for (int32_t i = 0; i < View->GetImageCount(); ++i)
            if (View->GetImageWidth(i) == 0) return false;
        return true;
    }
};

// range(0): 1 JPEG, 0 PNG; range(1): the pool size.
void BM_FirstScreenful(benchmark::State& State) {
    const auto& names = SampleFiles(State.range(0) != 0);
    for (auto _ : State) {
        State.PauseTiming();
        auto f = std::make_unique<TViewForm>(names, int32_t(State.range(1)));
        State.ResumeTiming();
        GuiTest::ShowAndPaint(f->Form);
        if (!GuiTest::PumpUntil([&] { return f->VisibleStored(); }, 600000)) State.SkipWithError("timed out");
        State.PauseTiming();
        f.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * 20);
    State.SetLabel(State.range(0) != 0 ? "jpeg" : "png");
}

void BM_All200(benchmark::State& State) {
    const auto& names = SampleFiles(State.range(0) != 0);
    for (auto _ : State) {
        State.PauseTiming();
        auto f = std::make_unique<TViewForm>(names, int32_t(State.range(1)));
        State.ResumeTiming();
        GuiTest::ShowAndPaint(f->Form);
        while (!f->AllStored()) {
            if (!GuiTest::PumpUntil([&] { return f->VisibleStored(); }, 600000)) {
                State.SkipWithError("timed out");
                break;
            }
            // The next screen once this one is complete.
            const int32_t was = f->View->GetViewY();
            f->View->SetViewY(was + 400);
            if (f->View->GetViewY() == was && !f->AllStored()) {
                State.SkipWithError("images left unloaded at the end");
                break;
            }
            GuiTest::PumpUntilIdle();
        }
        State.PauseTiming();
        f.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Files);
    State.SetLabel(State.range(0) != 0 ? "jpeg" : "png");
}

BENCHMARK(BM_FirstScreenful)
    ->ArgsProduct({{1, 0}, {5, 0}})
    ->ArgNames({"jpeg", "pool"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_All200)
    ->ArgsProduct({{1, 0}, {5, 0}})
    ->ArgNames({"jpeg", "pool"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
