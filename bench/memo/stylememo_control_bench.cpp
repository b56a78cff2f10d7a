// Benchmarks of the memo control: appending characters one at a time through the editing core, as the
// receive pane does (each inside an update bracket), with and without a window; and the background
// formatting of 100,000 paragraphs.
#include "memo/stylememo.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

void StartGui() {
    GuiTest::StartHeadlessOnce("memo_control_bench");
}

// A shown form with one memo filling it.
struct TMemoForm {
    TForm* Form;
    TStyleMemo* Memo;
    explicit TMemoForm(bool Window) {
        StartGui();
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 640, 400);
        Memo = new TStyleMemo(Form);
        Memo->SetParent(Form);
        Memo->SetAlign(alClient);
        Memo->SetScrollTime(0);
        if (Window) {
            GuiTest::ShowAndPaint(Form);
            GuiTest::PumpUntilIdle();
        }
    }
    ~TMemoForm() {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
};

// Appends Count characters (a line break every 70) at the end, each in its own update bracket, the view
// following the end.
void Append(TStyleMemo* Memo, int64_t Count) {
    for (int64_t i = 0; i < Count; ++i) {
        Memo->BeginUpdate();
        Memo->setSelStart(Memo->getCharCount());
        Memo->setSelLength(0);
        Memo->setSelText(i % 70 == 69 ? "\r\n" : std::string(1, static_cast<char>('a' + i % 26)));
        Memo->EndUpdate();
        Memo->ScrollInView();
    }
}

void BM_AppendCharacters(benchmark::State& State) {
    const bool window = State.range(0) != 0;
    constexpr int64_t Count = 20000;
    for (auto _ : State) {
        State.PauseTiming();
        TMemoForm f(window);
        State.ResumeTiming();
        Append(f.Memo, Count);
        State.PauseTiming();
        benchmark::DoNotOptimize(f.Memo->getTotalLineCount());
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_AppendCharacters)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BackgroundFormatting(benchmark::State& State) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "background formatting of a received line that wraps in the window, number " +
                std::to_string(i) + "\r\n";
    for (auto _ : State) {
        State.PauseTiming();
        TMemoForm f(true);
        TStringStream s(text);
        State.ResumeTiming();
        f.Memo->LoadFromStream(&s);
        GuiTest::PumpUntil([&] { return f.Memo->getFormatCompleted() >= 100; }, 600000);
    }
    State.SetItemsProcessed(State.iterations() * 100000);
}
BENCHMARK(BM_BackgroundFormatting)->Unit(benchmark::kMillisecond)->Iterations(3);

// How the window answers while 100,000 paragraphs are formatted in the background: the longest slice
// (the time the window thread is held) and the longest wait of a key posted meanwhile, as counters.
void BM_AnsweringWhileFormatting(benchmark::State& State) {
    using TClock = std::chrono::steady_clock;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "background formatting keeps the window answering input, line " + std::to_string(i) + "\r\n";
    double longestSlice = 0, slowestKey = 0;
    for (auto _ : State) {
        TMemoForm f(true);
        TClock::time_point posted;
        int keys = 0;
        f.Memo->SetOnKeyDown([&](TObject*, uint16_t&, TShiftState) {
            ++keys;
            slowestKey = std::max(slowestKey,
                                  std::chrono::duration<double, std::milli>(TClock::now() - posted).count());
        });
        struct TSliceTimer : IpmsNotify {
            TStyleMemo* Memo;
            TClock::time_point Began;
            double& Longest;
            TSliceTimer(TStyleMemo* AMemo, double& ALongest) : Memo(AMemo), Longest(ALongest) {}
            void Notify(TComponent*, TpmEvents Events) override {
                if (Memo->GetCurrentMessage().Msg != Stylememo::PM_UPDATEBKG) return;
                if (Events.Contains(pmeMessage)) Began = TClock::now();
                if (Events.Contains(pmeAfterMessage))
                    Longest = std::max(
                        Longest, std::chrono::duration<double, std::milli>(TClock::now() - Began).count());
            }
        } slices(f.Memo, longestSlice);
        f.Memo->GetMsgNotifyList().push_back(&slices);
        TStringStream s(text);
        f.Memo->LoadFromStream(&s);
        while (f.Memo->getFormatCompleted() < 100) {
            const int before = keys;
            posted = TClock::now();
            GuiTest::PostKey(f.Memo->GetHandle(), WM_KEYDOWN, VK_SHIFT);
            GuiTest::PumpUntil([&] { return keys > before; });
            GuiTest::PostKey(f.Memo->GetHandle(), WM_KEYUP, VK_SHIFT);
        }
        f.Memo->GetMsgNotifyList().clear();
    }
    State.counters["longest_slice_ms"] = longestSlice;
    State.counters["slowest_key_ms"] = slowestKey;
}
BENCHMARK(BM_AnsweringWhileFormatting)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
