// One frame of a transition on a 1810 x 1000 view (a fax page's size): the cross dissolve blends every
// byte of the two pictures, the random points copy scattered pixels, the zoom stretches a picture. At
// 60 frames a second a frame has about 16 ms. Items per second count frame pixels.
#include "imaging/core/pximageproc_transition.h"
#include "imaging/core/pxview.h"

#include "platform/gui/graphics.h"
#include "platform/rtl/random.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using Pxbench::Height;
using Pxbench::Width;

// The two pictures of the transition: the benchmark picture and its mirror image.
void FillShots(TPxTransitionEffects& Fx) {
    TPxBitmap picture;
    Pxbench::MakePicture(picture);
    for (int32_t y = 0; y < Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(picture.GetScanLine(y));
        std::memcpy(Fx.GetSourceShot()->ScanLine(y), row, size_t(Width) * 3);
        std::memcpy(Fx.GetTargetShot()->ScanLine(Height - 1 - y), row, size_t(Width) * 3);
    }
}

void Frame(benchmark::State& State, void (TPxTransitionEffects::*Draw)(int32_t), int32_t Step) {
    TPxView view(nullptr);
    TPxTransitionEffects fx(&view);
    fx.SetSizes(Width, Height);
    FillShots(fx);
    TRandSeedGuard seed(1);
    (fx.*Draw)(0);
    for (auto _ : State) {
        (fx.*Draw)(Step);
        benchmark::DoNotOptimize(fx.GetFrameShot()->ScanLine(0));
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}

void BM_CrossDissolveFrame(benchmark::State& S) {
    Frame(S, &TPxTransitionEffects::CrossDissolve, 512);
}
void BM_FadeOutInFrame(benchmark::State& S) {
    Frame(S, &TPxTransitionEffects::FadeOutIn, 300);
}
void BM_MoveLeftRightFrame(benchmark::State& S) {
    Frame(S, &TPxTransitionEffects::MoveLeftRight1, 512);
}
void BM_CenterZoomFrame(benchmark::State& S) {
    Frame(S, &TPxTransitionEffects::CenterZoom1, 512);
}

} // namespace

BENCHMARK(BM_CrossDissolveFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeOutInFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveLeftRightFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CenterZoomFrame)->Unit(benchmark::kMillisecond);
