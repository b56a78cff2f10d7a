// The save parameters preview dialog on an 1810 x 1000 picture (a fax chart's width): one locked preview
// step of the JPEG page (the quality bar moves, the whole picture is encoded into memory with the new
// quality, decoded back into the result view and repainted). Items are the picture's pixels.
#include "imaging/views/iopreviews.h"
#include "previewdialog.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t PictureWidth = 1810;
constexpr int32_t PictureHeight = 1000;

// The dialog on the simplified JPEG page with the lock down, made once for the program.
TfIOPreviews* Dialog() {
    static TIOParamsVals params(nullptr);
    static TfIOPreviews* dialog = [] {
        GuiTest::StartHeadlessOnce("iopreviews_bench");
        params.FileType = ioJPEG;
        auto* d = new TfIOPreviews(nullptr);
        d->IOParams = &params;
        d->SimplifiedDialog = true;
        d->LockPreviewOnOpen = true;
        d->SetLanguage(msEnglish);
        PxViewBench::FillSource(d->PxImage1, PictureWidth, PictureHeight,
                                [](int32_t x, int32_t y) { return (x / 16 + y / 16) * 40; });
        d->SetPreviewParams({ppAUTO});
        PxViewBench::ShowActivated(d);
        return d;
    }();
    return dialog;
}

void BM_LockedJpegPreview(benchmark::State& State) {
    TfIOPreviews* d = Dialog();
    const int32_t before = d->GetPreviewCount();
    for (auto _ : State)
        d->TrackBar2->SetPosition(d->TrackBar2->GetPosition() == 75 ? 76 : 75);
    if (d->GetPreviewCount() - before != int32_t(State.iterations()))
        State.SkipWithError("a step did not preview");
    State.counters["jpeg_bytes"] = double(d->GetOutcome().Size);
    State.SetItemsProcessed(int64_t(State.iterations()) * PictureWidth * PictureHeight);
}
BENCHMARK(BM_LockedJpegPreview)->Unit(benchmark::kMillisecond);

} // namespace
