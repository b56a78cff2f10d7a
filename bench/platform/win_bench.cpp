// Window layer: messages through the loop, invalidate + update cycles, and scrolling a picture far
// larger than its scroll box.
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/scrollbox.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

namespace {

void StartWindows() {
    GuiTest::StartHeadlessOnce("win_bench");
}

// A control that fills what it is asked to paint.
class TFiller : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Received = 0;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_APP + 1) {
            ++Received;
            return;
        }
        TCustomControl::WndProc(Message);
    }

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clTeal);
        GetCanvas()->FillRect(GetCanvas()->GetClipRect());
    }
};

struct TBenchForm {
    explicit TBenchForm(int W, int H) {
        StartWindows();
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, W, H);
        Filler = new TFiller(Form);
        Filler->SetAlign(alClient);
        Filler->SetParent(Form);
        GuiTest::ShowAndPaint(Form);
    }
    ~TBenchForm() {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    TForm* Form;
    TFiller* Filler;
};

// 100,000 messages posted to a window, then taken and dispatched by the application's loop.
void BM_PostedMessages(benchmark::State& State) {
    TBenchForm f(200, 100);
    HWND h = f.Filler->GetHandle();
    const int n = static_cast<int>(State.range(0));
    for (auto _ : State) {
        f.Filler->Received = 0;
        for (int i = 0; i < n; ++i)
            Windows::PostMessage(h, WM_APP + 1, static_cast<WPARAM>(i), 0);
        MSG msg;
        while (f.Filler->Received < n && Forms::Application->ProcessMessage(msg)) {
        }
        if (f.Filler->Received != n) State.SkipWithError("messages lost");
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_PostedMessages)->Arg(100000)->Unit(benchmark::kMillisecond);

// InvalidateRect of a part of the window, then UpdateWindow (one WM_PAINT, painted at once).
void BM_InvalidateUpdate(benchmark::State& State) {
    const int w = static_cast<int>(State.range(0)), h = static_cast<int>(State.range(1));
    TBenchForm f(w, h);
    HWND wnd = f.Filler->GetHandle();
    TRect r{w / 4, h / 4, w / 4 + w / 2, h / 4 + h / 2};
    for (auto _ : State) {
        Windows::InvalidateRect(wnd, &r, false);
        Windows::UpdateWindow(wnd);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_InvalidateUpdate)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The whole window invalidated with erasing, painted through the loop's WM_PAINT.
void BM_InvalidatePaintThroughLoop(benchmark::State& State) {
    TBenchForm f(800, 600);
    HWND wnd = f.Filler->GetHandle();
    MSG msg;
    for (auto _ : State) {
        Windows::InvalidateRect(wnd, nullptr, true);
        while (Forms::Application->ProcessMessage(msg)) {
        }
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_InvalidatePaintThroughLoop)->Unit(benchmark::kMicrosecond);

// A fax-sized picture (1810 pixels wide, Range lines high) in an 800 x 600 scroll box, scrolled by 16
// lines down and back: the scroll, the newly seen strip painted, the surface placed anew.
void BM_ScrollHugeChild(benchmark::State& State) {
    StartWindows();
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 820, 620);
    auto* box = new TScrollBox(form);
    box->SetBounds(0, 0, 800, 600);
    box->SetParent(form);
    auto* pic = new TFiller(form);
    pic->SetBounds(0, 0, 1810, static_cast<int>(State.range(0)));
    pic->SetParent(box);
    GuiTest::ShowAndPaint(form);
    TControlScrollBar* v = box->GetVertScrollBar();
    v->SetPosition(1000);
    GuiTest::PumpUntilIdle();
    int step = 16;
    for (auto _ : State) {
        v->SetPosition(v->GetPosition() + step);
        GuiTest::PumpUntilIdle();
        step = -step;
    }
    State.SetItemsProcessed(State.iterations());
    delete form;
    GuiTest::PumpUntilIdle();
}
BENCHMARK(BM_ScrollHugeChild)->Arg(8000)->Arg(30000)->Unit(benchmark::kMicrosecond);

} // namespace
