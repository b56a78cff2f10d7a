// The processing preview dialog on a 4000 x 3000 picture shown at Fit: one locked preview step of the HSL
// page (the hue bar moves, the result copy is restored from its snapshot, shifted and repainted). Only
// the visible copy is processed, so a step costs the same whatever the picture's size. Items are the
// result copy's pixels.
#include "imaging/views/previews.h"
#include "previewdialog.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t PictureWidth = 4000;
constexpr int32_t PictureHeight = 3000;

// The dialog on the HSL page with the lock down, made once for the program.
TfPreviews* Dialog() {
    static TfPreviews* dialog = [] {
        GuiTest::StartHeadlessOnce("previews_bench");
        auto* d = new TfPreviews(nullptr);
        d->SetLanguage(msEnglish);
        d->LockPreviewOnOpen = true;
        d->Effects = {peHSL};
        PxViewBench::FillSource(d->PxImage1, PictureWidth, PictureHeight,
                                [](int32_t x, int32_t y) { return x + y; });
        PxViewBench::ShowActivated(d);
        return d;
    }();
    return dialog;
}

void BM_LockedHslPreview(benchmark::State& State) {
    TfPreviews* d = Dialog();
    int32_t hue = 30;
    for (auto _ : State) {
        d->TrackBar2->SetPosition(hue);
        hue = hue == 30 ? 31 : 30;
    }
    TPxBitmap* copy = d->PxImage2->GetPxBitmap();
    State.counters["copy_w"] = copy->GetWidth();
    State.counters["copy_h"] = copy->GetHeight();
    State.SetItemsProcessed(int64_t(State.iterations()) * copy->GetWidth() * copy->GetHeight());
}
BENCHMARK(BM_LockedHslPreview)->Unit(benchmark::kMillisecond);

} // namespace
